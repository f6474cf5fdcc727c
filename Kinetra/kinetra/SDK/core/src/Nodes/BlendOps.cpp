#include "Nodes/BlendOps.h"

#include "KR/internal/QuatLanes.h"
#include "Nodes/internal/BlendLanes.h"
#include "QMP/Assert.h"
#include "QMP/DataBuffer.h"

#include <algorithm>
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

// A position-attitude buffer's arrays, read in line (the buffer's own
// accessors are calls into another file, a few per blend of a small rig).
Vector3* positionsOf(const QMP::DataBuffer* b)
{
    return static_cast<Vector3*>(b->getElementData(0));
}
Quat* attitudesOf(const QMP::DataBuffer* b)
{
    return static_cast<Quat*>(b->getElementData(1));
}

// The channel's weight: alpha, or alpha x its bone weight for feather blends.
float channelWeight(float alpha, uint32_t channel, uint32_t numWeights, const float* weights)
{
    return channel < numWeights ? alpha * weights[channel] : alpha;
}

// The whole-buffer interpolating blends run on vectors of four lanes (the
// vector unit every build has) or, where the processor has AVX, of eight:
// two groups of four channels, one in each 128-bit half (or, with AVX-512,
// of sixteen: see twoPoseSixteen). Every lane runs the same IEEE operations
// in the same order at every width (no fused multiply-add), so all give the
// bits of QuatMP::interpBlend. Vectors cross helper functions by reference
// only: by value, a wider vector would change the calling convention of
// code built without its instructions.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KR_BLEND_EIGHT_LANES 1
#else
#define KR_BLEND_EIGHT_LANES 0
#endif

typedef float lanes8_t __attribute__((vector_size(32)));
typedef int32_t ilanes8_t __attribute__((vector_size(32)));
typedef float lanes16_t __attribute__((vector_size(64)));
typedef int32_t ilanes16_t __attribute__((vector_size(64)));

template <typename V>
struct Lanes;
template <>
struct Lanes<lanes::lanes_t>
{
    using Int = lanes::ilanes_t;
    static constexpr uint32_t kChannels = 4;
};
template <>
struct Lanes<lanes8_t>
{
    using Int = ilanes8_t;
    static constexpr uint32_t kChannels = 8;
};
template <>
struct Lanes<lanes16_t>
{
    using Int = ilanes16_t;
    static constexpr uint32_t kChannels = 16;
};

template <typename V>
[[gnu::always_inline]] inline void loadLanes(const void* from, V& out)
{
    __builtin_memcpy(&out, from, sizeof(V));
}

template <typename V>
[[gnu::always_inline]] inline void storeLanes(void* to, const V& in)
{
    __builtin_memcpy(to, &in, sizeof(V));
}

template <typename V>
[[gnu::always_inline]] inline void splatLanes(float value, V& out)
{
#pragma GCC unroll 8
    for (uint32_t i = 0; i < sizeof(V) / sizeof(float); ++i)
        out[i] = value;
}

