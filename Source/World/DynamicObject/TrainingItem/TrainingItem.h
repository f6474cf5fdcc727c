#pragma once

// The base of the items the character trains on (the punch bag, the dummy
// and the trampoline): every live one is in one list in creation order, the
// player's training record has an entry for its shop item, animals offering
// an item find it by its "OfferItem" label, and its shapes are in the
// training-item collision group. Main thread.

#include "DynamicObject/DynamicObject.h"

#include "TavArray.h"

#include <cstdint>

namespace platform::physics {
class RigidActor;
}

class TrainingItemWorld;

class TrainingItem : public DynamicObject {
public:
    // Word 3 of every shape's filter data: the dynamic-object group plus the
    // training-item bit, which routes the character's contacts with it
    // through contact modification.
    static constexpr uint32_t kCollisionGroup = 0x300000;
    static constexpr uint32_t kMaxShapesPerActor = 32;

    explicit TrainingItem(DynamicObjectSpecification* objectSpec);
    ~TrainingItem() override;

    void ApplyCollisionGroup() override;

    static const TavArray<TrainingItem*>& GetList();
    // Whether the object spec of the shop item is a punch bag, dummy,
    // trampoline or ball (exact FactoryType); false for an unknown id.
    static bool IsTrainingItem(const char* shopItemId);

    // The systems above the world the items ask (TrainingItemWorld.h);
    // null: the harmless one. Not owned; it outlives every call that
    // reaches it. GetWorld is never null.
    static void SetWorld(TrainingItemWorld* world);
    static TrainingItemWorld& GetWorld();

    // The makers of the training items' types in the object factory (and of
    // the climbing block), or none again.
    static void RegisterTypes();
    static void UnregisterTypes();

protected:
    // ORs `group` into word 3 of both filter data of the actor's first 32
    // shapes.
    static void OrGroupIntoShapes(platform::physics::RigidActor* actor, uint32_t group);
};
