#pragma once

// The Tumbo answers the systems below it as the player (PlayerTumbo): the
// game tells it about its navigator, which sits above it.

namespace GameTumboAnswers {
void Install();
} // namespace GameTumboAnswers
