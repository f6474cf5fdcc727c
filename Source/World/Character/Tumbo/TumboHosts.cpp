#include "TumboHosts.h"

#include "Tumbo.h"
#include "TumboMind.h"

#include "AnimNetworkDef.h"
#include "AnimationStateFlag.h"

#include "AnimNetworkInstance.h"
#include "PhysXUtils.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "TavDebug.h"

#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "PhysX3/KinetraPhysX3Filtering.h"
#include "PhysX3/KinetraPhysX3QueryFilterCallback.h"
#include "PhysX3/PhysicsRigPhysX3.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "SR/Body.h"
#include "SR/Character.h"
#include "SR/Limb.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/Queries.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <cmath>

namespace pp = platform::physics;

namespace {

constexpr const char* kContactIgnore = "ControlParameters|ContactIgnore";
constexpr const char* kGrabIgnore = "ControlParameters|GrabIgnore";

// The proximity capsule round the hips: vertical (the capsule's x axis
// turned onto y).
constexpr float kProximityRadius = 1.0f;
constexpr float kProximityHalfHeight = 1.0f;
// Word 0 of the query: every bit but the two the character's own parts use.
constexpr uint32_t kProximityWord0 = ~(0x10000u | 0x20000u);
// Shapes the pre-filter skips by word 0: rig parts, ignored shapes and
// shapes that keep out of queries.
constexpr uint32_t kProximityBlock = KR::kPhysicsRigPartCollisionType | TumboRadar::kContactIgnoreBit | 0x10000u;

KR::PhysicsRig* RigOf(const Tumbo& character)
{
    const AnimNetworkInstance* instance = character.GetNetworkInstance();
    return instance ? KR::getPhysicsRig(instance->GetNetwork()) : nullptr;
}

// Parts that move by physics alone: a kinematic part, or one a keyframe
// drive moves onto the animation's pose, turns as the animation turns it,
// which is no danger. The keyframe drives give the parts the velocities
// that carry them onto the pose where a hard keyframe would make them
// kinematic; the mark they leave is the drive's last (`heldByDrive` false:
// no such drive holds the body now, and every simulated part moves by
// physics).
bool IsMoving(const KR::PhysicsRig::Part* part, bool heldByDrive = true)
{
    const auto* physx = dynamic_cast<const KR::PhysicsRigPhysX3::PartPhysX3*>(part);
    return part && (!physx || (!physx->isKinematic() && !(heldByDrive && (physx->m_driven & 1))));
}

} // namespace

TumboHosts::TumboHosts(Tumbo& character) : m_character(character)
{
    m_hits.resize(kMaxProximityHits);
}

TumboHosts::~TumboHosts() = default;

bool TumboHosts::HasUnionFlag(uint32_t flag) const
{
    return m_character.HasFlag(AnimNetworkInstance::kAllFlags, flag);
}

bool TumboHosts::IsRootMotionRunning() const
{
    const RootMotion& motion = m_character.GetRootMotion();
    return motion.mode != RootMotion::kNone && motion.elapsed < motion.duration;
}

bool TumboHosts::HasMainFlag(uint32_t flag) const
{
    return m_character.HasFlag(AnimNetworkInstance::kMainFlags, flag);
}

float TumboHosts::GetControlParameter(const char* name) const
{
    const uint16_t node = m_character.Node(name);
    AnimNetworkInstance* instance = m_character.GetNetworkInstance();
    return node == KR::kInvalidNodeID || !instance ? 0.0f : instance->GetControlParameterFloat(node);
}

void TumboHosts::SetControlParameter(const char* name, float value)
{
    const uint16_t node = m_character.Node(name);
    AnimNetworkInstance* instance = m_character.GetNetworkInstance();
    if (node == KR::kInvalidNodeID || !instance)
        return;
    instance->SetControlParameterFloat(node, value);
}

void TumboHosts::SetIgnoreMasks(uint32_t contactIgnore, int32_t grabIgnore)
{
    AnimNetworkInstance* instance = m_character.GetNetworkInstance();
    if (!instance)
        return;
    if (const uint16_t node = m_character.Node(kContactIgnore); node != KR::kInvalidNodeID)
        instance->SetControlParameterUInt(node, contactIgnore);
    if (const uint16_t node = m_character.Node(kGrabIgnore); node != KR::kInvalidNodeID)
        instance->SetControlParameterInt(node, grabIgnore);
}

int32_t TumboHosts::GetCurrentRoutineKind() const
{
    const TumboMind* mind = m_character.GetMind();
    return mind ? mind->GetCurrentRoutineKind() : -1;
}

void TumboHosts::RequestStopCurrentRoutine()
{
    if (TumboMind* mind = m_character.GetMind())
        mind->RequestStopCurrentRoutine();
}

void TumboHosts::SendRequest(const char* name)
{
    m_character.SendRequest(name, true);
}

