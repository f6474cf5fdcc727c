#include "Nodes/BlendOps.h"

#include "KR/internal/QuatLanes.h"
#include "QMP/Assert.h"
#include "QMP/DataBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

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

// Four whole channels in lanes: att[i] holds component i of each. Positions
// are in lanes too (pos[i] component i), or, with kRows, stay as loaded
// (pos[i] channel i): the position blend is lane-wise, so when every channel
// has the same weight it needs no transposing.
struct FourChannels
{
    lanes::lanes_t att[4];
    lanes::lanes_t pos[4];
};

template <bool kRows>
[[gnu::always_inline]] inline void loadFour(const Vector3* p, const Quat* q, FourChannels& out)
{
    lanes::lanes_t rows[4];
    for (int lane = 0; lane < 4; ++lane)
        rows[lane] = lanes::load16(q + lane);
    lanes::transpose4(rows, out.att);
    if constexpr (kRows)
    {
        for (int lane = 0; lane < 4; ++lane)
            out.pos[lane] = lanes::load16(p + lane);
    }
    else
    {
        for (int lane = 0; lane < 4; ++lane)
            rows[lane] = lanes::load16(p + lane);
        lanes::transpose4(rows, out.pos);
    }
}

template <bool kRows>
[[gnu::always_inline]] inline void storeFour(const FourChannels& in, Vector3* p, Quat* q)
{
    lanes::lanes_t rows[4];
    lanes::transpose4(in.att, rows);
    for (int lane = 0; lane < 4; ++lane)
        lanes::store16(q + lane, rows[lane]);
    if constexpr (kRows)
    {
        for (int lane = 0; lane < 4; ++lane)
            lanes::store16(p + lane, in.pos[lane]);
    }
    else
    {
        lanes::transpose4(in.pos, rows);
        for (int lane = 0; lane < 4; ++lane)
            lanes::store16(p + lane, rows[lane]);
    }
}

// Positions as rows: the fourth float of each made +0 (all bits clear), as
// every interpolated position has it. The lanes are independent, so a chain
// of blends sets it once, at the end.
[[gnu::always_inline]] inline void clearFourthFloats(FourChannels& io)
{
    const lanes::ilanes_t xyz{-1, -1, -1, 0};
    for (int c = 0; c < 4; ++c)
        io.pos[c] = reinterpret_cast<lanes::lanes_t>(reinterpret_cast<lanes::ilanes_t>(io.pos[c]) & xyz);
}

// QuatMP::interpBlend and the Interp position form lane by lane, in their
// order of operations, so the bits are those of blendBlock: io[b] = blend of
// io[b] toward to[b] by w[b], for B independent blocks. Each step is taken
// for every block before the next, so the processor has B dependency chains
// to overlap: one block's chain (dot product, four cubics, the weight
// polynomials, a division) is longer than its window of waiting work.
// Negating b where the dot product's sign bit is set is folded into b's
// weight: IEEE products are sign-symmetric, so w1 (-b) and (-w1) b are the
// same bits. With kRows every lane of w[b] holds the same weight and the
// fourth floats of the positions are left as they come (see
// clearFourthFloats); without it positions are in lanes and pos[3] is +0.
template <int B, bool kRows>
[[gnu::always_inline]] inline void interpBlocks(FourChannels (&io)[B], const FourChannels (&to)[B],
                                                const lanes::lanes_t (&w)[B])
{
    using lanes::ilanes_t;
    using lanes::lanes_t;
    constexpr int32_t kSign = static_cast<int32_t>(0x80000000u);
    lanes::SlerpPair4 poly[B];
    ilanes_t flip[B];
    for (int b = 0; b < B; ++b)
    {
        const lanes_t* x = io[b].att;
        const lanes_t* y = to[b].att;
        const lanes_t c = (x[0] * y[0] + x[1] * y[1]) + (x[2] * y[2] + x[3] * y[3]);
        flip[b] = reinterpret_cast<ilanes_t>(c) & kSign;
        lanes::setWeightPolynomials4(reinterpret_cast<lanes_t>(reinterpret_cast<ilanes_t>(c) ^ flip[b]), poly[b]);
    }
    lanes_t w0[B], w1[B];
    for (int b = 0; b < B; ++b)
    {
        const lanes::SlerpPair4& p = poly[b];
        auto weight = [&p](lanes_t u) {
            const lanes_t u2 = u * u;
            return (u * (p.h0 + u2 * (p.g + u2 * (p.e + u2 * p.k)))) / p.cPlusOne;
        };
        w1[b] = reinterpret_cast<lanes_t>(reinterpret_cast<ilanes_t>(weight(w[b])) ^ flip[b]);
        w0[b] = weight(1.0f - w[b]);
    }
    for (int b = 0; b < B; ++b)
        for (int i = 0; i < 4; ++i)
            io[b].att[i] = w0[b] * io[b].att[i] + w1[b] * to[b].att[i];
    for (int b = 0; b < B; ++b)
    {
        if constexpr (kRows)
        {
            for (int c = 0; c < 4; ++c)
                io[b].pos[c] = io[b].pos[c] + w[b] * (to[b].pos[c] - io[b].pos[c]);
        }
        else
        {
            for (int c = 0; c < 3; ++c)
                io[b].pos[c] = io[b].pos[c] + w[b] * (to[b].pos[c] - io[b].pos[c]);
            io[b].pos[3] = lanes_t{0.0f, 0.0f, 0.0f, 0.0f};
        }
    }
}

