#include "Nodes/BlendOps.h"

#include "KR/internal/QuatLanes.h"
#include "QMP/DataBuffer.h"

#include <cmath>
#include <cstring>

namespace KR {

namespace {

using QMP::Quat;
using QMP::Vector3;
using QMP::vpu::QuatMP;
using QMP::vpu::vector4_t;

// The four cubics of the fast interpolation at c, each ((k3 c + k2) c + k1) c + k0.
struct Cubics
{
    float p, o, m, l;
};

Cubics cubicsAt(float c)
{
    return {((0.043199494f * c + -0.17836577f) * c + 0.56429297f) * c + 1.5709944f,
            ((-0.03465123f * c + 0.08610324f) * c + 0.5945658f) * c + -0.6461396f,
            ((-0.014393978f * c + 0.10792796f) * c + -0.1730437f) * c + 0.07949824f,
            ((0.0058487062f * c + -0.015671898f) * c + 0.014189627f) * c + -0.004354103f};
}

// u x (P + u^2 (O + u^2 (M + u^2 L))), before the division by 1 + c.
float weightNumerator(const Cubics& k, float u)
{
    const float u2 = u * u;
    return u * (k.p + u2 * (k.o + u2 * (k.m + u2 * k.l)));
}

// The rotation from the identity towards q (already with w >= 0) at t:
// w0 x identity + w1 x q.
Quat fromIdentity(const Quat& q, float t)
{
    float w0, w1;
    fastSlerpWeights(q.w, t, w0, w1);
    return {w1 * q.x, w1 * q.y, w1 * q.z, w0 + w1 * q.w};
}

enum class AttMode
{
    Interp,
    Add,
    Subtract
};

enum class PosMode
{
    Interp,   // p0 + w (p1 - p0)
    Add,      // p0 + w p1
    Carry,    // p0, all four floats
    Subtract, // w (p0 - p1)
};

// Four channels of both sources, lane-wise, and the lane weights.
struct Block
{
    Vector3 p0[4], p1[4];
    Quat a0[4], a1[4];
    vector4_t weight;
};

template <AttMode A, PosMode P>
void blendBlock(const Block& in, Vector3 outPos[4], Quat outAtt[4])
{
    const QuatMP qa = QuatMP::load(in.a0);
    const QuatMP qb = QuatMP::load(in.a1);
    QuatMP r;
    if constexpr (A == AttMode::Interp)
        r.interpBlend(qa, qb, in.weight);
    else if constexpr (A == AttMode::Add)
        r.additiveBlend(qa, qb, in.weight);
    else
        r.subtractiveBlend(qa, qb, in.weight);
    r.store(outAtt);
    for (int lane = 0; lane < 4; ++lane)
    {
        const float w = in.weight[lane];
        const Vector3& p0 = in.p0[lane];
        const Vector3& p1 = in.p1[lane];
        if constexpr (P == PosMode::Interp)
            outPos[lane] = {p0.x + w * (p1.x - p0.x), p0.y + w * (p1.y - p0.y), p0.z + w * (p1.z - p0.z), 0.0f};
        else if constexpr (P == PosMode::Add)
            outPos[lane] = {p0.x + w * p1.x, p0.y + w * p1.y, p0.z + w * p1.z, 0.0f};
        else if constexpr (P == PosMode::Carry)
            outPos[lane] = p0;
        else
            outPos[lane] = {w * (p0.x - p1.x), w * (p0.y - p1.y), w * (p0.z - p1.z), 0.0f};
    }
}

vector4_t toLanes(const Vector3& v)
{
    return {{v.x, v.y, v.z, v.w}};
}
vector4_t toLanes(const Quat& q)
{
    return {{q.x, q.y, q.z, q.w}};
}
Vector3 toVector(const vector4_t& v)
{
    return {v[0], v[1], v[2], v[3]};
}
Quat toQuat(const vector4_t& v)
{
    return {v[0], v[1], v[2], v[3]};
}

uint32_t wordCount(const QMP::DataBuffer* b)
{
    return b->m_usedFlags->wordCount;
}

// The channel's weight: alpha, or alpha x its bone weight for feather blends.
float channelWeight(float alpha, uint32_t channel, uint32_t numWeights, const float* weights)
{
    return channel < numWeights ? alpha * weights[channel] : alpha;
}

// The interpolating blend of four whole channels straight from the source
// arrays into the output's, four-lane from load to store: QuatMP::interpBlend
// and the Interp position form lane by lane in their order of operations, so
// the bits are those of blendBlock.
inline void interpBlendFour(const Vector3* p0, const Vector3* p1, const Quat* q0, const Quat* q1,
                            lanes::lanes_t w, Vector3* outPos, Quat* outAtt)
{
    using lanes::lanes_t;
    using lanes::ilanes_t;
    lanes_t rows[4], a[4], b[4];
    for (int lane = 0; lane < 4; ++lane)
        rows[lane] = lanes::load16(q0 + lane);
    lanes::transpose4(rows, a);
    for (int lane = 0; lane < 4; ++lane)
        rows[lane] = lanes::load16(q1 + lane);
    lanes::transpose4(rows, b);
    lanes::SlerpPair4 pair;
    lanes::prepareSlerpShorter4<true>(a, b, pair);
    auto weight = [&pair](lanes_t u) {
        const lanes_t u2 = u * u;
        return (u * (pair.h0 + u2 * (pair.g + u2 * (pair.e + u2 * pair.k)))) / pair.cPlusOne;
    };
    const lanes_t w1 = weight(w);
    const lanes_t w0 = weight(1.0f - w);
    lanes_t r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = w0 * pair.a[i] + w1 * pair.b[i];
    lanes::transpose4(r, rows);
    for (int lane = 0; lane < 4; ++lane)
        lanes::store16(outAtt + lane, rows[lane]);

    lanes_t from[4], to[4];
    for (int lane = 0; lane < 4; ++lane)
        rows[lane] = lanes::load16(p0 + lane);
    lanes::transpose4(rows, from);
    for (int lane = 0; lane < 4; ++lane)
        rows[lane] = lanes::load16(p1 + lane);
    lanes::transpose4(rows, to);
    for (int c = 0; c < 3; ++c)
        r[c] = from[c] + w * (to[c] - from[c]);
    r[3] = lanes_t{0.0f, 0.0f, 0.0f, 0.0f};
    lanes::transpose4(r, rows);
    for (int lane = 0; lane < 4; ++lane)
        lanes::store16(outPos + lane, rows[lane]);
}

template <AttMode A, PosMode P>
void blendKernel(QMP::DataBuffer* out, const QMP::DataBuffer* src0, const QMP::DataBuffer* src1, float alphaIn,
                 uint32_t numWeights, const float* weights)
{
    constexpr bool interpolating = A == AttMode::Interp;
    // Interpolating attitudes need a weight within [0, 1]; NaN fails both
    // comparisons and becomes 0.
    float alpha = alphaIn;
    if constexpr (interpolating)
        alpha = alphaIn > 0.0f ? (alphaIn < 1.0f ? alphaIn : 1.0f) : 0.0f;

    const uint32_t n = out->getLength();
    Vector3* outPos = out->getPosQuatChannelPos(0);
    Quat* outAtt = out->getPosQuatChannelQuat(0);
    const Vector3* pos0 = src0->getPosQuatChannelPos(0);
    const Vector3* pos1 = src1->getPosQuatChannelPos(0);
    const Quat* att0 = src0->getPosQuatChannelQuat(0);
    const Quat* att1 = src1->getPosQuatChannelQuat(0);

    bool full = true;
    if (src0->isFull() && src1->isFull())
    {
        // The element arrays are padded to a multiple of four channels, so
        // the last block is read and written whole.
        if constexpr (A == AttMode::Interp && P == PosMode::Interp)
        {
            for (uint32_t s = 0; s < n; s += 4)
            {
                const lanes::lanes_t w =
                    lanes::gather([&](int lane) { return channelWeight(alpha, s + lane, numWeights, weights); });
                interpBlendFour(pos0 + s, pos1 + s, att0 + s, att1 + s, w, outPos + s, outAtt + s);
            }
        }
        else
        {
            Block block;
            for (uint32_t s = 0; s < n; s += 4)
            {
                for (uint32_t lane = 0; lane < 4; ++lane)
                {
                    block.p0[lane] = pos0[s + lane];
                    block.p1[lane] = pos1[s + lane];
                    block.a0[lane] = att0[s + lane];
                    block.a1[lane] = att1[s + lane];
                    block.weight[static_cast<int>(lane)] = channelWeight(alpha, s + lane, numWeights, weights);
                }
                blendBlock<A, P>(block, outPos + s, outAtt + s);
            }
        }
    }
    else
    {
        vector4_t g0[4], g1[4], h0[4], h1[4];
        uint32_t indices[4];
        uint32_t cursor = 0;
        while (cursor < n)
        {
            const uint32_t count = interpolating
                                       ? InterpSIMD_Pack4(out, src0, src1, g0, g1, h0, h1, indices, cursor, n, full)
                                       : AddSIMD_Pack4(out, src0, src1, g0, g1, h0, h1, indices, cursor, n);
            if (count == 0)
                continue;
            Block block;
            for (uint32_t lane = 0; lane < 4; ++lane)
            {
                // Lanes past `count` repeat lane 0: computed, then dropped.
                const uint32_t from = lane < count ? lane : 0;
                block.p0[lane] = toVector(g0[from]);
                block.p1[lane] = toVector(g1[from]);
                block.a0[lane] = toQuat(h0[from]);
                block.a1[lane] = toQuat(h1[from]);
                block.weight[static_cast<int>(lane)] = channelWeight(alpha, indices[from], numWeights, weights);
            }
            Vector3 resultPos[4];
            Quat resultAtt[4];
            blendBlock<A, P>(block, resultPos, resultAtt);
            for (uint32_t lane = 0; lane < count; ++lane)
            {
                outPos[indices[lane]] = resultPos[lane];
                outAtt[indices[lane]] = resultAtt[lane];
            }
        }
    }

    uint32_t* outWords = out->m_usedFlags->words();
    const uint32_t* words0 = src0->m_usedFlags->words();
    const uint32_t* words1 = src1->m_usedFlags->words();
    const uint32_t words = wordCount(out);
    if constexpr (interpolating)
    {
        for (uint32_t i = 0; i < words; ++i)
            outWords[i] = words0[i] | (i < wordCount(src1) ? words1[i] : 0u);
        out->m_full = full ? 1 : 0;
    }
    else
    {
        std::memcpy(outWords, words0, sizeof(uint32_t) * words);
        out->m_full = src0->m_full;
    }
}

template <bool Interp>
uint32_t pack4(QMP::DataBuffer* out, const QMP::DataBuffer* src0, const QMP::DataBuffer* src1, vector4_t pos0[4],
               vector4_t pos1[4], vector4_t att0[4], vector4_t att1[4], uint32_t indices[4], uint32_t& cursor,
               uint32_t n, bool* full)
{
    uint32_t count = 0;
    while (cursor < n && count < 4)
    {
        const uint32_t c = cursor++;
        const bool in0 = src0->isChannelUsed(c);
        const bool in1 = src1->isChannelUsed(c);
        if (in0 && in1)
        {
            pos0[count] = toLanes(*src0->getPosQuatChannelPos(c));
            pos1[count] = toLanes(*src1->getPosQuatChannelPos(c));
            att0[count] = toLanes(*src0->getPosQuatChannelQuat(c));
            att1[count] = toLanes(*src1->getPosQuatChannelQuat(c));
            indices[count++] = c;
        }
        else if (in0)
        {
            *out->getPosQuatChannelPos(c) = *src0->getPosQuatChannelPos(c);
            *out->getPosQuatChannelQuat(c) = *src0->getPosQuatChannelQuat(c);
        }
        else if (in1 && Interp)
        {
            *out->getPosQuatChannelPos(c) = *src1->getPosQuatChannelPos(c);
            *out->getPosQuatChannelQuat(c) = *src1->getPosQuatChannelQuat(c);
        }
        else if (!in1 && full)
        {
            *full = false;
        }
    }
    return count;
}

} // namespace

void fastSlerpWeights(float c, float t, float& outW0, float& outW1)
{
    const Cubics k = cubicsAt(c);
    const float inverse = 1.0f / (1.0f + c);
    outW0 = weightNumerator(k, 1.0f - t) * inverse;
    outW1 = weightNumerator(k, t) * inverse;
}

void BlendOpsBase::interpBlendQuats(Quat* out, const Quat* q0, const Quat* q1In, float t)
{
    Quat q1 = *q1In;
    float d = ((q0->x * q1.x + q0->y * q1.y) + q0->z * q1.z) + q0->w * q1.w;
    if (d < 0.0f)
    {
        q1 = -q1;
        d = -d;
    }
    float w0, w1;
    fastSlerpWeights(d, t, w0, w1);
    *out = {w0 * q0->x + w1 * q1.x, w0 * q0->y + w1 * q1.y, w0 * q0->z + w1 * q1.z, w0 * q0->w + w1 * q1.w};
}

void BlendOpsBase::additiveBlendQuats(Quat* out, const Quat* q0, const Quat* q1In, float t)
{
    const Quat q1 = q1In->w < 0.0f ? -*q1In : *q1In;
    *out = fromIdentity(q1, t) * *q0;
}

void BlendOpsBase::subtractiveBlendQuats(Quat* out, const Quat* q0In, const Quat* q1, float t)
{
    const Quat q0 = q0In->w < 0.0f ? -*q0In : *q0In;
    *out = fromIdentity(q0, t) * q1->conjugate();
}

void BlendOpsBase::blend2InterpAttInterpPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0,
                                            const QMP::DataBuffer* src1, float alpha)
{
    blendKernel<AttMode::Interp, PosMode::Interp>(out, src0, src1, alpha, 0, nullptr);
}
void BlendOpsBase::blend2InterpAttAddPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0,
                                         const QMP::DataBuffer* src1, float alpha)
{
    blendKernel<AttMode::Interp, PosMode::Add>(out, src0, src1, alpha, 0, nullptr);
}
void BlendOpsBase::blend2AddAttAddPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0, const QMP::DataBuffer* src1,
                                      float alpha)
{
    blendKernel<AttMode::Add, PosMode::Add>(out, src0, src1, alpha, 0, nullptr);
}
void BlendOpsBase::blend2AddAttInterpPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0,
                                         const QMP::DataBuffer* src1, float alpha)
{
    blendKernel<AttMode::Add, PosMode::Carry>(out, src0, src1, alpha, 0, nullptr);
}
void BlendOpsBase::blend2SubtractAttSubtractPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0,
                                                const QMP::DataBuffer* src1, float alpha)
{
    blendKernel<AttMode::Subtract, PosMode::Subtract>(out, src0, src1, alpha, 0, nullptr);
}
void BlendOpsBase::featherBlend2InterpAttInterpPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0,
                                                   const QMP::DataBuffer* src1, float alpha, uint32_t numWeights,
                                                   const float* weights)
{
    blendKernel<AttMode::Interp, PosMode::Interp>(out, src0, src1, alpha, numWeights, weights);
}
void BlendOpsBase::featherBlend2InterpAttAddPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0,
                                                const QMP::DataBuffer* src1, float alpha, uint32_t numWeights,
                                                const float* weights)
{
    blendKernel<AttMode::Interp, PosMode::Add>(out, src0, src1, alpha, numWeights, weights);
}
void BlendOpsBase::featherBlend2AddAttAddPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0,
                                             const QMP::DataBuffer* src1, float alpha, uint32_t numWeights,
                                             const float* weights)
{
    blendKernel<AttMode::Add, PosMode::Add>(out, src0, src1, alpha, numWeights, weights);
}
void BlendOpsBase::featherBlend2AddAttInterpPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0,
                                                const QMP::DataBuffer* src1, float alpha, uint32_t numWeights,
                                                const float* weights)
{
    blendKernel<AttMode::Add, PosMode::Carry>(out, src0, src1, alpha, numWeights, weights);
}

uint32_t InterpSIMD_Pack4(QMP::DataBuffer* out, const QMP::DataBuffer* src0, const QMP::DataBuffer* src1,
                          vector4_t pos0[4], vector4_t pos1[4], vector4_t att0[4], vector4_t att1[4],
                          uint32_t indices[4], uint32_t& cursor, uint32_t n, bool& full)
{
    return pack4<true>(out, src0, src1, pos0, pos1, att0, att1, indices, cursor, n, &full);
}

uint32_t AddSIMD_Pack4(QMP::DataBuffer* out, const QMP::DataBuffer* src0, const QMP::DataBuffer* src1,
                       vector4_t pos0[4], vector4_t pos1[4], vector4_t att0[4], vector4_t att1[4],
                       uint32_t indices[4], uint32_t& cursor, uint32_t n)
{
    return pack4<false>(out, src0, src1, pos0, pos1, att0, att1, indices, cursor, n, nullptr);
}

} // namespace KR
