#pragma once

// Four-lane maths: four floats in one vector register, and four quaternions
// held lane-wise, so that per-channel loops blend four channels per step.
// Written in portable C++ whose lane operations the compiler maps onto the
// vector unit. The quaternion blends follow the one-pair form (`fastSlerp2`)
// lane by lane, within rounding: they sum dot products in pairs, as a vector
// unit does, and flip on the sign bit, so that -0 flips.

#include "QMP/Quat.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace QMP::vpu {

struct alignas(16) vector4_t
{
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    static vector4_t splat(float s) { return {{s, s, s, s}}; }
    float operator[](int i) const { return v[i]; }
    float& operator[](int i) { return v[i]; }

    vector4_t operator-() const { return {{-v[0], -v[1], -v[2], -v[3]}}; }
    friend vector4_t operator+(const vector4_t& a, const vector4_t& b)
    {
        return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}};
    }
    friend vector4_t operator-(const vector4_t& a, const vector4_t& b)
    {
        return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}};
    }
    friend vector4_t operator*(const vector4_t& a, const vector4_t& b)
    {
        return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}};
    }
    friend vector4_t operator/(const vector4_t& a, const vector4_t& b)
    {
        return {{a.v[0] / b.v[0], a.v[1] / b.v[1], a.v[2] / b.v[2], a.v[3] / b.v[3]}};
    }
};

static_assert(sizeof(vector4_t) == 16);

// The polynomial fast interpolation of one quaternion pair (x, y, z, w in the
// lanes) by f, on the shorter arc (b negated when a . b < 0); not normalised.
vector4_t fastSlerp2(const vector4_t& a, const vector4_t& b, float f);

// Sine and cosine of four angles (each >= 0) at once: the angle is reduced to
// r in [-pi/2, pi/2] by multiples of pi/2 and the odd degree-5 and even
// degree-6 polynomials below are evaluated at r. Errors stay below 3e-4.
// Inline: the "qsa" spline decoder calls it three times per four channels.
inline void fastSinCos4f(const vector4_t& angles, vector4_t& outSin, vector4_t& outCos);
// The same one lane at a time, for angles whose quadrant count does not fit
// an int32_t (only hostile data gives them).
void fastSinCos4fLaneWise(const vector4_t& angles, vector4_t& outSin, vector4_t& outCos);

// Quat::fastInterpolate (no shorter-arc flip, not normalised) of four pairs
// at one fraction: out[i] = fastInterpolate(*a[i], *b[i], f). Every lane runs
// the one-pair form's operations in its order (the dot product summed left to
// right), so the results are the same bits. Inline: clip sampling calls it for
// four joints per step.
inline void fastInterpolateNoFlip4(const Quat* const a[4], const Quat* const b[4], float f, Quat* const out[4])
{
    // The compiler's vector type: lane-wise IEEE operations on the vector unit.
    typedef float lanes_t __attribute__((vector_size(16)));
    const lanes_t ax = {a[0]->x, a[1]->x, a[2]->x, a[3]->x};
    const lanes_t ay = {a[0]->y, a[1]->y, a[2]->y, a[3]->y};
    const lanes_t az = {a[0]->z, a[1]->z, a[2]->z, a[3]->z};
    const lanes_t aw = {a[0]->w, a[1]->w, a[2]->w, a[3]->w};
    const lanes_t bx = {b[0]->x, b[1]->x, b[2]->x, b[3]->x};
    const lanes_t by = {b[0]->y, b[1]->y, b[2]->y, b[3]->y};
    const lanes_t bz = {b[0]->z, b[1]->z, b[2]->z, b[3]->z};
    const lanes_t bw = {b[0]->w, b[1]->w, b[2]->w, b[3]->w};
    const lanes_t c = ((ax * bx + ay * by) + az * bz) + aw * bw;
    auto cubic = [&c](float p3, float p2, float p1, float p0) {
        return c * (c * (p3 * c + p2) + p1) + p0;
    };
    const lanes_t h0 = cubic(0.043199494f, -0.17836577f, 0.56429297f, 1.5709944f);
    const lanes_t g = cubic(-0.03465123f, 0.08610324f, 0.5945658f, -0.6461396f);
    const lanes_t e = cubic(-0.014393978f, 0.10792796f, -0.1730437f, 0.07949824f);
    const lanes_t k = cubic(0.0058487062f, -0.015671898f, 0.014189627f, -0.004354103f);
    const lanes_t cPlusOne = c + 1.0f;
    auto weight = [&](float u) {
        const float u2 = u * u;
        return (u * (h0 + u2 * (g + u2 * (e + u2 * k)))) / cPlusOne;
    };
    const lanes_t w0 = weight(1.0f - f);
    const lanes_t w1 = weight(f);
    const lanes_t rx = w0 * ax + w1 * bx;
    const lanes_t ry = w0 * ay + w1 * by;
    const lanes_t rz = w0 * az + w1 * bz;
    const lanes_t rw = w0 * aw + w1 * bw;
    for (int lane = 0; lane < 4; ++lane)
        *out[lane] = Quat(rx[lane], ry[lane], rz[lane], rw[lane]);
}

