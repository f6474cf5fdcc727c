/*
 * Builds a kinematic sphere and a driven joint to a dynamic body, then steers the body only
 * through the sphere. Create sets up the pair, MoveBy and SetPose touch the carrier alone, and the
 * joint's drive passes the motion on when the scene steps. The body itself is not stored, so
 * Release asks the joint for it. A joint is never held without a carrier, while a carrier may
 * stand without a joint.
 */
#include "BodyCarrier.h"

#include "PoseArrays.h"
#include "PhysicsBlueprint.h"

#include "platform/physics/Filtering.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <cfloat>
#include <cmath>

namespace pp = platform::physics;

namespace {

// The carrier's size and the spring's: stiff enough that the body keeps up
// with a finger, damped just enough not to ring.
constexpr float kCarrierRadius = 0.1f;
// The drive works in acceleration mode, so this is per unit of mass: a lag of 0.01 m asks for 2500
// * 0.01 = 25 m/s^2, for a light body and a heavy one alike.
constexpr float kSpringStiffness = 2500.0f;
constexpr float kSpringDamping = 1.0f;

} // namespace

BodyCarrier::BodyCarrier(BodyCarrier&& other) noexcept : m_carrier(other.m_carrier), m_joint(other.m_joint)
{
    // Cleared so that one object alone owns the pair; otherwise a Release on each would free the
    // same joint and actor twice.
    other.m_carrier = nullptr;
    other.m_joint = nullptr;
}

BodyCarrier& BodyCarrier::operator=(BodyCarrier&& other) noexcept
{
    // Assigning to itself must do nothing: Release would free the pair and null the very pointers
    // about to be copied.
    if (this != &other) {
        Release();
        m_carrier = other.m_carrier;
        m_joint = other.m_joint;
        other.m_carrier = nullptr;
        other.m_joint = nullptr;
    }
    return *this;
}

void BodyCarrier::Create(const PhysicsBuildContext& context, pp::RigidActor* actor)
{
    Release();
    pp::RigidDynamic* body =
        actor && actor->kind() == pp::ActorKind::Dynamic ? static_cast<pp::RigidDynamic*>(actor) : nullptr;
    // Tested after the Release above, so a call with unusable arguments still drops the earlier
    // carrier.
    if (!context.physics || !context.scene || !context.defaultMaterial || !body)
        return;
    const pp::Transform G = body->globalPose();
    const pp::Transform C = body->cMassLocalPose();
    pp::Transform pose = G * C;
    const float n = std::sqrt(pose.q.x * pose.q.x + pose.q.y * pose.q.y + pose.q.z * pose.q.z + pose.q.w * pose.q.w);
    // Brings the product of the two rotations back to unit length: (0, 0, 0, 2) has n = 2 and
    // becomes (0, 0, 0, 1). A zero length is left alone rather than divided by.
    if (n > 0.0f)
        pose.q = pp::Quat(pose.q.x / n, pose.q.y / n, pose.q.z / n, pose.q.w / n);
    m_carrier = context.physics->createRigidDynamic(pose);
    if (!m_carrier)
        return;
    if (pp::Shape* shape = m_carrier->createShape(pp::SphereGeometry{kCarrierRadius}, *context.defaultMaterial)) {
        pp::FilterData filter;
        filter.word0 = 1;
        shape->setSimulationFilterData(filter);
        shape->setQueryFilterData(filter);
    }
    // Made kinematic before it enters the scene, so no step ever simulates it as a falling body.
    m_carrier->setKinematic(true);
    context.scene->addActor(*m_carrier);
    const pp::Transform bodyFrame(C.q.rotateInv(C.p));
    m_joint = context.physics->createD6Joint(m_carrier, pp::Transform(), body, bodyFrame);
    if (!m_joint)
        return;
    // The linear axes must be free for the drives below to pull along them.
    for (pp::D6Axis axis : {pp::D6Axis::X, pp::D6Axis::Y, pp::D6Axis::Z})
        m_joint->setMotion(axis, pp::D6Motion::Free);
    for (pp::D6Axis axis : {pp::D6Axis::Twist, pp::D6Axis::Swing1, pp::D6Axis::Swing2})
        m_joint->setMotion(axis, pp::D6Motion::Locked);
    pp::D6JointDrive drive;
    drive.stiffness = kSpringStiffness;
    drive.damping = kSpringDamping;
    drive.forceLimit = FLT_MAX;
    drive.acceleration = true;
    for (pp::D6Drive which : {pp::D6Drive::X, pp::D6Drive::Y, pp::D6Drive::Z})
        m_joint->setDrive(which, drive);
    m_joint->setDrivePosition(pp::Transform());
    m_joint->setDriveVelocity(pp::Vec3{}, pp::Vec3{});
}

void BodyCarrier::Release()
{
    if (m_joint) {
        pp::RigidActor* carrier = nullptr;
        pp::RigidActor* body = nullptr;
        // The actors come back in the order given to createD6Joint, carrier first. This must
        // precede the joint's release, as the joint is the only way to the body.
        m_joint->actors(carrier, body);
        if (body && body->kind() == pp::ActorKind::Dynamic && body->scene())
            static_cast<pp::RigidDynamic*>(body)->wakeUp();
        m_joint->release();
    }
    if (m_carrier)
        m_carrier->release();
    m_joint = nullptr;
    m_carrier = nullptr;
}

void BodyCarrier::MoveBy(const float offset[3])
{
    if (!m_carrier)
        return;
    pp::Transform pose = m_carrier->globalPose();
    pose.p += pp::Vec3{offset[0], offset[1], offset[2]};
    m_carrier->setGlobalPose(pose, true);
}

bool BodyCarrier::GetPose(float outPosition[3], float outRotation[4]) const
{
    if (!m_carrier)
        return false;
    const pp::Transform pose = m_carrier->globalPose();
    physicsglue::WritePose(pose, outPosition, outRotation);
    return true;
}

void BodyCarrier::SetPose(const float position[3], const float rotation[4])
{
    if (!m_carrier)
        return;
    m_carrier->setGlobalPose(pp::Transform(pp::Vec3{position[0], position[1], position[2]},
                                           pp::Quat{rotation[0], rotation[1], rotation[2], rotation[3]}),
                             true);
}
