#pragma once

// Private to PlatformPhysics: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_PlatformPhysics
#error "an internal header of PlatformPhysics: include its public headers instead"
#endif

// Non-finite numbers spread through a step to every body they touch, so
// every setter refuses them before they reach the solver.

#include "platform/physics/Math.h"

#include <cmath>

namespace platform::physics::detail {

inline bool finite(float v) { return std::isfinite(v); }
inline bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(const Quat& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
inline bool finite(const Transform& t) { return finite(t.p) && finite(t.q); }

template <class... T>
bool allFinite(const T&... values)
{
    return (finite(values) && ...);
}

} // namespace platform::physics::detail
