/*
 * Builds plain decor through the shared creation template and keeps whole-body forces from pushing
 * it down: a force of (2, -5, 0) is applied as (2, 5, 0).
 */
#include "Decor.h"

#include <cmath>

DynamicObject* Decor::Create(DynamicObjectSpecification* objectSpec, const platform::physics::Transform& transform,
                             const TavDictionaryEntry*)
{
    return CreateAndInitialise(
        objectSpec, transform, [](DynamicObjectSpecification* spec, void*) -> DynamicObject* { return new Decor(spec); },
        nullptr);
}

void Decor::ApplyForceToAllBodies(const float force[3])
{
    const float upward[3] = {force[0], std::fabs(force[1]), force[2]};
    DynamicObject::ApplyForceToAllBodies(upward);
}
