#pragma once

// The program's ObjectRoutineWorld: the Tumbo's ground, trackers, radar,
// drive and navigator, scene rays that see neither its capsule nor its
// body, the dynamic objects' bounds, object files, grab points and
// physics, the hand joints (by handle) and the panic barrel; and the
// physics step's contacts of the Tumbo's body with the object the
// object-interaction routine spins, handed to that routine; the target
// marker (a ring of its own), the Tumbo's destination interest, and the
// customisation records (the inventory's customising flag and latest pick,
// the outfit table, the custom behaviours' go-to-idle). What the program
// does not have yet answers harmlessly: the touch picking (taps go to the
// stand-in director).

#include "CompositionPart.h"
#include "QMP/Vector3.h"

#include <cstdint>

namespace GameObjectRoutineWorld {
// Makes the world in the slot (the first time) and installs it.
// routineWorlds: the routines' worlds' part (GameRoutineWorlds), whose
// offered gestures the world reads; it outlives the install.
void Install(CompositionPartPtr& slot, CompositionPart& routineWorlds);
void Uninstall();
// Releases every hand joint of the installed world: the character that held
// them is going. Nothing while it is not installed.
void ReleaseAllJoints();
// The world points a hand joint ties together: on the body part and on the
// held object; false for a handle of no joint, or while the world is not
// installed.
bool GetHandJointEnds(uint32_t handle, QMP::Vector3* onPart, QMP::Vector3* onObject);
} // namespace GameObjectRoutineWorld
