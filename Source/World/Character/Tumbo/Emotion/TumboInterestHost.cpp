/*
 * Answers an interest director's questions about one Tumbo, forwarding most of them to its
 * network, joint trackers and mind. Camera position and deflect skill come instead from a game
 * object shared by all hosts, with a default one standing in until SetGame is called. Things to
 * look at arrive as untyped pointers with a type number each; ReadSubjects turns them one by one
 * into plain records, so the two arrays must agree index by index.
 */
#include "TumboInterestHost.h"

#include "../Tumbo.h"

#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "PhysXUtils.h"
#include "Projectile/ProjectileComponent.h"

#include "KR/AttribAddress.h"
#include "KR/NetworkDef.h"
#include "TavRandom.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/RigidDynamic.h"

namespace pp = platform::physics;

namespace {

TumboInterestHost::Game* g_interestGame = nullptr;

// Callers need no null check: the fallback, built on first use, has the base class's answers,
// false and 0.
TumboInterestHost::Game& InterestGame()
{
    static TumboInterestHost::Game none;
    return g_interestGame ? *g_interestGame : none;
}

// Gives null as soon as a link is missing, be it the object, its physics or the root actor. The
// kind is tested first because the static_cast itself checks nothing.
pp::RigidDynamic* DynamicRoot(const DynamicObject* object)
{
    PhysicsEntity* physics = object ? object->GetPhysics() : nullptr;
    pp::RigidActor* actor = physics ? physics->GetRootActor() : nullptr;
    if (!actor || actor->kind() != pp::ActorKind::Dynamic)
        return nullptr;
    return static_cast<pp::RigidDynamic*>(actor);
}

} // namespace

void TumboInterestHost::SetGame(Game* game)
{
    g_interestGame = game;
}

bool TumboInterestHost::HasFlag(uint32_t set, uint32_t flag) const
{
    return m_tumbo.HasFlag(set, flag);
}

bool TumboInterestHost::HasSampledEvent(int32_t value) const
{
    const AnimNetworkInstance* instance = m_tumbo.GetNetworkInstance();
    // Without a network instance no event counts as sampled.
    return instance && instance->GetSampledEvents().Find(-1, value, nullptr) != 0;
}

uint32_t TumboInterestHost::Answer(const InterestQuestion* questions, int32_t count) const
{
    return AnswerEach(*this, questions, count);
}

float TumboInterestHost::GetControlParameter(const char* name) const
{
    return m_tumbo.GetControlParameterByName(name);
}

void TumboInterestHost::SetControlParameter(const char* name, float value)
{
    m_tumbo.SetControlParameterByName(name, value);
}

QMP::Vector3 TumboInterestHost::GetControlParameterVector(const char* name) const
{
    // Zeroed first, so a name that resolves to no node reads as (0, 0, 0, 0), w included.
    float v[4] = {};
    const uint16_t node = m_tumbo.Node(name);
    if (node != KR::kInvalidNodeID)
        m_tumbo.GetNetworkInstance()->GetControlParameterVector4(node, v);
    return QMP::Vector3(v[0], v[1], v[2], v[3]);
}

void TumboInterestHost::SetControlParameterVector(const char* name, const QMP::Vector3& value)
{
    const uint16_t node = m_tumbo.Node(name);
    // A value for a name without a node is dropped silently.
    if (node != KR::kInvalidNodeID)
        m_tumbo.GetNetworkInstance()->SetControlParameterVector3(node, value);
}

QMP::Vector3 TumboInterestHost::GetJointPosition(int32_t tracker) const
{
    return m_tumbo.GetJointTracker(tracker).GetPosition();
}

QMP::Quat TumboInterestHost::GetJointOrientation(int32_t tracker) const
{
    return m_tumbo.GetJointTracker(tracker).GetOrientation();
}

QMP::Vector3 TumboInterestHost::GetRootForward() const
{
    return m_tumbo.GetFacing();
}

bool TumboInterestHost::GetHeadFrame(QMP::Vector3* outPosition, QMP::Quat* outRotation) const
{
    // The head tracker follows the cowl bone of the rig.
    const JointTracker& head = m_tumbo.GetJointTracker(Tumbo::kTrackerCowl);
    *outPosition = head.GetPosition();
    *outRotation = head.GetOrientation();
    // Both outputs are already written by now, even when the answer is false, so the caller must
    // go by the result and not by the values.
    return m_tumbo.GetNetworkInstance() != nullptr;
}

