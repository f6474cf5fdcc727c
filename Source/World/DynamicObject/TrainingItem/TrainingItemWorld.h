#pragma once

// TrainingItemWorld: what the training items (the punch bag, the dummy, the
// trampoline) ask of the systems above the world: the interactions and
// balloons holding them, the player character and its rig, its radar, the
// Dummy routine's candidates and the device's class. The items sit below
// those systems, so the program gives each item one implementation through
// the factory that makes it (TrainingItemFactory); tests their own.
//
// Every question answers no (or zero) here and every notice goes nowhere:
// that is what items made with this base see. Main thread only.

#include <cstdint>

class DynamicObject;

namespace platform::physics {
class RigidActor;
}

class TrainingItemWorld {
public:
    virtual ~TrainingItemWorld() = default;

    // An interaction (a drag, a prod) holds the object.
    virtual bool IsBeingInteractedWith(const DynamicObject*) const { return false; }
    virtual int32_t CountAttachedBalloons(const DynamicObject*) const { return 0; }

    // The main character's position; false without one.
    virtual bool GetMainCharacterPosition(float[3]) const { return false; }
    // The actor is a link of the player character's own articulation.
    virtual bool IsPlayerCharacterLink(const platform::physics::RigidActor*) const { return false; }
    // The actor is a body of an animation rig (the character's or an
    // animal's).
    virtual bool IsRigActor(const platform::physics::RigidActor*) const { return false; }
    // The character's current routine is the trampoline routine.
    virtual bool IsCharacterOnTrampolineRoutine() const { return false; }
    // The character's radar ignores (and stops tracking) the object, or
    // tracks it again.
    virtual void SetRadarIgnored(const DynamicObject*, bool) {}

    // The Dummy routine's candidates.
    virtual void AddDummy(DynamicObject*) {}
    virtual void RemoveDummy(DynamicObject*) {}

    // The device is a low-end one: the punch bag poses its animation once
    // and drives no swing.
    virtual bool IsLowEndDevice() const { return false; }
};
