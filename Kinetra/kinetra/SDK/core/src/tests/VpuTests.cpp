#include "QMP/Vpu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using QMP::Quat;
using QMP::vpu::QuatMP;
using QMP::vpu::vector4_t;

vector4_t asVector(const Quat& q)
{
    return {{q.x, q.y, q.z, q.w}};
}

Quat asQuat(const vector4_t& v)
{
    return {v[0], v[1], v[2], v[3]};
}

Quat randomQuatVpu(std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    Quat q{d(rng), d(rng), d(rng), d(rng)};
    q.normalise();
    return q;
}

bool sameBitsVpu(const Quat& a, const Quat& b)
{
    return std::memcmp(&a, &b, sizeof(Quat)) == 0;
}

TEST(Vpu, FastSlerp2MatchesTheScalarPolynomialOnTheShorterArc)
{
    std::mt19937 rng(3);
    for (int i = 0; i < 100; ++i)
    {
        const Quat a = randomQuatVpu(rng);
        Quat b = randomQuatVpu(rng);
        const float f = static_cast<float>(i % 9) / 8.0f;
        const Quat lanes = asQuat(QMP::vpu::fastSlerp2(asVector(a), asVector(b), f));
        if (a.dot(b) < 0)
            b = -b;
        const Quat scalar = Quat::fastInterpolate(a, b, f);
        EXPECT_TRUE(sameBitsVpu(lanes, scalar)) << i;
    }
}

// The four-pair no-flip interpolation gives each pair's Quat::fastInterpolate
// bits, opposite hemispheres (no flip) and the ends included.
TEST(Vpu, FourPairNoFlipInterpolationEqualsTheOnePairForm)
{
    std::mt19937 rng(77);
    for (int i = 0; i < 200; ++i)
    {
        Quat a[4];
        Quat b[4];
        Quat out[4];
        const Quat* from[4];
        const Quat* to[4];
        Quat* into[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            a[lane] = randomQuatVpu(rng);
            b[lane] = randomQuatVpu(rng);
            from[lane] = &a[lane];
            to[lane] = &b[lane];
            into[lane] = &out[lane];
        }
        const float f = static_cast<float>(i % 11) / 10.0f;
        QMP::vpu::fastInterpolateNoFlip4(from, to, f, into);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_TRUE(sameBitsVpu(out[lane], Quat::fastInterpolate(a[lane], b[lane], f))) << i << " " << lane;
    }
}

// Each four-lane blend gives the bits of its one-pair scalar definition.
TEST(Vpu, FourLaneBlendsEqualTheScalarCode)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    const vector4_t identity{{0, 0, 0, 1}};
    for (int round = 0; round < 250; ++round)
    {
        Quat a[4];
        Quat b[4];
        vector4_t t;
        for (int lane = 0; lane < 4; ++lane)
        {
            a[lane] = randomQuatVpu(rng);
            b[lane] = randomQuatVpu(rng);
            t[lane] = weight(rng);
        }
        const QuatMP qa = QuatMP::load(a);
        const QuatMP qb = QuatMP::load(b);
        QuatMP interp;
        interp.interpBlend(qa, qb, t);
        QuatMP additive;
        additive.additiveBlend(qa, qb, t);
        QuatMP subtractive;
        subtractive.subtractiveBlend(qa, qb, t);
        Quat outInterp[4];
        Quat outAdditive[4];
        Quat outSubtractive[4];
        interp.store(outInterp);
        additive.store(outAdditive);
        subtractive.store(outSubtractive);
        for (int lane = 0; lane < 4; ++lane)
        {
            const Quat expectInterp = asQuat(QMP::vpu::fastSlerp2(asVector(a[lane]), asVector(b[lane]), t[lane]));
            // The dot product is summed in pairs: equal within rounding.
            EXPECT_NEAR(outInterp[lane].x, expectInterp.x, 2e-6f) << round << "/" << lane;
            EXPECT_NEAR(outInterp[lane].y, expectInterp.y, 2e-6f) << round << "/" << lane;
            EXPECT_NEAR(outInterp[lane].z, expectInterp.z, 2e-6f) << round << "/" << lane;
            EXPECT_NEAR(outInterp[lane].w, expectInterp.w, 2e-6f) << round << "/" << lane;

            const Quat bPositive = b[lane].w < 0 ? -b[lane] : b[lane];
            const Quat s = asQuat(QMP::vpu::fastSlerp2(identity, asVector(bPositive), t[lane]));
            EXPECT_TRUE(sameBitsVpu(outAdditive[lane], s * a[lane])) << round << "/" << lane;

            Quat d = a[lane] * b[lane].conjugate();
            if (d.w < 0)
                d = -d;
            const Quat expectSub = asQuat(QMP::vpu::fastSlerp2(identity, asVector(d), t[lane]));
            EXPECT_TRUE(sameBitsVpu(outSubtractive[lane], expectSub)) << round << "/" << lane;
        }
    }
}

