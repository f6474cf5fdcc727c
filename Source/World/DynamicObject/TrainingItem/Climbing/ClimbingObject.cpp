/*
 * Creates climbing blocks through the shared create-and-initialise path and answers their strikes.
 */
#include "Climbing/ClimbingObject.h"

#include "Audio/ObjectAudio.h"
#include "TavHashId.h"

namespace {

DynamicObject* AllocateClimbing(DynamicObjectSpecification* objectSpec, void*)
{
    return new ClimbingObject(objectSpec);
}

} // namespace

ClimbingObject::ClimbingObject(DynamicObjectSpecification* objectSpec) : DynamicObject(objectSpec) {}

ClimbingObject::~ClimbingObject() = default;

DynamicObject* ClimbingObject::Create(DynamicObjectSpecification* objectSpec, const platform::physics::Transform& transform)
{
    return CreateAndInitialise(objectSpec, transform, AllocateClimbing, nullptr);
}

void ClimbingObject::OnCharacterStrike(int32_t kind)
{
    if (kind > 1)
        return;
    // Counted before the reward is tried, so a strike that consumes no use still adds one.
    ++m_strikeSounds;
    ObjectAudio::PlayEvent(&GetAudio(), TavHashId("CollisionAttack"), 2);
    // A result of 1 means a use was consumed.
    if (ApplyUsageReward() == 1)
        PlayXpEffects();
}
