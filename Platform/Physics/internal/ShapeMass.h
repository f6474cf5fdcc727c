#pragma once

// Private to PlatformPhysics: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_PlatformPhysics
#error "an internal header of PlatformPhysics: include its public headers instead"
#endif

// The mass of a body from its shapes, shared by every rigid body kind (and
// the recording fake) so they agree.

#include "platform/physics/MassProperties.h"
#include "platform/physics/Shape.h"

#include <cmath>
#include <span>

namespace platform::physics::detail {

// Densities fit a body of `shapeCount` shapes: one for all or one each,
// positive and finite.
inline bool densitiesFit(std::span<const float> densities, size_t shapeCount)
{
    if (densities.empty() || (densities.size() != 1 && densities.size() != shapeCount))
        return false;
    for (float d : densities)
        if (!(d > 0.0f) || !std::isfinite(d))
            return false;
    return true;
}

// The simulation shapes' combined mass in the actor's frame; `shapes` holds
// pointers (or owning pointers) to shapes, densities as densitiesFit allows.
template <class ShapeList>
MassProperties shapesMass(const ShapeList& shapes, std::span<const float> densities)
{
    MassProperties total;
    size_t i = 0;
    for (const auto& s : shapes)
    {
        const float density = densities.size() == 1 ? densities[0] : densities[i];
        ++i;
        if (s->flags() & ShapeFlag::Simulation)
            total = combineMassProperties(
                total, transformMassProperties(geometryMassProperties(s->geometry(), density), s->localPose()));
    }
    return total;
}

// updateMassAndInertia and setMassAndUpdateInertia, for any body.
template <class ShapeList>
bool massFromDensities(const ShapeList& shapes, std::span<const float> densities, const Vec3* centre, BodyMass& out)
{
    return densitiesFit(densities, shapes.size()) && bodyMassFrame(shapesMass(shapes, densities), centre, out);
}

template <class ShapeList>
bool massFromTotal(const ShapeList& shapes, float mass, const Vec3* centre, BodyMass& out)
{
    if (!(mass > 0.0f) || !std::isfinite(mass))
        return false;
    const float one[] = {1.0f};
    const MassProperties unit = shapesMass(shapes, one);
    return unit.mass > 0.0f && bodyMassFrame(scaleToMass(unit, mass), centre, out);
}

} // namespace platform::physics::detail
