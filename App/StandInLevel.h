#pragma once

// The current level drawn by the stand-in view in place of the sample
// figure: the sky ("SKYDOME") and the courtyard ("ENVIRONMENT") of its
// environment model and the "ENVIRONMENT" of its decorations, through its
// renderer files, lit by its light, from its default view as the game's
// camera takes it (the "CAM_DEFAULTVIEW" node's position with x from the
// level's entry, looking along -z, the node's field of view, the level's
// clip planes). It loads on the first frame a level with an environment is
// current (once per level); a model that does not load is logged once and
// the figure is drawn instead. Main thread only.

#include <cstdint>

namespace standin {

// Draws the level into the screen (width x height pixels), depth cleared
// first, and makes its view the active one. False, having drawn nothing,
// while no level with an environment is current or it failed to load.
bool DrawLevel(int32_t width, int32_t height);
// Releases the level's models (their GPU resources through the device's
// release step).
void StopLevel();
// A level is loaded and drawing.
bool LevelShown();

} // namespace standin
