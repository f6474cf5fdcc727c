#pragma once

// The player character in the world: the world makes, steps and destroys
// the Tumbo through hooks installed here at boot (the world cannot name it).

class Tumbo;

namespace GameTumboWiring {
// Installs the world's player hooks.
void Install();
// The world's player as the Tumbo; null without one (or while the world
// runs the stand-in).
Tumbo* GetTumbo();
} // namespace GameTumboWiring
