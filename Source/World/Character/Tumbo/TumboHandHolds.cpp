#include "TumboHandHolds.h"

#include "PhysXUtils.h"
#include "Tumbo.h"

#include "SR/Body.h"
#include "SR/Character.h"
#include "SR/BodyDef.h"
#include "SR/Limb.h"
#include "platform/physics/Articulation.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shape.h"

namespace pp = platform::physics;

namespace {

constexpr float kHeldSpinLimit = 100.0f;
// A swung hold closes most of its gap each step, over three times the
// rig's own four solver passes.
constexpr float kSwungHoldErrorReduction = 0.8f;
constexpr uint32_t kSwungHoldPasses = 12;

const SR::Body* BodyOf(const Tumbo* tumbo)
{
    const SR::Character* character = tumbo ? tumbo->GetSomatraCharacter() : nullptr;
    return character ? character->getBody() : nullptr;
}

// Where the limb's end frame sits on the part when it is the limb's end
// part, in the part's frame; the part's origin for any other part.
pp::Vec3 LimbEndOffset(const SR::Body& body, int32_t limb, int32_t part)
{
    const SR::Limb* l = body.getLimb(limb);
    const SR::LimbDef* def = l && part + 1 == static_cast<int32_t>(l->getTotalNumParts()) ? l->getDefinition() : nullptr;
    return def ? pp::Vec3(def->m_endOffset.translation.x, def->m_endOffset.translation.y,
                          def->m_endOffset.translation.z)
               : pp::Vec3(0.0f, 0.0f, 0.0f);
}

QMP::Vector3 Point(const pp::Vec3& v)
{
    return QMP::Vector3(v.x, v.y, v.z, 1.0f);
}

} // namespace

uint32_t TumboHandHolds::Create(const Tumbo& tumbo, const Hold& hold, pp::RigidActor* held,
                                const pp::Shape& heldShape)
{
    pp::Physics* physics = PhysXUtils::GetPhysics();
    const SR::Body* body = BodyOf(&tumbo);
    pp::RigidActor* part = body ? body->getActorForLimbPart(hold.limb, hold.part) : nullptr;
    if (!physics || !part || !held)
        return 0;
    const pp::Transform partPose = part->globalPose();
    const pp::Transform heldPose = held->globalPose();
    pp::Transform partFrame;
    pp::Transform heldFrame;
    if (hold.kind == Kind::FreeTwist) {
        pp::Shape* first = nullptr;
        part->getShapes({&first, 1});
        // At the limb's end (a hand's palm): the point the body measures
        // its hand at, where its own hold grips the bar. Tied anywhere else
        // on the hand, the joint held that end off the bar and the body's
        // hold rarely caught.
        partFrame = first ? first->localPose() : pp::Transform();
        partFrame.p = LimbEndOffset(*body, hold.limb, hold.part) + partFrame.q.rotate(pp::Vec3(0.0f, -hold.partOffsetDown, 0.0f));
        heldFrame = heldShape.localPose();
        heldFrame.p = heldFrame.p + heldFrame.q.rotate(pp::Vec3(hold.objectOffsetX, 0.0f, 0.0f));
    } else {
        // Each hand is pinned where it is on the object, at its wrist
        // (the part's own origin): a frame off it (out at the contact,
        // or beyond it for the other hand) is a lever that turns the
        // light hand about its wrist instead of drawing the body after
        // it.
        heldFrame = pp::Transform(heldPose.inverse().transform(partPose.p));
    }
    pp::D6Joint* d6 = physics->createD6Joint(part, partFrame, held, heldFrame);
    if (!d6)
        return 0;
    for (pp::D6Axis axis : {pp::D6Axis::X, pp::D6Axis::Y, pp::D6Axis::Z})
        d6->setMotion(axis, pp::D6Motion::Locked);
    const pp::D6Motion swing = hold.kind == Kind::FreeTwist ? pp::D6Motion::Locked : pp::D6Motion::Free;
    d6->setMotion(pp::D6Axis::Twist, pp::D6Motion::Free);
    d6->setMotion(pp::D6Axis::Swing1, swing);
    d6->setMotion(pp::D6Axis::Swing2, swing);
    d6->setProjectionTolerances(0.05f, 0.05f);
    RaiseSpinLimit(*body);
    if (hold.kind == Kind::FreeRotation) {
        // The limp body is swung round by these two light hands alone,
        // its whole weight and swing hanging on them: with rows that
        // close a fifth of their gap each step, over the rig's own few
        // solver passes, the drag pulled the hands 15 cm off their spots
        // as a rule and 40 cm at times.
        d6->setErrorReduction(kSwungHoldErrorReduction);
        RaiseSolverPasses(*part);
    }
    return Keep(d6);
}

