#pragma once

#include "CompositionPart.h"

// What the game's camera reads of the game around it, answered by the
// program's systems: the player character (the world's first character: its
// root, velocity, network flags and control parameters, its physics-rig
// box and its framing bounds), its AI director's routines, the minigame
// manager and its zones, the collect and inventory screens, object
// placement and the level's environment.

class CameraGameView;
namespace InteractionCamera {
class View;
}

namespace GameCameraView {

// Makes the views in the slot (the first time) and hands the camera's one
// the skating wiring's part (null without a boot).
void Install(CompositionPartPtr& slot, CompositionPart* skating);
// The camera's view in the slot, for CameraManager::Initialise.
CameraGameView& View(CompositionPartPtr& slot);
// The main camera as the interactions and the routines' worlds ask it (made
// in the slot the first time); it lives as long as the slot.
InteractionCamera::View& Interactions(CompositionPartPtr& slot);

} // namespace GameCameraView
