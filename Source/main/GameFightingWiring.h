#pragma once

// The fighting routines' world in the program: the player Tumbo's network,
// body and navigator, the active minigame and the world's dynamic objects.

namespace GameFightingWiring {
void Install();
void Uninstall();
} // namespace GameFightingWiring
