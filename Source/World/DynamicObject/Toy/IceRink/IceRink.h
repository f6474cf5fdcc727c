#pragma once

// The ice rink: a decor object that clears the courtyard of everything the
// player placed when it is placed (each removed item goes back into the
// inventory), stands at a fixed spot of each of the first three levels, and
// lets the character skate: a tap sends it gliding to the tapped point. A
// rink restored from a save removes nothing. Main thread.

#include "Decor.h"
#include "DynamicObject/DynamicObjectTypeFactory.h"

#include <cstdint>

// What the rink asks of the character's routines, which sit above the
// world: the program gives each rink one implementation as its factory
// makes it; tests their own. Without one, nothing is asked and the
// character never skates.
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
    // The rink's spot on the level of that index; false (the given spot
    // stands) for any level past the third.
    static bool GetLevelPosition(int32_t levelIndex, float outPosition[3]);
    // The factory's maker (FactoryType "IceRink"): the rink asks `world`
    // (optional, not owned; it outlives the rink) for the skating.
    static DynamicObject* Create(DynamicObjectSpecification* objectSpec, const platform::physics::Transform& transform,
                                 IceRinkWorld* world);
    // Destroys every removable object but the rink, returning each one's
    // shop item to the inventory; the number removed.
    static int32_t ClearPlacedObjects();

    IceRink(DynamicObjectSpecification* objectSpec, IceRinkWorld* world) : Decor(objectSpec), m_world(world) {}
    // A tap glides the skating character to the tapped point, or starts it
    // skating.
    void OnTappedAt(const float position[3]);

private:
    IceRinkWorld* m_world = nullptr;
};

// Makes the rinks of the object factory's ice-rink type, each asking the
// world the factory was made with.
class IceRinkFactory final : public DynamicObjectTypeFactory {
public:
    // `world` is optional (null: no skating) and not owned; it outlives
    // every rink made.
    explicit IceRinkFactory(IceRinkWorld* world);
    DynamicObject* Create(DynamicObjectSpecification* objectSpec, const platform::physics::Transform& transform,
                          const TavDictionaryEntry* settings) override;

private:
    IceRinkWorld* m_world = nullptr;
};