inline void fastSinCos4f(const vector4_t& angles, vector4_t& outSin, vector4_t& outCos)
{
    // The compiler's vector type and its integer twin: lane-wise IEEE
    // operations on the vector unit, each lane the bits of fastSinCos4fLaneWise.
    typedef float lanes_t __attribute__((vector_size(16)));
    typedef int32_t ilanes_t __attribute__((vector_size(16)));
    constexpr float kSin1 = -0.166134119f, kSin2 = 0.00766729703f;
    constexpr float kCos1 = -0.500058115f, kCos2 = 0.0416572578f, kCos3 = -0.00131822447f;
    constexpr float kTwoOverPi = 0.636619747f;
    constexpr float kHalfPi = 1.57079637f;
    lanes_t a;
    __builtin_memcpy(&a, angles.v, sizeof(a));
    const lanes_t quadrants = a * kTwoOverPi;
    // The quadrant count must fit an int32_t (the conversion is undefined
    // otherwise, and for NaN): when a lane holds such an angle every lane
    // takes the one-lane form.
    const ilanes_t inRange = (quadrants < 1073741824.0f) & (quadrants > -1073741824.0f);
    if (!(inRange[0] & inRange[1] & inRange[2] & inRange[3]))
    {
        fastSinCos4fLaneWise(angles, outSin, outCos);
        return;
    }
    const ilanes_t n = __builtin_convertvector(quadrants, ilanes_t);
    const ilanes_t halfPiBits = __builtin_bit_cast(int32_t, kHalfPi) & -(n & 1);
    const lanes_t r = a - __builtin_convertvector(n, lanes_t) * kHalfPi - reinterpret_cast<lanes_t>(halfPiBits);
    const lanes_t sign = reinterpret_cast<lanes_t>(__builtin_bit_cast(int32_t, 1.0f) | (((n + 1) & 2) << 30));
    const lanes_t r2 = r * r;
    // The sine's cubic term's coefficient is 0: r2 * 0 is kept so the bits
    // stay those of the degree-7 form the one-lane code evaluates.
    const lanes_t sinValue = sign * r * (1.0f + r2 * (kSin1 + r2 * (kSin2 + r2 * 0.0f)));
    const lanes_t cosValue = sign * (1.0f + r2 * (kCos1 + r2 * (kCos2 + r2 * kCos3)));
    __builtin_memcpy(outSin.v, &sinValue, sizeof(sinValue));
    __builtin_memcpy(outCos.v, &cosValue, sizeof(cosValue));
}

// Four quaternions: all x, all y, all z, all w; lane i is quaternion i.
struct alignas(16) QuatMP
{
    vector4_t x;
    vector4_t y;
    vector4_t z;
    vector4_t w;

    // Loads quaternions q[0..3] / stores them back.
    static QuatMP load(const Quat* q);
    void store(Quat* q) const;

