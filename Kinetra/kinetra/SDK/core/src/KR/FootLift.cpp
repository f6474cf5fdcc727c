/*
 * Finds how high a foot must be at the step's end to clear the ground sampled along the step.
 * Samples are moved into the local frame, joined into a height profile that starts at the end's
 * forward distance, and the profile point with the steepest slope from the start is chosen. The
 * target keeps the end's sideways and forward position and takes its height from the line towards
 * that point; the normal is blended from the same profile.
 */
#include "KR/FootLift.h"

#include <algorithm>
#include <cmath>

namespace KR {

namespace {

constexpr float kLiftEpsilon = 0.0001f;
constexpr float kMinNormalLength = 1.1920929e-7f;
constexpr float kTinyLength = 1.1754944e-38f;

float dot3(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

QMP::Vector3 sub3(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return QMP::Vector3(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
}

// (side, up, fwd) of a world vector.
QMP::Vector3 toLocal(const QMP::Matrix34& frame, const QMP::Vector3& v)
{
    return QMP::Vector3(dot3(frame.xAxis, v), dot3(frame.yAxis, v), dot3(frame.zAxis, v), 0.0f);
}

QMP::Vector3 normaliseOr(const QMP::Vector3& v, const QMP::Vector3& fallback)
{
    const float length = std::sqrt(dot3(v, v));
    // The negated comparison also sends a NaN length to the fallback.
    if (!(length >= kTinyLength))
        return fallback;
    return QMP::Vector3(v.x / length, v.y / length, v.z / length, 0.0f);
}

// Height of the ground line through p with local normal n at forward z.
float lineHeight(const QMP::Vector3& p, const QMP::Vector3& n, float z)
{
    // The ground line is perpendicular to n, so its slope is -n.z / n.y. With p at the origin and
    // n = (0, 0.8, -0.6), z = 1 gives a height of 0.75: a normal leaning back means rising ground.
    return p.y - n.z * (z - p.z) / n.y;
}

} // namespace

bool computeFootLiftTarget(FootLiftPrediction& r, const QMP::Vector3& start, const QMP::Vector3& end,
                           QMP::Vector3& outTarget, QMP::Vector3& outNormal)
{
    const uint32_t n = r.m_numSamples;
    if (n < 2 || n > 3)
        return false;
    for (uint32_t k = 0; k < n; ++k)
    {
        r.m_localPositions[k] = toLocal(r.m_frame, sub3(r.m_samplePositions[k], start));
        const float up = dot3(r.m_frame.yAxis, r.m_sampleNormals[k]);
        const float fwd = dot3(r.m_frame.zAxis, r.m_sampleNormals[k]);
        const float length = std::sqrt(up * up + fwd * fwd);
        if (!(length >= kMinNormalLength))
            return false;
        r.m_localNormals[k] = QMP::Vector3(0.0f, up / length, fwd / length, 0.0f);
    }
    const QMP::Vector3 s = toLocal(r.m_frame, sub3(end, start));
    const QMP::Vector3* rl = r.m_localPositions;
    const QMP::Vector3* nl = r.m_localNormals;
    if (!(rl[n - 1].z - rl[0].z >= kLiftEpsilon))
        return false;

    // The first point lies on the first sample's ground line, extended to the step end's forward
    // distance. Each later pair of samples adds at most two points, so three samples fill at most
    // the five slots.
    r.m_profilePoints[0] = QMP::Vector3(s.x, lineHeight(rl[0], nl[0], s.z), s.z, 0.0f);
    r.m_profileNormals[0] = r.m_sampleNormals[0];
    uint32_t count = 1;
    for (uint32_t k = 0; k + 1 < n; ++k)
    {
        const QMP::Vector3& a = rl[k];
        const QMP::Vector3& b = rl[k + 1];
        if (!(s.z < b.z))
            continue;
        const bool bothValid = (r.m_sampleValid[k] & 1) && (r.m_sampleValid[k + 1] & 1);
        const float det = nl[k + 1].y * nl[k].z - nl[k].y * nl[k + 1].z;
        if (bothValid && std::fabs(det) > kLiftEpsilon)
        {
            const float dz = b.z - a.z;
            const float dy = b.y - a.y;
            // Intersects the two samples' ground lines; fa and fb are the forward and up distances
            // from a to the crossing. For b one unit ahead at equal height, with (up, forward)
            // normals (0.8, -0.6) and (0.8, 0.6), det is -0.96 and t is -0.625, so the crossing is
            // 0.5 ahead and 0.375 up.
            const float t = (nl[k + 1].z * dz + nl[k + 1].y * dy) / det;
            const float fa = -nl[k].y * t;
            const float fb = nl[k].z * t;
            const float f = dz != 0.0f ? fa / dz : -1.0f;
            // Only a ridge is added: the crossing must lie between the samples, ahead of the
            // step's end and above the straight line from a to b. A dip would not raise the
            // profile.
            if (f >= 0.0f && f <= 1.0f && s.z < a.z + fa && fb * dz - dy * fa > 0.0f)
            {
                r.m_profilePoints[count] = QMP::Vector3(a.x, a.y + fb, a.z + fa, 0.0f);
                const QMP::Vector3& n0 = r.m_sampleNormals[k];
                const QMP::Vector3& n1 = r.m_sampleNormals[k + 1];
                r.m_profileNormals[count] = normaliseOr(
                    QMP::Vector3((1 - f) * n0.x + f * n1.x, (1 - f) * n0.y + f * n1.y, (1 - f) * n0.z + f * n1.z),
                    QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f));
                ++count;
            }
        }
        r.m_profilePoints[count] = b;
        r.m_profileNormals[count] = r.m_sampleNormals[k + 1];
        ++count;
    }
    r.m_numProfilePoints = count;

    uint32_t best = 0;
    for (uint32_t i = 1; i < count; ++i)
    {
        const QMP::Vector3& q = r.m_profilePoints[i];
        const QMP::Vector3& qb = r.m_profilePoints[best];
        // Compares the slopes y / z by cross-multiplying, which avoids a division. Slope 0.3 / 1
        // beats 0.1 / 0.5 because 0.15 - 0.1 is positive; on a tie the earlier point stays.
        if (q.y * qb.z - qb.y * q.z > 0.0f)
            best = i;
    }
    const QMP::Vector3& qb = r.m_profilePoints[best];
    // Takes the height of the line from the start to the best point at the end's forward distance:
    // a point 0.3 up and 1 ahead gives 0.15 for an end 0.5 ahead.
    const float height = qb.z <= kLiftEpsilon ? qb.y : qb.y * std::clamp(s.z / qb.z, 0.0f, 1.0f);
    const QMP::Matrix34& f = r.m_frame;
    // A sample whose normal has no up part (a wall) makes the ground line
    // vertical: there is no height to lift to, and the answer is a refusal
    // rather than an infinite or NaN target.
    if (!std::isfinite(height))
        return false;
    outTarget = QMP::Vector3(start.x + s.x * f.xAxis.x + height * f.yAxis.x + s.z * f.zAxis.x,
                             start.y + s.x * f.xAxis.y + height * f.yAxis.y + s.z * f.zAxis.y,
                             start.z + s.x * f.xAxis.z + height * f.yAxis.z + s.z * f.zAxis.z, 0.0f);

    const float span = qb.z - rl[0].z;
    if (span <= kLiftEpsilon)
        outNormal = r.m_profileNormals[0];
    else
    {
        const float g = std::clamp((s.z - rl[0].z) / span, 0.0f, 1.0f);
        const QMP::Vector3& n0 = r.m_profileNormals[0];
        const QMP::Vector3& n1 = r.m_profileNormals[best];
        outNormal = normaliseOr(
            QMP::Vector3((1 - g) * n0.x + g * n1.x, (1 - g) * n0.y + g * n1.y, (1 - g) * n0.z + g * n1.z),
            QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f));
    }
    return true;
}

} // namespace KR
