/*
 * Carries out the navigator's questions and orders on a Tumbo, translating parameters, requests
 * and clips into the identifiers of its main animation network. The network is fetched anew on
 * each call that needs it. Without one, reads give false, 0, -1 or null and writes to it do
 * nothing, so callers need no check of their own. Root motion and the choice of stop go to the
 * Tumbo itself.
 */
#include "TumboNavCharacter.h"

#include "AnimNetworkIdsMain.h"
#include "AnimNetworkInstance.h"
#include "CharacterController.h"
#include "Tumbo.h"
#include "TumboNetworkCache.h"

namespace tumbo_nav_character_internal {

using namespace AnimNetworkIds;

// Returns 0xFFFF for a parameter without a node. GetParameter and SetParameter both test for it
// before touching the network, so a new Param without a case here reads as 0 and ignores writes.
uint16_t ParameterNode(NavCharacter::Param parameter)
{
    switch (parameter) {
    case NavCharacter::Param::AngleIn:
        return MainNode_ControlParameters_AngleIn;
    case NavCharacter::Param::AngleOut:
        return MainNode_ControlParameters_AngleOut;
    case NavCharacter::Param::LocomotionSpeed:
        return MainNode_ControlParameters_LocomotionSpeed;
    case NavCharacter::Param::StrafeAngle:
        return MainNode_ControlParameters_Strafe_Angle;
    case NavCharacter::Param::StrafeDistance:
        return MainNode_ControlParameters_Strafe_Distance;
    case NavCharacter::Param::ShuffleAmount:
        return MainNode_ControlParameters_ShuffleAmount;
    case NavCharacter::Param::ShuffleDirection:
        return MainNode_ControlParameters_ShuffleDirection;
    case NavCharacter::Param::Expertise:
        return MainNode_ControlParameters_Expertise;
    case NavCharacter::Param::MirrorFightingStance:
        return MainNode_ControlParameters_MirrorFightingStance;
    case NavCharacter::Param::LungeHeading:
        return MainNode_ControlParameters_LungeHeading;
    default:
        return 0xFFFF;
    }
}

// Signed so that -1 can mean no such request. SendRequest must test it before its cast to
// unsigned, which would turn -1 into 4294967295.
int32_t RequestId(NavCharacter::Request request)
{
    switch (request) {
    case NavCharacter::Request::Walk:
        return MainRequest_Walk;
    case NavCharacter::Request::Run:
        return MainRequest_Run;
    case NavCharacter::Request::Stop:
        return MainRequest_Stop;
    case NavCharacter::Request::CutTurn:
        return MainRequest_CutTurn;
    case NavCharacter::Request::Hide:
        return MainRequest_Hide;
    case NavCharacter::Request::Strafe:
        return MainRequest_Strafe;
    case NavCharacter::Request::Turn:
        return MainRequest_Turn;
    case NavCharacter::Request::Lunge:
        return MainRequest_Lunge;
    default:
        return -1;
    }
}

} // namespace tumbo_nav_character_internal

using namespace tumbo_nav_character_internal;
using namespace AnimNetworkIds;

QMP::Vector3 TumboNavCharacter::GetPosition() const
{
    return m_tumbo.GetRootPosition();
}

QMP::Quat TumboNavCharacter::GetOrientation() const
{
    return m_tumbo.GetRootOrientation();
}

void TumboNavCharacter::SetOrientation(const QMP::Quat& orientation)
{
    // The orientation is read from the root but set through the controller; without a controller
    // the call has no effect.
    if (CharacterController* controller = m_tumbo.GetController())
        controller->SetOrientation(orientation);
}

bool TumboNavCharacter::HasFlag(FlagSet set, uint32_t flag) const
{
    const AnimNetworkInstance* network = m_tumbo.GetNetworkInstance();
    // The cast relies on both FlagSet enumerations giving the same sets the same values.
    // Reordering only one would compile and query the wrong set.
    return network && network->HasFlag(static_cast<AnimNetworkInstance::FlagSet>(set), flag);
}

bool TumboNavCharacter::HasSampledEvent(int32_t first, int32_t second) const
{
    const AnimNetworkInstance* network = m_tumbo.GetNetworkInstance();
    return network && network->GetSampledEvents().Find(first, second, nullptr) != 0;
}

