#pragma once

// The player character's renderer as the profile reaches it: the suit model
// the character is drawn in, and every outfit's suit loaded ahead once the
// outfit table is read. The renderer sits above the profile, so the game
// implements the target and hands it over at start-up; until then (and in a
// test that hands none) the calls do nothing.

namespace SuitRender {

class Target {
public:
    virtual ~Target() = default;
    // Draw the player character in the suit model at `asset`.
    virtual void SetSuit(const char* asset) = 0;
    // Load the outfit table's suit models ahead of use (the renderer reads
    // the table itself).
    virtual void PreloadSuits() = 0;
};

// The renderer (not owned; it outlives its use); null: nothing is drawn.
void SetTarget(Target* target);
void SetSuit(const char* asset);
void PreloadSuits();

} // namespace SuitRender
