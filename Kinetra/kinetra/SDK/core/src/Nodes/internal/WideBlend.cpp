// Compiled for AVX2 and FMA (see the library's CMakeLists), and reached only
// through wideBlendAvailable(): nothing here may be shared with the rest of
// the library, so every helper has internal linkage and only the standard
// intrinsics header is included. The entry points have a second form for
// processors with AVX-512, chosen by the loader: the same 256-bit operations,
// so the same bits, with 32 registers instead of 16, which keeps a 2x2 grid
// block's four sources and a fold's running blend out of memory.

#include "Nodes/internal/WideBlend.h"

#if defined(KR_WIDE_BLEND)

#include <immintrin.h>

#include <type_traits>

// The AVX-512 forms where the compiler makes them from one definition.
#if defined(__GNUC__) && !defined(__clang__)
#define KR_WIDE_ENTRY [[gnu::target_clones("arch=x86-64-v4", "default")]]
#else
#define KR_WIDE_ENTRY
#endif

namespace KR::wide {

namespace {

// One block: four channels (V = v4) or eight (V = v8, two groups of four,
// one per 128-bit half; every operation below works within halves). With
// eight, row r of a block is channels 2r and 2r + 1, so in lanes a half holds
// every other channel; the blends are lane-wise, so that does not matter, and
// the rows go back as they came. The compiler's own vector types, converted
// to the intrinsics' where one is called.
typedef float v4 __attribute__((vector_size(16)));
typedef float v8 __attribute__((vector_size(32)));

inline v4 load(const float* from, v4*)
{
    return v4(_mm_loadu_ps(from));
}
inline v8 load(const float* from, v8*)
{
    return v8(_mm256_loadu_ps(from));
}
inline void store(float* to, v4 v)
{
    _mm_storeu_ps(to, __m128(v));
}
inline void store(float* to, v8 v)
{
    _mm256_storeu_ps(to, __m256(v));
}
inline void splat(float v, v4& out)
{
    out = v4(_mm_set1_ps(v));
}
inline void splat(float v, v8& out)
{
    out = v8(_mm256_set1_ps(v));
}
inline v4 mulAdd(v4 a, v4 b, v4 c)
{
    return v4(_mm_fmadd_ps(__m128(a), __m128(b), __m128(c)));
}
inline v8 mulAdd(v8 a, v8 b, v8 c)
{
    return v8(_mm256_fmadd_ps(__m256(a), __m256(b), __m256(c)));
}
inline v4 bitAnd(v4 a, v4 b)
{
    return v4(_mm_and_ps(__m128(a), __m128(b)));
}
inline v8 bitAnd(v8 a, v8 b)
{
    return v8(_mm256_and_ps(__m256(a), __m256(b)));
}
inline v4 bitXor(v4 a, v4 b)
{
    return v4(_mm_xor_ps(__m128(a), __m128(b)));
}
inline v8 bitXor(v8 a, v8 b)
{
    return v8(_mm256_xor_ps(__m256(a), __m256(b)));
}
// The fourth float of each channel (a position row) made +0.
inline v4 clearFourth(v4 v)
{
    return v4(_mm_blend_ps(__m128(v), _mm_setzero_ps(), 0x8));
}
inline v8 clearFourth(v8 v)
{
    return v8(_mm256_blend_ps(__m256(v), _mm256_setzero_ps(), 0x88));
}
inline v4 unpackLow(v4 a, v4 b)
{
    return v4(_mm_unpacklo_ps(__m128(a), __m128(b)));
}
inline v8 unpackLow(v8 a, v8 b)
{
    return v8(_mm256_unpacklo_ps(__m256(a), __m256(b)));
}
inline v4 unpackHigh(v4 a, v4 b)
{
    return v4(_mm_unpackhi_ps(__m128(a), __m128(b)));
}
inline v8 unpackHigh(v8 a, v8 b)
{
    return v8(_mm256_unpackhi_ps(__m256(a), __m256(b)));
}
template <int kImm>
inline v4 shuffle(v4 a, v4 b)
{
    return v4(_mm_shuffle_ps(__m128(a), __m128(b), kImm));
}
template <int kImm>
inline v8 shuffle(v8 a, v8 b)
{
    return v8(_mm256_shuffle_ps(__m256(a), __m256(b), kImm));
}

// Rows of four floats to lanes within each half, and back (the transpose is
// its own inverse). Data movement only.
template <typename V>
inline void transpose(const V (&in)[4], V (&out)[4])
{
    const V t0 = unpackLow(in[0], in[1]);
    const V t1 = unpackLow(in[2], in[3]);
    const V t2 = unpackHigh(in[0], in[1]);
    const V t3 = unpackHigh(in[2], in[3]);
    out[0] = shuffle<0x44>(t0, t1);
    out[1] = shuffle<0xEE>(t0, t1);
    out[2] = shuffle<0x44>(t2, t3);
    out[3] = shuffle<0xEE>(t2, t3);
}

// A block of channels: attitudes in lanes (att[i] component i), positions as
// the rows they are stored in.
template <typename V>
struct Block
{
    V att[4];
    V pos[4];
};

template <typename V>
inline void loadBlock(const float* pos, const float* att, Block<V>& out)
{
    constexpr uint32_t kRow = sizeof(V) / sizeof(float);
    V rows[4];
    for (uint32_t r = 0; r < 4; ++r)
        rows[r] = load(att + kRow * r, static_cast<V*>(nullptr));
    transpose(rows, out.att);
    for (uint32_t r = 0; r < 4; ++r)
        out.pos[r] = load(pos + kRow * r, static_cast<V*>(nullptr));
}

template <typename V>
inline void storeBlock(const Block<V>& in, float* pos, float* att)
{
    constexpr uint32_t kRow = sizeof(V) / sizeof(float);
    V rows[4];
    transpose(in.att, rows);
    for (uint32_t r = 0; r < 4; ++r)
        store(att + kRow * r, rows[r]);
    for (uint32_t r = 0; r < 4; ++r)
        store(pos + kRow * r, clearFourth(in.pos[r]));
}

// A fraction's cubics and t, in every lane.
template <typename V>
struct Weights
{
    V t;
    V to[4];
    V from[4];
};

template <typename V>
inline void splatWeights(const FractionWeights& in, Weights<V>& out)
{
    splat(in.t, out.t);
    for (int i = 0; i < 4; ++i)
    {
        splat(in.to[i], out.to[i]);
        splat(in.from[i], out.from[i]);
    }
}

// io = blend of io toward to. The dot product in the four-lane blend's order
// (so the hemisphere test is its, to the bit), the flip folded into the
// second weight (IEEE products are sign-symmetric), one division for both
// weights. Positions keep their fourth floats as they come: storeBlock
// clears them, and the lanes are independent.
template <typename V>
inline void blend(Block<V>& io, const Block<V>& to, const Weights<V>& w)
{
    V sign;
    splat(-0.0f, sign);
    V one;
    splat(1.0f, one);
    const V* a = io.att;
    const V* b = to.att;
    const V dot = (a[0] * b[0] + a[1] * b[1]) + (a[2] * b[2] + a[3] * b[3]);
    const V flip = bitAnd(dot, sign);
    const V c = bitXor(dot, flip);
    const V inverse = one / (c + one);
    const V w1 = bitXor(mulAdd(mulAdd(mulAdd(w.to[3], c, w.to[2]), c, w.to[1]), c, w.to[0]) * inverse, flip);
    const V w0 = mulAdd(mulAdd(mulAdd(w.from[3], c, w.from[2]), c, w.from[1]), c, w.from[0]) * inverse;
    for (int i = 0; i < 4; ++i)
        io.att[i] = mulAdd(w0, a[i], w1 * b[i]);
    for (int r = 0; r < 4; ++r)
        io.pos[r] = mulAdd(w.t, to.pos[r] - io.pos[r], io.pos[r]);
}

// K consecutive blocks from channel s on. Each stage is taken for every block
// before the next, so the processor has K chains to overlap: one block's
// chain (dot product, division, cubics, sum) is longer than its window of
// waiting work.
template <int K, typename V>
inline void twoPoseBlocks(const float* pos0, const float* pos1, const float* att0, const float* att1,
                          const Weights<V>& w, uint32_t s, float* outPos, float* outAtt)
{
    constexpr uint32_t kStep = sizeof(V);
    Block<V> a[K], b[K];
    for (int k = 0; k < K; ++k)
    {
        const uint32_t at = 4 * s + kStep * k;
        loadBlock(pos0 + at, att0 + at, a[k]);
        loadBlock(pos1 + at, att1 + at, b[k]);
    }
    for (int k = 0; k < K; ++k)
        blend(a[k], b[k], w);
    for (int k = 0; k < K; ++k)
        storeBlock(a[k], outPos + 4 * s + kStep * k, outAtt + 4 * s + kStep * k);
}

template <int K, typename V>
inline void gridBlocks(const float* const pos[4], const float* const att[4], const Weights<V>& x,
                       const Weights<V>& y, uint32_t s, float* outPos, float* outAtt)
{
    constexpr uint32_t kStep = sizeof(V);
    Block<V> b[K][4];
    for (int k = 0; k < K; ++k)
        for (int i = 0; i < 4; ++i)
            loadBlock(pos[i] + 4 * s + kStep * k, att[i] + 4 * s + kStep * k, b[k][i]);
    for (int k = 0; k < K; ++k)
    {
        blend(b[k][0], b[k][1], x);
        blend(b[k][2], b[k][3], x);
    }
    for (int k = 0; k < K; ++k)
        blend(b[k][0], b[k][2], y);
    for (int k = 0; k < K; ++k)
        storeBlock(b[k][0], outPos + 4 * s + kStep * k, outAtt + 4 * s + kStep * k);
}

template <int K, typename V>
inline void foldBlocks(const float* const* pos, const float* const* att, const Weights<V>* w, uint32_t count,
                       uint32_t s, float* outPos, float* outAtt)
{
    constexpr uint32_t kStep = sizeof(V);
    Block<V> acc[K], next[K];
    for (int k = 0; k < K; ++k)
        loadBlock(pos[0] + 4 * s + kStep * k, att[0] + 4 * s + kStep * k, acc[k]);
    for (uint32_t j = 1; j < count; ++j)
    {
        for (int k = 0; k < K; ++k)
            loadBlock(pos[j] + 4 * s + kStep * k, att[j] + 4 * s + kStep * k, next[k]);
        for (int k = 0; k < K; ++k)
            blend(acc[k], next[k], w[j]);
    }
    for (int k = 0; k < K; ++k)
        storeBlock(acc[k], outPos + 4 * s + kStep * k, outAtt + 4 * s + kStep * k);
}

// Channels [s, n): sixteen a step (two blocks of eight), then one block of
// eight and one of four as the padded count leaves them. `step` is called as
// step.template operator()<K>(s, V*).
template <typename Step>
inline void runBlocks(uint32_t s, uint32_t n, const Step& step)
{
    const uint32_t padded = (n + 3u) & ~3u;
    for (; s + 16 <= padded; s += 16)
        step(std::integral_constant<int, 2>{}, s, static_cast<v8*>(nullptr));
    if (s + 8 <= padded)
    {
        step(std::integral_constant<int, 1>{}, s, static_cast<v8*>(nullptr));
        s += 8;
    }
    if (s < padded)
        step(std::integral_constant<int, 1>{}, s, static_cast<v4*>(nullptr));
}

} // namespace

FractionWeights fractionWeights(float t)
{
    // W(u, c) (1 + c) = u (P(c) + u^2 (O(c) + u^2 (M(c) + u^2 L(c)))) gathered
    // by powers of c: coefficient j is u (P_j + u^2 (O_j + u^2 (M_j + u^2 L_j))),
    // lane j for u = t and lane 4 + j for u = 1 - t, all eight at once.
    const v8 kP = {1.5709944f, 0.56429297f, -0.17836577f, 0.043199494f,
                   1.5709944f, 0.56429297f, -0.17836577f, 0.043199494f};
    const v8 kO = {-0.6461396f, 0.5945658f, 0.08610324f, -0.03465123f,
                   -0.6461396f, 0.5945658f, 0.08610324f, -0.03465123f};
    const v8 kM = {0.07949824f, -0.1730437f, 0.10792796f, -0.014393978f,
                   0.07949824f, -0.1730437f, 0.10792796f, -0.014393978f};
    const v8 kL = {-0.004354103f, 0.014189627f, -0.015671898f, 0.0058487062f,
                   -0.004354103f, 0.014189627f, -0.015671898f, 0.0058487062f};
    const float from = 1.0f - t;
    const v8 u = {t, t, t, t, from, from, from, from};
    const v8 u2 = u * u;
    FractionWeights w;
    w.t = t;
    float cubics[8];
    store(cubics, u * mulAdd(u2, mulAdd(u2, mulAdd(u2, kL, kM), kO), kP));
    __builtin_memcpy(w.to, cubics, sizeof(w.to));
    __builtin_memcpy(w.from, cubics + 4, sizeof(w.from));
    return w;
}

KR_WIDE_ENTRY void twoPose(const float* pos0, const float* pos1, const float* att0, const float* att1,
                          const FractionWeights& w, uint32_t n, float* outPos, float* outAtt)
{
    Weights<v8> w8;
    Weights<v4> w4;
    splatWeights(w, w8);
    splatWeights(w, w4);
    runBlocks(0, n, [&](auto blocks, uint32_t s, auto* lanes) {
        if constexpr (sizeof(*lanes) == 32)
            twoPoseBlocks<decltype(blocks)::value>(pos0, pos1, att0, att1, w8, s, outPos, outAtt);
        else
            twoPoseBlocks<decltype(blocks)::value>(pos0, pos1, att0, att1, w4, s, outPos, outAtt);
    });
}

KR_WIDE_ENTRY void grid(const float* const pos[4], const float* const att[4], const FractionWeights& x,
                       const FractionWeights& y, uint32_t n, float* outPos, float* outAtt)
{
    Weights<v8> x8, y8;
    Weights<v4> x4, y4;
    splatWeights(x, x8);
    splatWeights(y, y8);
    splatWeights(x, x4);
    splatWeights(y, y4);
    runBlocks(0, n, [&](auto blocks, uint32_t s, auto* lanes) {
        // A grid block already holds three chains (its two pairs, then their
        // blend) and four sources' registers: two at once gain nothing.
        if constexpr (sizeof(*lanes) == 32)
        {
            gridBlocks<1>(pos, att, x8, y8, s, outPos, outAtt);
            if constexpr (decltype(blocks)::value == 2)
                gridBlocks<1>(pos, att, x8, y8, s + 8, outPos, outAtt);
        }
        else
            gridBlocks<1>(pos, att, x4, y4, s, outPos, outAtt);
    });
}

KR_WIDE_ENTRY void fold(const float* const* pos, const float* const* att, const FractionWeights* weights,
                       uint32_t count, uint32_t s, uint32_t n, float* outPos, float* outAtt)
{
    constexpr uint32_t kMaxSources = 16;
    Weights<v8> w8[kMaxSources];
    Weights<v4> w4[kMaxSources];
    count = count < kMaxSources ? count : kMaxSources;
    for (uint32_t j = 1; j < count; ++j)
    {
        splatWeights(weights[j], w8[j]);
        splatWeights(weights[j], w4[j]);
    }
    runBlocks(s, n, [&](auto blocks, uint32_t at, auto* lanes) {
        if constexpr (sizeof(*lanes) == 32)
            foldBlocks<decltype(blocks)::value>(pos, att, w8, count, at, outPos, outAtt);
        else
            foldBlocks<decltype(blocks)::value>(pos, att, w4, count, at, outPos, outAtt);
    });
}

} // namespace KR::wide

#undef KR_WIDE_ENTRY

#endif