// B blocks of four channels from channel s on, blended straight from the
// source arrays into the output's, four-lane from load to store; `weightAt`
// gives a block's weights from its first channel (kRows: the same weight in
// every lane).
template <int B, bool kRows, typename WeightAt>
[[gnu::always_inline]] inline void interpBlendBlocks(const Vector3* p0, const Vector3* p1, const Quat* q0,
                                                     const Quat* q1, WeightAt&& weightAt, uint32_t s, Vector3* outPos,
                                                     Quat* outAtt)
{
    FourChannels a[B], b[B];
    lanes::lanes_t w[B];
    for (int k = 0; k < B; ++k)
    {
        loadFour<kRows>(p0 + s + 4 * k, q0 + s + 4 * k, a[k]);
        loadFour<kRows>(p1 + s + 4 * k, q1 + s + 4 * k, b[k]);
        w[k] = weightAt(s + 4 * k);
    }
    interpBlocks<B, kRows>(a, b, w);
    for (int k = 0; k < B; ++k)
    {
        if constexpr (kRows)
            clearFourthFloats(a[k]);
        storeFour<kRows>(a[k], outPos + s + 4 * k, outAtt + s + 4 * k);
    }
}

// The blend of whole blocks over channels [0, n): three blocks a step while
// more than two are left, then two, then one. The element arrays are padded
// to a multiple of four channels, so the last block is read and written
// whole.
template <typename Blocks>
[[gnu::always_inline]] inline void forBlocks(uint32_t begin, uint32_t n, Blocks&& blocks)
{
    uint32_t s = begin;
    for (; s + 8 < n; s += 12)
        blocks(std::integral_constant<int, 3>{}, s);
    if (s + 4 < n)
        blocks(std::integral_constant<int, 2>{}, s);
    else if (s < n)
        blocks(std::integral_constant<int, 1>{}, s);
}

