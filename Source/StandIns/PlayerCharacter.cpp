#include "PlayerCharacter.h"

#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "CharacterController.h"
#include "PhysXUtils.h"
#include "SomatraPool.h"

#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "SR/Character.h"

PlayerCharacter::PlayerCharacter(AnimNetworkDef* definition) : Character(definition, 0, kFlagPhysicsController)
{
    if (GetNetworkInstance() && SomatraPool::GetCount() > 0)
        m_borrowed = SomatraPool::Acquire(*this) != nullptr;
    if (const KR::NetworkDef* def = definition ? definition->GetNetworkDef() : nullptr)
        if (const KR::AnimToPhysicsMap* map = KR::getAnimToPhysicsMap(def, 0)) {
            m_channels.assign(map->getNumChannels(), 1);
            if (!m_channels.empty())
                m_channels[0] = 0; // the trajectory is not a body part
        }
    Teleport(QMP::Vector3(0.0f, 0.0f, 0.0f), QMP::Quat::identity());
}

PlayerCharacter::~PlayerCharacter()
{
    if (m_borrowed)
        SomatraPool::Release(*this);
}

void PlayerCharacter::Reset(const QMP::Vector3& position, const QMP::Quat&)
{
    KR::PhysicsRig* rig = GetNetworkInstance() ? KR::getPhysicsRig(GetNetworkInstance()->GetNetwork()) : nullptr;
    if (!rig)
        return;
    // The root holds the place of the last physics step; a teleport since
    // then (several may come in one frame) left the body at its own place.
    const QMP::Vector3 from = m_teleported ? m_teleportedTo : GetRootPosition();
    const QMP::Vector3 offset(position.x - from.x, position.y - from.y, position.z - from.z);
    m_teleported = true;
    m_teleportedTo = position;
    for (uint32_t i = 0; i < rig->getNumParts(); ++i) {
        KR::PhysicsRig::Part* part = rig->getPart(static_cast<int32_t>(i));
        QMP::Matrix34 transform = part->getTransform();
        transform.translation = transform.translation + offset;
        part->setTransform(transform);
        part->setVel(QMP::Vector3(0.0f, 0.0f, 0.0f));
        part->setAngVel(QMP::Vector3(0.0f, 0.0f, 0.0f));
    }
}

void PlayerCharacter::Update(float)
{
    ++m_updates;
}

void PlayerCharacter::DriveAllParts()
{
    SR::Character* body = GetSomatraCharacter();
    const KR::NetworkDef* def =
        GetNetworkInstance() ? GetNetworkInstance()->GetDefinition()->GetNetworkDef() : nullptr;
    const KR::PhysicsRigDef* rigDef = def ? KR::getPhysicsRigDef(def, 0) : nullptr;
    const KR::AnimToPhysicsMap* map = def ? KR::getAnimToPhysicsMap(def, 0) : nullptr;
    if (body && rigDef && map && m_channels.size() == map->getNumChannels())
        body->updateBodyOutputFlags(m_channels.data(), *rigDef, *map);
}

void PlayerCharacter::StepWithPhysics(float dt)
{
    DriveAllParts();
    UpdatePrePhysics(dt);
    ++m_prePhysicsSteps;
    PhysXUtils::Simulate(dt);
    UpdatePostPhysics(dt);
    m_teleported = false;
    ++m_postPhysicsSteps;
    UpdateIfTimePassed(dt);
}
