/*
 * Runs the bag's animation network: creates the character in its idle state, writes the two swing
 * parameters and answers questions about what is playing. Each method that touches the network
 * fetches the instance at the call and checks it for null; writers then do nothing and readers
 * give 0 or false. The swing values live in the network's control parameters, not in this class.
 */
#include "PunchBag/PunchBagCharacter.h"

#include "AnimNetworkDef.h"
#include "AnimNetworkIdsSandbag.h"
#include "AnimNetworkInstance.h"
#include "TavString.h"

PunchBagCharacter::PunchBagCharacter(AnimNetworkDef* definition) : Character(definition, 0, 0) {}

PunchBagCharacter* PunchBagCharacter::Create(AnimNetworkDef* definition)
{
    if (!definition)
        return nullptr;
    auto* character = new PunchBagCharacter(definition);
    // Done before the pointer is handed out, so the caller never gets a character whose network
    // was not yet asked to go idle.
    character->SetInitialNetworkState();
    return character;
}

void PunchBagCharacter::Destroy(PunchBagCharacter* character)
{
    Character::Destroy(character);
}

void PunchBagCharacter::SetInitialNetworkState()
{
    AnimNetworkInstance* instance = GetNetworkInstance();
    if (!instance)
        return;
    // The Sandbag network's root machine is its empty-named node.
    const uint16_t machine = AnimNetworkIds::SandbagNode_4;
    // The node is tested at run time because a state can only be reset on a state machine. For any
    // other kind of node only the pending requests are cleared.
    if (instance->IsStateMachineNode(machine)) {
        instance->ResetStateMachineState(machine, AnimNetworkIds::SandbagNode_Idle_Blend2_1);
    } else {
        instance->ClearStateMachineRequests();
    }
    instance->Update();
}

void PunchBagCharacter::Update(float) {}

void PunchBagCharacter::SetSwing(float angleDegrees, float amount)
{
    AnimNetworkInstance* instance = GetNetworkInstance();
    if (!instance)
        return;
    instance->SetControlParameterFloat(AnimNetworkIds::SandbagNode_ControlParameters_swingAngle, angleDegrees);
    instance->SetControlParameterFloat(AnimNetworkIds::SandbagNode_ControlParameters_swingAmount, amount);
}

float PunchBagCharacter::GetSwingAngle() const
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    // A result of 0 is ambiguous: it is also what a missing instance gives.
    return instance ? instance->GetControlParameterFloat(AnimNetworkIds::SandbagNode_ControlParameters_swingAngle)
                    : 0.0f;
}

float PunchBagCharacter::GetSwingAmount() const
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    return instance ? instance->GetControlParameterFloat(AnimNetworkIds::SandbagNode_ControlParameters_swingAmount)
                    : 0.0f;
}

bool PunchBagCharacter::IsIdle() const
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    return instance && instance->IsNodeActive(AnimNetworkIds::SandbagNode_Idle_Blend2_1) != 0;
}

bool PunchBagCharacter::IsNodeActive(const char* path) const
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    if (!instance || !path)
        return false;
    // The first matching name decides the result. An entry marked as missing gives false before
    // its identifier can reach the instance.
    for (uint32_t i = 0; i < AnimNetworkIds::Sandbag::kNodeCount; ++i)
        if (AnimNetworkIds::Sandbag::nodeNames[i] == path)
            return AnimNetworkIds::Sandbag::nodeID[i] != AnimNetworkIds::kMissingNodeID &&
                   instance->IsNodeActive(AnimNetworkIds::Sandbag::nodeID[i]) != 0;
    return false;
}
