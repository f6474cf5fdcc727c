#pragma once

#include "CompositionPart.h"

// The player character's thought bubble on screen: its pictures loaded as
// textures, laid out through the active camera and drawn last in the world
// pass. Main thread.

namespace GameThoughtsWiring {
// Installs the thought manager's load, projection and draw hooks.
void Install(CompositionPartPtr& slot);
// The world pass's last draw: the Tumbo's bubble at its head, when one is
// showing. Nothing without a Tumbo.
void RenderBubble();
// The debug command's thought: switches thoughts on and shows a random one
// at once (the shipped game never switches them on).
void ThinkNow();
} // namespace GameThoughtsWiring