    // The logarithm of every lane's quaternion (v, w): outAngle = atan2(|v|, w)
    // in [0, pi] by a polynomial arc tangent, outScale = outAngle / |v| (1 for
    // |v| below float epsilon), so log = v * outScale (the half-angle rotation
    // vector). The identity gives the zero vector.
    // Inline, as whole-vector operations: the "qsa" spline decoder calls it
    // for every four channels.
    inline void logAtan2(vector4_t& outAngle, vector4_t& outScale) const;

    // this = per lane fastSlerp2(a_i, b_i, t_i); b_i is negated when the sign
    // bit of (a.x b.x + a.y b.y) + (a.z b.z + a.w b.w) is set.
    void interpBlend(const QuatMP& a, const QuatMP& b, const vector4_t& t);
    // this = per lane fastSlerp2(identity, b_i, t_i) * a_i, b_i negated when the
    // sign bit of its w is set.
    void additiveBlend(const QuatMP& a, const QuatMP& b, const vector4_t& t);
    // this = per lane fastSlerp2(identity, a_i * conj(b_i), t_i), the difference
    // negated when the sign bit of its w is set.
    void subtractiveBlend(const QuatMP& a, const QuatMP& b, const vector4_t& t);
};

inline void QuatMP::logAtan2(vector4_t& outAngle, vector4_t& outScale) const
{
    // Per lane: with l = |v|, the arc tangent's argument is -w / l (plus a
    // quarter turn) when l^2 > w^2, else l / w (0 for w = 0, plus a half turn
    // for w < 0). Both cases are lane selects around one division; the square
    // root and the divisions are correctly rounded on every lane, so each lane
    // has the bits of the one-lane form, and no lane divides by zero (l > 0
    // wherever l^2 > w^2).
    typedef float lanes_t __attribute__((vector_size(16)));
    typedef int32_t ilanes_t __attribute__((vector_size(16)));
    constexpr float kC0 = 0.999314725f, kC1 = -0.322266698f, kC2 = 0.148980781f, kC3 = -0.0408265740f;
    constexpr float kEpsilon = 1.1920928955078125e-07f;
    auto select = [](ilanes_t mask, lanes_t a, lanes_t b) {
        return reinterpret_cast<lanes_t>((mask & reinterpret_cast<ilanes_t>(a)) |
                                         (~mask & reinterpret_cast<ilanes_t>(b)));
    };
    lanes_t lx, ly, lz, lw;
    __builtin_memcpy(&lx, x.v, sizeof(lx));
    __builtin_memcpy(&ly, y.v, sizeof(ly));
    __builtin_memcpy(&lz, z.v, sizeof(lz));
    __builtin_memcpy(&lw, w.v, sizeof(lw));
    const lanes_t l2 = lx * lx + ly * ly + lz * lz;
#if defined(__SSE__)
    const lanes_t l = _mm_sqrt_ps(l2);
#else
    const lanes_t l = {__builtin_sqrtf(l2[0]), __builtin_sqrtf(l2[1]), __builtin_sqrtf(l2[2]), __builtin_sqrtf(l2[3])};
#endif
    const lanes_t zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const lanes_t one = {1.0f, 1.0f, 1.0f, 1.0f};
    const ilanes_t vectorLarger = l2 > lw * lw;
    const ilanes_t wZero = lw == 0.0f;
    const lanes_t numerator = select(vectorLarger, -lw, select(wZero, zero, l));
    const lanes_t denominator = select(vectorLarger, l, select(wZero, one, lw));
    const lanes_t ratio = numerator / denominator;
    const lanes_t halfTurn = {3.14159274f, 3.14159274f, 3.14159274f, 3.14159274f};
    const lanes_t quarterTurn = {1.57079637f, 1.57079637f, 1.57079637f, 1.57079637f};
    const lanes_t offset = select(vectorLarger, quarterTurn, select(lw < 0.0f, halfTurn, zero));
    const lanes_t s = ratio * ratio;
    const lanes_t angle = ratio * (kC0 + s * (kC1 + s * (kC2 + s * kC3))) + offset;
    const lanes_t scale = angle / select(l < kEpsilon, one, l);
    __builtin_memcpy(outAngle.v, &angle, sizeof(angle));
    __builtin_memcpy(outScale.v, &scale, sizeof(scale));
}

} // namespace QMP::vpu
