#include "QMRU/JointLimits.h"

#include "QMP/Assert.h"
#include "QMRU/GeomUtils.h"

#include <cmath>

namespace QMRU::JointLimits {

namespace {

constexpr float kHalfTurnThreshold = 1.2e-7f;
constexpr float kMinEllipseAxis = 0.001f;
constexpr float kSwingComponentEpsilon = 1e-6f;
constexpr int kBisectionSteps = 10;

bool bothSwingLimitsZero(const Params& params)
{
    return params.swingLimit1 == 0.0f && params.swingLimit2 == 0.0f;
}

bool ellipseLimits(const Params& params)
{
    return params.swingLimit1 >= kMinEllipseAxis && params.swingLimit2 >= kMinEllipseAxis;
}

bool outsideEllipse(const Params& params, float swing1, float swing2)
{
    const float u = swing1 / params.swingLimit1;
    const float v = swing2 / params.swingLimit2;
    return u * u + v * v > 1.0f;
}

bool componentBeyond(float value, float limit)
{
    return std::fabs(value) > kSwingComponentEpsilon && std::fabs(value) > limit;
}

QMP::Quat toLimitFrame(const Params& params, const QMP::Quat& q)
{
    return params.frame.conjugate() * q * params.offset;
}

QMP::Quat fromLimitFrame(const Params& params, const QMP::Quat& local)
{
    return params.frame * local * params.offset.conjugate();
}

} // namespace

TwistSwing decompose(const QMP::Quat& q)
{
    TwistSwing out;
    const float s2 = q.x * q.x + q.w * q.w;
    if (s2 > kHalfTurnThreshold)
    {
        const float s = std::sqrt(s2);
        const float k = q.w > 0.0f ? s : -s;
        const float d = s * (s + 1.0f);
        out.twist = -q.x / (q.w + k);
        out.swing1 = (q.x * q.y + q.w * q.z) / d;
        out.swing2 = (q.x * q.z - q.y * q.w) / d;
    }
    else
    {
        // A half-turn swing: x and w vanish, the swing axis is (y, z).
        const float r = std::sqrt(1.0f - s2);
        out.twist = 0.0f;
        out.swing1 = q.z / r;
        out.swing2 = -q.y / r;
    }
    return out;
}

QMP::Quat compose(const TwistSwing& p)
{
    const float a = 2.0f / (1.0f + p.twist * p.twist);
    const float b = 2.0f / (1.0f + p.swing1 * p.swing1 + p.swing2 * p.swing2);
    return {-p.twist * a * (b - 1.0f), -b * (a * p.twist * p.swing1 + (a - 1.0f) * p.swing2),
            -b * (a * p.twist * p.swing2 - (a - 1.0f) * p.swing1), (b - 1.0f) * (a - 1.0f)};
}

uint32_t clampSimple(const Params& params, QMP::Quat& q)
{
    TwistSwing p = decompose(q);
    uint32_t flags = 0;

    if (p.twist < params.lowerTwist)
    {
        p.twist = params.lowerTwist;
        flags |= kTwistLimited;
    }
    else if (p.twist > params.upperTwist)
    {
        p.twist = params.upperTwist;
        flags |= kTwistLimited;
    }

    if (ellipseLimits(params))
    {
        if (outsideEllipse(params, p.swing1, p.swing2))
        {
            GeomUtils::closestPointOnEllipse(p.swing1, p.swing2, params.swingLimit1, params.swingLimit2);
            flags |= kSwingLimited;
        }
    }
    else if (bothSwingLimitsZero(params))
    {
        // Removed only if the rotation is rebuilt for the twist.
        p.swing1 = 0.0f;
        p.swing2 = 0.0f;
    }
    else
    {
        const float limits[2] = {params.swingLimit1, params.swingLimit2};
        float* values[2] = {&p.swing1, &p.swing2};
        for (int i = 0; i < 2; ++i)
        {
            if (componentBeyond(*values[i], limits[i]))
            {
                *values[i] = *values[i] < 0.0f ? -limits[i] : limits[i];
                flags |= kSwingLimited;
            }
        }
    }

    if (flags != 0)
        q = compose(p);
    return flags;
}

uint32_t clamp(const Params& params, QMP::Quat& q)
{
    QMP::Quat local = toLimitFrame(params, q);
    const uint32_t flags = clampSimple(params, local);
    if (flags != 0)
        q = fromLimitFrame(params, local);
    return flags;
}

uint32_t isViolatedSimple(const Params& params, const QMP::Quat& q)
{
    const TwistSwing p = decompose(q);
    uint32_t flags = 0;
    if (p.twist < params.lowerTwist || p.twist > params.upperTwist)
        flags |= kTwistLimited;
    if (ellipseLimits(params))
    {
        if (outsideEllipse(params, p.swing1, p.swing2))
            flags |= kSwingLimited;
    }
    else if (!bothSwingLimitsZero(params))
    {
        if (componentBeyond(p.swing1, params.swingLimit1) || componentBeyond(p.swing2, params.swingLimit2))
            flags |= kSwingLimited;
    }
    return flags;
}

uint32_t clampByInterpolationSimple(const Params& params, const QMP::Quat& reference, QMP::Quat& q, float smoothness,
                                    float* outFraction)
{
    if (bothSwingLimitsZero(params))
        return clampSimple(params, q);
    QMP_ASSERT(smoothness == 0.0f, "the soft limit test (smoothness %g) is not built yet", static_cast<double>(smoothness));

    QMP::Quat target = q;
    if (target.dot(reference) < 0.0f)
        target = -target;

    uint32_t result = isViolatedSimple(params, target);
    if (result == 0)
    {
        if (outFraction)
            *outFraction = 1.0f;
        return 0;
    }

    float lo = 0.0f;
    float hi = 1.0f;
    QMP::Quat candidate;
    for (int i = 0; i < kBisectionSteps; ++i)
    {
        const float m = 0.5f * (lo + hi);
        candidate.quickSlerp(reference, target, m);
        const uint32_t violation = isViolatedSimple(params, candidate);
        if (violation != 0)
        {
            hi = m;
            result = violation;
        }
        else
        {
            lo = m;
        }
    }
    q.quickSlerp(reference, target, lo);
    if (outFraction)
        *outFraction = lo;
    return result;
}

uint32_t clampByInterpolation(const Params& params, const QMP::Quat& reference, QMP::Quat& q, float smoothness,
                              float* outFraction)
{
    const QMP::Quat localReference = toLimitFrame(params, reference);
    QMP::Quat local = toLimitFrame(params, q);
    const uint32_t flags = clampByInterpolationSimple(params, localReference, local, smoothness, outFraction);
    if (flags != 0)
        q = fromLimitFrame(params, local);
    return flags;
}

uint32_t clampRotationMagnitude(const QMP::Quat& reference, QMP::Quat& q, float minCosHalfAngle)
{
    const float absW = std::fabs(q.w);
    if (!(minCosHalfAngle > absW))
        return 0;
    const float b = absW / minCosHalfAngle;
    QMP::Quat r{q.x * b, q.y * b, q.z * b, q.w * b};
    if (r.dot(reference) < 0.0f)
        r = -r;
    const float share = (r.w * reference.w < 0.0f) ? -(1.0f - b) : (1.0f - b);
    r = {r.x + share * reference.x, r.y + share * reference.y, r.z + share * reference.z, r.w + share * reference.w};
    r.normalise(1.1920929e-7f);
    q = r;
    return 1;
}

} // namespace QMRU::JointLimits
