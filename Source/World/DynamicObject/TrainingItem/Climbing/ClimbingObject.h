#pragma once

// A placeable block the character climbs onto and strikes from its
// high-place routine: a plain dynamic object in its own collision group
// that answers a strike with a sound, a use's experience and the
// experience effects, and does nothing per step. Made by the object factory
// for the FactoryType "Climbing".

#include "DynamicObject/DynamicObject.h"

#include <cstdint>

class ClimbingObject final : public DynamicObject {
public:
    // The dynamic-object group plus the climbing bit.
    static constexpr uint32_t kCollisionGroup = 0x120000;

    static DynamicObject* Create(DynamicObjectSpecification* objectSpec, const platform::physics::Transform& transform);

    explicit ClimbingObject(DynamicObjectSpecification* objectSpec);
    ~ClimbingObject() override;

    uint32_t GetCollisionGroup() const override { return kCollisionGroup; }
    void Update(float) override {}

    // The high-place routine's strike: kind 0 on the block it uses, 1 on
    // another it hits hard; a larger kind does nothing. Plays
    // "CollisionAttack", then rewards the use (nothing for an indestructible
    // block) and plays the experience effects when a use was consumed.
    void OnCharacterStrike(int32_t kind);
    int32_t GetStrikeSounds() const { return m_strikeSounds; }

private:
    int32_t m_strikeSounds = 0;
};
