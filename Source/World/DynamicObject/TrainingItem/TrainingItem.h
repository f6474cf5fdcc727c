#pragma once

// The base of the items the character trains on (the punch bag, the dummy
// and the trampoline): every live one is in one list in creation order, the
// player's training record has an entry for its shop item, animals offering
// an item find it by its "OfferItem" label, and its shapes are in the
// training-item collision group. Main thread.

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectTypeFactory.h"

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

    // `world`: what the item asks of the systems above the world (not
    // owned; it outlives the item).
    TrainingItem(DynamicObjectSpecification* objectSpec, TrainingItemWorld& world);
    ~TrainingItem() override;

    void ApplyCollisionGroup() override;

    static const TavArray<TrainingItem*>& GetList();
    // Whether the object spec of the shop item is a punch bag, dummy,
    // trampoline or ball (exact FactoryType); false for an unknown id.
    static bool IsTrainingItem(const char* shopItemId);

    // The systems above the world the item asks (TrainingItemWorld.h), as
    // its factory gave them.
    TrainingItemWorld& GetWorld() const { return m_world; }

protected:
    // ORs `group` into word 3 of both filter data of the actor's first 32
    // shapes.
    static void OrGroupIntoShapes(platform::physics::RigidActor* actor, uint32_t group);

private:
    TrainingItemWorld& m_world;
};

// Makes the training items of the object factory's punch bag, dummy,
// trampoline and climbing types, each told of the world it was made with.
class TrainingItemFactory final : public DynamicObjectTypeFactory {
public:
    // `world` is not owned; it outlives every item made.
    explicit TrainingItemFactory(TrainingItemWorld& world);
    DynamicObject* Create(DynamicObjectSpecification* objectSpec, const platform::physics::Transform& transform,
                          const TavDictionaryEntry* settings) override;

private:
    TrainingItemWorld& m_world;
};
