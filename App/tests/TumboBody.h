#pragma once

// The Tumbo's behaviour body as the whole-game tests read it.

#include "Character/Tumbo/Tumbo.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "SR/Body.h"
#include "SR/Character.h"
#include "SR/Limb.h"

#include <algorithm>
#include <cstdint>

namespace tavtest {

// The world position of the end part of a limb of the Tumbo's behaviour body
// (0 left arm, 1 right arm: the hands; 2 the head); the origin without one.
inline QMP::Vector3 LimbEnd(Tumbo& tumbo, int32_t limb)
{
    const SR::Character* behaviour = tumbo.GetSomatraCharacter();
    const SR::Body* body = behaviour ? behaviour->getBody() : nullptr;
    const SR::Limb* l = body ? body->getLimb(limb) : nullptr;
    const KR::PhysicsRig::Part* part = l ? l->getPart(l->getTotalNumParts() - 1) : nullptr;
    return part ? part->getPosition() : QMP::Vector3();
}

// The nearer of the Tumbo's hands (their attachment points) to the lower
// front of its chest: below the chest's part, before it as the body faces,
// where the chest's touch reaction brings a hand.
inline float HandToChestFront(Tumbo& tumbo)
{
    const QMP::Vector3 chest = LimbEnd(tumbo, 5);
    const QMP::Vector3 facing = tumbo.GetFacing();
    const QMP::Vector3 front(chest.x + 0.07f * facing.x, chest.y - 0.03f, chest.z + 0.07f * facing.z);
    float nearest = 1.0e9f;
    for (const int hand : {Tumbo::kTrackerLeftHandAttachment, Tumbo::kTrackerRightHandAttachment})
        nearest = std::min(nearest, (tumbo.GetJointTracker(hand).GetPosition() - front).magnitude());
    return nearest;
}

} // namespace tavtest