float TumboNavCharacter::GetParameter(Param parameter) const
{
    const AnimNetworkInstance* network = m_tumbo.GetNetworkInstance();
    const uint16_t node = ParameterNode(parameter);
    // A missing network or node looks the same as a parameter that really is 0; the shuffle
    // controller, for one, would then read an expertise of 0.
    return network && node != 0xFFFF ? network->GetControlParameterFloat(node) : 0.0f;
}

void TumboNavCharacter::SetParameter(Param parameter, float value)
{
    AnimNetworkInstance* network = m_tumbo.GetNetworkInstance();
    const uint16_t node = ParameterNode(parameter);
    if (network && node != 0xFFFF)
        network->SetControlParameterFloat(node, value);
}

void TumboNavCharacter::SendRequest(Request request)
{
    AnimNetworkInstance* network = m_tumbo.GetNetworkInstance();
    const int32_t id = RequestId(request);
    if (network && id >= 0)
        network->BroadcastRequest(static_cast<uint32_t>(id), true);
}

float TumboNavCharacter::GetClipSyncEventPosition(Clip clip) const
{
    const AnimNetworkInstance* network = m_tumbo.GetNetworkInstance();
    // The negative value marks that there is no position to report.
    if (!network)
        return -1.0f;
    // Any clip other than Walk is answered with the jog's position, so a further Clip value would
    // need its own case.
    return network->GetNodeSyncEventPosition(clip == Clip::Walk ? MainNode_AnimationStates_Walk__02001_Walk
                                                                : MainNode_AnimationStates_Jog__03001_Jog);
}

// The stop's machine enters the state it is set to the next time it plays
// (its first, the left foot's, otherwise). A blend-tree state is its output
// node, the switch between its two sides.
void TumboNavCharacter::ChooseWalkStop(int32_t foot)
{
    // Foot 0 selects the LF state, any other value the RF one.
    m_tumbo.SetStateMachineState("AnimationStates|Walk_To_Idle", foot != 0
                                                                    ? "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF|Switch1"
                                                                    : "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF|Switch1");
}

void TumboNavCharacter::ClearRootMotion()
{
    m_tumbo.ClearRootMotion();
}

// The yaw is in radians: NavShuffleController converts its angle from degrees before calling.
void TumboNavCharacter::SetRootMotion(const QMP::Vector3& offset, float yaw, float duration)
{
    m_tumbo.SetRootMotion(offset, yaw, duration);
}

bool TumboNavCharacter::IsRootMotionRunning() const
{
    const RootMotion& motion = m_tumbo.GetRootMotion();
    // Both tests are needed: a correction that has run its time counts as over even if its mode is
    // still set. With a duration of 0.25, an elapsed 0.25 is no longer running.
    // NavStrafeController waits for this before it starts its own correction.
    return motion.mode != RootMotion::kNone && motion.elapsed < motion.duration;
}

NavCharacter::Turning TumboNavCharacter::GetTurning() const
{
    // Starts from the defaults of Turning and replaces each value only when the cache holds a
    // positive one. The four are tested separately, so a cache with walk values alone still leaves
    // the jog defaults in place.
    Turning turning;
    // The downcast holds because GetNetworkCache below returns nothing but a TumboNetworkCache or
    // null; changing what that returns means changing this too.
    if (const TumboNetworkCache* cache = static_cast<const TumboNetworkCache*>(GetNetworkCache())) {
        if (cache->GetWalkTurnRadius() > 0.0f)
            turning.walkRadius = cache->GetWalkTurnRadius();
        if (cache->GetWalkTurnRate() > 0.0f)
            turning.walkRate = cache->GetWalkTurnRate();
        if (cache->GetJogTurnRadius() > 0.0f)
            turning.jogRadius = cache->GetJogTurnRadius();
        if (cache->GetJogTurnRate() > 0.0f)
            turning.jogRate = cache->GetJogTurnRate();
    }
    return turning;
}

const AnimNetworkCache* TumboNavCharacter::GetNetworkCache() const
{
    const AnimNetworkInstance* network = m_tumbo.GetNetworkInstance();
    // The cache is looked up by the network's definition, not by the instance. Callers must be
    // ready for null, as GetTurning and NavStrafeController are.
    return network ? TumboNetworkCache::FromDefinition(network->GetDefinition()) : nullptr;
}