float TumboHosts::GetSceneKineticEnergy() const
{
    // While the body follows the animation it turns as the animation turns
    // it, which is no danger: its parts count as kinematic, even those this
    // rig leaves hanging free. The spin counts once physics has the body.
    for (const uint32_t flag : {FOLLOW_ANIMATION, FOLLOW_ANIMATION_HK_FULLBODY, FOLLOW_ANIMATION_HK_FEET,
                                FOLLOW_ANIMATION_SK, FOLLOW_ANIMATION_PRODRIVE})
        if (HasUnionFlag(flag))
            return 0.0f;
    // The get-up's network runs no drive of its own: its phases leave the
    // body to its balance, and its only drive is the lift, which holds every
    // part on the get-up's clip while it drives. Outside the lift each
    // simulated part counts there, whatever drive marked it last (the lift
    // steadying a body that then left its feet).
    const bool gettingUp = HasUnionFlag(GETUP_SK) || HasUnionFlag(GETUP_HK);
    if (gettingUp && m_character.GetGetUpDrive().IsDriving())
        return 0.0f;
    const KR::PhysicsRig* rig = RigOf(m_character);
    if (!rig)
        return 0.0f;
    float energy = 0.0f;
    const uint32_t parts = rig->getNumParts();
    for (uint32_t i = 0; i < parts; ++i) {
        const KR::PhysicsRig::Part* part = rig->getPart(static_cast<int32_t>(i));
        if (!IsMoving(part, !gettingUp))
            continue;
        const float excess = std::max(0.0f, part->getAngVel().magnitude() - 0.5f);
        energy += part->getMass() * excess * excess;
    }
    return energy;
}

uint32_t TumboHosts::CountNearbyShapes()
{
    const pp::Scene* scene = PhysXUtils::GetScene();
    if (!scene)
        return 0;
    const QMP::Vector3 hip = m_character.GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const KR::PhysicsRig* rig = RigOf(m_character);
    KR::KinetraPhysX3QueryFilterCallback filter(0, kProximityBlock, rig ? rig->getRigID() : -1);
    pp::QueryFilter query;
    query.data.word0 = kProximityWord0;
    query.flags = pp::QueryFlag::Dynamic | pp::QueryFlag::PreFilter;
    const pp::Transform pose(pp::Vec3(hip.x, hip.y, hip.z), pp::Quat(0.0f, 0.0f, 0.7071068f, 0.7071068f));
    const int32_t found = scene->overlapMultiple(pp::CapsuleGeometry{kProximityRadius, kProximityHalfHeight}, pose,
                                                 m_hits, query, &filter);
    if (found < 0 || static_cast<uint32_t>(found) >= kMaxProximityHits) {
        // More shapes than the buffer holds: near all the same, but the
        // count is capped.
        if (!m_hitCapLogged)
            TavDebug::Printf("TumboRadar: the proximity query reached %u hits; the rest are not counted",
                             kMaxProximityHits);
        m_hitCapLogged = true;
        return kMaxProximityHits;
    }
    return static_cast<uint32_t>(found);
}

int32_t TumboHosts::GetDriveState() const
{
    return const_cast<Tumbo&>(m_character).GetDriveStateMachine().GetCurrentState();
}

void TumboHosts::RequestDrive(uint32_t bits)
{
    m_character.GetDriveStateMachine().Request(bits);
}

float TumboHosts::GetLimbMeanSpeed(int32_t limb) const
{
    const SR::Character* character = m_character.GetSomatraCharacter();
    const SR::Body* body = character ? character->getBody() : nullptr;
    const KR::PhysicsRig* rig = RigOf(m_character);
    if (!body || !rig || limb < 0 || static_cast<uint32_t>(limb) >= body->getNumLimbs())
        return 0.0f;
    const SR::Limb* bodyLimb = body->getLimb(limb);
    if (!bodyLimb)
        return 0.0f;
    const uint32_t count = bodyLimb->getNumPartsInChain();
    if (count == 0)
        return 0.0f;
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const KR::PhysicsRig::Part* part = rig->getPart(static_cast<int32_t>(bodyLimb->getPhysicsRigPartIndex(i)));
        if (IsMoving(part))
            sum += part->getVel().magnitude();
    }
    return sum / static_cast<float>(count);
}

Entity* TumboHosts::GetStandingObject() const
{
    const pp::Shape* ground = m_character.GetGroundShape();
    const pp::RigidActor* actor = ground ? ground->actor() : nullptr;
    // A foot over an object the hands hold (a cart's box tipped against the
    // feet) does not make it the ground: marked so, it would stop being
    // grabbable and the hands would let it go.
    if (m_character.HoldsInHands(actor))
        return nullptr;
    const auto* record = actor ? static_cast<const PhysicsActorRecord*>(actor->userData) : nullptr;
    return record && record->entity ? record->entity->GetOwner() : nullptr;
}

void TumboHosts::SetObjectIgnored(Entity* object, bool ignored)
{
    TumboRadar::SetObjectIgnored(object, ignored);
}

void TumboHosts::SetObjectTracked(Entity* object, bool tracked)
{
    TumboRadar::SetObjectTracked(object, tracked);
}