// Rows of four floats to lanes and back, in each 128-bit half on its own:
// out[i] holds element i of each row. Pure data movement, so the bits stay.
template <typename V>
[[gnu::always_inline]] inline void transposeLanes(const V (&in)[4], V (&out)[4])
{
    if constexpr (Lanes<V>::kChannels == 4)
        lanes::transpose4(in, out);
    else if constexpr (Lanes<V>::kChannels == 16)
    {
        const V t0 = __builtin_shufflevector(in[0], in[1], 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
        const V t1 = __builtin_shufflevector(in[2], in[3], 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
        const V t2 = __builtin_shufflevector(in[0], in[1], 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
        const V t3 = __builtin_shufflevector(in[2], in[3], 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
        out[0] = __builtin_shufflevector(t0, t1, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
        out[1] = __builtin_shufflevector(t0, t1, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
        out[2] = __builtin_shufflevector(t2, t3, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
        out[3] = __builtin_shufflevector(t2, t3, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
    }
    else
    {
        const V t0 = __builtin_shufflevector(in[0], in[1], 0, 8, 1, 9, 4, 12, 5, 13);
        const V t1 = __builtin_shufflevector(in[2], in[3], 0, 8, 1, 9, 4, 12, 5, 13);
        const V t2 = __builtin_shufflevector(in[0], in[1], 2, 10, 3, 11, 6, 14, 7, 15);
        const V t3 = __builtin_shufflevector(in[2], in[3], 2, 10, 3, 11, 6, 14, 7, 15);
        out[0] = __builtin_shufflevector(t0, t1, 0, 1, 8, 9, 4, 5, 12, 13);
        out[1] = __builtin_shufflevector(t0, t1, 2, 3, 10, 11, 6, 7, 14, 15);
        out[2] = __builtin_shufflevector(t2, t3, 0, 1, 8, 9, 4, 5, 12, 13);
        out[3] = __builtin_shufflevector(t2, t3, 2, 3, 10, 11, 6, 7, 14, 15);
    }
}

// A block of whole channels (four per 128 bits of V) in lanes: att[i] holds
// component i of each. Positions are in lanes too (pos[i] component i), or,
// with kRows, stay as loaded (rows of whole channels): the position blend is
// lane-wise, so when every channel has the same weight it needs no
// transposing. With eight lanes, a half holds every other channel; with
// sixteen, quarter g holds channels g, g + 4, g + 8 and g + 12.
// Which parts of the channels a step loads, blends and stores. Attitudes and
// positions are blended independently, so a block can take them in two
// passes: with only the attitudes' chains in flight, fewer values wait in
// memory for a register.
enum class Parts
{
    Both,
    Attitudes,
    Positions,
};

template <typename V>
struct Channels
{
    V att[4];
    V pos[4];
};
using FourChannels = Channels<lanes::lanes_t>;

// Row r of a block from channel `from` on. A whole block has four rows of
// kChannels / 4 channels each. A part block (`part` groups of four channels,
// 0 meaning whole) with eight lanes is a half block: row r is channel r, in
// both halves. With sixteen lanes row r is channels 4r to 4r + 3, and the rows
// past the part repeat row 0: computed, then not stored.
template <typename V, typename T>
[[gnu::always_inline]] inline void loadRow(const T* from, uint32_t r, uint32_t part, V& out)
{
    constexpr uint32_t kPerRow = Lanes<V>::kChannels / 4;
    if constexpr (Lanes<V>::kChannels == 8)
    {
        if (part != 0)
        {
            lanes::lanes_t four;
            loadLanes(from + r, four);
            out = __builtin_shufflevector(four, four, 0, 1, 2, 3, 0, 1, 2, 3);
            return;
        }
    }
    else if constexpr (Lanes<V>::kChannels == 16)
    {
        if (part != 0 && r >= part)
        {
            loadLanes(from, out);
            return;
        }
    }
    loadLanes(from + kPerRow * r, out);
}

template <typename V, typename T>
[[gnu::always_inline]] inline void storeRow(T* to, uint32_t r, uint32_t part, const V& in)
{
    constexpr uint32_t kPerRow = Lanes<V>::kChannels / 4;
    if constexpr (Lanes<V>::kChannels == 8)
    {
        if (part != 0)
        {
            const lanes::lanes_t four = __builtin_shufflevector(in, in, 0, 1, 2, 3);
            storeLanes(to + r, four);
            return;
        }
    }
    else if constexpr (Lanes<V>::kChannels == 16)
    {
        if (part != 0 && r >= part)
            return;
    }
    storeLanes(to + kPerRow * r, in);
}

// A block of channels from p and q on: whole (`part` 0), or the `part`
// groups of four channels of a part block (see loadRow).
template <bool kRows, Parts kParts = Parts::Both, typename V>
[[gnu::always_inline]] inline void loadChannels(const Vector3* p, const Quat* q, Channels<V>& out, uint32_t part = 0)
{
    V rows[4];
    if constexpr (kParts != Parts::Positions)
    {
#pragma GCC unroll 8
        for (uint32_t r = 0; r < 4; ++r)
            loadRow(q, r, part, rows[r]);
        transposeLanes(rows, out.att);
    }
    if constexpr (kParts == Parts::Attitudes)
        return;
    else if constexpr (kRows)
    {
#pragma GCC unroll 8
        for (uint32_t r = 0; r < 4; ++r)
            loadRow(p, r, part, out.pos[r]);
    }
    else
    {
#pragma GCC unroll 8
        for (uint32_t r = 0; r < 4; ++r)
            loadRow(p, r, part, rows[r]);
        transposeLanes(rows, out.pos);
    }
}

// The block back: whole, or its part's channels only.
template <bool kRows, Parts kParts = Parts::Both, typename V>
[[gnu::always_inline]] inline void storeChannels(const Channels<V>& in, Vector3* p, Quat* q, uint32_t part = 0)
{
    V rows[4];
    if constexpr (kParts != Parts::Positions)
    {
        transposeLanes(in.att, rows);
#pragma GCC unroll 8
        for (uint32_t r = 0; r < 4; ++r)
            storeRow(q, r, part, rows[r]);
    }
    if constexpr (kParts == Parts::Attitudes)
        return;
    else if constexpr (kRows)
    {
#pragma GCC unroll 8
        for (uint32_t r = 0; r < 4; ++r)
            storeRow(p, r, part, in.pos[r]);
    }
    else
    {
        transposeLanes(in.pos, rows);
#pragma GCC unroll 8
        for (uint32_t r = 0; r < 4; ++r)
            storeRow(p, r, part, rows[r]);
    }
}

// Positions as rows: the fourth float of each made +0 (all bits clear), as
// every interpolated position has it. The lanes are independent, so a chain
// of blends sets it once, at the end.
template <typename V>
[[gnu::always_inline]] inline void clearFourthFloats(Channels<V>& io)
{
    using Int = typename Lanes<V>::Int;
    Int xyz;
#pragma GCC unroll 8
    for (uint32_t i = 0; i < sizeof(V) / sizeof(float); ++i)
        xyz[i] = i % 4 == 3 ? 0 : -1;
#pragma GCC unroll 8
    for (int r = 0; r < 4; ++r)
        io.pos[r] = reinterpret_cast<V>(reinterpret_cast<Int>(io.pos[r]) & xyz);
}

// The weight polynomials' coefficients at dot product c, as
// lanes::setWeightPolynomials4 has them.
template <typename V>
struct Polynomials
{
    V h0, g, e, k, cPlusOne;
};

template <typename V>
[[gnu::always_inline]] inline void polynomialsAt(const V& c, Polynomials<V>& out)
{
    out.h0 = 1.5709944f + c * (0.56429297f + c * (-0.17836577f + c * 0.043199494f));
    out.g = -0.6461396f + c * (0.5945658f + c * (0.08610324f + c * -0.03465123f));
    out.e = 0.07949824f + c * (-0.1730437f + c * (0.10792796f + c * -0.014393978f));
    out.k = -0.004354103f + c * (0.014189627f + c * (-0.015671898f + c * 0.0058487062f));
    out.cPlusOne = c + 1.0f;
}

// u (h0 + u^2 (g + u^2 (e + u^2 k))) / (c + 1).
template <typename V>
[[gnu::always_inline]] inline void weightAt(const Polynomials<V>& p, const V& u, V& out)
{
    const V u2 = u * u;
    out = (u * (p.h0 + u2 * (p.g + u2 * (p.e + u2 * p.k)))) / p.cPlusOne;
}

// QuatMP::interpBlend and the Interp position form lane by lane, in their
// order of operations, so the bits are those of blendBlock: io[b] = blend of
// io[b] toward to[b] by w[b], for B independent blocks (attitudes here,
// positions in lerpPositions). Each step is taken for every block before the
// next, so the processor has B dependency chains to overlap: one block's
// chain (dot product, four cubics, the weight polynomials, a division) is
// longer than its window of waiting work.
// Negating b where the dot product's sign bit is set is folded into b's
// weight: IEEE products are sign-symmetric, so w1 (-b) and (-w1) b are the
// same bits. With kRows every lane of w[b] holds the same weight and the
// fourth floats of the positions are left as they come (see
// clearFourthFloats); without it positions are in lanes and pos[3] is +0.
template <int B, typename V>
[[gnu::always_inline]] inline void interpAttitudes(Channels<V> (&io)[B], const Channels<V> (&to)[B], const V (&w)[B])
{
    using Int = typename Lanes<V>::Int;
    constexpr int32_t kSign = static_cast<int32_t>(0x80000000u);
    Polynomials<V> poly[B];
    Int flip[B];
#pragma GCC unroll 8
    for (int b = 0; b < B; ++b)
    {
        const V* x = io[b].att;
        const V* y = to[b].att;
        const V c = (x[0] * y[0] + x[1] * y[1]) + (x[2] * y[2] + x[3] * y[3]);
        flip[b] = reinterpret_cast<Int>(c) & kSign;
        const V shorter = reinterpret_cast<V>(reinterpret_cast<Int>(c) ^ flip[b]);
        polynomialsAt(shorter, poly[b]);
    }
    V w0[B], w1[B];
#pragma GCC unroll 8
    for (int b = 0; b < B; ++b)
    {
        weightAt(poly[b], w[b], w1[b]);
        w1[b] = reinterpret_cast<V>(reinterpret_cast<Int>(w1[b]) ^ flip[b]);
        const V from = 1.0f - w[b];
        weightAt(poly[b], from, w0[b]);
    }
#pragma GCC unroll 8
    for (int b = 0; b < B; ++b)
#pragma GCC unroll 8
        for (int i = 0; i < 4; ++i)
            io[b].att[i] = w0[b] * io[b].att[i] + w1[b] * to[b].att[i];
}

template <int B, bool kRows, typename V>
[[gnu::always_inline]] inline void lerpPositions(Channels<V> (&io)[B], const Channels<V> (&to)[B], const V (&w)[B])
{
#pragma GCC unroll 8
    for (int b = 0; b < B; ++b)
    {
        if constexpr (kRows)
        {
#pragma GCC unroll 8
            for (int r = 0; r < 4; ++r)
                io[b].pos[r] = io[b].pos[r] + w[b] * (to[b].pos[r] - io[b].pos[r]);
        }
        else
        {
#pragma GCC unroll 8
            for (int r = 0; r < 3; ++r)
                io[b].pos[r] = io[b].pos[r] + w[b] * (to[b].pos[r] - io[b].pos[r]);
            splatLanes(0.0f, io[b].pos[3]);
        }
    }
}

// The blend of B blocks, attitudes and positions or one of the two.
template <int B, bool kRows, Parts kParts = Parts::Both, typename V>
[[gnu::always_inline]] inline void interpBlocks(Channels<V> (&io)[B], const Channels<V> (&to)[B], const V (&w)[B])
{
    if constexpr (kParts != Parts::Positions)
        interpAttitudes(io, to, w);
    if constexpr (kParts != Parts::Attitudes)
        lerpPositions<B, kRows>(io, to, w);
}

// B blocks from channel s on, blended straight from the source arrays into
// the output's, in lanes from load to store, every channel by w; with
// kLastPart the last block is a part block of `part` groups of four.
template <int B, bool kLastPart, Parts kParts, typename V>
[[gnu::always_inline]] inline void interpBlendBlocks(const Vector3* p0, const Vector3* p1, const Quat* q0,
                                                     const Quat* q1, const V& w, uint32_t s, uint32_t part,
                                                     Vector3* outPos, Quat* outAtt)
{
    constexpr uint32_t kStep = Lanes<V>::kChannels;
    Channels<V> a[B], b[B];
    V ws[B];
#pragma GCC unroll 8
    for (uint32_t k = 0; k < B; ++k)
    {
        const uint32_t kPart = kLastPart && k == B - 1 ? part : 0;
        loadChannels<true, kParts>(p0 + s + kStep * k, q0 + s + kStep * k, a[k], kPart);
        loadChannels<true, kParts>(p1 + s + kStep * k, q1 + s + kStep * k, b[k], kPart);
        ws[k] = w;
    }
    interpBlocks<B, true, kParts>(a, b, ws);
#pragma GCC unroll 8
    for (uint32_t k = 0; k < B; ++k)
    {
        if constexpr (kParts != Parts::Attitudes)
            clearFourthFloats(a[k]);
        storeChannels<true, kParts>(a[k], outPos + s + kStep * k, outAtt + s + kStep * k,
                                    kLastPart && k == B - 1 ? part : 0);
    }
}

// The square root of every lane, correctly rounded as std::sqrt's. Math
// functions leave errno alone in this library (its CMakeLists), so the lanes'
// square roots compile to the vector unit's one instruction of this width.
template <typename V>
[[gnu::always_inline]] inline void sqrtLanes(const V& in, V& out)
{
#pragma GCC unroll 16
    for (uint32_t i = 0; i < Lanes<V>::kChannels; ++i)
        out[i] = __builtin_sqrtf(in[i]);
}

// B blocks from channel s on, the weighted blend of `count` sources
// (kLastPart: the last block a part block): per channel, the sum of the
// sources' attitudes by weight, each taken on the first one's side (its
// weight negated where the sign bit of its dot product with the first is
// set), divided by its length; the sum of the positions by weight. The
// attitudes are summed in two halves, the even sources and the odd ones, then
// added, so that four sources' products wait on two additions, not three;
// positions are summed in order. The operations are those of
// BlendOpsBase::blendWeightedChannel, lane by lane, so every width gives its
// bits. Where the sum has no length to speak of (kShortestSquared) the first
// source's attitude is taken. With kCount (not 0) the count is known when
// compiled and the sources are unrolled.
constexpr float kShortestSquared = 1e-12f;

template <int B, bool kLastPart, Parts kParts, uint32_t kCount = 0, typename V>
[[gnu::always_inline]] inline void weightedBlocks(const Vector3* const* pos, const Quat* const* att,
                                                  const float* weights, uint32_t countIn, uint32_t s, uint32_t part,
                                                  Vector3* outPos, Quat* outAtt)
{
    using Int = typename Lanes<V>::Int;
    constexpr uint32_t kStep = Lanes<V>::kChannels;
    constexpr int32_t kSign = static_cast<int32_t>(0x80000000u);
    const uint32_t count = kCount != 0 ? kCount : countIn;
    // acc the even sources' attitudes (and all positions), odd the odd ones'.
    Channels<V> first[B], acc[B], odd[B];
    V w0;
    splatLanes(weights[0], w0);
#pragma GCC unroll 8
    for (uint32_t b = 0; b < B; ++b)
    {
        loadChannels<true, kParts>(pos[0] + s + kStep * b, att[0] + s + kStep * b, first[b],
                                   kLastPart && b == B - 1 ? part : 0);
        if constexpr (kParts != Parts::Positions)
            for (int i = 0; i < 4; ++i)
                acc[b].att[i] = w0 * first[b].att[i];
        if constexpr (kParts != Parts::Attitudes)
            for (int r = 0; r < 4; ++r)
                acc[b].pos[r] = w0 * first[b].pos[r];
    }
#pragma GCC unroll 4
    for (uint32_t j = 1; j < count; ++j)
    {
        V wj;
        splatLanes(weights[j], wj);
#pragma GCC unroll 8
        for (uint32_t b = 0; b < B; ++b)
        {
            Channels<V> next;
            loadChannels<true, kParts>(pos[j] + s + kStep * b, att[j] + s + kStep * b, next,
                                       kLastPart && b == B - 1 ? part : 0);
            if constexpr (kParts != Parts::Positions)
            {
                const V* f = first[b].att;
                const V* q = next.att;
                const V c = (f[0] * q[0] + f[1] * q[1]) + (f[2] * q[2] + f[3] * q[3]);
                const V w = reinterpret_cast<V>(reinterpret_cast<Int>(wj) ^ (reinterpret_cast<Int>(c) & kSign));
                V* sum = j % 2 == 0 ? acc[b].att : odd[b].att;
                for (int i = 0; i < 4; ++i)
                    sum[i] = j == 1 ? w * q[i] : sum[i] + w * q[i];
            }
            if constexpr (kParts != Parts::Attitudes)
                for (int r = 0; r < 4; ++r)
                    acc[b].pos[r] = acc[b].pos[r] + wj * next.pos[r];
        }
    }
#pragma GCC unroll 8
    for (uint32_t b = 0; b < B; ++b)
    {
        if constexpr (kParts != Parts::Positions)
        {
            V* a = acc[b].att;
            if (count > 1)
                for (int i = 0; i < 4; ++i)
                    a[i] = a[i] + odd[b].att[i];
            const V squared = (a[0] * a[0] + a[1] * a[1]) + (a[2] * a[2] + a[3] * a[3]);
            // 1 / length as length / squared: the square root and the
            // division wait on the sum only, not one on the other.
            V length;
            sqrtLanes(squared, length);
            const V inverse = length * (1.0f / squared);
            const Int keep = squared > kShortestSquared;
            for (int i = 0; i < 4; ++i)
            {
                const Int scaled = reinterpret_cast<Int>(a[i] * inverse);
                const Int own = reinterpret_cast<Int>(first[b].att[i]);
                a[i] = reinterpret_cast<V>((scaled & keep) | (own & ~keep));
            }
        }
        if constexpr (kParts != Parts::Attitudes)
            clearFourthFloats(acc[b]);
        storeChannels<true, kParts>(acc[b], outPos + s + kStep * b, outAtt + s + kStep * b,
                                    kLastPart && b == B - 1 ? part : 0);
    }
}

// The last `left` blocks (1 to B) from channel s on in one step.
template <int B, typename Run>
[[gnu::always_inline]] inline void lastBlocks(uint32_t left, uint32_t s, uint32_t part, Run& run)
{
    if constexpr (B > 1)
    {
        if (left < B)
            return lastBlocks<B - 1>(left, s, part, run);
    }
    part ? run.template blocks<B, true>(s, part) : run.template blocks<B, false>(s, 0);
}

// `count` (1 to B) whole blocks from channel s on in one step.
template <int B, typename Run>
[[gnu::always_inline]] inline void wholeBlocks(uint32_t count, uint32_t s, Run& run)
{
    if constexpr (B > 1)
    {
        if (count < B)
            return wholeBlocks<B - 1>(count, s, run);
    }
    run.template blocks<B, false>(s, 0);
}

// Channels [s, n) in blocks of V, kMax blocks (one to four) a step while
// more than that are left (or, for a run with kEvenSteps, in steps of even
// length), then the last ones, each step run by
// `run.template blocks<B, kLastPart>(s, part)`. The element arrays are padded
// to a multiple of four channels, so the last block is read and written
// whole; with eight or sixteen lanes it may be a part block (the last four,
// eight or twelve channels).
template <typename V, int kMax, typename Run>
[[gnu::always_inline]] inline void runBlocks(uint32_t s, uint32_t n, Run& run)
{
    static_assert(kMax >= 1 && kMax <= 4);
    constexpr uint32_t kStep = Lanes<V>::kChannels;
    const uint32_t padded = (n + 3u) & ~3u;
    if (s >= padded)
        return;
    uint32_t left = (padded - s + kStep - 1) / kStep;
    const uint32_t part = (padded - s) % kStep / 4;
    if constexpr (Run::kEvenSteps)
    {
        // The steps share the blocks evenly (within one): a short last step
        // would run its chains alone, with nothing to overlap them.
        while (left > kMax)
        {
            const uint32_t steps = (left + kMax - 1) / kMax;
            const uint32_t blocks = (left + steps - 1) / steps;
            wholeBlocks<kMax>(blocks, s, run);
            left -= blocks;
            s += blocks * kStep;
        }
    }
    for (; left > kMax; left -= kMax, s += kMax * kStep)
        run.template blocks<kMax, false>(s, 0);
    lastBlocks<kMax>(left, s, part, run);
}

// Channels [s, n) when they take one step (at most kMax blocks): runBlocks
// with its loops known not to run. In a function of its own, so that nothing
// is hoisted out of them: with a loop there, the compiler broadcasts every
// polynomial coefficient before it and spills most to the stack, a cost that
// a rig of one step pays in full.
template <typename V, int kMax, typename Run, int kBlocks = kMax>
[[gnu::always_inline]] inline void oneStep(uint32_t s, uint32_t n, Run& run)
{
    if (n > s + kBlocks * Lanes<V>::kChannels)
        __builtin_unreachable();
    runBlocks<V, kMax>(s, n, run);
}

// The sources' and the output's arrays of a two-source blend.
struct TwoPoseArrays
{
    const Vector3* pos0;
    const Vector3* pos1;
    const Quat* att0;
    const Quat* att1;
    Vector3* outPos;
    Quat* outAtt;
};

template <typename V>
struct TwoPoseRun
{
    static constexpr bool kEvenSteps = false;
    const TwoPoseArrays& a;
    V w;
    template <int B, bool kLastPart>
    [[gnu::always_inline]] void blocks(uint32_t s, uint32_t part)
    {
        interpBlendBlocks<B, kLastPart, Parts::Attitudes>(a.pos0, a.pos1, a.att0, a.att1, w, s, part, a.outPos,
                                                          a.outAtt);
        interpBlendBlocks<B, kLastPart, Parts::Positions>(a.pos0, a.pos1, a.att0, a.att1, w, s, part, a.outPos,
                                                          a.outAtt);
    }
};

// kCount, when not 0, is the source count known when compiled (a function
// of its own for each common count: with a switch over them inside, every
// form's registers share one frame, the largest).
template <typename V, uint32_t kCount = 0>
struct WeightedRun
{
    static constexpr bool kEvenSteps = false;
    const Vector3* const* pos;
    const Quat* const* att;
    // Each weight is broadcast where it is used, straight from memory.
    const float* weights;
    uint32_t count;
    Vector3* outPos;
    Quat* outAtt;
    template <int B, bool kLastPart>
    [[gnu::always_inline]] void blocks(uint32_t s, uint32_t part)
    {
        if constexpr (kCount != 0)
            return countedBlocks<B, kLastPart, kCount>(s, part);
        // Blends of up to four sources, the common ones, are unrolled.
        switch (count)
        {
        case 2:
            return countedBlocks<B, kLastPart, 2>(s, part);
        case 3:
            return countedBlocks<B, kLastPart, 3>(s, part);
        case 4:
            return countedBlocks<B, kLastPart, 4>(s, part);
        default:
            return countedBlocks<B, kLastPart, 0>(s, part);
        }
    }
    template <int B, bool kLastPart, uint32_t kSources>
    [[gnu::always_inline]] void countedBlocks(uint32_t s, uint32_t part)
    {
        weightedBlocks<B, kLastPart, Parts::Attitudes, kSources, V>(pos, att, weights, count, s, part, outPos,
                                                                    outAtt);
        weightedBlocks<B, kLastPart, Parts::Positions, kSources, V>(pos, att, weights, count, s, part, outPos,
                                                                    outAtt);
    }
};

// The three one-weight blends over channels [s, n) in four-lane blocks.
[[gnu::always_inline]] inline void twoPoseFour(const TwoPoseArrays& a, float w, uint32_t s, uint32_t n)
{
    TwoPoseRun<lanes::lanes_t> run{a, {}};
    splatLanes(w, run.w);
    runBlocks<lanes::lanes_t, 3>(s, n, run);
}

[[gnu::always_inline]] inline void weightedFour(const Vector3* const* pos, const Quat* const* att, const float* weights,
                                                uint32_t count, uint32_t n, Vector3* outPos, Quat* outAtt)
{
    WeightedRun<lanes::lanes_t> run{pos, att, weights, count, outPos, outAtt};
    runBlocks<lanes::lanes_t, 2>(0, n, run);
}

#if KR_BLEND_EIGHT_LANES
// The wide kernels start on a cache line: where their loops fall within the
// processor's fetch blocks moved the 2x2 grid's time at 128 channels by a
// fifth whenever code elsewhere in the library grew or shrank.
[[gnu::target("avx"), gnu::aligned(64)]]
void twoPoseEight(const TwoPoseArrays& a, float w, uint32_t n)
{
    TwoPoseRun<lanes8_t> run{a, {}};
    splatLanes(w, run.w);
    runBlocks<lanes8_t, 3>(0, n, run);
}

[[gnu::target("avx"), gnu::aligned(64)]]
void weightedEight(const Vector3* const* pos, const Quat* const* att, const float* weights, uint32_t count, uint32_t n,
                   Vector3* outPos, Quat* outAtt)
{
    WeightedRun<lanes8_t> run{pos, att, weights, count, outPos, outAtt};
    runBlocks<lanes8_t, 2>(0, n, run);
}

// Sixteen lanes, where the processor has AVX-512: four groups of four
// channels, one in each 128-bit quarter, twice the work of an eight-lane
// step in the same instructions and twice the registers to hold a step's
// chains. AVX-512 brings fused multiply-adds with it, and a fused a x b + c
// rounds once where the other widths round twice: the library is compiled
// without contraction (its CMakeLists), so every lane still gives the same
// bits.
[[gnu::target("avx512f"), gnu::aligned(64)]]
void twoPoseSixteen(const TwoPoseArrays& a, float w, uint32_t n)
{
    TwoPoseRun<lanes16_t> run{a, {}};
    splatLanes(w, run.w);
    runBlocks<lanes16_t, 3>(0, n, run);
}

// A rig of one step of up to kBlocks blocks (three: 48 channels; four: 64)
// in a function without the loop: with one, the compiler broadcasts every
// polynomial coefficient ahead of it and spills most to the stack, which a
// small rig paid for on every call (a third of a 16-channel blend).
template <int kBlocks>
[[gnu::target("avx512f"), gnu::aligned(64), gnu::noinline]]
void twoPoseSixteenOneStep(const TwoPoseArrays& a, float w, uint32_t n)
{
    TwoPoseRun<lanes16_t> run{a, {}};
    splatLanes(w, run.w);
    oneStep<lanes16_t, kBlocks>(0, n, run);
}

// A rig of up to two blocks (32 channels) in a function without the loop:
// nothing is hoisted out of one, so a small rig does not pay for it. One
// function for each of two, three and four sources (kCount), one for the
// other counts (0).
template <uint32_t kCount>
[[gnu::target("avx512f"), gnu::aligned(64), gnu::noinline]]
void weightedSixteenOneStep(const Vector3* const* pos, const Quat* const* att, const float* weights, uint32_t count,
                            uint32_t n, Vector3* outPos, Quat* outAtt)
{
    WeightedRun<lanes16_t, kCount> run{pos, att, weights, count, outPos, outAtt};
    oneStep<lanes16_t, 2>(0, n, run);
}

// A larger rig: its blocks two a step round a loop. (The caller sends a rig
// of one step to the function above: this one's frame, set up for the loop,
// would cost a small rig more than its blend.)
[[gnu::target("avx512f"), gnu::aligned(64)]]
void weightedSixteen(const Vector3* const* pos, const Quat* const* att, const float* weights, uint32_t count,
                     uint32_t n, Vector3* outPos, Quat* outAtt)
{
    WeightedRun<lanes16_t> run{pos, att, weights, count, outPos, outAtt};
    runBlocks<lanes16_t, 2>(0, n, run);
}

#endif

} // namespace

namespace blendlanes {

Width widest()
{
#if KR_BLEND_EIGHT_LANES
    // Asked once; the checks include the system's saving of the wider
    // registers.
    static const Width kWidest = __builtin_cpu_supports("avx512f") ? Width::Sixteen
                                 : __builtin_cpu_supports("avx") ? Width::Eight
                                                                 : Width::Four;
    return kWidest;
#else
    return Width::Four;
#endif
}

void twoPose(Width width, const Vector3* pos0, const Vector3* pos1, const Quat* att0, const Quat* att1, float w,
             uint32_t n, Vector3* outPos, Quat* outAtt)
{
    const TwoPoseArrays a{pos0, pos1, att0, att1, outPos, outAtt};
#if KR_BLEND_EIGHT_LANES
    if (width == Width::Sixteen)
        return n <= 3 * Lanes<lanes16_t>::kChannels   ? twoPoseSixteenOneStep<3>(a, w, n)
               : n <= 4 * Lanes<lanes16_t>::kChannels ? twoPoseSixteenOneStep<4>(a, w, n)
                                                      : twoPoseSixteen(a, w, n);
    if (width == Width::Eight)
        return twoPoseEight(a, w, n);
#endif
    twoPoseFour(a, w, 0, n);
}

void weighted(Width width, const Vector3* const* pos, const Quat* const* att, const float* weights, uint32_t count,
              uint32_t n, Vector3* outPos, Quat* outAtt)
{
#if KR_BLEND_EIGHT_LANES
    if (width == Width::Sixteen)
    {
        if (n > 2 * Lanes<lanes16_t>::kChannels)
            return weightedSixteen(pos, att, weights, count, n, outPos, outAtt);
        switch (count)
        {
        case 2:
            return weightedSixteenOneStep<2>(pos, att, weights, count, n, outPos, outAtt);
        case 3:
            return weightedSixteenOneStep<3>(pos, att, weights, count, n, outPos, outAtt);
        case 4:
            return weightedSixteenOneStep<4>(pos, att, weights, count, n, outPos, outAtt);
        default:
            return weightedSixteenOneStep<0>(pos, att, weights, count, n, outPos, outAtt);
        }
    }
    if (width == Width::Eight)
        return weightedEight(pos, att, weights, count, n, outPos, outAtt);
#endif
    weightedFour(pos, att, weights, count, n, outPos, outAtt);
}

} // namespace blendlanes

namespace {

void twoPoseBlend(const TwoPoseArrays& a, float w, uint32_t n)
{
    blendlanes::twoPose(blendlanes::widest(), a.pos0, a.pos1, a.att0, a.att1, w, n, a.outPos, a.outAtt);
}

// The one-weight interpolating blend of buffers that lack some channels, a
// flag word (32 channels) at a time: a word's channels that both sources
// hold go through the full path's kernel straight into the output (the
// word's channels that neither holds put back as they were afterwards); a
// channel held by one source only is copied from it, one held by neither is
// left as it was and clears `full`. The kernel's lanes are independent, so
// every blended channel gets the bits the gather functions' four-lane
// blend gives it.
void twoPoseMaskedBlend(const TwoPoseArrays& a, float w, uint32_t n, const uint32_t* words0, const uint32_t* words1,
                        uint32_t wordCount1, bool& full)
{
    constexpr uint32_t kWord = 32;
    constexpr uint32_t kTop = 0x80000000u;
    const blendlanes::Width width = blendlanes::widest();
    Vector3 keptPos[kWord];
    Quat keptAtt[kWord];
    for (uint32_t s = 0, word = 0; s < n; s += kWord, ++word)
    {
        const uint32_t count = std::min(kWord, n - s);
        // A word's first channel is its top bit.
        const uint32_t valid = ~0u << (kWord - count);
        const uint32_t in0 = words0[word] & valid;
        const uint32_t in1 = (word < wordCount1 ? words1[word] : 0u) & valid;
        const uint32_t both = in0 & in1;
        if ((in0 | in1) != valid)
            full = false;
        if (both == valid)
        {
            blendlanes::twoPose(width, a.pos0 + s, a.pos1 + s, a.att0 + s, a.att1 + s, w, count, a.outPos + s,
                                a.outAtt + s);
            continue;
        }
        if (both != 0)
        {
            // The whole word straight into the output, the channels held by
            // neither source kept aside and put back, those held by one
            // copied below: fewer moves than blending into a block and
            // copying out the channels both hold, as they mostly are.
            const uint32_t neither = valid & ~(in0 | in1);
            for (uint32_t bits = neither; bits != 0; bits &= ~(kTop >> __builtin_clz(bits)))
            {
                const uint32_t i = static_cast<uint32_t>(__builtin_clz(bits));
                keptPos[i] = a.outPos[s + i];
                keptAtt[i] = a.outAtt[s + i];
            }
            blendlanes::twoPose(width, a.pos0 + s, a.pos1 + s, a.att0 + s, a.att1 + s, w, count, a.outPos + s,
                                a.outAtt + s);
            for (uint32_t bits = neither; bits != 0; bits &= ~(kTop >> __builtin_clz(bits)))
            {
                const uint32_t i = static_cast<uint32_t>(__builtin_clz(bits));
                a.outPos[s + i] = keptPos[i];
                a.outAtt[s + i] = keptAtt[i];
            }
        }
        for (uint32_t bits = in0 & ~in1; bits != 0; bits &= ~(kTop >> __builtin_clz(bits)))
        {
            const uint32_t i = s + static_cast<uint32_t>(__builtin_clz(bits));
            a.outPos[i] = a.pos0[i];
            a.outAtt[i] = a.att0[i];
        }
        for (uint32_t bits = in1 & ~in0; bits != 0; bits &= ~(kTop >> __builtin_clz(bits)))
        {
            const uint32_t i = s + static_cast<uint32_t>(__builtin_clz(bits));
            a.outPos[i] = a.pos1[i];
            a.outAtt[i] = a.att1[i];
        }
    }
}

// The feather blend's weights for the four channels from s on: alpha times
// each bone weight (as channelWeight multiplies), alpha past them. Whole
// blocks of bone weights are read as a vector; only the block holding the
// last one goes lane by lane.
[[gnu::always_inline]] inline void featherWeights(float alpha, uint32_t s, uint32_t numWeights, const float* weights,
                                                  lanes::lanes_t& out)
{
    if (s + 4 <= numWeights)
    {
        loadLanes(weights + s, out);
        out = alpha * out;
        return;
    }
    for (uint32_t lane = 0; lane < 4; ++lane)
        out[lane] = s + lane < numWeights ? alpha * weights[s + lane] : alpha;
}

// The interpolating attitude weight: within [0, 1], NaN giving 0.
float clampedAlpha(float alpha)
{
    return alpha > 0.0f ? (alpha < 1.0f ? alpha : 1.0f) : 0.0f;
}

// out's used-flag words: the OR of the sources' words, in one pass. The
// sources hold at least out's channels, so each has every word out has.
[[gnu::always_inline]] inline void unionOfUsedWords(QMP::DataBuffer* out, const QMP::DataBuffer* const* sources,
                                                    uint32_t count)
{
    const uint32_t* words[BlendOpsBase::kMaxWeightedSources];
    for (uint32_t j = 0; j < count; ++j)
        words[j] = sources[j]->m_usedFlags->words();
    uint32_t* outWords = out->m_usedFlags->words();
    const uint32_t n = wordCount(out);
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t word = words[0][i];
        for (uint32_t j = 1; j < count; ++j)
            word |= words[j][i];
        outWords[i] = word;
    }
}

// out's used-flag words for an interpolating blend of two sources: their
// OR, src1 counting as holding nothing past its own words.
[[gnu::always_inline]] inline void unionOfTwoUsedWords(QMP::DataBuffer* out, const QMP::DataBuffer* src0,
                                                       const QMP::DataBuffer* src1)
{
    uint32_t* outWords = out->m_usedFlags->words();
    const uint32_t* words0 = src0->m_usedFlags->words();
    const uint32_t* words1 = src1->m_usedFlags->words();
    const uint32_t words = wordCount(out);
    const uint32_t words1Count = wordCount(src1);
    for (uint32_t i = 0; i < words; ++i)
        outWords[i] = words0[i] | (i < words1Count ? words1[i] : 0u);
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
    Vector3* outPos = positionsOf(out);
    Quat* outAtt = attitudesOf(out);
    const Vector3* pos0 = positionsOf(src0);
    const Vector3* pos1 = positionsOf(src1);
    const Quat* att0 = attitudesOf(src0);
    const Quat* att1 = attitudesOf(src1);

    bool full = true;
    if (src0->isFull() && src1->isFull())
    {
        // The element arrays are padded to a multiple of four channels, so
        // the last block is read and written whole.
        if constexpr (A == AttMode::Interp && P == PosMode::Interp)
        {
            if (numWeights == 0)
                twoPoseBlend({pos0, pos1, att0, att1, outPos, outAtt}, alpha, n);
            else
            {
                for (uint32_t s = 0; s < n; s += 4)
                {
                    FourChannels a[1], b[1];
                    lanes::lanes_t w[1];
                    loadChannels<false>(pos0 + s, att0 + s, a[0]);
                    loadChannels<false>(pos1 + s, att1 + s, b[0]);
                    featherWeights(alpha, s, numWeights, weights, w[0]);
                    interpBlocks<1, false>(a, b, w);
                    storeChannels<false>(a[0], outPos + s, outAtt + s);
                }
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
    else if (A == AttMode::Interp && P == PosMode::Interp && numWeights == 0)
    {
        twoPoseMaskedBlend({pos0, pos1, att0, att1, outPos, outAtt}, alpha, n, src0->m_usedFlags->words(),
                           src1->m_usedFlags->words(), wordCount(src1), full);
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

    if constexpr (interpolating)
    {
        unionOfTwoUsedWords(out, src0, src1);
        out->m_full = full ? 1 : 0;
    }
    else
    {
        uint32_t* outWords = out->m_usedFlags->words();
        const uint32_t* words0 = src0->m_usedFlags->words();
        const uint32_t words = wordCount(out);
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

#if KR_BLEND_EIGHT_LANES
namespace {

// The one-weight interpolating blend of two full sources over a rig of one
// sixteen-lane step of up to kBlocks blocks, from the buffers to out's flags
// (the sources' union, full) in one function: the general kernel's frame,
// set up for its feather and gather paths, and its calls through the lane
// widths cost a small rig a fifth of its blend.
template <int kBlocks>
[[gnu::target("avx512f"), gnu::aligned(64), gnu::noinline]]
void twoPoseFullSixteenOneStep(QMP::DataBuffer* out, const QMP::DataBuffer* src0, const QMP::DataBuffer* src1,
                               float w)
{
    const TwoPoseArrays a{positionsOf(src0), positionsOf(src1), attitudesOf(src0),
                          attitudesOf(src1), positionsOf(out),  attitudesOf(out)};
    TwoPoseRun<lanes16_t> run{a, {}};
    splatLanes(w, run.w);
    oneStep<lanes16_t, kBlocks>(0, out->getLength(), run);
    unionOfTwoUsedWords(out, src0, src1);
    out->m_full = 1;
}

} // namespace
#endif

void BlendOpsBase::blend2InterpAttInterpPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0,
                                            const QMP::DataBuffer* src1, float alpha)
{
#if KR_BLEND_EIGHT_LANES
    constexpr uint32_t kStep = Lanes<lanes16_t>::kChannels;
    const uint32_t n = out->getLength();
    if (src0->isFull() && src1->isFull() && n <= 4 * kStep && blendlanes::widest() == blendlanes::Width::Sixteen)
    {
        const float w = clampedAlpha(alpha);
        return n <= 3 * kStep ? twoPoseFullSixteenOneStep<3>(out, src0, src1, w)
                              : twoPoseFullSixteenOneStep<4>(out, src0, src1, w);
    }
#endif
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

void BlendOpsBase::blendWeightedChannel(Quat* outAtt, Vector3* outPos, const Quat* const* att,
                                        const Vector3* const* pos, const float* weights, uint32_t count)
{
    const Quat& first = *att[0];
    const float w0 = weights[0];
    // The even sources' attitudes and the odd ones', as the lanes sum them.
    float sums[2][4] = {{w0 * first.x, w0 * first.y, w0 * first.z, w0 * first.w}, {}};
    float px = w0 * pos[0]->x, py = w0 * pos[0]->y, pz = w0 * pos[0]->z;
    for (uint32_t j = 1; j < count; ++j)
    {
        const Quat& q = *att[j];
        const float c = (first.x * q.x + first.y * q.y) + (first.z * q.z + first.w * q.w);
        const float wq = std::signbit(c) ? -weights[j] : weights[j];
        float* sum = sums[j % 2];
        const float terms[4] = {wq * q.x, wq * q.y, wq * q.z, wq * q.w};
        for (int i = 0; i < 4; ++i)
            sum[i] = j == 1 ? terms[i] : sum[i] + terms[i];
        px = px + weights[j] * pos[j]->x;
        py = py + weights[j] * pos[j]->y;
        pz = pz + weights[j] * pos[j]->z;
    }
    float a[4];
    for (int i = 0; i < 4; ++i)
        a[i] = count > 1 ? sums[0][i] + sums[1][i] : sums[0][i];
    const float squared = (a[0] * a[0] + a[1] * a[1]) + (a[2] * a[2] + a[3] * a[3]);
    if (squared > kShortestSquared)
    {
        const float inverse = std::sqrt(squared) * (1.0f / squared);
        *outAtt = {a[0] * inverse, a[1] * inverse, a[2] * inverse, a[3] * inverse};
    }
    else
        *outAtt = first;
    *outPos = {px, py, pz, 0.0f};
}

namespace {

#if KR_BLEND_EIGHT_LANES
// The whole one-pass blend of kCount full sources over a rig of one
// sixteen-lane step (up to 32 channels), from the buffers to out's flags, in
// one function: the sources' arrays go from their buffers straight into the
// step's loads in registers, where through arrays on the stack each load
// first waited for its pointer's store, and the step is what a small rig's
// blend takes the longest over.
template <uint32_t kCount>
[[gnu::target("avx512f"), gnu::aligned(64), gnu::noinline]]
void weightedFullSixteenOneStep(QMP::DataBuffer* out, const QMP::DataBuffer* const* sources, const float* weights)
{
    const Vector3* pos[kCount];
    const Quat* att[kCount];
    for (uint32_t j = 0; j < kCount; ++j)
    {
        pos[j] = positionsOf(sources[j]);
        att[j] = attitudesOf(sources[j]);
    }
    WeightedRun<lanes16_t, kCount> run{pos, att, weights, kCount, positionsOf(out), attitudesOf(out)};
    oneStep<lanes16_t, 2>(0, out->getLength(), run);
    unionOfUsedWords(out, sources, kCount);
    out->m_full = 1;
}
#endif

// blendWeightedInterpAttInterpPosFull past a rig of one sixteen-lane step.
template <uint32_t kCount>
[[gnu::noinline]] void weightedFullLanes(QMP::DataBuffer* out, const QMP::DataBuffer* const* sources,
                                         const float* weights, uint32_t countIn)
{
    const uint32_t count = kCount != 0 ? kCount : countIn;
    const uint32_t n = out->getLength();
    const Vector3* pos[BlendOpsBase::kMaxWeightedSources];
    const Quat* att[BlendOpsBase::kMaxWeightedSources];
    for (uint32_t j = 0; j < count; ++j)
    {
        pos[j] = positionsOf(sources[j]);
        att[j] = attitudesOf(sources[j]);
    }
    // The element arrays are padded to a multiple of four channels, so the
    // last block is read and written whole.
    blendlanes::weighted(blendlanes::widest(), pos, att, weights, count, n, positionsOf(out), attitudesOf(out));
    unionOfUsedWords(out, sources, count);
    out->m_full = 1;
}

// blendWeightedInterpAttInterpPosFull, with kCount (not 0) the count known
// when compiled: a small rig pays for little besides its blend. In line in
// its callers, so that a small rig goes from the checks straight to its
// step's function.
template <uint32_t kCount>
[[gnu::always_inline]] inline void weightedFull(QMP::DataBuffer* out, const QMP::DataBuffer* const* sources,
                                                const float* weights, uint32_t countIn)
{
    const uint32_t count = kCount != 0 ? kCount : countIn;
    const uint32_t n = out->getLength();
    for (uint32_t j = 0; j < count; ++j)
        QMP_ASSERT(sources[j]->isFull() && sources[j]->getLength() >= n, "a one-pass blend source is not full");
#if KR_BLEND_EIGHT_LANES
    if constexpr (kCount != 0)
    {
        if (n <= 2 * Lanes<lanes16_t>::kChannels && blendlanes::widest() == blendlanes::Width::Sixteen)
            return weightedFullSixteenOneStep<kCount>(out, sources, weights);
    }
#endif
    weightedFullLanes<kCount>(out, sources, weights, count);
}

} // namespace

void BlendOpsBase::blendWeightedInterpAttInterpPosFull(QMP::DataBuffer* out, const QMP::DataBuffer* const* sources,
                                                       const float* weights, uint32_t count)
{
    QMP_ASSERT(count >= 1 && count <= kMaxWeightedSources, "a one-pass weighted blend of %u sources", count);
    switch (count)
    {
    case 2:
        return weightedFull<2>(out, sources, weights, count);
    case 3:
        return weightedFull<3>(out, sources, weights, count);
    case 4:
        return weightedFull<4>(out, sources, weights, count);
    default:
        return weightedFull<0>(out, sources, weights, count);
    }
}

namespace {

// The 2x2 grid where some source lacks channels (wx and wy clamped), channel
// by channel: the sources holding it, their weights shifted as the grid's
// rule says. Apart from the full sources' path, so that path's frame is
// that of its few checks.
[[gnu::noinline]] void blend2x2Channelwise(QMP::DataBuffer* out, const QMP::DataBuffer* const sources[4], float wx,
                                           float wy)
{
    const uint32_t n = out->getLength();
    Vector3* outPos = positionsOf(out);
    Quat* outAtt = attitudesOf(out);
    bool full = true;
    for (uint32_t c = 0; c < n; ++c)
    {
        bool held[4];
        for (int i = 0; i < 4; ++i)
            held[i] = sources[i]->isChannelUsed(c);
        if (!held[0] && !held[1] && !held[2] && !held[3])
        {
            full = false;
            continue;
        }
        const float ty = !held[0] && !held[1] ? 1.0f : !held[2] && !held[3] ? 0.0f : wy;
        const float t0 = !held[0] ? 1.0f : !held[1] ? 0.0f : wx;
        const float t1 = !held[2] ? 1.0f : !held[3] ? 0.0f : wx;
        const float grid[4] = {(1.0f - t0) * (1.0f - ty), t0 * (1.0f - ty), (1.0f - t1) * ty, t1 * ty};
        const Quat* att[4];
        const Vector3* pos[4];
        float weights[4];
        uint32_t count = 0;
        for (int i = 0; i < 4; ++i)
        {
            if (!held[i])
                continue;
            att[count] = attitudesOf(sources[i]) + c;
            pos[count] = positionsOf(sources[i]) + c;
            weights[count++] = grid[i];
        }
        BlendOpsBase::blendWeightedChannel(outAtt + c, outPos + c, att, pos, weights, count);
    }
    unionOfUsedWords(out, sources, 4);
    out->m_full = full ? 1 : 0;
}

} // namespace

void BlendOpsBase::blend2x2InterpAttInterpPos(QMP::DataBuffer* out, const QMP::DataBuffer* const sources[4], float x,
                                              float y)
{
    const float wx = clampedAlpha(x);
    const float wy = clampedAlpha(y);
    if (sources[0]->isFull() && sources[1]->isFull() && sources[2]->isFull() && sources[3]->isFull())
    {
        const float weights[4] = {(1.0f - wx) * (1.0f - wy), wx * (1.0f - wy), (1.0f - wx) * wy, wx * wy};
        weightedFull<4>(out, sources, weights, 4);
        return;
    }
    blend2x2Channelwise(out, sources, wx, wy);
}


void BlendOpsBase::accumulateWeighted(QMP::DataBuffer* acc, Quat* firsts, const QMP::DataBuffer* source,
                                      float fraction)
{
    const float f = clampedAlpha(fraction);
    const float keep = 1.0f - f;
    const uint32_t n = acc->getLength();
    Vector3* accPos = positionsOf(acc);
    Quat* accAtt = attitudesOf(acc);
    const Vector3* pos = positionsOf(source);
    const Quat* att = attitudesOf(source);
    for (uint32_t c = 0; c < n; ++c)
    {
        if (!source->isChannelUsed(c))
            continue;
        const Quat& q = att[c];
        const Vector3& p = pos[c];
        if (!acc->isChannelUsed(c))
        {
            accAtt[c] = q;
            accPos[c] = {p.x, p.y, p.z, 0.0f};
            firsts[c] = q;
            acc->setChannelUsed(c);
            continue;
        }
        const Quat& first = firsts[c];
        const float d = (first.x * q.x + first.y * q.y) + (first.z * q.z + first.w * q.w);
        const float wq = std::signbit(d) ? -f : f;
        Quat& a = accAtt[c];
        a = {keep * a.x + wq * q.x, keep * a.y + wq * q.y, keep * a.z + wq * q.z, keep * a.w + wq * q.w};
        Vector3& r = accPos[c];
        r = {keep * r.x + f * p.x, keep * r.y + f * p.y, keep * r.z + f * p.z, 0.0f};
    }
}

void BlendOpsBase::finishWeighted(QMP::DataBuffer* acc, const Quat* firsts)
{
    const uint32_t n = acc->getLength();
    Quat* accAtt = attitudesOf(acc);
    for (uint32_t c = 0; c < n; ++c)
    {
        if (!acc->isChannelUsed(c))
            continue;
        Quat& a = accAtt[c];
        const float squared = (a.x * a.x + a.y * a.y) + (a.z * a.z + a.w * a.w);
        if (squared > kShortestSquared)
        {
            const float inverse = std::sqrt(squared) * (1.0f / squared);
            a = {a.x * inverse, a.y * inverse, a.z * inverse, a.w * inverse};
        }
        else
            a = firsts[c];
    }
    acc->calculateFullFlag();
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

#undef KR_BLEND_EIGHT_LANES
