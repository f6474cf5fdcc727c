#pragma once

#include "QMP/Vector3.h"

#include <cstddef>

namespace QMBipedBehaviours {

// The contacts of a limb's end part this step.
struct alignas(16) LimbContact
{
    QMP::Vector3 touchedVelocity; // impulse-weighted, zero for static bodies
    QMP::Vector3 point;
    QMP::Vector3 normal{1.0f, 0.0f, 0.0f}; // normalised; (1, 0, 0) without contact
    QMP::Vector3 force;                    // summed impulse over the step's duration
    bool inContact = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(LimbContact, inContact));
    }
};

} // namespace QMBipedBehaviours