TEST(Vpu, InterpBlendEndsAndMidpoint)
{
    Quat a[4];
    Quat b[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        a[lane].setZRotation(0.1f * static_cast<float>(lane));
        b[lane].setZRotation(1.0f + 0.1f * static_cast<float>(lane));
    }
    const vector4_t t{{0.0f, 1.0f, 0.5f, 0.5f}};
    QuatMP out;
    out.interpBlend(QuatMP::load(a), QuatMP::load(b), t);
    Quat r[4];
    out.store(r);
    EXPECT_NEAR(r[0].z, a[0].z, 1e-4f);
    EXPECT_NEAR(r[1].z, b[1].z, 1e-4f);
    Quat mid;
    mid.setZRotation(0.7f);
    EXPECT_NEAR(r[2].z, mid.z, 1e-4f);
    EXPECT_NEAR(r[2].w, mid.w, 1e-4f);
}

} // namespace

TEST(Vpu, FastSinCosOfAnglesOutsideTheQuadrantRangeIsDefined)
{
    // Hostile clip ranges reach here: huge, infinite and NaN angles must give
    // a defined answer (UBSan stops on the undefined float-to-int cast).
    const QMP::vpu::vector4_t angles{{3.0e12f, -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN(), 0.5f}};
    QMP::vpu::vector4_t s, c;
    QMP::vpu::fastSinCos4f(angles, s, c);
    EXPECT_LE(std::fabs(s[0]), 1.0f);
    EXPECT_LE(std::fabs(c[0]), 1.0f);
    EXPECT_TRUE(std::isnan(s[1]) && std::isnan(c[1]));
    EXPECT_TRUE(std::isnan(s[2]) && std::isnan(c[2]));
    EXPECT_NEAR(s[3], std::sin(0.5f), 1e-3f);
    EXPECT_NEAR(c[3], std::cos(0.5f), 1e-3f);
}

// Four lanes of ordinary angles take the whole-vector form; every lane must
// give the bits of the one-lane reduction and polynomials, in every quadrant,
// on quadrant boundaries and far out, and beside a lane that needs the
// library functions.
TEST(VpuSinCos, WholeVectorFormGivesTheOneLaneBits)
{
    auto oneLane = [](float a, float& s, float& c) {
        const int32_t n = static_cast<int32_t>(a * 0.636619747f);
        const float r = a - static_cast<float>(n) * 1.57079637f - ((n & 1) ? 1.57079637f : 0.0f);
        const float sign = ((n + 1) & 2) ? -1.0f : 1.0f;
        const float r2 = r * r;
        s = sign * r * (1.0f + r2 * (-0.166134119f + r2 * (0.00766729703f + r2 * 0.0f)));
        c = sign * (1.0f + r2 * (-0.500058115f + r2 * (0.0416572578f + r2 * -0.00131822447f)));
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> small(0.0f, 40.0f);
    std::uniform_real_distribution<float> large(0.0f, 1.0e9f);
    std::vector<float> angles = {0.0f, 1.57079637f, 3.14159274f, 4.71238899f, 6.28318548f, 1.0e9f};
    for (int i = 0; i < 2000; ++i)
        angles.push_back(i % 5 == 4 ? large(rng) : small(rng));
    for (size_t i = 0; i + 4 <= angles.size(); i += 4)
    {
        const vector4_t in{{angles[i], angles[i + 1], angles[i + 2], angles[i + 3]}};
        vector4_t s, c;
        QMP::vpu::fastSinCos4f(in, s, c);
        for (int lane = 0; lane < 4; ++lane)
        {
            float es, ec;
            oneLane(in[lane], es, ec);
            EXPECT_EQ(std::memcmp(&s[lane], &es, 4), 0) << in[lane];
            EXPECT_EQ(std::memcmp(&c[lane], &ec, 4), 0) << in[lane];
        }
    }
    // A lane the reduction cannot take sends all four to the one-lane form.
    const vector4_t mixed{{2.0f, 3.0e12f, 5.0f, 7.0f}};
    vector4_t s, c;
    QMP::vpu::fastSinCos4f(mixed, s, c);
    float es, ec;
    oneLane(5.0f, es, ec);
    EXPECT_EQ(std::memcmp(&s[2], &es, 4), 0);
    EXPECT_EQ(std::memcmp(&c[2], &ec, 4), 0);
}

