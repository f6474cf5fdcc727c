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

// What the training items ask of the systems above the world; GameMain
// installs them. Each may be null: a question answers no (or zero) and a
// notice goes nowhere.
struct TrainingItemHooks {
    // An interaction (a drag, a prod) holds the object.
    bool (*isBeingInteractedWith)(const DynamicObject* object) = nullptr;
    int32_t (*countAttachedBalloons)(const DynamicObject* object) = nullptr;
    // The main character's position; false without one.
    bool (*mainCharacterPosition)(float outPosition[3]) = nullptr;
    // The actor is a link of the player character's own articulation.
    bool (*isPlayerCharacterLink)(const platform::physics::RigidActor* actor) = nullptr;
    // The actor is a body of an animation rig (the character's or an
    // animal's).
    bool (*isRigActor)(const platform::physics::RigidActor* actor) = nullptr;
    // The character's current routine is the trampoline routine.
    bool (*characterOnTrampolineRoutine)() = nullptr;
    // The character's radar ignores (and stops tracking) the object, or
    // tracks it again.
    void (*setRadarIgnored)(const DynamicObject* object, bool ignored) = nullptr;
    // The Dummy routine's candidates.
    void (*addDummy)(DynamicObject* dummy) = nullptr;
    void (*removeDummy)(DynamicObject* dummy) = nullptr;
    // The device is a low-end one: the punch bag poses its animation once
    // and drives no swing.
    bool (*isLowEndDevice)() = nullptr;
};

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

    static void InstallHooks(const TrainingItemHooks& hooks);
    static const TrainingItemHooks& GetHooks();

    // The makers of the training items' types in the object factory (and of
    // the climbing block), or none again.
    static void RegisterTypes();
    static void UnregisterTypes();

protected:
    // ORs `group` into word 3 of both filter data of the actor's first 32
    // shapes.
    static void OrGroupIntoShapes(platform::physics::RigidActor* actor, uint32_t group);
};
