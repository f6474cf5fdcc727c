#include "DecorCharacter.h"

#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"

namespace {
constexpr uint16_t kNoNode = 0xFFFF;
} // namespace

DecorCharacter::DecorCharacter(AnimNetworkDef* definition, const uint16_t* initialStateNode)
    : Character(definition, 0, 0), m_initialStateNode(initialStateNode)
{
}

uint16_t DecorCharacter::GetInitialStateNode() const
{
    return m_initialStateNode ? *m_initialStateNode : kNoNode;
}

bool DecorCharacter::IsStateMachine(uint16_t node) const
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    return instance && instance->IsStateMachineNode(node);
}

void DecorCharacter::SetInitialNetworkState()
{
    AnimNetworkInstance* instance = GetNetworkInstance();
    if (!instance)
        return;
    const uint16_t node = GetInitialStateNode();
    // The machine is not made its own target: no state of it has its
    // identifier, so it would play nothing. It starts in its first state.
    if (IsStateMachine(node)) {
        instance->ClearStateMachineRequests(node);
    } else {
        instance->ClearStateMachineRequests();
    }
    instance->Update();
}

void DecorCharacter::Update(float dt)
{
    // Character::UpdateIfTimePassed would call this very function again.
    UpdatePrePhysics(dt);
    UpdatePostPhysics(dt);
}
