#include "GameFingerHolds.h"

#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "Interactions/InteractionList.h"

#include <cstddef>

namespace {

// An object's actors a finger may hold that count as holding it.
constexpr size_t kHeldActorsLookedAt = 32;

} // namespace

bool GameFingerHolds::IsObjectHeld(const DynamicObject* object)
{
    const PhysicsEntity* physics = object ? object->GetPhysics() : nullptr;
    return physics && physics->AnyOfFirstActors(kHeldActorsLookedAt, &InteractionList::IsActorHeld);
}
