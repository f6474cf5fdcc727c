#pragma once

// The Tumbo's behaviour body as the whole-game tests read it.

#include "Character/Tumbo/Tumbo.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "SR/Body.h"
#include "SR/Character.h"
#include "SR/Limb.h"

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

} // namespace tavtest
