#pragma once

// The ice rink: a decor object that clears the courtyard of everything the
// player placed when it is placed (each removed item goes back into the
// inventory), stands at a fixed spot of each of the first three levels, and
// lets the character skate: a tap sends it gliding to the tapped point. A
// rink restored from a save removes nothing. Main thread.

#include "Decor.h"

#include <cstdint>

// What the rink asks of the character's routines; GameMain installs them.
struct IceRinkHooks {
    // The skating routine: given the rink; whether it runs; a new glide
    // target; skating asked of the director.
    void (*setRink)(DynamicObject* rink) = nullptr;
    bool (*isSkating)() = nullptr;
    void (*setSkatingTarget)(const float position[3]) = nullptr;
    void (*requestSkating)() = nullptr;
    // The character is let go by every interaction and, when the rink is
    // usable and it lies down out of action below 0.5 m, lifted onto it.
    void (*prepareCharacter)(DynamicObject* rink) = nullptr;
};

class IceRink final : public Decor {
public:
    static void InstallHooks(const IceRinkHooks& hooks);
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
