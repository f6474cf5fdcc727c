#pragma once

// Four-lane maths: four floats in one vector register, and four quaternions
// held lane-wise, so that per-channel loops blend four channels per step.
// Written in portable C++ whose lane operations the compiler maps onto the
// vector unit. The quaternion blends follow the one-pair form (`fastSlerp2`)
// lane by lane, within rounding: they sum dot products in pairs, as a vector
// unit does, and flip on the sign bit, so that -0 flips.

#include "QMP/Quat.h"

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
void fastSinCos4f(const vector4_t& angles, vector4_t& outSin, vector4_t& outCos);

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
    void logAtan2(vector4_t& outAngle, vector4_t& outScale) const;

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

} // namespace QMP::vpu
