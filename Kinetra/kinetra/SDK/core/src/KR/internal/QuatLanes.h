#pragma once

// Private to KinetraCore: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_KinetraCore
#error "an internal header of KinetraCore: include its public headers instead"
#endif

// Four channels a step for the clip decoders: four floats in a register of
// the compiler's vector type, lane-wise IEEE operations, so that every lane
// gives the bits its one-channel form gives. Header-only so the decoders'
// loops keep everything in registers.

#include <cstdint>

namespace KR::lanes {

typedef float lanes_t __attribute__((vector_size(16)));
typedef int32_t ilanes_t __attribute__((vector_size(16)));

// The quaternion of tan-quarter-angle vectors (2v, 1 - v.v) / (1 + v.v),
// lane-wise in that order of operations.
inline void quatFromTanQuarterAngle4(lanes_t x, lanes_t y, lanes_t z, lanes_t out[4])
{
    const lanes_t s = x * x + y * y + z * z;
    const lanes_t r = 1.0f / (1.0f + s);
    out[0] = 2.0f * x * r;
    out[1] = 2.0f * y * r;
    out[2] = 2.0f * z * r;
    out[3] = (1.0f - s) * r;
}

// Quat::operator* lane-wise, in its order of operations.
inline void multiply4(const lanes_t a[4], const lanes_t b[4], lanes_t out[4])
{
    out[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    out[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    out[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    out[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

// The polynomial fast interpolation of a toward b on the shorter arc, by f,
// in two steps: what depends only on the two quaternions (the flipped b and
// the weight polynomials' coefficients), then the weights for f. A playback
// cache keeps the first step while frames fall between the same keys.
// The two forms in use differ only in the dot product and the flip:
// vpu::fastSlerp2 sums left to right and flips below 0 (`kPairSum` false);
// vpu::QuatMP::interpBlend sums in pairs and flips on the sign bit, so -0
// flips too (`kPairSum` true).
struct SlerpPair4
{
    lanes_t a[4];
    lanes_t b[4]; // flipped onto a's hemisphere
    lanes_t h0, g, e, k, cPlusOne;
};

// The weight polynomials' coefficients at dot product c.
inline void setWeightPolynomials4(lanes_t c, SlerpPair4& out)
{
    out.h0 = 1.5709944f + c * (0.56429297f + c * (-0.17836577f + c * 0.043199494f));
    out.g = -0.6461396f + c * (0.5945658f + c * (0.08610324f + c * -0.03465123f));
    out.e = 0.07949824f + c * (-0.1730437f + c * (0.10792796f + c * -0.014393978f));
    out.k = -0.004354103f + c * (0.014189627f + c * (-0.015671898f + c * 0.0058487062f));
    out.cPlusOne = c + 1.0f;
}

template <bool kPairSum>
inline void prepareSlerpShorter4(const lanes_t a[4], const lanes_t bIn[4], SlerpPair4& out)
{
    lanes_t c;
    ilanes_t flip;
    if constexpr (kPairSum)
    {
        c = (a[0] * bIn[0] + a[1] * bIn[1]) + (a[2] * bIn[2] + a[3] * bIn[3]);
        flip = reinterpret_cast<ilanes_t>(c) & static_cast<int32_t>(0x80000000u);
    }
    else
    {
        c = a[0] * bIn[0] + a[1] * bIn[1] + a[2] * bIn[2] + a[3] * bIn[3];
        flip = (c < 0.0f) & static_cast<int32_t>(0x80000000u);
    }
    auto negated = [&flip](lanes_t v) { return reinterpret_cast<lanes_t>(reinterpret_cast<ilanes_t>(v) ^ flip); };
    c = negated(c);
    for (int i = 0; i < 4; ++i)
    {
        out.a[i] = a[i];
        out.b[i] = negated(bIn[i]);
    }
    setWeightPolynomials4(c, out);
}

// Quat::fastInterpolate's first step, four pairs at once: no shorter-arc flip,
// the dot product summed left to right as the one-pair form sums it. The
// keyframe formats ("asa", "mba") interpolate this way.
inline void prepareInterpolateNoFlip4(const lanes_t a[4], const lanes_t b[4], SlerpPair4& out)
{
    const lanes_t c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    for (int i = 0; i < 4; ++i)
    {
        out.a[i] = a[i];
        out.b[i] = b[i];
    }
    setWeightPolynomials4(c, out);
}

inline void applySlerpShorter4(const SlerpPair4& p, float f, lanes_t out[4])
{
    auto weight = [&p](float u) {
        const float u2 = u * u;
        return (u * (p.h0 + u2 * (p.g + u2 * (p.e + u2 * p.k)))) / p.cPlusOne;
    };
    const lanes_t w1 = weight(f);
    const lanes_t w0 = weight(1.0f - f);
    for (int i = 0; i < 4; ++i)
        out[i] = w0 * p.a[i] + w1 * p.b[i];
}

template <bool kPairSum>
inline void fastSlerpShorter4(const lanes_t a[4], const lanes_t bIn[4], float f, lanes_t out[4])
{
    SlerpPair4 pair;
    prepareSlerpShorter4<kPairSum>(a, bIn, pair);
    applySlerpShorter4(pair, f, out);
}

// Four 16-byte vectors (four quaternions, say) to lanes: out[i] holds element
// i of each, and back. Pure data movement, so the bits stay.
inline void transpose4(const lanes_t in[4], lanes_t out[4])
{
    const lanes_t t0 = __builtin_shufflevector(in[0], in[1], 0, 4, 1, 5);
    const lanes_t t1 = __builtin_shufflevector(in[2], in[3], 0, 4, 1, 5);
    const lanes_t t2 = __builtin_shufflevector(in[0], in[1], 2, 6, 3, 7);
    const lanes_t t3 = __builtin_shufflevector(in[2], in[3], 2, 6, 3, 7);
    out[0] = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
    out[2] = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
    out[3] = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
}

// Sixteen bytes from memory as one vector (no alignment needed).
inline lanes_t load16(const void* from)
{
    lanes_t v;
    __builtin_memcpy(&v, from, sizeof(v));
    return v;
}

inline void store16(void* to, lanes_t v)
{
    __builtin_memcpy(to, &v, sizeof(v));
}

// A vector built in registers from value(0) .. value(3).
template <typename Fn>
inline lanes_t gather(Fn&& value)
{
    return lanes_t{value(0), value(1), value(2), value(3)};
}

} // namespace KR::lanes
