#pragma once

// Private to PlatformPhysics: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_PlatformPhysics
#error "an internal header of PlatformPhysics: include its public headers instead"
#endif

// What every rigid body keeps whatever moves it: its mass frame, mass and
// inertia, damping, angular speed cap and the pushes gathered for the next
// step. Dynamic bodies and articulation links of the Bullet layer and the
// recording fake all hold one, so they start alike and take mass and
// forces by the same rules.

#include "internal/Limits.h"
#include "internal/ShapeMass.h"
#include "platform/physics/Actor.h"
#include "platform/physics/MassProperties.h"
#include "platform/physics/RigidBody.h"

namespace platform::physics::detail {

struct BodyState
{
    // Links start with some linear damping, free bodies with none.
    explicit BodyState(ActorKind kind) : linearDamping(kind == ActorKind::Link ? 0.05f : 0.0f) {}

    Transform cMass;  // the mass frame (principal axes) in the actor frame
    float mass = 1.0f;
    Vec3 inertia{1.0f, 1.0f, 1.0f};  // in the mass frame
    float linearDamping;
    float angularDamping = 0.05f;
    float maxAngular = 7.0f;
    Vec3 force, torque;         // N, N m for the next step
    Vec3 linearDv, angularDv;  // velocity changes applied at the next step

    // Mass and inertia of `m` (found from the shapes by ShapeMass.h); the
    // frame is the caller's to move.
    void takeMass(const BodyMass& m)
    {
        mass = m.mass;
        inertia = m.inertia;
    }

    // Forces of every mode, gathered for the next step; torques given per
    // inertia use the mass frame's orientation in the world.
    void gatherForce(const Vec3& f, ForceMode mode)
    {
        switch (mode)
        {
        case ForceMode::Force: force += f; break;
        case ForceMode::Acceleration: force += f * mass; break;
        case ForceMode::Impulse: linearDv += f * (mass > 0.0f ? 1.0f / mass : 0.0f); break;
        case ForceMode::VelocityChange: linearDv += f; break;
        }
    }
    void gatherTorque(const Vec3& t, ForceMode mode, const Quat& massFrame)
    {
        switch (mode)
        {
        case ForceMode::Force: torque += t; break;
        case ForceMode::Acceleration: torque += worldInertiaTimes(t, massFrame); break;
        case ForceMode::Impulse:
        {
            const Vec3 local = massFrame.rotateInv(t);
            const Vec3 inv{inertia.x > 0 ? local.x / inertia.x : 0.0f, inertia.y > 0 ? local.y / inertia.y : 0.0f,
                           inertia.z > 0 ? local.z / inertia.z : 0.0f};
            angularDv += massFrame.rotate(inv);
            break;
        }
        case ForceMode::VelocityChange: angularDv += t; break;
        }
    }
    // The gathered pushes change the velocities by no more than the layer's
    // limits in any step it takes (at most kMaxStep long).
    bool pushesWithinLimits(const Quat& massFrame) const
    {
        const float inverseMass = mass > 0.0f ? 1.0f / mass : 0.0f;
        const Vec3 local = massFrame.rotateInv(torque);
        const Vec3 turning{inertia.x > 0 ? local.x / inertia.x : 0.0f, inertia.y > 0 ? local.y / inertia.y : 0.0f,
                           inertia.z > 0 ? local.z / inertia.z : 0.0f};
        return withinLength(linearDv + force * (inverseMass * kMaxStep), kMaxSpeed) &&
               withinLength(angularDv + massFrame.rotate(turning) * kMaxStep, kMaxAngularSpeed);
    }
    bool pushed() const { return force != Vec3{} || torque != Vec3{} || linearDv != Vec3{} || angularDv != Vec3{}; }
    void clearForces() { force = torque = linearDv = angularDv = Vec3{}; }

    // The inertia tensor, held in the mass frame turned by `massFrame`, times
    // a world vector.
    Vec3 worldInertiaTimes(const Vec3& v, const Quat& massFrame) const
    {
        return massFrame.rotate(massFrame.rotateInv(v).multiply(inertia));
    }
};

} // namespace platform::physics::detail
