/*
 * Learns a foot's horizontal path over a step from one sample per frame and answers where the foot
 * lies at a given step fraction. Each update turns the offset into the up-aligned frame, refits
 * the curve and its principal axes if a new step starts, then adds the sample to the running sums
 * and to a ring of the last four. The ring gives the newest earlier sample for locating the plant
 * point, and compares observed with predicted points to scale the curve. evaluate reads the result
 * according to m_state, from nothing learned through plant point only to fitted curve.
 */
#include "KR/TerrainSwingModel.h"

#include <cmath>
#include <cstring>

namespace KR {

namespace {

struct Bernstein
{
    float b[4];
};

// The four cubic Bezier weights at u, which sum to 1. At u = 0.5 they are 1/8, 3/8, 3/8, 1/8; at 0
// and 1 only the first or last control point counts.
Bernstein bernstein(float u)
{
    const float v = 1.0f - u;
    return {{v * v * v, 3.0f * u * v * v, 3.0f * u * u * v, u * u * u}};
}

// Which segment a step fraction lies in and its parameter there.
int segmentOf(float split, float fraction, float& outU)
{
    // A fraction equal to split belongs to the second segment at u = 0. With split 0.6, fraction
    // 0.3 gives u = 0.5 in the first, and 0.8 gives u = 0.5 in the second.
    if (fraction < split)
    {
        outU = split > 0.0f ? fraction / split : 0.0f;
        return 0;
    }
    const float span = 1.0f - split;
    outU = span > 0.0f ? (fraction - split) / span : 1.0f;
    return 1;
}

// Solves the symmetric 3 x 3 system m x = r by cofactors; false when singular.
bool solve3(const float m[3][3], const float r[3], float out[3])
{
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    if (det == 0.0f || !std::isfinite(det))
        return false;
    const float c10 = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    const float c11 = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    const float c12 = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    const float c20 = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    const float c21 = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    const float c22 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    const float inv = 1.0f / det;
    // The inverse is the transposed cofactor matrix over the determinant.
    out[0] = (c00 * r[0] + c10 * r[1] + c20 * r[2]) * inv;
    out[1] = (c01 * r[0] + c11 * r[1] + c21 * r[2]) * inv;
    out[2] = (c02 * r[0] + c12 * r[1] + c22 * r[2]) * inv;
    // A tiny determinant passes the test above yet can still overflow the quotients, so the
    // results are tested too.
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

} // namespace

void TerrainSwingModel::reset()
{
    // The frame is saved because the assignment below returns every field to its default.
    const QMP::Quat frame = m_frame;
    *this = TerrainSwingModel{};
    m_frame = frame;
    m_state = kNothingLearned;
}

void TerrainSwingModel::update(const QMP::Vector3& up, bool refit, float split, float fraction,
                               const QMP::Vector3& offset)
{
    m_frame.forRotation({0.0f, 1.0f, 0.0f}, up);
    const QMP::Vector3 local = m_frame.conjugate().rotateVector(offset);
    // The fit must come before accumulate: it consumes and clears the finished step's sums, and
    // this sample belongs to the new step. Here the sample only helps to locate P0.
    if (refit)
    {
        fitSegments(fraction, local.x, local.z);
        fitAxes();
    }
    accumulate(split, fraction, local.x, local.z);
}

void TerrainSwingModel::curvePoint(float split, float fraction, float& outX, float& outZ) const
{
    float u;
    const int segment = segmentOf(split, fraction, u);
    const Bernstein w = bernstein(u);
    // The second segment starts at the first one's end, P3, and finishes at P0, which closes the
    // curve.
    static constexpr int kIndices[2][4] = {{0, 1, 2, 3}, {3, 4, 5, 0}};
    outX = 0.0f;
    outZ = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        outX += w.b[k] * m_pointsX[kIndices[segment][k]];
        outZ += w.b[k] * m_pointsZ[kIndices[segment][k]];
    }
}

void TerrainSwingModel::accumulate(float split, float fraction, float x, float z)
{
    float u;
    const int segment = segmentOf(split, fraction, u);
    int bin = static_cast<int>(std::floor(2.0f * u));
    // u = 1 would give bin 2, so it is held in the upper half.
    bin = bin < 0 ? 0 : (bin > 1 ? 1 : bin);
    ++m_count;
    ++m_histogram[segment * 2 + bin];
    const Bernstein w = bernstein(u);
    const float* b = w.b;
    float* s = segment == 0 ? m_sums1 : m_sums2;
    if (segment == 0)
    {
        // Layout of the sums: 0 to 2 pair the weight of the known P0 with the three unknown ones,
        // 3 to 8 are the upper triangle of the normal matrix, and 9 to 14 are the right sides for
        // x and then z. fitSegments depends on this order.
        const float products[15] = {b[0] * b[1], b[0] * b[2], b[0] * b[3], b[1] * b[1], b[1] * b[2],
                                    b[1] * b[3], b[2] * b[2], b[2] * b[3], b[3] * b[3], x * b[1],
                                    x * b[2],    x * b[3],    z * b[1],    z * b[2],    z * b[3]};
        for (int k = 0; k < 15; ++k)
            s[k] += products[k];
    }
    else
    {
        // Same layout, but here P0 is the last control point, so b[3] is the known weight and b[0]
        // to b[2] belong to P3, P4 and P5.
        const float products[15] = {b[3] * b[0], b[3] * b[1], b[3] * b[2], b[0] * b[0], b[1] * b[0],
                                    b[0] * b[2], b[1] * b[1], b[1] * b[2], b[2] * b[2], x * b[0],
                                    x * b[1],    x * b[2],    z * b[0],    z * b[1],    z * b[2]};
        for (int k = 0; k < 15; ++k)
            s[k] += products[k];
    }

    const uint32_t slot = m_ringWrite;
    m_ringFraction[slot] = fraction;
    m_ringX[slot] = x;
    m_ringZ[slot] = z;
    // The prediction is stored with the sample and not recomputed after a later fit. Samples taken
    // before a curve exists are marked so that updateScales skips them.
    if (m_state == kFitted)
    {
        curvePoint(split, fraction, m_ringPredictedX[slot], m_ringPredictedZ[slot]);
        m_ringUsable[slot] = 1;
    }
    else
    {
        m_ringPredictedX[slot] = 0.0f;
        m_ringPredictedZ[slot] = 0.0f;
        m_ringUsable[slot] = 0;
    }
    m_ringWrite = (m_ringWrite + 1) % 4;
    if (m_ringCount < 4)
        ++m_ringCount;
    updateScales();
}

// Finds for each principal axis the factor that best maps predicted onto observed coordinates in
// the least-squares sense. Predictions 1 and 2 against observations 1.5 and 3 give 7.5 / 5 = 1.5.
void TerrainSwingModel::updateScales()
{
    if (m_state != kFitted)
        return;
    float numU = 0.0f;
    float denU = 0.0f;
    float numV = 0.0f;
    float denV = 0.0f;
    bool any = false;
    const float ux = m_axes[0];
    const float vx = m_axes[1];
    const float uz = m_axes[2];
    const float vz = m_axes[3];
    for (uint32_t i = 0; i < m_ringCount; ++i)
    {
        // Walks from the oldest sample to the newest: with m_ringWrite 1 and four samples, the
        // slots are 1, 2, 3, 0.
        const uint32_t slot = (m_ringWrite + 4 - m_ringCount + i) % 4;
        if (!m_ringUsable[slot])
            continue;
        any = true;
        const float ox = m_ringX[slot] - m_origin[0];
        const float oz = m_ringZ[slot] - m_origin[1];
        const float px = m_ringPredictedX[slot] - m_origin[0];
        const float pz = m_ringPredictedZ[slot] - m_origin[1];
        const float observedU = ox * ux + oz * uz;
        const float observedV = ox * vx + oz * vz;
        const float predictedU = px * ux + pz * uz;
        const float predictedV = px * vx + pz * vz;
        numU += predictedU * observedU;
        denU += predictedU * predictedU;
        numV += predictedV * observedV;
        denV += predictedV * predictedV;
    }
    if (!any)
    {
        m_scaleU = 1.0f;
        m_scaleV = 1.0f;
        return;
    }
    // With almost no predicted extent along an axis the quotient would be meaningless, so that
    // axis stays unscaled.
    m_scaleU = denU < 0.0000001f ? 1.0f : numU / denU;
    m_scaleV = denV < 0.0000001f ? 1.0f : numV / denV;
}

void TerrainSwingModel::fitSegments(float fraction, float x, float z)
{
    // Knowledge is dropped first and raised again stage by stage as the fit succeeds.
    m_state = kNothingLearned;
    if (m_ringCount > 0)
    {
        const uint32_t newest = (m_ringWrite + 3) % 4;
        float previous = m_ringFraction[newest];
        // Makes the previous fraction negative across the wrap. From 0.9 to 0.1 it becomes -0.1,
        // the span is 0.2 and t is 0.5, so P0 lies midway between the two samples.
        if (previous > fraction)
            previous -= 1.0f;
        // Where the step fraction wrapped through 0 between the two samples.
        const float span = fraction - previous;
        const float t = span > 0.0f ? -previous / span : 1.0f;
        m_pointsX[0] = (1.0f - t) * m_ringX[newest] + t * x;
        m_pointsZ[0] = (1.0f - t) * m_ringZ[newest] + t * z;
        m_state = kPlantKnown;

        // Each half of both segments needs at least one sample, or the cubics are not fitted.
        if (m_histogram[0] && m_histogram[1] && m_histogram[2] && m_histogram[3])
        {
            const float* s1 = m_sums1;
            const float* s2 = m_sums2;
            const float m1[3][3] = {{s1[3], s1[4], s1[5]}, {s1[4], s1[6], s1[7]}, {s1[5], s1[7], s1[8]}};
            const float m2[3][3] = {{s2[3], s2[4], s2[5]}, {s2[4], s2[6], s2[7]}, {s2[5], s2[7], s2[8]}};
            const float p0x = m_pointsX[0];
            const float p0z = m_pointsZ[0];
            // P0 is already fixed, so its share moves to the right side and three unknown points
            // remain per segment.
            const float r1x[3] = {s1[9] - p0x * s1[0], s1[10] - p0x * s1[1], s1[11] - p0x * s1[2]};
            const float r1z[3] = {s1[12] - p0z * s1[0], s1[13] - p0z * s1[1], s1[14] - p0z * s1[2]};
            const float r2x[3] = {s2[9] - p0x * s2[0], s2[10] - p0x * s2[1], s2[11] - p0x * s2[2]};
            const float r2z[3] = {s2[12] - p0z * s2[0], s2[13] - p0z * s2[1], s2[14] - p0z * s2[2]};
            float a1x[3];
            float a1z[3];
            float a2x[3];
            float a2z[3];
            // A singular system keeps the previous control points and leaves
            // only the plant known.
            if (solve3(m1, r1x, a1x) && solve3(m1, r1z, a1z) && solve3(m2, r2x, a2x) && solve3(m2, r2z, a2z))
            {
                m_pointsX[1] = a1x[0];
                m_pointsX[2] = a1x[1];
                // Both segments solve for P3 separately; the average gives them one shared point
                // and keeps the curve unbroken.
                m_pointsX[3] = 0.5f * (a1x[2] + a2x[0]);
                m_pointsX[4] = a2x[1];
                m_pointsX[5] = a2x[2];
                m_pointsZ[1] = a1z[0];
                m_pointsZ[2] = a1z[1];
                m_pointsZ[3] = 0.5f * (a1z[2] + a2z[0]);
                m_pointsZ[4] = a2z[1];
                m_pointsZ[5] = a2z[2];
                m_state = kFitted;
            }
        }
    }
    // Cleared even when no curve was fitted, so that the next fit sees only the coming step. The
    // ring is kept, since its samples are still needed across steps.
    std::memset(m_sums1, 0, sizeof(m_sums1));
    std::memset(m_sums2, 0, sizeof(m_sums2));
    std::memset(m_histogram, 0, sizeof(m_histogram));
    m_count = 0;
}

// Takes the principal axes from 16 curve points rather than from the raw samples, so uneven
// sampling over the step does not weight them.
void TerrainSwingModel::fitAxes()
{
    if (m_state != kFitted)
        return;
    float px[16];
    float pz[16];
    float meanX = 0.0f;
    float meanZ = 0.0f;
    for (int segment = 0; segment < 2; ++segment)
    {
        static constexpr int kIndices[2][4] = {{0, 1, 2, 3}, {3, 4, 5, 0}};
        for (int i = 0; i < 8; ++i)
        {
            // u stops at 7/8, so the end points shared by the segments are each counted once.
            const Bernstein w = bernstein(static_cast<float>(i) / 8.0f);
            float x = 0.0f;
            float z = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                x += w.b[k] * m_pointsX[kIndices[segment][k]];
                z += w.b[k] * m_pointsZ[kIndices[segment][k]];
            }
            px[segment * 8 + i] = x;
            pz[segment * 8 + i] = z;
            meanX += x;
            meanZ += z;
        }
    }
    meanX *= 1.0f / 16.0f;
    meanZ *= 1.0f / 16.0f;
    float cxx = 0.0f;
    float cxz = 0.0f;
    float czz = 0.0f;
    for (int i = 0; i < 16; ++i)
    {
        const float dx = px[i] - meanX;
        const float dz = pz[i] - meanZ;
        cxx += dx * dx;
        cxz += dx * dz;
        czz += dz * dz;
    }
    float cj = 1.0f;
    float sj = 0.0f;
    // One Jacobi rotation diagonalises the 2 x 2 scatter matrix. A zero cxz means it is diagonal
    // already, and it would divide by zero below.
    if (cxz != 0.0f)
    {
        const float tau = (czz - cxx) / (2.0f * cxz);
        // The smaller root of t² + 2·tau·t - 1 = 0, which keeps the rotation within 45 degrees.
        // For cxx = czz = 1 and cxz = 0.5, t is 1 and the axes are the diagonals, with lambda1 =
        // 1.5 and lambda2 = 0.5.
        const float t = (tau < 0.0f ? -1.0f : 1.0f) / (std::fabs(tau) + std::sqrt(tau * tau + 1.0f));
        cj = 1.0f / std::sqrt(t * t + 1.0f);
        sj = t * cj;
    }
    const float lambda1 = sj * sj * cxx + 2.0f * cj * sj * cxz + cj * cj * czz; // along (sj, cj)
    const float lambda2 = cj * cj * cxx - 2.0f * cj * sj * cxz + sj * sj * czz; // along (cj, -sj)
    m_origin[0] = meanX;
    m_origin[1] = meanZ;
    // U is the direction of larger spread, V the one across it. The array interleaves them by
    // component, so U sits at 0 and 2.
    if (lambda2 < lambda1)
    {
        m_axes[0] = sj;  // U.x
        m_axes[2] = cj;  // U.z
        m_axes[1] = cj;  // V.x
        m_axes[3] = -sj; // V.z
    }
    else
    {
        m_axes[0] = cj;
        m_axes[2] = -sj;
        m_axes[1] = sj;
        m_axes[3] = cj;
    }
}

int32_t TerrainSwingModel::evaluate(float split, float fraction, QMP::Vector3& outPoint) const
{
    if (m_state == kNothingLearned)
    {
        outPoint.setToZero();
        return 0;
    }
    QMP::Vector3 local;
    // With only the plant point known, every fraction gives that same point.
    if (m_state == kPlantKnown)
    {
        local = {m_pointsX[0], 0.0f, m_pointsZ[0]};
    }
    else
    {
        float x;
        float z;
        curvePoint(split, fraction, x, z);
        const float dx = x - m_origin[0];
        const float dz = z - m_origin[1];
        // Scaling acts about the curve's mean point, so that point stays put while the path
        // stretches or shrinks along U and V.
        const float alongU = (dx * m_axes[0] + dz * m_axes[2]) * m_scaleU;
        const float alongV = (dx * m_axes[1] + dz * m_axes[3]) * m_scaleV;
        local = {m_origin[0] + m_axes[0] * alongU + m_axes[1] * alongV, 0.0f,
                 m_origin[1] + m_axes[2] * alongU + m_axes[3] * alongV};
    }
    outPoint = m_frame.rotateVector(local);
    outPoint.w = 0.0f;
    return 1;
}

} // namespace KR
