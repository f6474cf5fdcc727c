#pragma once

#include "platform/physics/Math.h"

#include <cstdint>

namespace platform::physics {

class RigidActor;

// A constraint between two actors, or an actor and the world (null). Each
// side has a local frame in its actor's frame (in the world for null).
// Made by Physics; freed by release().
class Joint
{
public:
    virtual void release() = 0;
    virtual void actors(RigidActor*& outActor0, RigidActor*& outActor1) const = 0;
    virtual void setLocalPose(uint32_t index, const Transform& pose) = 0;
    virtual Transform localPose(uint32_t index) const = 0;
    // Whether the two actors still collide with each other (off by default).
    virtual void setCollisionEnabled(bool enabled) = 0;
    virtual bool collisionEnabled() const = 0;
    // Projection: after each step a joint open beyond its tolerances (the
    // locked linear axes' offset, with every angular axis locked the
    // rotation; a distance joint's length past its maximum) has one side
    // moved back to the tolerance and its opening velocity taken out.
    // toActor0 moves actor 1, toActor1 moves actor 0; with both the lighter
    // body moves. Only free rigid bodies are moved (not links, kinematics,
    // statics). Chains are projected outwards from what holds them.
    virtual void setProjection(bool toActor0, bool toActor1) = 0;
    virtual void setProjectionTolerances(float linear, float angular) = 0;
    virtual void projectionTolerances(float& outLinear, float& outAngular) const = 0;
    // The fraction of a locked axis's or a hard limit's error the solver
    // takes out in each step, in (0, 1]; 0 (the default) leaves the joint at
    // the scene's own rate, 0.2. A value outside [0, 1] is refused.
    virtual void setErrorReduction(float fraction) = 0;
    virtual float errorReduction() const = 0;

protected:
    virtual ~Joint() = default;
};

// Numbers are stored in data: keep them.
enum class D6Axis : uint8_t
{
    X = 0,
    Y = 1,
    Z = 2,
    Twist = 3,   // about frame x
    Swing1 = 4,  // about frame y
    Swing2 = 5,  // about frame z
};

enum class D6Motion : uint8_t
{
    Locked = 0,
    Limited = 1,
    Free = 2,
};

enum class D6Drive : uint8_t
{
    X = 0,
    Y = 1,
    Z = 2,
    Swing = 3,
    Twist = 4,
    Slerp = 5,
};

// force = stiffness·(target − position) + damping·(targetVelocity −
// velocity), capped at forceLimit; in acceleration mode the same numbers
// are accelerations, whatever the masses. On an articulation link the mass
// so accelerated is what the link carries: the link alone through free
// joints (external compliance 1), up to the whole articulation as its
// joints' external compliance goes towards 0.
struct D6JointDrive
{
    float stiffness = 0.0f;
    float damping = 0.0f;
    float forceLimit = 3.402823466e38f;
    bool acceleration = false;
};

// Radians. A spring above zero makes the limit soft.
struct D6TwistLimit
{
    float lower = -1.5707963f;
    float upper = 1.5707963f;
    float contactDistance = 0.05f;
    float restitution = 0.0f;
    float spring = 0.0f;
    float damping = 0.0f;
};

// Half angles of the elliptical swing cone about frame y and z.
struct D6SwingLimit
{
    float yAngle = 1.5707963f;
    float zAngle = 1.5707963f;
    float contactDistance = 0.05f;
    float restitution = 0.0f;
    float spring = 0.0f;
    float damping = 0.0f;
};

// Six degrees of freedom of frame 1 relative to frame 0, each locked,
// limited or free. Limited linear axes share one limit: the distance of
// frame 1's origin from frame 0's along those axes.
class D6Joint : public Joint
{
public:
    virtual void setMotion(D6Axis axis, D6Motion motion) = 0;
    virtual D6Motion motion(D6Axis axis) const = 0;
    virtual void setLinearLimit(float extent, float contactDistance = 0.05f) = 0;
    virtual float linearLimit() const = 0;
    virtual void setTwistLimit(const D6TwistLimit& limit) = 0;
    virtual D6TwistLimit twistLimit() const = 0;
    virtual void setSwingLimit(const D6SwingLimit& limit) = 0;
    virtual D6SwingLimit swingLimit() const = 0;
    virtual void setDrive(D6Drive which, const D6JointDrive& drive) = 0;
    virtual D6JointDrive drive(D6Drive which) const = 0;
    // Frame 1 relative to frame 0, wanted by the drives.
    virtual void setDrivePosition(const Transform& pose) = 0;
    virtual Transform drivePosition() const = 0;
    // In frame 0.
    virtual void setDriveVelocity(const Vec3& linear, const Vec3& angular) = 0;
    virtual void driveVelocity(Vec3& outLinear, Vec3& outAngular) const = 0;
};

// Keeps the frames' origins no further apart than the maximum.
class DistanceJoint : public Joint
{
public:
    virtual void setMaxDistance(float distance) = 0;
    virtual float maxDistance() const = 0;
    virtual void setMaxDistanceEnabled(bool enabled) = 0;
    virtual bool maxDistanceEnabled() const = 0;
};

} // namespace platform::physics
