/*
 * Keeps joint rotations within a twist range and two swing limits. A rotation is moved into the
 * limit frame, split by decompose into three quarter-angle tangents, corrected there, then rebuilt
 * by compose and moved back; the Simple functions expect a rotation already in that frame. Swing
 * follows one of three rules picked from the limits: an ellipse, a full lock when both are 0, or a
 * separate bound per component. The hard clamps go straight to the limits, while the interpolating
 * ones stop on the way from a reference rotation to the wanted one.
 */
#include "QMRU/JointLimits.h"

#include "QMP/Assert.h"
#include "QMRU/GeomUtils.h"

#include <algorithm>
#include <cmath>

namespace QMRU::JointLimits {

namespace {

constexpr float kHalfTurnThreshold = 1.2e-7f;
constexpr float kMinEllipseAxis = 0.001f;
// Lets rounding noise pass where one swing limit is 0 and the other is not.
constexpr float kSwingComponentEpsilon = 1e-6f;
constexpr int kBisectionSteps = 10;

bool bothSwingLimitsZero(const Params& params)
{
    return params.swingLimit1 == 0.0f && params.swingLimit2 == 0.0f;
}

// With an axis under 0.001 the divisions in outsideEllipse would grow huge or divide by 0, so such
// limits are applied per component: 0.5 and 0 hold swing1 within -0.5 to 0.5 and lock swing2.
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
        // Giving k the sign of w keeps the two from cancelling in the divisor, and makes q and -q,
        // the same rotation, give the same twist when w is not 0.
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

// a - 1 and twist * a are the cosine and sine of half the twist angle, and b serves the swing
// likewise, so the result has unit length without normalising. It is the Hamilton product of the
// swing (0, -b swing2, b swing1, b - 1) and the twist (-twist a, 0, 0, a - 1), in that order.
QMP::Quat compose(const TwistSwing& p)
{
    const float a = 2.0f / (1.0f + p.twist * p.twist);
    const float b = 2.0f / (1.0f + p.swing1 * p.swing1 + p.swing2 * p.swing2);
    return {-p.twist * a * (b - 1.0f), -b * (a * p.twist * p.swing1 + (a - 1.0f) * p.swing2),
            -b * (a * p.twist * p.swing2 - (a - 1.0f) * p.swing1), (b - 1.0f) * (a - 1.0f)};
}

namespace {

// The twist clamp and every swing rule but the ellipse projection. Answers the
// flags raised so far; outNeedsEllipse is set when the pair lies outside the
// ellipse and must be projected onto it (flag 2 is then raised by the caller).
uint32_t clampParameters(const Params& params, TwistSwing& p, bool& outNeedsEllipse)
{
    uint32_t flags = 0;
    outNeedsEllipse = false;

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
        outNeedsEllipse = outsideEllipse(params, p.swing1, p.swing2);
    }
    else if (bothSwingLimitsZero(params))
    {
        // A hinge: the swing is locked.
        if (p.swing1 != 0.0f || p.swing2 != 0.0f)
            flags |= kSwingLimited;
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
    return flags;
}

} // namespace

uint32_t clampSimple(const Params& params, QMP::Quat& q)
{
    TwistSwing p = decompose(q);
    bool needsEllipse = false;
    uint32_t flags = clampParameters(params, p, needsEllipse);
    if (needsEllipse)
    {
        GeomUtils::closestPointOnEllipse(p.swing1, p.swing2, params.swingLimit1, params.swingLimit2);
        flags |= kSwingLimited;
    }
    // Without flags q stays exactly as it came. With flags it is rebuilt from parameters that do
    // not record the sign of q, so it can come back as the negated quaternion of the same
    // rotation.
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

// A joint with both swing limits 0 is tested on its twist alone, whereas clampSimple also flags
// the swing it removes from such a joint.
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

namespace {

// The limit test of the reference-interpolating clamp: the hard test for
// smoothness 0, otherwise a degree of violation above 1 (answered as 3).
uint32_t violation(const Params& params, const QMP::Quat& q, float smoothness)
{
    if (smoothness == 0.0f)
        return isViolatedSimple(params, q);
    // The degree sums twist and swing, so it cannot tell which one broke, and both flags are
    // raised.
    return degreeOfViolationSimple(params, q, smoothness) > 1.0f ? (kTwistLimited | kSwingLimited) : 0u;
}

} // namespace

// The sum of squares reaches 1 on an ellipsoid over twist and both swings. A twist at its limit
// combined with some swing is therefore above 1, even where the hard test accepts it. A direction
// whose half range is 1e-6 or less adds nothing, which avoids a division by 0.
float degreeOfViolationSimple(const Params& params, const QMP::Quat& q, float smoothness)
{
    const TwistSwing p = decompose(q);
    float sum = 0.0f;
    const float halfRange = (params.upperTwist - params.lowerTwist) * 0.5f;
    if (halfRange > 1e-6f)
    {
        float t = std::fabs(p.twist - (params.lowerTwist * 0.5f + params.upperTwist * 0.5f)) / halfRange;
        if (t < 1.0f)
        {
            const float v = std::clamp(smoothness, 1e-5f, 0.99f);
            const float a = (1.0f - v) / (v * v);
            // Equal to t / (1 + a (1 - t)): 0 and 1 map to themselves and values between are
            // lowered, so smoothness 0.5 gives a = 2 and turns t = 0.5 into 0.25. A smaller
            // smoothness keeps the twist's share near 0 until close to the limit. The clamp on v
            // keeps out 0 and 1, where a division by 0 would follow.
            t = (a + 1.0f) / a * (-1.0f / (a * (t - 1.0f) - 1.0f) - 1.0f) + 1.0f;
        }
        sum += t * t;
    }
    if (params.swingLimit1 > 1e-6f)
    {
        const float u = p.swing1 / params.swingLimit1;
        sum += u * u;
    }
    if (params.swingLimit2 > 1e-6f)
    {
        const float u = p.swing2 / params.swingLimit2;
        sum += u * u;
    }
    return sum;
}

uint32_t clampByInterpolationSimple(const Params& params, const QMP::Quat& reference, QMP::Quat& q, float smoothness,
                                    float* outFraction)
{
    // This path reads neither reference nor smoothness and leaves outFraction alone.
    if (bothSwingLimitsZero(params))
        return clampSimple(params, q);

    QMP::Quat target = q;
    // Of the two quaternions for the same rotation, the one on the reference's side makes the
    // interpolation take the shorter way.
    if (target.dot(reference) < 0.0f)
        target = -target;

    uint32_t result = violation(params, target, smoothness);
    if (result == 0)
    {
        if (outFraction)
            *outFraction = 1.0f;
        return 0;
    }

    // lo is the last fraction that passed, hi the last that failed. For a limit crossed at 0.3,
    // the tries 0.5, 0.25 and 0.375 leave 0.25 to 0.375; ten tries leave a gap of 1/1024. The
    // reference is assumed to be within the limits and is not tested: if every try fails, lo stays
    // 0 and q becomes the reference.
    float lo = 0.0f;
    float hi = 1.0f;
    QMP::Quat candidate;
    for (int i = 0; i < kBisectionSteps; ++i)
    {
        const float m = 0.5f * (lo + hi);
        candidate.quickSlerp(reference, target, m);
        const uint32_t found = violation(params, candidate, smoothness);
        if (found != 0)
        {
            hi = m;
            result = found;
        }
        else
        {
            lo = m;
        }
    }
    // Using lo rather than hi keeps q on the passing side, while result holds the flags of the
    // nearest try that failed.
    q.quickSlerp(reference, target, lo);
    if (outFraction)
        *outFraction = lo;
    return result;
}

float limitByAccumulatedViolationSimple(const Params& params, const QMP::Quat& reference, QMP::Quat& q,
                                        float violationBudget, float smoothness, float* outFraction)
{
    constexpr int kSamples = 20;
    constexpr float kStep = 1.0f / static_cast<float>(kSamples - 1);

    QMP::Quat target = q;
    if (bothSwingLimitsZero(params))
    {
        // A hinge keeps only its twist.
        const float twistSquared = target.x * target.x + target.w * target.w;
        // Close to a half-turn swing x and w vanish and the twist cannot be read from them, so
        // none is kept.
        if (twistSquared <= 1e-6f)
        {
            target = QMP::Quat::identity();
        }
        else
        {
            const float inverse = 1.0f / std::sqrt(twistSquared);
            target = {target.x * inverse, 0.0f, 0.0f, target.w * inverse};
        }
    }
    if (target.dot(reference) < 0.0f)
        target = -target;

    float sum = 0.0f;
    float degree = 0.0f;
    float fraction = 1.0f;
    QMP::Quat candidate = target;
    bool broke = false;
    for (int i = 0; i < kSamples; ++i)
    {
        const float u = static_cast<float>(i) * kStep;
        candidate.quickSlerp(reference, target, u);
        // Degrees below 1 count too, so a path that stays near the limits can use up the budget
        // without crossing them.
        degree = degreeOfViolationSimple(params, candidate, smoothness);
        const float previousSum = sum;
        sum += std::fabs(degree);
        if (violationBudget < sum)
        {
            // Interpolate where between the previous sample and this one the
            // budget runs out (never before the reference itself).
            const float previousU = static_cast<float>(i - 1) * kStep;
            // With a budget of 5 and a degree of 0.8 at each sample, the sum goes from 4.8 to 5.6
            // at i = 6, giving 5/19 + 0.25/19 = 0.276. For i above 0 the divisor is positive,
            // since the previous sum was still within the budget.
            fraction = previousU + (violationBudget - previousSum) / (sum - previousSum) * kStep;
            fraction = std::clamp(fraction, 0.0f, 1.0f);
            candidate.quickSlerp(reference, target, fraction);
            broke = true;
            break;
        }
    }
    if (!broke)
        fraction = 1.0f;
    // q is written even when the budget held out, perhaps with its sign flipped. The degree
    // returned belongs to the last sample taken, which after a stop lies at or beyond the fraction
    // written.
    q = candidate;
    if (outFraction)
        *outFraction = fraction;
    return degree;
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

// lane runs from 0 to 3. Each lane holds the limits of one rotation, and clamp4 reads them back
// through lane().
void Params4::setLane(int lane, const Params& params)
{
    frame.x[lane] = params.frame.x;
    frame.y[lane] = params.frame.y;
    frame.z[lane] = params.frame.z;
    frame.w[lane] = params.frame.w;
    offset.x[lane] = params.offset.x;
    offset.y[lane] = params.offset.y;
    offset.z[lane] = params.offset.z;
    offset.w[lane] = params.offset.w;
    lowerTwist[lane] = params.lowerTwist;
    lowerSwing1[lane] = params.lowerSwing1;
    lowerSwing2[lane] = params.lowerSwing2;
    upperTwist[lane] = params.upperTwist;
    swingLimit1[lane] = params.swingLimit1;
    swingLimit2[lane] = params.swingLimit2;
}

Params Params4::lane(int lane) const
{
    Params p;
    p.frame = {frame.x[lane], frame.y[lane], frame.z[lane], frame.w[lane]};
    p.offset = {offset.x[lane], offset.y[lane], offset.z[lane], offset.w[lane]};
    p.lowerTwist = lowerTwist[lane];
    p.lowerSwing1 = lowerSwing1[lane];
    p.lowerSwing2 = lowerSwing2[lane];
    p.upperTwist = upperTwist[lane];
    p.swingLimit1 = swingLimit1[lane];
    p.swingLimit2 = swingLimit2[lane];
    return p;
}

void clamp4(uint32_t outFlags[4], const Params4& params, QMP::vpu::QuatMP& q)
{
    QMP::Quat lanes[4];
    q.store(lanes);
    Params laneParams[4];
    QMP::Quat local[4];
    TwistSwing parameters[4];
    bool needsEllipse[4];
    QMP::vpu::vector4_t swing1;
    QMP::vpu::vector4_t swing2;
    // Lanes that need no projection keep radius 1, so the four-wide solve does not receive their
    // limits, which may be 0; their results are not read back.
    QMP::vpu::vector4_t radius1 = QMP::vpu::vector4_t::splat(1.0f);
    QMP::vpu::vector4_t radius2 = QMP::vpu::vector4_t::splat(1.0f);
    bool anyEllipse = false;
    for (int i = 0; i < 4; ++i)
    {
        laneParams[i] = params.lane(i);
        local[i] = toLimitFrame(laneParams[i], lanes[i]);
        parameters[i] = decompose(local[i]);
        outFlags[i] = clampParameters(laneParams[i], parameters[i], needsEllipse[i]);
        swing1[i] = parameters[i].swing1;
        swing2[i] = parameters[i].swing2;
        if (needsEllipse[i])
        {
            radius1[i] = laneParams[i].swingLimit1;
            radius2[i] = laneParams[i].swingLimit2;
            anyEllipse = true;
        }
    }
    if (anyEllipse)
        GeomUtils::closestPointOnEllipse4(swing1, swing2, radius1, radius2);
    for (int i = 0; i < 4; ++i)
    {
        if (needsEllipse[i])
        {
            parameters[i].swing1 = swing1[i];
            parameters[i].swing2 = swing2[i];
            outFlags[i] |= kSwingLimited;
        }
        if (outFlags[i] != 0)
            lanes[i] = fromLimitFrame(laneParams[i], compose(parameters[i]));
    }
    q = QMP::vpu::QuatMP::load(lanes);
}

uint32_t clampRotationMagnitude(const QMP::Quat& reference, QMP::Quat& q, float minCosHalfAngle)
{
    const float absW = std::fabs(q.w);
    // |w| is the cosine of half of q's own turn, so the test does not measure the distance from
    // the reference. A threshold of 0 or less also returns here, which keeps the division below
    // away from 0.
    if (!(minCosHalfAngle > absW))
        return 0;
    // b falls from 1 at the threshold to 0 at a half turn and sets the blend: threshold 0.1 with w
    // = 0.05 mixes q and the reference in equal shares, and w = 0 gives the reference. The turn is
    // pulled back by degrees, not set to the threshold angle.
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
