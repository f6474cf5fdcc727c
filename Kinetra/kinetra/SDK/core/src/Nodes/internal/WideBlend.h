#pragma once

// The one-weight interpolating blends of whole channel arrays, eight channels
// a step in 256-bit registers with fused multiply-adds. They are built for
// processors with AVX2 and FMA only (their source is compiled for them):
// call them only when `KR::wideBlendAvailable()` says the processor runs
// them.
//
// Arrays hold four floats per channel (positions x, y, z and a fourth float;
// attitudes x, y, z, w) and have room for n rounded up to a multiple of four
// channels; every block is read and written whole. Attitudes go by the fast
// spherical interpolation on the shorter arc, its weights taken from
// `FractionWeights`; positions by p0 + t (p1 - p0), their fourth float
// written as +0. An output array may be one of the first source's (each
// block is read before it is written).
//
// The hemisphere test is the four-lane blend's, to the bit: the dot product
// summed in pairs, (x x + y y) + (z z + w w), and a set sign bit (-0 too)
// flips the second source. The weights agree with it to rounding.

#include <cstdint>

namespace KR {

// The two weights of the fast interpolation at fraction t, each as a cubic in
// the dot product c of the two attitudes: W(t, c) (1 + c) =
// ((to[3] c + to[2]) c + to[1]) c + to[0], and from[] the same for 1 - t.
struct FractionWeights
{
    float t;
    float to[4];
    float from[4];
};

// Whether this processor (and its system, which must save the wider
// registers) runs the wide kernels: asked once.
bool wideBlendAvailable();

namespace wide {

// The cubics for fraction t (used as given, not clamped).
FractionWeights fractionWeights(float t);

// out = blend of src0 toward src1 by w, channels [0, n).
void twoPose(const float* pos0, const float* pos1, const float* att0, const float* att1, const FractionWeights& w,
             uint32_t n, float* outPos, float* outAtt);

// The 2x2 grid: sources 0 and 1 by x, 2 and 3 by x, then the two by y, with
// the bits that three twoPose passes give.
void grid(const float* const pos[4], const float* const att[4], const FractionWeights& x, const FractionWeights& y,
          uint32_t n, float* outPos, float* outAtt);

// The running blend acc = twoPose(acc, source j, weights[j]) for j = 1 ..
// count - 1 from acc = source 0 (weights[0] is not read), over channels
// [s, n), s a multiple of four; the bits of those passes. At most 16 sources.
void fold(const float* const* pos, const float* const* att, const FractionWeights* weights, uint32_t count,
          uint32_t s, uint32_t n, float* outPos, float* outAtt);

} // namespace wide

} // namespace KR
