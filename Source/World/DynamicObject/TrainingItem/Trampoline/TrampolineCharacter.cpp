/*
 * Wraps one animation network instance so that its owner can read the rig's bind pose and
 * overwrite single joint positions in the network's output. Create builds the character and puts
 * the network through its first update; after that the position accessors work directly on the
 * instance's arrays. They fetch the instance on every call and, when there is none, return nothing
 * or do nothing.
 */
#include "Trampoline/TrampolineCharacter.h"

#include "AnimNetworkDef.h"
#include "AnimNetworkIdsTrampoline.h"
#include "AnimNetworkInstance.h"

#include "QMP/DataBuffer.h"

TrampolineCharacter::TrampolineCharacter(AnimNetworkDef* definition) : Character(definition, 0, 0) {}

TrampolineCharacter* TrampolineCharacter::Create(AnimNetworkDef* definition)
{
    if (!definition)
        return nullptr;
    auto* character = new TrampolineCharacter(definition);
    // Called on the finished object: it is virtual, and a call from the base constructor would not
    // reach this class's override.
    character->SetInitialNetworkState();
    return character;
}

void TrampolineCharacter::Destroy(TrampolineCharacter* character)
{
    Character::Destroy(character);
}

void TrampolineCharacter::SetInitialNetworkState()
{
    AnimNetworkInstance* instance = GetNetworkInstance();
    if (!instance)
        return;
    const uint16_t machine = AnimNetworkIds::TrampolineNode_4;
    // The machine is not made its own target: no state has its identifier,
    // so it would play nothing. It starts in its first state, the mat's pose.
    if (instance->IsStateMachineNode(machine))
        instance->ClearStateMachineRequests(machine);
    else
        instance->ClearStateMachineRequests();
    instance->Update();
}

void TrampolineCharacter::Update(float) {}

std::vector<QMP::Vector3> TrampolineCharacter::GetBindTranslations() const
{
    std::vector<QMP::Vector3> out;
    const AnimNetworkInstance* instance = GetNetworkInstance();
    const QMP::DataBuffer* bind = instance ? instance->GetRigBindPose() : nullptr;
    if (!bind)
        return out;
    const uint32_t bones = instance->GetBoneCount();
    // The smaller of the two counts, so the loop stays inside both the skeleton and the bind-pose
    // buffer.
    const uint32_t count = bones < bind->getLength() ? bones : bind->getLength();
    out.reserve(count);
    for (uint32_t b = 0; b < count; ++b) {
        const QMP::Vector3& p = *bind->getPosQuatChannelPos(b);
        out.push_back(QMP::Vector3(p.x, p.y, p.z, 0.0f));
    }
    return out;
}

bool TrampolineCharacter::GetJointPosition(int32_t joint, float out[3]) const
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    if (!instance || !instance->GetLocalPositions() || joint < 0 ||
        static_cast<uint32_t>(joint) >= instance->GetBoneCount())
        return false;
    // Positions lie four floats apart, so joint 3 starts at float 12; the fourth float is not
    // handed out.
    const float* p = instance->GetLocalPositions() + static_cast<size_t>(joint) * 4;
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    return true;
}

void TrampolineCharacter::SetJointPosition(int32_t joint, float x, float y, float z)
{
    // A negative joint must stop here, since the cast would turn -1 into 4294967295.
    if (AnimNetworkInstance* instance = GetNetworkInstance(); instance && joint >= 0)
        instance->SetLocalPosition(static_cast<uint32_t>(joint), x, y, z);
}