// B blocks of four channels from channel s on through the 2x2 grid: each
// pair by wx, then the two results by wy.
template <int B>
[[gnu::always_inline]] inline void grid2x2Blocks(const Vector3* const pos[4], const Quat* const att[4],
                                                 lanes::lanes_t wx, lanes::lanes_t wy, uint32_t s, Vector3* outPos,
                                                 Quat* outAtt)
{
    lanes::lanes_t wxs[B], wys[B];
    for (int b = 0; b < B; ++b)
    {
        wxs[b] = wx;
        wys[b] = wy;
    }
    FourChannels first[B], second[B];
    for (int b = 0; b < B; ++b)
    {
        loadFour<true>(pos[0] + s + 4 * b, att[0] + s + 4 * b, first[b]);
        loadFour<true>(pos[1] + s + 4 * b, att[1] + s + 4 * b, second[b]);
    }
    interpBlocks<B, true>(first, second, wxs);
    FourChannels third[B], fourth[B];
    for (int b = 0; b < B; ++b)
    {
        loadFour<true>(pos[2] + s + 4 * b, att[2] + s + 4 * b, third[b]);
        loadFour<true>(pos[3] + s + 4 * b, att[3] + s + 4 * b, fourth[b]);
    }
    interpBlocks<B, true>(third, fourth, wxs);
    interpBlocks<B, true>(first, third, wys);
    for (int b = 0; b < B; ++b)
    {
        clearFourthFloats(first[b]);
        storeFour<true>(first[b], outPos + s + 4 * b, outAtt + s + 4 * b);
    }
}

// B blocks of four channels from channel s on, folded through `count` sources.
template <int B>
[[gnu::always_inline]] inline void foldBlocks(const Vector3* const* pos, const Quat* const* att,
                                              const lanes::lanes_t* weights, uint32_t count, uint32_t s,
                                              Vector3* outPos, Quat* outAtt)
{
    FourChannels acc[B], next[B];
    for (int b = 0; b < B; ++b)
        loadFour<true>(pos[0] + s + 4 * b, att[0] + s + 4 * b, acc[b]);
    for (uint32_t j = 1; j < count; ++j)
    {
        lanes::lanes_t w[B];
        for (int b = 0; b < B; ++b)
        {
            loadFour<true>(pos[j] + s + 4 * b, att[j] + s + 4 * b, next[b]);
            w[b] = weights[j];
        }
        interpBlocks<B, true>(acc, next, w);
    }
    for (int b = 0; b < B; ++b)
    {
        clearFourthFloats(acc[b]);
        storeFour<true>(acc[b], outPos + s + 4 * b, outAtt + s + 4 * b);
    }
}

// The interpolating attitude weight: within [0, 1], NaN giving 0.
float clampedAlpha(float alpha)
{
    return alpha > 0.0f ? (alpha < 1.0f ? alpha : 1.0f) : 0.0f;
}

