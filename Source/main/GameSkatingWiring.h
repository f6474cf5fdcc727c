#pragma once

#include "CompositionPart.h"

// The Skating routine's world in the program: the ice rink's pose and size,
// the player Tumbo's root, support, root motion and navigator, its look at
// the glide target, the skating minigame and the shared target zone.

struct CameraFrameTarget;
class SkatingWorld;

namespace GameSkatingWiring {
// Makes the world in the slot (the first time); answers it, for the routine
// maker's record.
SkatingWorld& Install(CompositionPartPtr& slot);
// The part Install made.
void Uninstall(CompositionPart& part);
// The skating routine's frame target while the Tumbo skates, else null.
// Null without a part (no boot).
CameraFrameTarget* GetFrameTarget(CompositionPart* part);
} // namespace GameSkatingWiring
