#pragma once

// Moves a physical character's whole body, and its root with it, by an
// offset: the body is its physics rig's, so placing the root alone (as
// Teleport does) would leave the body where it stood. Nothing without a rig.

#include "Character.h"
#include "CharacterController.h"
#include "AnimNetworkInstance.h"

#include "KR/Network.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "QMP/Matrix34.h"
#include "QMP/Vector3.h"

namespace kinetratesting {

inline void carryBody(Character& character, const QMP::Vector3& offset)
{
    const AnimNetworkInstance* instance = character.GetNetworkInstance();
    KR::PhysicsRig* rig = instance ? KR::getPhysicsRig(instance->GetNetwork()) : nullptr;
    if (!rig)
        return;
    for (uint32_t i = 0; i < rig->getNumParts(); ++i) {
        KR::PhysicsRig::Part* part = rig->getPart(static_cast<int32_t>(i));
        QMP::Matrix34 transform = part->getTransform();
        transform.translation = transform.translation + offset;
        part->setTransform(transform);
        part->setVel(QMP::Vector3());
    }
    CharacterController* controller = character.GetController();
    controller->SetPosition(controller->GetPosition() + offset);
}

} // namespace kinetratesting
