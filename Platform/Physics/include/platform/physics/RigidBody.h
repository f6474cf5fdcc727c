#pragma once

#include "platform/physics/RigidActor.h"

#include <cstdint>
#include <span>

namespace platform::physics {

// Numbers are read from data: keep them.
enum class ForceMode : uint8_t
{
    Force = 0,           // N (N m), over the next step
    Impulse = 1,         // N s (N m s), at the next step
    VelocityChange = 2,  // m/s (rad/s), mass ignored, at the next step
    Acceleration = 3,    // m/s² (rad/s²), mass ignored, over the next step
};

// A body with mass. The actor frame (globalPose) and the mass frame
// (cMassLocalPose: centre of mass and principal axes) are separate.
class RigidBody : public RigidActor
{
public:
    virtual void setCMassLocalPose(const Transform& pose) = 0;
    virtual Transform cMassLocalPose() const = 0;
    // kg; 0 holds a free body still. A negative mass, or 0 for an
    // articulation link, is reported and refused.
    virtual void setMass(float mass) = 0;
    virtual float mass() const = 0;
    // Principal moments in the mass frame; negative moments, or zero ones
    // for an articulation link, are reported and refused.
    virtual void setMassSpaceInertia(const Vec3& inertia) = 0;
    virtual Vec3 massSpaceInertia() const = 0;

    // Mass, centre and inertia from the shapes: one density for all shapes
    // or one per shape; an optional centre of mass in the actor frame. False
    // (nothing changed) when a density is not positive or the count is
    // neither 1 nor the shape count.
    virtual bool updateMassAndInertia(std::span<const float> densities, const Vec3* massLocalPosition = nullptr) = 0;
    // As above with densities scaled so that the total mass is `mass`.
    virtual bool setMassAndUpdateInertia(float mass, const Vec3* massLocalPosition = nullptr) = 0;

    // World space velocities of the centre of mass; speeds past 1e5 m/s
    // (1e7 rad/s) are reported and refused.
    virtual void setLinearVelocity(const Vec3& velocity, bool wake = true) = 0;
    virtual Vec3 linearVelocity() const = 0;
    // The linear velocity the last step began with, before its contacts were
    // solved: the speed a body struck with, where linearVelocity is already
    // what the contact left. Between steps of a scene that has not stepped
    // the body, the current velocity.
    virtual Vec3 linearVelocityBeforeStep() const = 0;
    virtual void setAngularVelocity(const Vec3& velocity, bool wake = true) = 0;
    virtual Vec3 angularVelocity() const = 0;
    virtual Vec3 velocityAtPos(const Vec3& worldPoint) const = 0;

    // Every mode accumulates until the next simulate; kinematic bodies
    // ignore them. A push after which the gathered pushes would change the
    // velocity by more than 1e5 m/s (1e7 rad/s) in a step of up to 1 s is
    // reported and refused.
    virtual void addForce(const Vec3& force, ForceMode mode = ForceMode::Force, bool wake = true) = 0;
    virtual void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force, bool wake = true) = 0;
    virtual void addForceAtPos(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force,
                               bool wake = true) = 0;
    virtual void clearForces() = 0;

    // Velocity scaled by max(0, 1 − damping·dt) each step.
    virtual void setLinearDamping(float damping) = 0;
    virtual float linearDamping() const = 0;
    virtual void setAngularDamping(float damping) = 0;
    virtual float angularDamping() const = 0;
    // rad/s; 7 by default.
    virtual void setMaxAngularVelocity(float velocity) = 0;
    virtual float maxAngularVelocity() const = 0;
};

} // namespace platform::physics
