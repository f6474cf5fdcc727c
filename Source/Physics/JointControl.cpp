/*
 * Translates between the joint vocabulary of the game's objects and the physics layer's joint
 * classes, so that callers need only forward declarations of the latter. Axis and motion values
 * are mapped by name in both directions, and poses cross as plain float arrays. Nothing is kept
 * here between calls: every change lands in the joint that is passed in. CreateString is the one
 * function that makes a joint, and Release gives it back.
 */
#include "JointControl.h"

#include "PoseArrays.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Physics.h"

namespace pp = platform::physics;

namespace {

// Mapping by name means the two enums need not share numeric values. A value outside the enum ends
// as X.
pp::D6Axis ToD6(JointControl::Axis axis)
{
    switch (axis) {
    case JointControl::Axis::X: return pp::D6Axis::X;
    case JointControl::Axis::Y: return pp::D6Axis::Y;
    case JointControl::Axis::Z: return pp::D6Axis::Z;
    case JointControl::Axis::Twist: return pp::D6Axis::Twist;
    case JointControl::Axis::Swing1: return pp::D6Axis::Swing1;
    case JointControl::Axis::Swing2: return pp::D6Axis::Swing2;
    }
    return pp::D6Axis::X;
}

// A value outside the enum ends as Free, the same fallback GetMotion uses on the way back.
pp::D6Motion ToD6(JointControl::Motion motion)
{
    switch (motion) {
    case JointControl::Motion::Locked: return pp::D6Motion::Locked;
    case JointControl::Motion::Limited: return pp::D6Motion::Limited;
    case JointControl::Motion::Free: return pp::D6Motion::Free;
    }
    return pp::D6Motion::Free;
}

} // namespace

namespace JointControl {

// The cast has no runtime check: using the result on a joint of another type is undefined, so the
// caller must know the type.
pp::D6Joint* AsD6(pp::Joint* joint)
{
    return static_cast<pp::D6Joint*>(joint);
}

void GetActors(const pp::Joint& joint, pp::RigidActor*& out0, pp::RigidActor*& out1)
{
    joint.actors(out0, out1);
}

// Code that sees only the forward declarations cannot turn a D6Joint into a Joint reference, so
// each type needs its own overload.
void GetActors(const pp::D6Joint& joint, pp::RigidActor*& out0, pp::RigidActor*& out1)
{
    joint.actors(out0, out1);
}

void GetFrame(const pp::Joint& joint, uint32_t index, float outPosition[3], float outRotation[4])
{
    physicsglue::WritePose(joint.localPose(index), outPosition, outRotation);
}

void GetFrame(const pp::D6Joint& joint, uint32_t index, float outPosition[3], float outRotation[4])
{
    physicsglue::WritePose(joint.localPose(index), outPosition, outRotation);
}

void GetFrame(const pp::DistanceJoint& joint, uint32_t index, float outPosition[3], float outRotation[4])
{
    physicsglue::WritePose(joint.localPose(index), outPosition, outRotation);
}

// Nothing is normalised here; the rotation must already be a unit quaternion.
void SetFrame(pp::D6Joint& joint, uint32_t index, const float position[3], const float rotation[4])
{
    joint.setLocalPose(index, pp::Transform(pp::Vec3(position[0], position[1], position[2]),
                                            pp::Quat(rotation[0], rotation[1], rotation[2], rotation[3])));
}

// One call sets one motion, so mixed settings take several: X and Y Locked, then Z Limited. An
// empty list changes nothing.
void SetMotions(pp::D6Joint& joint, std::initializer_list<Axis> axes, Motion motion)
{
    for (Axis axis : axes)
        joint.setMotion(ToD6(axis), ToD6(motion));
}

Motion GetMotion(const pp::D6Joint& joint, Axis axis)
{
    switch (joint.motion(ToD6(axis))) {
    case pp::D6Motion::Locked: return Motion::Locked;
    case pp::D6Motion::Limited: return Motion::Limited;
    case pp::D6Motion::Free: return Motion::Free;
    }
    return Motion::Free;
}

void SetLinearLimit(pp::D6Joint& joint, float extent, float contactDistance)
{
    joint.setLinearLimit(extent, contactDistance);
}

void SetErrorReduction(pp::D6Joint& joint, float fraction)
{
    joint.setErrorReduction(fraction);
}

pp::DistanceJoint* CreateString(pp::Physics* physics, pp::RigidActor* holder, const float localAnchor[3],
                                pp::RigidActor* body, float maxDistance)
{
    if (!physics || !holder || !body)
        return nullptr;
    pp::DistanceJoint* joint = physics->createDistanceJoint(
        holder, pp::Transform(pp::Vec3(localAnchor[0], localAnchor[1], localAnchor[2])), body, pp::Transform());
    if (!joint)
        return nullptr;
    joint->setMaxDistance(maxDistance);
    joint->setMaxDistanceEnabled(true);
    // A stretched string snaps the body (actor 1) back onto its holder's
    // side, never the holder onto the body: a held object pulled through
    // the floor or across the room to a balloon is no string's doing.
    joint->setProjection(true, false);
    return joint;
}

float MaxDistance(const pp::DistanceJoint& joint)
{
    return joint.maxDistance();
}

void Release(pp::DistanceJoint* joint)
{
    if (joint)
        joint->release();
}

} // namespace JointControl
