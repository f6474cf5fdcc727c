#pragma once

// The ice rink: a decor object that clears the courtyard of everything the
// player placed when it is placed (each removed item goes back into the
// inventory), stands at a fixed spot of each of the first three levels, and
// lets the character skate: a tap sends it gliding to the tapped point. A
// rink restored from a save removes nothing. Main thread.

#include "Decor.h"

#include <cstdint>

// What the rink asks of the character's routines, which sit above the
// world: the program installs one implementation; tests install their own.
// Without one, nothing is asked and the character never skates.
class IceRinkWorld {
public:
    virtual ~IceRinkWorld() = default;

    // The skating routine: given the rink; whether it runs; a new glide
    // target; skating asked of the director.
    virtual void SetRink(DynamicObject* rink) = 0;
    virtual bool IsSkating() const = 0;
    virtual void SetSkatingTarget(const float position[3]) = 0;
    virtual void RequestSkating() = 0;
    // The character is let go by every interaction and, when the rink is
    // usable and it lies down out of action below 0.5 m, lifted onto it.
    virtual void PrepareCharacter(DynamicObject* rink) = 0;
};

class IceRink final : public Decor {
public:
    // What the rinks ask of the game; null: none. Not owned; it outlives
    // every call that reaches it.
    static void SetWorld(IceRinkWorld* world);
    // The rink's spot on the level of that index; false (the given spot
    // stands) for any level past the third.
    static bool GetLevelPosition(int32_t levelIndex, float outPosition[3]);
    // The factory's maker (FactoryType "IceRink").
    static DynamicObject* Create(DynamicObjectSpecification* objectSpec, const platform::physics::Transform& transform);
    static void RegisterType();
    // Destroys every removable object but the rink, returning each one's
    // shop item to the inventory; the number removed.
    static int32_t ClearPlacedObjects();

    using Decor::Decor;
    // A tap glides the skating character to the tapped point, or starts it
    // skating.
    void OnTappedAt(const float position[3]);
};
