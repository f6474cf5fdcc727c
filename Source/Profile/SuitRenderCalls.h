#pragma once

// The player character's renderer as the profile reaches it: the suit model
// the character is drawn in, and every outfit's suit loaded ahead once the
// outfit table is read. The renderer sits above the profile, so the game
// installs the two calls at start-up; until then (and in a test that installs
// none) they do nothing.

struct SuitRenderCalls {
    // Draw the player character in the suit model at `asset`; the call gets
    // `context`.
    void (*setSuit)(void* context, const char* asset) = nullptr;
    void* context = nullptr;
    // Load the outfit table's suit models ahead of use (the renderer reads
    // the table itself).
    void (*preloadSuits)() = nullptr;
};

namespace SuitRender {

void Install(const SuitRenderCalls& calls);
void SetSuit(const char* asset);
void PreloadSuits();

} // namespace SuitRender
