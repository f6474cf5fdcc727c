#pragma once

class DynamicObject;

// Whether a player's finger holds an object, as the systems that ask about
// a touched object (the camera, the fights, the trampoline) need it.

namespace GameFingerHolds {
// A finger holds one of the object's actors (the first 32). Object drags
// target the object, not an actor, so the targets of the interactions do
// not tell. False for null or an object without physics.
bool IsObjectHeld(const DynamicObject* object);
} // namespace GameFingerHolds
