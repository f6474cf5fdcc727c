#include "QMP/Vpu.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace QMP::vpu {

namespace {

// Lane i of each belongs to the polynomial h0, g, e, k of the fast interpolation.
const vector4_t kCa{{1.5709944f, -0.6461396f, 0.07949824f, -0.004354103f}};
const vector4_t kCb{{0.56429297f, 0.5945658f, -0.1730437f, 0.014189627f}};
const vector4_t kCc{{-0.17836577f, 0.08610324f, 0.10792796f, -0.015671898f}};
const vector4_t kCd{{0.043199494f, -0.03465123f, -0.014393978f, 0.0058487062f}};

// The interpolation weight of parameter u given the four polynomials' values.
inline float polyWeight(float u, float h0, float g, float e, float k, float cPlusOne)
{
    const float u2 = u * u;
    return (u * (h0 + u2 * (g + u2 * (e + u2 * k)))) / cPlusOne;
}

inline vector4_t dot4(const QuatMP& a, const QuatMP& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// The compiler's vector type and its integer twin: lane-wise IEEE operations
// on the vector unit, so each lane gives the bits its scalar form gives.
typedef float lanes_t __attribute__((vector_size(16)));
typedef int32_t ilanes_t __attribute__((vector_size(16)));

inline lanes_t toLanes(const vector4_t& v)
{
    lanes_t r;
    __builtin_memcpy(&r, v.v, sizeof(r));
    return r;
}

inline vector4_t fromLanes(lanes_t l)
{
    vector4_t r;
    __builtin_memcpy(r.v, &l, sizeof(l));
    return r;
}

// The sign bit of every lane of v (0 elsewhere), for negating by xor.
inline ilanes_t signBits(const vector4_t& v)
{
    return reinterpret_cast<ilanes_t>(toLanes(v)) & static_cast<int32_t>(0x80000000u);
}

inline vector4_t xorLanes(const vector4_t& v, ilanes_t bits)
{
    return fromLanes(reinterpret_cast<lanes_t>(reinterpret_cast<ilanes_t>(toLanes(v)) ^ bits));
}

// Lane-wise fast interpolation of a toward b (already on the shorter arc,
// c = a . b >= 0).
QuatMP fastInterp4(const QuatMP& a, const QuatMP& b, const vector4_t& cIn, const vector4_t& fIn)
{
    // Per lane the four polynomials at c: P = Ca + c(Cb + c(Cc + c Cd)).
    const lanes_t c = toLanes(cIn);
    const lanes_t h0 = kCa[0] + c * (kCb[0] + c * (kCc[0] + c * kCd[0]));
    const lanes_t g = kCa[1] + c * (kCb[1] + c * (kCc[1] + c * kCd[1]));
    const lanes_t e = kCa[2] + c * (kCb[2] + c * (kCc[2] + c * kCd[2]));
    const lanes_t k = kCa[3] + c * (kCb[3] + c * (kCc[3] + c * kCd[3]));
    const lanes_t cPlusOne = c + 1.0f;
    auto weight = [&](lanes_t u) {
        const lanes_t u2 = u * u;
        return (u * (h0 + u2 * (g + u2 * (e + u2 * k)))) / cPlusOne;
    };
    const lanes_t f = toLanes(fIn);
    const lanes_t w1 = weight(f);
    const lanes_t w0 = weight(1.0f - f);
    QuatMP r;
    r.x = fromLanes(w0 * toLanes(a.x) + w1 * toLanes(b.x));
    r.y = fromLanes(w0 * toLanes(a.y) + w1 * toLanes(b.y));
    r.z = fromLanes(w0 * toLanes(a.z) + w1 * toLanes(b.z));
    r.w = fromLanes(w0 * toLanes(a.w) + w1 * toLanes(b.w));
    return r;
}

// Negates the lanes of q whose bit in `bits` is set (the sign bit).
inline void negateLanes(QuatMP& q, ilanes_t bits)
{
    q.x = xorLanes(q.x, bits);
    q.y = xorLanes(q.y, bits);
    q.z = xorLanes(q.z, bits);
    q.w = xorLanes(q.w, bits);
}

QuatMP identity4()
{
    QuatMP q;
    q.w = vector4_t::splat(1.0f);
    return q;
}

// Hamilton product per lane.
QuatMP multiply4(const QuatMP& a, const QuatMP& b)
{
    QuatMP r;
    r.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    r.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    r.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    return r;
}

} // namespace

vector4_t fastSlerp2(const vector4_t& a, const vector4_t& bIn, float f)
{
    vector4_t b = bIn;
    float c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    if (c < 0.0f)
    {
        b = -b;
        c = -c;
    }
    const vector4_t p = kCa + vector4_t::splat(c) * (kCb + vector4_t::splat(c) * (kCc + vector4_t::splat(c) * kCd));
    const float cPlusOne = c + 1.0f;
    const float w1 = polyWeight(f, p[0], p[1], p[2], p[3], cPlusOne);
    const float w0 = polyWeight(1.0f - f, p[0], p[1], p[2], p[3], cPlusOne);
    return vector4_t::splat(w0) * a + vector4_t::splat(w1) * b;
}

QuatMP QuatMP::load(const Quat* q)
{
    QuatMP r;
    for (int lane = 0; lane < 4; ++lane)
    {
        r.x[lane] = q[lane].x;
        r.y[lane] = q[lane].y;
        r.z[lane] = q[lane].z;
        r.w[lane] = q[lane].w;
    }
    return r;
}

void QuatMP::store(Quat* q) const
{
    for (int lane = 0; lane < 4; ++lane)
        q[lane] = {x[lane], y[lane], z[lane], w[lane]};
}

void QuatMP::interpBlend(const QuatMP& a, const QuatMP& bIn, const vector4_t& t)
{
    QuatMP b = bIn;
    // Summed in pairs, as the vector unit adds; the flip tests the sign bit,
    // so a dot product of -0 flips too.
    vector4_t c = (a.x * b.x + a.y * b.y) + (a.z * b.z + a.w * b.w);
    const ilanes_t flip = signBits(c);
    c = xorLanes(c, flip);
    negateLanes(b, flip);
    *this = fastInterp4(a, b, c, t);
}

void QuatMP::additiveBlend(const QuatMP& a, const QuatMP& bIn, const vector4_t& t)
{
    QuatMP b = bIn;
    negateLanes(b, signBits(b.w));
    const QuatMP id = identity4();
    // With the identity as first quaternion the dot is b's w, now >= 0.
    const QuatMP s = fastInterp4(id, b, dot4(id, b), t);
    *this = multiply4(s, a);
}

void QuatMP::subtractiveBlend(const QuatMP& a, const QuatMP& b, const vector4_t& t)
{
    QuatMP conjugateB = b;
    conjugateB.x = -b.x;
    conjugateB.y = -b.y;
    conjugateB.z = -b.z;
    QuatMP d = multiply4(a, conjugateB);
    negateLanes(d, signBits(d.w));
    const QuatMP id = identity4();
    *this = fastInterp4(id, d, dot4(id, d), t);
}

void fastSinCos4fLaneWise(const vector4_t& angles, vector4_t& outSin, vector4_t& outCos)
{
    static const vector4_t sin_coefs{{1.0f, -0.166134119f, 0.00766729703f, 0.0f}};
    static const vector4_t cos_coefs{{1.0f, -0.500058115f, 0.0416572578f, -0.00131822447f}};
    constexpr float kTwoOverPi = 0.636619747f;
    constexpr float kHalfPi = 1.57079637f;
    for (int lane = 0; lane < 4; ++lane)
    {
        const float a = angles[lane];
        if (!(std::fabs(a * kTwoOverPi) < 1073741824.0f))
        {
            outSin[lane] = std::sin(a);
            outCos[lane] = std::cos(a);
            continue;
        }
        const int32_t n = static_cast<int32_t>(a * kTwoOverPi);
        const float r = a - static_cast<float>(n) * kHalfPi - ((n & 1) ? kHalfPi : 0.0f);
        const float sign = ((n + 1) & 2) ? -1.0f : 1.0f;
        const float r2 = r * r;
        outSin[lane] = sign * r * (sin_coefs[0] + r2 * (sin_coefs[1] + r2 * (sin_coefs[2] + r2 * sin_coefs[3])));
        outCos[lane] = sign * (cos_coefs[0] + r2 * (cos_coefs[1] + r2 * (cos_coefs[2] + r2 * cos_coefs[3])));
    }
}

} // namespace QMP::vpu
