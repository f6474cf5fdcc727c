/*
 * Maps the gun's text names to network identifiers and drives its network one frame at a time.
 * Create puts the network into its starting state before it hands the character out. After that
 * the gun sets parameters and sends requests by name, Update advances the network, and the joint
 * and barrel readers take their values from the pose it leaves. An unknown name or a missing
 * network gives a neutral answer (0, false, -1 or null). Joint positions and directions are turned
 * by m_gunOrientation, which the caller sets; barrel scales come from local positions and are not
 * turned.
 */
#include "BallGun/BallGunCharacter.h"

#include "AnimNetworkIdsBallGun.h"
#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"

#include "QMP/DataBuffer.h"

#include <cstring>

namespace {

// The names the gun uses, each with the slot its identifier is bound into.
struct NodeName {
    const char* name;
    // Points at the variable instead of holding its value, so NodeId returns what is bound at the
    // time of the lookup and not what was there when the table was built.
    const uint16_t* id;
};
const NodeName kNodes[] = {
    {"mainNetwork", &AnimNetworkIds::BallGunNode_mainNetwork},
    {"ControlParameters|turn", &AnimNetworkIds::BallGunNode_ControlParameters_turn},
    {"ControlParameters|tilt", &AnimNetworkIds::BallGunNode_ControlParameters_tilt},
    {"ControlParameters|SpinHandle", &AnimNetworkIds::BallGunNode_ControlParameters_SpinHandle},
    {"ControlParameters|Emotion", &AnimNetworkIds::BallGunNode_ControlParameters_Emotion},
    {"Default", &AnimNetworkIds::BallGunNode_Default},
    {"Bored", &AnimNetworkIds::BallGunNode_Bored},
    {"Cheeky", &AnimNetworkIds::BallGunNode_Cheeky},
};
struct RequestName {
    const char* name;
    const int32_t* id;
};
const RequestName kRequests[] = {
    {"Fire", &AnimNetworkIds::BallGunRequest_Fire},
    {"Crank", &AnimNetworkIds::BallGunRequest_Crank},
};

// Null and unknown names both end in kMissingNodeID, which the callers test for before they use
// the network.
uint16_t NodeId(const char* name)
{
    if (name)
        for (const NodeName& node : kNodes)
            if (std::strcmp(node.name, name) == 0)
                return *node.id;
    return AnimNetworkIds::kMissingNodeID;
}

int32_t RequestId(const char* name)
{
    if (name)
        for (const RequestName& request : kRequests)
            if (std::strcmp(request.name, name) == 0)
                return *request.id;
    return AnimNetworkIds::kMissingRequestID;
}

// The rig's barrel scale joints and the model's barrels they size, by barrel.
const char* const kBarrelJoints[] = {"Barrel_A_Scale_Jnt", "Barrel_B_Scale_Jnt", "Barrel_C_Scale_Jnt"};
// Shares its index with kBarrelJoints, so the two orders must match: barrel 1 reads
// Barrel_B_Scale_Jnt and sizes Barrel_B. GetBarrelNode and GetBarrelScale test against a literal
// 3, which has to follow the length of these arrays.
const char* const kBarrelNodes[] = {"Barrel_A", "Barrel_B", "Barrel_C"};
// A scale joint's position of 0.1 along each axis is the barrel's own size.
constexpr float kBarrelScalePerMetre = 10.0f;

} // namespace

BallGunCharacter::BallGunCharacter(AnimNetworkDef* definition) : Character(definition, 0, 0) {}

BallGunCharacter* BallGunCharacter::Create(AnimNetworkDef* definition)
{
    if (!definition)
        return nullptr;
    auto* character = new BallGunCharacter(definition);
    character->SetInitialNetworkState();
    return character;
}

void BallGunCharacter::Destroy(BallGunCharacter* character)
{
    Character::Destroy(character);
}

void BallGunCharacter::SetInitialNetworkState()
{
    AnimNetworkInstance* instance = GetNetworkInstance();
    const uint16_t machine = AnimNetworkIds::BallGunNode_mainNetwork;
    if (!instance)
        return;
    // The gun's "mainNetwork" is the network's root, not a state machine:
    // made its own target it would select nothing. Then every machine's
    // requests are cleared and each stays in the state it starts in.
    if (instance->IsStateMachineNode(machine))
        instance->ResetStateMachineState(machine, machine);
    else
        instance->ClearStateMachineRequests();
    instance->Update();
}