QMP::Vector3 TumboInterestHost::GetCameraPosition() const
{
    // Preset because the call's result is ignored: the default game leaves it untouched, and the
    // camera then reads as the origin.
    QMP::Vector3 position(0.0f, 0.0f, 0.0f, 1.0f);
    InterestGame().GetCameraPosition(&position);
    return position;
}

int32_t TumboInterestHost::GetCurrentRoutineKind() const
{
    const TumboMind* mind = m_tumbo.GetMind();
    return mind ? mind->GetCurrentRoutineKind() : -1;
}

float TumboInterestHost::GetDeflectSkill() const
{
    return InterestGame().GetDeflectSkill();
}

namespace {

// The type alone decides the cast, so a wrong one reads the memory as another class. A null
// subject or an unlisted type gives a default record.
InterestSubject ReadSubject(int32_t type, const void* subject)
{
    InterestSubject out;
    if (!subject)
        return out;
    switch (type) {
    case kInterestAIObject: {
        const auto* object = static_cast<const DynamicObject*>(subject);
        out.Set(InterestSubject::kHasEntity, object->GetPhysics() != nullptr);
        out.lookPoint = object->GetPosition();
        out.lookPoint.w = 1.0f;
        break;
    }
    case kInterestDynamicObject: {
        const auto* object = static_cast<const DynamicObject*>(subject);
        out.Set(InterestSubject::kDestroyed, object->IsDestroyed());
        const PhysicsEntity* physics = object->GetPhysics();
        out.Set(InterestSubject::kHasEntity, physics != nullptr);
        if (physics) {
            pp::Vec3 centre;
            pp::Vec3 size;
            physics->GetWorldBounds(centre, size);
            // The look point is the middle of the bounds, not the object's own position; without
            // physics it keeps its default.
            out.lookPoint = QMP::Vector3(centre.x, centre.y, centre.z, 1.0f);
        }
        if (const pp::RigidDynamic* body = DynamicRoot(object)) {
            out.Set(InterestSubject::kRigidDynamic, true);
            const pp::Vec3 v = body->linearVelocity();
            const pp::Vec3 w = body->angularVelocity();
            // Speeds stay squared, which saves a root: a velocity of (3, 0, 4) gives 25, not 5, so
            // limits compared with it must be squared too.
            out.linearSpeedSquared = v.x * v.x + v.y * v.y + v.z * v.z;
            out.angularSpeedSquared = w.x * w.x + w.y * w.y + w.z * w.z;
        }
        break;
    }
    case kInterestProjectile: {
        const auto* component = static_cast<const ProjectileComponent*>(subject);
        // Set even when the projectile has no dynamic body; kHasEntity then stays unset and tells
        // the two cases apart.
        out.timeToTarget = component->timeToTarget;
        if (const pp::RigidDynamic* body = DynamicRoot(component->projectile)) {
            pp::Transform pose;
            PhysXUtils::GetCentreOfMassGlobalPose(*body, pose);
            out.lookPoint = QMP::Vector3(pose.p.x, pose.p.y, pose.p.z, 1.0f);
            out.Set(InterestSubject::kHasEntity, true);
        }
        break;
    }
    case kInterestGrabPoint: {
        // Here the subject is the actor itself, so a non-null pointer is enough to set kHasEntity.
        const pp::Transform pose = static_cast<const pp::RigidActor*>(subject)->globalPose();
        out.lookPoint = QMP::Vector3(pose.p.x, pose.p.y, pose.p.z, 1.0f);
        out.Set(InterestSubject::kHasEntity, true);
        break;
    }
    default:
        break;
    }
    return out;
}

} // namespace

void TumboInterestHost::ReadSubjects(const int32_t* types, const void* const* subjects, int32_t count,
                                     InterestSubject* out) const
{
    // Each record is overwritten whole, so nothing carries over from an earlier call; out needs
    // room for count entries.
    for (int32_t i = 0; i < count; ++i)
        out[i] = ReadSubject(types[i], subjects[i]);
}

float TumboInterestHost::Random()
{
    return TavRandom::GlobalGetFloat();
}