// out's used-flag words ORed with src's, as far as src has words.
void orUsedWords(QMP::DataBuffer* out, const QMP::DataBuffer* src)
{
    uint32_t* outWords = out->m_usedFlags->words();
    const uint32_t* words = src->m_usedFlags->words();
    const uint32_t count = std::min(wordCount(out), wordCount(src));
    for (uint32_t i = 0; i < count; ++i)
        outWords[i] |= words[i];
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
        alpha = clampedAlpha(alphaIn);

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
            if (numWeights == 0)
            {
                const lanes::lanes_t w = lanes::gather([alpha](int) { return alpha; });
                forBlocks(0, n, [&](auto blocks, uint32_t s) {
                    interpBlendBlocks<decltype(blocks)::value, true>(
                        pos0, pos1, att0, att1, [w](uint32_t) { return w; }, s, outPos, outAtt);
                });
            }
            else
            {
                // Whole blocks of bone weights read as a vector (alpha times
                // each, as channelWeight multiplies); only the block that
                // holds the last bone weight is gathered lane by lane.
                const lanes::lanes_t all = lanes::gather([alpha](int) { return alpha; });
                auto weightAt = [&](uint32_t s) {
                    if (s + 4 <= numWeights)
                        return alpha * lanes::load16(weights + s);
                    if (s >= numWeights)
                        return all;
                    return lanes::gather(
                        [&](int lane) { return channelWeight(alpha, s + lane, numWeights, weights); });
                };
                forBlocks(0, n, [&](auto blocks, uint32_t s) {
                    interpBlendBlocks<decltype(blocks)::value, false>(pos0, pos1, att0, att1, weightAt, s, outPos, outAtt);
                });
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

void BlendOpsBase::blend2x2InterpAttInterpPosFull(QMP::DataBuffer* out, const QMP::DataBuffer* const sources[4],
                                                  float x, float y)
{
    const lanes::lanes_t wx = lanes::gather([x = clampedAlpha(x)](int) { return x; });
    const lanes::lanes_t wy = lanes::gather([y = clampedAlpha(y)](int) { return y; });
    const uint32_t n = out->getLength();
    Vector3* outPos = out->getPosQuatChannelPos(0);
    Quat* outAtt = out->getPosQuatChannelQuat(0);
    const Vector3* pos[4];
    const Quat* att[4];
    for (int i = 0; i < 4; ++i)
    {
        QMP_ASSERT(sources[i]->isFull() && sources[i]->getLength() >= n, "a one-pass 2x2 blend source is not full");
        pos[i] = sources[i]->getPosQuatChannelPos(0);
        att[i] = sources[i]->getPosQuatChannelQuat(0);
    }
    forBlocks(0, n, [&](auto blocks, uint32_t s) { grid2x2Blocks<decltype(blocks)::value>(pos, att, wx, wy, s, outPos, outAtt); });
    std::memcpy(out->m_usedFlags->words(), sources[0]->m_usedFlags->words(), sizeof(uint32_t) * wordCount(out));
    for (int i = 1; i < 4; ++i)
        orUsedWords(out, sources[i]);
    out->m_full = 1;
}

void BlendOpsBase::blendFoldInterpAttInterpPosFull(QMP::DataBuffer* out, const QMP::DataBuffer* const* sources,
                                                   const float* fractions, uint32_t count, bool slerpChannel0Position)
{
    QMP_ASSERT(count >= 2 && count <= kMaxFoldSources, "a one-pass fold of %u sources", count);
    const uint32_t n = out->getLength();
    Vector3* outPos = out->getPosQuatChannelPos(0);
    Quat* outAtt = out->getPosQuatChannelQuat(0);
    const Vector3* pos[kMaxFoldSources];
    const Quat* att[kMaxFoldSources];
    lanes::lanes_t weights[kMaxFoldSources];
    for (uint32_t j = 0; j < count; ++j)
    {
        QMP_ASSERT(sources[j]->isFull() && sources[j]->getLength() >= n, "a one-pass fold source is not full");
        pos[j] = sources[j]->getPosQuatChannelPos(0);
        att[j] = sources[j]->getPosQuatChannelQuat(0);
        weights[j] = lanes::gather([w = clampedAlpha(fractions[j])](int) { return w; });
    }
    uint32_t s = 0;
    if (slerpChannel0Position && n > 0)
    {
        // Channel 0's position goes by the vector slerp at the unclamped
        // fraction, from the running result's (its fourth float included) to
        // the source's.
        // Its fourth float is read too, so each step clears it, as the
        // kernel passes do.
        FourChannels acc[1], next[1];
        loadFour<true>(pos[0], att[0], acc[0]);
        for (uint32_t j = 1; j < count; ++j)
        {
            loadFour<true>(pos[j], att[j], next[0]);
            const Vector3 from{acc[0].pos[0][0], acc[0].pos[0][1], acc[0].pos[0][2], acc[0].pos[0][3]};
            Vector3 to;
            Vector3::slerp(to, from, pos[j][0], fractions[j]);
            const lanes::lanes_t w[1] = {weights[j]};
            interpBlocks<1, true>(acc, next, w);
            clearFourthFloats(acc[0]);
            acc[0].pos[0][0] = to.x;
            acc[0].pos[0][1] = to.y;
            acc[0].pos[0][2] = to.z;
        }
        storeFour<true>(acc[0], outPos, outAtt);
        s = 4;
    }
    // Each step waits on the one before: several blocks at a time give the
    // processor independent chains to overlap.
    forBlocks(s, n, [&](auto blocks, uint32_t at) {
        foldBlocks<decltype(blocks)::value>(pos, att, weights, count, at, outPos, outAtt);
    });
    std::memcpy(out->m_usedFlags->words(), sources[0]->m_usedFlags->words(), sizeof(uint32_t) * wordCount(out));
    for (uint32_t j = 1; j < count; ++j)
        orUsedWords(out, sources[j]);
    out->m_full = 1;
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
