/*
 * Computes the smallest level push that topples a standing body, by equating the turning energy
 * with the work of raising its centre over the edge.
 */
#include "StatueTipping.h"

#include <cmath>
#include <limits>

namespace StatueTipping {

namespace {

bool PositiveFinite(float v)
{
    return std::isfinite(v) && v > 0.0f;
}

} // namespace

float TippingImpulse(const Body& body, float pushHeight, float g)
{
    constexpr float kNever = std::numeric_limits<float>::infinity();
    if (!PositiveFinite(body.mass) || !PositiveFinite(body.centreHeight) || !PositiveFinite(pushHeight) ||
        !PositiveFinite(g) || !std::isfinite(body.inertiaAboutCentre) || body.inertiaAboutCentre < 0.0f ||
        !std::isfinite(body.edgeDistance))
        return kNever;
    // Tested after the validity checks, so an unreadable body gives infinity even when past its
    // edge.
    if (body.edgeDistance <= 0.0f)
        return 0.0f;
    const double m = body.mass;
    const double c = body.centreHeight;
    const double d = body.edgeDistance;
    const double r2 = c * c + d * d;
    // Parallel axes: about the edge, the centre's inertia plus m R^2.
    const double inertia = double(body.inertiaAboutCentre) + m * r2;
    // With c = 1.2 and d = 0.5, R is 1.3 and the lift 0.1; mass 100, centre inertia 31 and g 10
    // then need 200 N s at height 1.
    const double lift = std::sqrt(r2) - c;
    // (J h)^2 / (2 I) = m g lift.
    return static_cast<float>(std::sqrt(2.0 * inertia * m * double(g) * lift) / double(pushHeight));
}

} // namespace StatueTipping
