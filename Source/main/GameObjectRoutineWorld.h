#pragma once

// The program's ObjectRoutineWorld: the Tumbo's ground, trackers, radar,
// drive and navigator, scene rays that see neither its capsule nor its
// body, the dynamic objects' bounds, object files, grab points and
// physics, the hand joints (by handle) and the panic barrel; and the
// physics step's contacts of the Tumbo's body with the object the
// object-interaction routine spins, handed to that routine. What the
// program does not have yet answers harmlessly: the touch picking (taps go
// to the stand-in director), the target marker, the destination interest
// and the customisation records.

namespace GameObjectRoutineWorld {
void Install();
void Uninstall();
// Releases every hand joint: the character that held them is going.
void ReleaseAllJoints();
} // namespace GameObjectRoutineWorld
