#pragma once

#include "platform/physics/Geometry.h"

#include <span>

namespace platform::physics {

// Symmetric inertia tensor, row-major.
struct Inertia
{
    float m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

// Mass, centre and inertia about the centre, in some frame.
struct MassProperties
{
    float mass = 0.0f;
    Vec3 centre;
    Inertia inertia;
};

// Of geometry of the given density, in the geometry's own frame. Triangle
// meshes have none (mass 0).
MassProperties geometryMassProperties(const Geometry& geometry, float density);
// The same body seen from a frame in which its own frame sits at pose.
MassProperties transformMassProperties(const MassProperties& props, const Transform& pose);
// Two bodies as one.
MassProperties combineMassProperties(const MassProperties& a, const MassProperties& b);
// The principal frame: rotation whose columns are the principal axes, and
// the moments along them. The rotation is right-handed.
void principalAxes(const Inertia& inertia, Quat& outRotation, Vec3& outMoments);
// The same body with its inertia taken about `centre` (parallel axes), which
// becomes its centre: how a body's centre of mass is overridden.
MassProperties moveCentre(const MassProperties& props, const Vec3& centre);
// The same shape scaled to `mass` (inertia scales with it); mass > 0.
MassProperties scaleToMass(const MassProperties& props, float mass);

// A rigid body's mass frame as the layer keeps it: mass, principal moments
// and the centre-of-mass pose (principal axes) in the actor's frame.
struct BodyMass
{
    float mass = 1.0f;
    Vec3 inertia{1.0f, 1.0f, 1.0f};
    Transform cMass;
};
// From the body's combined mass properties, its centre overridden when
// `centre` is given; false (nothing set) when there is no mass.
bool bodyMassFrame(const MassProperties& props, const Vec3* centre, BodyMass& out);

} // namespace platform::physics
