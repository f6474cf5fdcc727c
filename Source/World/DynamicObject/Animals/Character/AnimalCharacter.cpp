/*
 * Starts an animal's animation network in a chosen state and keeps its joint trackers in step with
 * the network. SetInitialNetworkState is meant to run before requests are sent to the network;
 * trackers are then added one by one and moved together by each Update.
 */
#include "Character/AnimalCharacter.h"

#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "CharacterController.h"

AnimalCharacter::AnimalCharacter(AnimNetworkDef* definition, uint32_t animSet)
    : Character(definition, animSet, 0 /* kinematic */)
{
}

AnimalCharacter* AnimalCharacter::Create(AnimNetworkDef* definition, uint32_t animSet)
{
    if (!definition)
        return nullptr;
    return new AnimalCharacter(definition, animSet);
}

void AnimalCharacter::SetInitialNetworkState()
{
    AnimNetworkInstance* instance = GetNetworkInstance();
    const uint16_t machine = GetInitialStateMachineNode();
    const uint16_t state = GetInitialState();
    if (!instance || machine == kNoNode || state == kNoNode)
        return;
    // The update must follow the reset: it runs the network once in the new state, ready for
    // requests.
    instance->ResetStateMachineState(machine, state);
    instance->Update();
}

void AnimalCharacter::Update(float dt)
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    if (!instance || m_jointTrackers.empty())
        return;
    JointTracker::UpdateAll(m_jointTrackers.data(), static_cast<int32_t>(m_jointTrackers.size()), instance, dt);
}

JointTracker* AnimalCharacter::AddJointTracker(const char* jointName)
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    if (!instance)
        return nullptr;
    // Grows by half plus one: a full vector of 4 asks for 7. Growth moves the trackers, so
    // pointers handed out earlier become invalid.
    if (m_jointTrackers.size() == m_jointTrackers.capacity())
        m_jointTrackers.reserve(m_jointTrackers.size() + m_jointTrackers.size() / 2 + 1);
    JointTracker& tracker = m_jointTrackers.emplace_back();
    tracker.Bind(instance, jointName);
    return &tracker;
}

// Null when either the network instance or its definition is missing.
AnimNetworkCache* AnimalCharacter::GetNetworkCache() const
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    return instance && instance->GetDefinition() ? instance->GetDefinition()->GetCache() : nullptr;
}
