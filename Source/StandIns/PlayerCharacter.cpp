/*
 * Runs a Character through a physics step in two halves, with the simulation between them. The
 * first half sets the body's drive flags and updates the character before physics; the second
 * takes up the result and then lets the base class decide on a frame update. The drive flags are
 * prepared once in the constructor and applied again on every step.
 */
#include "PlayerCharacter.h"

#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "CharacterController.h"
#include "PhysXUtils.h"
#include "SomatraPool.h"

#include "KR/NetworkDef.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "SR/Character.h"

PlayerCharacter::PlayerCharacter(AnimNetworkDef* definition) : Character(definition, 0, kFlagPhysicsController)
{
    // m_borrowed holds whether the pool really gave a character, so the destructor releases only
    // what was acquired.
    if (GetNetworkInstance() && SomatraPool::GetCount() > 0)
        m_borrowed = SomatraPool::Acquire(*this) != nullptr;
    if (const KR::NetworkDef* def = definition ? definition->GetNetworkDef() : nullptr)
        if (const KR::AnimToPhysicsMap* map = KR::getAnimToPhysicsMap(def, 0)) {
            // One flag per animation channel, 1 meaning driven. Four channels give 0, 1, 1, 1 once
            // the trajectory is cleared.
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
    // The flags are passed as a bare pointer without a length, so their count must match the map's
    // channels. If any piece is missing the step goes on without setting flags.
    if (body && rigDef && map && m_channels.size() == map->getNumChannels())
        body->updateBodyOutputFlags(m_channels.data(), *rigDef, *map);
}

void PlayerCharacter::StepWithPhysics(float dt)
{
    StepPrePhysics(dt);
    PhysXUtils::Simulate(dt);
    StepPostPhysics(dt);
}

void PlayerCharacter::StepPrePhysics(float dt)
{
    // The flags must be in place before the pre-physics update and the simulation that follow.
    DriveAllParts();
    UpdatePrePhysics(dt);
    ++m_prePhysicsSteps;
}

void PlayerCharacter::StepPostPhysics(float dt)
{
    UpdatePostPhysics(dt);
    ++m_postPhysicsSteps;
    UpdateIfTimePassed(dt);
}