void TumboHandHolds::Release(uint32_t handle, const Tumbo* current)
{
    pp::D6Joint* joint = Find(handle);
    if (!joint)
        return;
    joint->release();
    m_joints[(handle & 0xFFFFu) - 1u].joint = nullptr;
    for (const Slot& slot : m_joints)
        if (slot.joint)
            return;
    LowerSpinLimit(current);
}

void TumboHandHolds::ReleaseAll(const Tumbo* current)
{
    for (Slot& slot : m_joints) {
        if (slot.joint)
            slot.joint->release();
        slot.joint = nullptr;
    }
    LowerSpinLimit(current);
}

bool TumboHandHolds::GetEnds(uint32_t handle, QMP::Vector3* onPart, QMP::Vector3* onObject) const
{
    const pp::D6Joint* joint = Find(handle);
    if (!joint)
        return false;
    pp::RigidActor* actors[2] = {};
    joint->actors(actors[0], actors[1]);
    if (!actors[0] || !actors[1])
        return false;
    *onPart = Point(actors[0]->globalPose().transform(joint->localPose(0).p));
    *onObject = Point(actors[1]->globalPose().transform(joint->localPose(1).p));
    return true;
}

pp::RigidActor* TumboHandHolds::HeldActor(uint32_t handle) const
{
    const pp::D6Joint* joint = Find(handle);
    if (!joint)
        return nullptr;
    pp::RigidActor* actors[2] = {};
    joint->actors(actors[0], actors[1]);
    return actors[1];
}

pp::D6Joint* TumboHandHolds::Find(uint32_t handle) const
{
    const uint32_t index = (handle & 0xFFFFu) - 1u;
    if (handle == 0 || index >= m_joints.size() || m_joints[index].generation != (handle >> 16))
        return nullptr;
    return m_joints[index].joint;
}

uint32_t TumboHandHolds::Keep(pp::D6Joint* joint)
{
    for (size_t i = 0; i < m_joints.size(); ++i) {
        if (!m_joints[i].joint) {
            m_joints[i].joint = joint;
            m_joints[i].generation = (m_joints[i].generation + 1) & 0xFFFFu;
            return (m_joints[i].generation << 16) | static_cast<uint32_t>(i + 1);
        }
    }
    m_joints.push_back({joint, 1});
    return (1u << 16) | static_cast<uint32_t>(m_joints.size());
}

// A body whirled round by its hands turns its parts faster than the rig's
// links may by default: clamped there, each link's turn is taken from its
// joint, which tears the chain away from the held hand. While a hand holds,
// the body's parts may turn as fast as they are swung.
void TumboHandHolds::RaiseSpinLimit(const SR::Body& body)
{
    if (m_raised)
        return;
    m_raisedBody = &body;
    m_raised = true;
    for (int32_t i = 0; i < kMaxParts; ++i) {
        auto* part = dynamic_cast<pp::RigidBody*>(body.getPhysicsRigPartActor(i));
        m_spinLimits[i] = part ? part->maxAngularVelocity() : -1.0f;
        if (part && m_spinLimits[i] < kHeldSpinLimit)
            part->setMaxAngularVelocity(kHeldSpinLimit);
    }
}

// The hold of a hand tied to a heavy object reaches the rest of the body
// through the solver's rows of the body's joint limits and contacts: with
// the rig's own few passes they have not settled by the end of the step,
// and the hold gives way under a swung body.
void TumboHandHolds::RaiseSolverPasses(pp::RigidActor& part)
{
    auto* link = dynamic_cast<pp::ArticulationLink*>(&part);
    if (!link || m_passesRaised)
        return;
    uint32_t velocity = 0;
    link->articulation().solverIterationCounts(m_positionPasses, velocity);
    if (m_positionPasses >= kSwungHoldPasses)
        return;
    m_passesRaised = true;
    link->articulation().setSolverIterationCounts(kSwungHoldPasses, velocity);
}

void TumboHandHolds::LowerSpinLimit(const Tumbo* current)
{
    if (!m_raised)
        return;
    m_raised = false;
    const bool passesRaised = m_passesRaised;
    m_passesRaised = false;
    // Only the body that was raised, if it is still the Tumbo's.
    const SR::Body* body = BodyOf(current);
    if (!body || body != m_raisedBody)
        return;
    for (int32_t i = 0; i < kMaxParts; ++i)
        if (auto* part = dynamic_cast<pp::RigidBody*>(body->getPhysicsRigPartActor(i));
            part && m_spinLimits[i] >= 0.0f)
            part->setMaxAngularVelocity(m_spinLimits[i]);
    if (auto* link = dynamic_cast<pp::ArticulationLink*>(body->getPhysicsRigPartActor(0)); link && passesRaised) {
        uint32_t position = 0;
        uint32_t velocity = 0;
        link->articulation().solverIterationCounts(position, velocity);
        link->articulation().setSolverIterationCounts(m_positionPasses, velocity);
    }
}