void BallGunCharacter::Update(float dt)
{
    // Character::UpdateIfTimePassed would call this very function again:
    // the network's two halves are the whole frame.
    UpdatePrePhysics(dt);
    // Follows the first half directly, because there is no physics step to wait for in between.
    UpdatePostPhysics(dt);
}

float BallGunCharacter::GetParameter(const char* name) const
{
    const AnimNetworkInstance* network = GetNetworkInstance();
    const uint16_t node = NodeId(name);
    return network && node != AnimNetworkIds::kMissingNodeID ? network->GetControlParameterFloat(node) : 0.0f;
}

void BallGunCharacter::SetParameter(const char* name, float value)
{
    AnimNetworkInstance* network = GetNetworkInstance();
    const uint16_t node = NodeId(name);
    if (network && node != AnimNetworkIds::kMissingNodeID)
        network->SetControlParameterFloat(node, value);
}

bool BallGunCharacter::Request(const char* name)
{
    AnimNetworkInstance* network = GetNetworkInstance();
    const int32_t request = RequestId(name);
    // False covers three cases: no network, an unknown name, and a broadcast that returned 0. The
    // identifier is made unsigned only after the missing value is ruled out.
    return network && request != AnimNetworkIds::kMissingRequestID &&
           network->BroadcastRequest(static_cast<uint32_t>(request), true) != 0;
}

bool BallGunCharacter::IsNodeActive(const char* node) const
{
    const AnimNetworkInstance* network = GetNetworkInstance();
    const uint16_t id = NodeId(node);
    return network && id != AnimNetworkIds::kMissingNodeID && network->IsNodeActive(id) != 0;
}

int32_t BallGunCharacter::FindPoseJoint(const char* joint) const
{
    const AnimNetworkInstance* network = GetNetworkInstance();
    const QMP::DataBuffer* pose = network ? network->GetWorldOutput() : nullptr;
    if (!pose || !joint)
        return -1;
    const int32_t bone = network->FindRigJoint(joint);
    // The rig's index must also lie inside the pose buffer, which the callers index with it: with
    // 20 entries, 19 passes and 20 gives -1.
    if (bone < 0 || static_cast<uint32_t>(bone) >= pose->getLength())
        return -1;
    return bone;
}

bool BallGunCharacter::GetJointOffset(const char* joint, float out[3]) const
{
    const int32_t bone = FindPoseJoint(joint);
    if (bone < 0)
        return false;
    // A valid index from FindPoseJoint implies that both the network and its world output exist,
    // so neither is tested again.
    const QMP::DataBuffer* pose = GetNetworkInstance()->GetWorldOutput();
    const QMP::Vector3 p = m_gunOrientation.rotateVector(*pose->getPosQuatChannelPos(static_cast<uint32_t>(bone)));
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    return true;
}

bool BallGunCharacter::GetJointForward(const char* joint, float out[3]) const
{
    const int32_t bone = FindPoseJoint(joint);
    if (bone < 0)
        return false;
    const QMP::DataBuffer* pose = GetNetworkInstance()->GetWorldOutput();
    // The joint's own rotation acts first and the gun's second; swapping the factors would turn
    // the joint about the wrong axes.
    const QMP::Quat turn = m_gunOrientation * *pose->getPosQuatChannelQuat(static_cast<uint32_t>(bone));
    const QMP::Vector3 f = turn.rotateVector(QMP::Vector3{0.0f, 0.0f, 1.0f});
    out[0] = f.x;
    out[1] = f.y;
    out[2] = f.z;
    return true;
}

const char* BallGunCharacter::GetBarrelNode(int32_t barrel)
{
    return barrel >= 0 && barrel < 3 ? kBarrelNodes[barrel] : nullptr;
}

bool BallGunCharacter::GetBarrelScale(int32_t barrel, float out[3]) const
{
    if (barrel < 0 || barrel >= 3)
        return false;
    const int32_t bone = FindPoseJoint(kBarrelJoints[barrel]);
    const float* local = bone >= 0 ? GetNetworkInstance()->GetLocalPositions() : nullptr;
    if (!local)
        return false;
    // Local positions take four floats per joint, of which three are read: joint 5 starts at float
    // 20. A position of (0.1, 0.1, 0.2) gives a scale of (1, 1, 2).
    for (int c = 0; c < 3; ++c)
        out[c] = local[size_t(bone) * 4 + size_t(c)] * kBarrelScalePerMetre;
    return true;
}
