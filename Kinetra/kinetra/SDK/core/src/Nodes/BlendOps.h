#pragma once

// Blending of attitudes and whole transform buffers.
//
// The two-source quaternion operations use the polynomial fast spherical
// interpolation (shorter arc, results not normalised); the blends of several
// sources sum them by weight and normalise (see blendWeightedChannel). The
// two-source kernels blend two transform buffers into a third, four channels at a time (eight or sixteen, on
// processors with AVX or AVX-512, for the one-weight interpolating blends;
// the bits are the same): on
// the full path when both sources hold every channel, otherwise through the
// gather functions, which pick out the channels both sources hold and copy
// the others as each kernel's rule says. `out` is a buffer distinct from both sources, created
// with src0's channel count; src1 has at least as many channels.
//
// Weights: the interpolating-attitude kernels clamp alpha to [0, 1] (NaN gives
// 0); the additive and subtractive kernels use it as given. Feather kernels
// weigh channel i by alpha x weights[i] (alpha alone for i >= numWeights).
// Flags of `out`: the interpolating kernels mark the channels of either
// source (full unless a channel is in neither); the additive and subtractive
// ones copy src0's flags. A channel that no rule writes keeps what `out` held.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"
#include "QMP/Vpu.h"

#include <cstdint>

namespace QMP {
struct DataBuffer;
}

namespace KR {

// The weights of the fast interpolation between two unit quaternions whose
// |dot| is c: w0 for the "from" quaternion, w1 for the "to" one, at t (not
// clamped). Within 7.5e-5 of sin((1 - t)θ)/sinθ and sin(tθ)/sinθ.
void fastSlerpWeights(float c, float t, float& outW0, float& outW1);

struct BlendOpsBase
{
    // From q0 (t = 0) to q1 (t = 1) along the shorter arc (q1 negated when the
    // dot product is below 0; 0 and NaN do not flip).
    static void interpBlendQuats(QMP::Quat* out, const QMP::Quat* q0, const QMP::Quat* q1, float t);
    // q0 with the rotation q1 added at strength t: D(t) x q0, D interpolating
    // from the identity to q1 (taken with w >= 0).
    static void additiveBlendQuats(QMP::Quat* out, const QMP::Quat* q0, const QMP::Quat* q1, float t);
    // D(t) x conj(q1), D interpolating from the identity to q0 (w >= 0): conj(q1)
    // at t = 0, q0 x conj(q1) at t = 1. (The four-lane form differs: it applies
    // t to the whole difference.)
    static void subtractiveBlendQuats(QMP::Quat* out, const QMP::Quat* q0, const QMP::Quat* q1, float t);

