#pragma once

// Blending of attitudes and whole transform buffers.
//
// The quaternion operations use the polynomial fast spherical interpolation
// (shorter arc, results not normalised). The kernels blend two transform
// buffers into a third, four channels at a time (eight or sixteen, on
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

    // The Blend2x2 chain in one pass over memory, four channels at a time in
    // registers: blend2InterpAttInterpPos of sources 0 and 1 by x, of 2 and 3
    // by x, then of those two by y, with the same bits, flags and padding
    // channels as the three kernel passes through scratch buffers. Only for
    // sources that are all full (the passes take the full path throughout
    // exactly then) and hold at least out's channels.
    static void blend2x2InterpAttInterpPosFull(QMP::DataBuffer* out, const QMP::DataBuffer* const sources[4], float x,
                                               float y);
    // The running blend of `count` full sources in one pass, as the kernel
    // passes acc = blend2InterpAttInterpPos(acc, sources[j], fractions[j]) for
    // j = 1 .. count - 1 from acc = sources[0] would give it (fractions[0] is
    // not read). With `slerpChannel0Position` each step then sets channel 0's
    // x, y and z to Vector3::slerp from acc's to the source's at the
    // unclamped fraction.
    static constexpr uint32_t kMaxFoldSources = 16;
    static void blendFoldInterpAttInterpPosFull(QMP::DataBuffer* out, const QMP::DataBuffer* const* sources,
                                                const float* fractions, uint32_t count, bool slerpChannel0Position);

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
