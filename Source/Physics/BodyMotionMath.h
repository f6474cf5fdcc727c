#pragma once

// BodyMotion's answers as the physics' own value types, for the objects
// whose interfaces still take them (poses, velocities and points as Vec3,
// Quat and Transform).

#include "BodyMotion.h"

#include "platform/physics/Math.h"

namespace BodyMotion {

// The actor's world pose; the identity for none.
inline platform::physics::Transform PoseOf(const platform::physics::RigidActor* actor)
{
    float position[3];
    float rotation[4];
    if (!GetPose(actor, position, rotation))
        return platform::physics::Transform();
    return platform::physics::Transform(platform::physics::Vec3(position[0], position[1], position[2]),
                                        platform::physics::Quat(rotation[0], rotation[1], rotation[2], rotation[3]));
}

// A dynamic body's velocity and spin; zero for none.
inline platform::physics::Vec3 VelocityOf(const platform::physics::RigidActor* body)
{
    float v[3] = {0.0f, 0.0f, 0.0f};
    GetBodyLinearVelocity(body, v);
    return platform::physics::Vec3(v[0], v[1], v[2]);
}

inline platform::physics::Vec3 SpinOf(const platform::physics::RigidActor* body)
{
    float w[3] = {0.0f, 0.0f, 0.0f};
    GetBodyAngularVelocity(body, w);
    return platform::physics::Vec3(w[0], w[1], w[2]);
}

// A body's centre of mass in the world; zero for none.
inline platform::physics::Vec3 MassCentreOf(const platform::physics::RigidActor* body)
{
    float c[3] = {0.0f, 0.0f, 0.0f};
    GetMassCentre(body, c);
    return platform::physics::Vec3(c[0], c[1], c[2]);
}

} // namespace BodyMotion