    static void blend2InterpAttInterpPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0,
                                         const QMP::DataBuffer* src1, float alpha);
    static void blend2InterpAttAddPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0, const QMP::DataBuffer* src1,
                                      float alpha);
    static void blend2AddAttAddPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0, const QMP::DataBuffer* src1,
                                   float alpha);
    // Positions are src0's, copied whole (the name's "InterpPos" notwithstanding).
    static void blend2AddAttInterpPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0, const QMP::DataBuffer* src1,
                                      float alpha);
    // Attitudes interpolate from the identity to att0 x conj(att1); positions
    // are alpha x (p0 - p1).
    static void blend2SubtractAttSubtractPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0,
                                             const QMP::DataBuffer* src1, float alpha);

    // Weighted blends of several sources: a channel's attitude is the sum of
    // the sources' attitudes by weight, each taken on the first one's side
    // (negated where the sign bit of its dot product with the first is set:
    // the shorter arc), divided by its length, or the first one's own where the sum has
    // next to no length (only sources that cancel make that); its position
    // is the sum of the positions by weight, the fourth float +0. Sums of
    // positive weights near 1 keep the blend within the sources' rotations.
    static constexpr uint32_t kMaxWeightedSources = 16;
    // One channel of `count` (at least 1) attitudes and positions, summed
    // first to last.
    static void blendWeightedChannel(QMP::Quat* outAtt, QMP::Vector3* outPos, const QMP::Quat* const* att,
                                     const QMP::Vector3* const* pos, const float* weights, uint32_t count);
    // Every channel of `count` (1 to kMaxWeightedSources) full sources that
    // hold at least out's channels, in one pass, each with the bits
    // blendWeightedChannel gives it (the padding channels too); out's flags
    // are the sources' union and it is full.
    static void blendWeightedInterpAttInterpPosFull(QMP::DataBuffer* out, const QMP::DataBuffer* const* sources,
                                                    const float* weights, uint32_t count);
    // The 2x2 grid: the weighted blend of sources 0 to 3 by (1 - x)(1 - y),
    // x (1 - y), (1 - x) y and x y, x and y clamped to [0, 1] (NaN gives 0).
    // Pairs are 0-1 and 2-3: where a source lacks a channel its partner
    // takes the pair's weight, and where a pair lacks it the other pair
    // takes it all, as blending each pair by x and then the two by y would
    // shift them. A channel that no source holds keeps what out held and
    // clears out's full flag; out's flags are the sources' union. The
    // sources hold at least out's channels.
    static void blend2x2InterpAttInterpPos(QMP::DataBuffer* out, const QMP::DataBuffer* const sources[4], float x,
                                           float y);
    // The weights of a running blend of `count` sources (acc = source 0,
    // then acc = blend(acc, source j, fractions[j]) for j = 1 .. count - 1,
    // each fraction clamped to [0, 1]): source j's fraction times one minus
    // each later one, source 0 the product of one minus all of them
    // (fractions[0] is not read).
    static void foldWeights(const float* fractions, uint32_t count, float* weights)
    {
        float later = 1.0f;
        for (uint32_t j = count; j-- > 1;)
        {
            // Clamped as the interpolating kernels clamp: NaN gives 0.
            const float f = fractions[j] > 0.0f ? (fractions[j] < 1.0f ? fractions[j] : 1.0f) : 0.0f;
            weights[j] = f * later;
            later = later * (1.0f - f);
        }
        weights[0] = later;
    }
    // The running blend one source at a time, for sources that lack
    // channels (or more of them than the one-pass blend takes): `acc` starts
    // with no channel used; a channel the source holds and acc does not is
    // taken whole (its attitude also into firsts[c]), one both hold becomes
    // acc (1 - f) + f x source, f the clamped fraction, the source's attitude
    // on the side of firsts[c] (by the sign bit of their dot product).
    // finishWeighted then divides each attitude by its length (firsts[c]
    // where it has next to none) and sets acc's full flag: the blend
    // foldWeights' weights describe, a channel's sources that lack it left
    // out.
    static void accumulateWeighted(QMP::DataBuffer* acc, QMP::Quat* firsts, const QMP::DataBuffer* source,
                                   float fraction);
    static void finishWeighted(QMP::DataBuffer* acc, const QMP::Quat* firsts);

    static void featherBlend2InterpAttInterpPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0,
                                                const QMP::DataBuffer* src1, float alpha, uint32_t numWeights,
                                                const float* weights);
    static void featherBlend2InterpAttAddPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0,
                                             const QMP::DataBuffer* src1, float alpha, uint32_t numWeights,
                                             const float* weights);
    static void featherBlend2AddAttAddPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0,
                                          const QMP::DataBuffer* src1, float alpha, uint32_t numWeights,
                                          const float* weights);
    static void featherBlend2AddAttInterpPos(QMP::DataBuffer* out, const QMP::DataBuffer* src0,
                                             const QMP::DataBuffer* src1, float alpha, uint32_t numWeights,
                                             const float* weights);
};

// Gathers, from channel `cursor` on, up to four channels that both sources
// hold (positions, attitudes and channel index per lane) and advances the
// cursor past what it looked at (it stops at four or at n). A channel held by
// one source only is copied from it into `out`; one held by neither is left
// alone and clears `full`. Answers how many channels were gathered.
uint32_t InterpSIMD_Pack4(QMP::DataBuffer* out, const QMP::DataBuffer* src0, const QMP::DataBuffer* src1,
                          QMP::vpu::vector4_t pos0[4], QMP::vpu::vector4_t pos1[4], QMP::vpu::vector4_t att0[4],
                          QMP::vpu::vector4_t att1[4], uint32_t indices[4], uint32_t& cursor, uint32_t n, bool& full);
// As InterpSIMD_Pack4, but only a channel held by src0 alone is copied; one
// held by src1 alone or by neither is left alone.
uint32_t AddSIMD_Pack4(QMP::DataBuffer* out, const QMP::DataBuffer* src0, const QMP::DataBuffer* src1,
                       QMP::vpu::vector4_t pos0[4], QMP::vpu::vector4_t pos1[4], QMP::vpu::vector4_t att0[4],
                       QMP::vpu::vector4_t att1[4], uint32_t indices[4], uint32_t& cursor, uint32_t n);

} // namespace KR
