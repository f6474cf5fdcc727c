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

class ObjectRoutineWorld;

namespace GameObjectRoutineWorld {
// Makes the world in the slot (the first time), installs its contact hook
// and answers it, for the Tumbo's directors to be handed.
// routineWorlds: the routines' worlds' part (GameRoutineWorlds), whose
// offered gestures the world reads; it outlives the install.
ObjectRoutineWorld& Install(CompositionPartPtr& slot, CompositionPart& routineWorlds);
// Releases every hand joint of the world: the character that held them is
// going. Nothing for a world that is not the program's.
void ReleaseAllJoints(ObjectRoutineWorld& world);
// The world points a hand joint ties together: on the body part and on the
// held object; false for a handle of no joint, or for a world that is not
// the program's.
bool GetHandJointEnds(const ObjectRoutineWorld& world, uint32_t handle, QMP::Vector3* onPart,
                      QMP::Vector3* onObject);
} // namespace GameObjectRoutineWorld
