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

// A part of a limb of the Tumbo's behaviour body (0 left arm, 1 right arm,
// 2 the head, 5 the spine; part -1: the limb's last, the hands and the
// head); null without it.
inline const KR::PhysicsRig::Part* BodyPart(Tumbo& tumbo, int32_t limb, int32_t part)
{
    const SR::Character* behaviour = tumbo.GetSomatraCharacter();
    const SR::Body* body = behaviour ? behaviour->getBody() : nullptr;
    const SR::Limb* l = body ? body->getLimb(limb) : nullptr;
    if (!l || (part < 0 && l->getTotalNumParts() == 0))
        return nullptr;
    return l->getPart(part < 0 ? l->getTotalNumParts() - 1 : static_cast<uint32_t>(part));
}

// The world position of the end part of a limb of the Tumbo's behaviour body
// (0 left arm, 1 right arm: the hands; 2 the head); the origin without one.
inline QMP::Vector3 LimbEnd(Tumbo& tumbo, int32_t limb)
{
    const KR::PhysicsRig::Part* part = BodyPart(tumbo, limb, -1);
    return part ? part->getPosition() : QMP::Vector3();
}

// Where a point fixed on a body part is (in the part's frame: x to the
// character's left, y up, z forward); false without the part.
inline bool BodyPartPoint(Tumbo& tumbo, int32_t limb, int32_t part, const QMP::Vector3& on, QMP::Vector3* out)
{
    const KR::PhysicsRig::Part* p = BodyPart(tumbo, limb, part);
    if (!p)
        return false;
    const QMP::Matrix34 frame = p->getTransform();
    *out = frame.translation + frame.xAxis * on.x + frame.yAxis * on.y + frame.zAxis * on.z;
    return true;
}

// On the head's part: the middle of the face, below the eyes, and the crown.
inline const QMP::Vector3 kHeadFace(0.0f, 0.05f, 0.1f);
inline const QMP::Vector3 kHeadCrown(0.0f, 0.16f, 0.01f);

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
