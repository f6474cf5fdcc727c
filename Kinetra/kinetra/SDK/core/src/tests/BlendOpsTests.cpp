// Blend operations: the scalar and four-lane quaternion blends, the
// transform-buffer kernels on their full and gather paths, the Blend-2 and
// trajectory delta tasks on hand-built parameters, and the Blend2 weight
// mapping.

#include "KR/AttribDataTypes.h"
#include "KR/Dispatcher.h"
#include "KR/Task.h"
#include "Nodes/Blend2Tasks.h"
#include "Nodes/BlendOps.h"
#include "Nodes/NodeBlend2.h"
#include "Nodes/TrajectoryDeltaBlendTasks.h"
#include "Nodes/internal/BlendLanes.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/Vpu.h"
#include "WeightedBlendReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using KR::BlendOpsBase;
using QMP::Quat;
using QMP::Vector3;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void expectQuat(const Quat& got, const Quat& want, float tolerance, const char* what = "")
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
    EXPECT_NEAR(got.w, want.w, tolerance) << what;
}

void expectVec(const Vector3& got, const Vector3& want, float tolerance, const char* what = "")
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

Quat axisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

Quat randomQuat(std::mt19937& rng)
{
    std::normal_distribution<float> n;
    Quat q{n(rng), n(rng), n(rng), n(rng)};
    q.normalise();
    return q;
}

TEST(BlendQuats, InterpolationEndsAndMidpoint)
{
    const Quat a = axisAngle(0, 0, 1, 0.3f);
    const Quat b = axisAngle(0, 1, 0, 1.1f);
    Quat out;
    BlendOpsBase::interpBlendQuats(&out, &a, &b, 0.0f);
    expectQuat(out, a, 2e-6f, "t 0");
    BlendOpsBase::interpBlendQuats(&out, &a, &b, 1.0f);
    expectQuat(out, b, 2e-6f, "t 1");
    // Orthogonal unit quaternions: both weights sin(pi/4)/sin(pi/2) within the
    // approximation (0.70718).
    const Quat x{1, 0, 0, 0};
    const Quat w{0, 0, 0, 1};
    BlendOpsBase::interpBlendQuats(&out, &w, &x, 0.5f);
    EXPECT_NEAR(out.x, 0.70718f, 2e-5f);
    EXPECT_NEAR(out.w, 0.70718f, 2e-5f);
}

TEST(BlendQuats, OppositeSignsTakeTheShorterArc)
{
    const Quat q = axisAngle(0.6f, 0.8f, 0, 0.9f);
    const Quat minus = -q;
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    {
        Quat out;
        BlendOpsBase::interpBlendQuats(&out, &q, &minus, t);
        expectQuat(out, q, 5e-5f, "q to -q");
    }
}

// A dot product of exactly 0 does not flip the scalar interpolation: the
// result lies between q0 and +q1.
TEST(BlendQuats, AZeroDotProductDoesNotFlip)
{
    const Quat a{1, 0, 0, 0};
    const Quat b{0, 1, 0, 0};
    Quat out;
    BlendOpsBase::interpBlendQuats(&out, &a, &b, 0.5f);
    EXPECT_GT(out.y, 0.7f);
}

TEST(BlendQuats, AdditiveAndSubtractiveEnds)
{
    const Quat q0 = axisAngle(1, 0, 0, 0.4f);
    const Quat q1 = axisAngle(0, 0, 1, -2.0f);
    Quat out;
    BlendOpsBase::additiveBlendQuats(&out, &q0, &q1, 0.0f);
    expectQuat(out, q0, 2e-6f, "additive at 0");
    BlendOpsBase::additiveBlendQuats(&out, &q0, &q1, 1.0f);
    expectQuat(out, q1 * q0, 2e-5f, "additive at 1");
    BlendOpsBase::subtractiveBlendQuats(&out, &q0, &q1, 0.0f);
    expectQuat(out, q1.conjugate(), 2e-6f, "subtractive at 0");
    BlendOpsBase::subtractiveBlendQuats(&out, &q0, &q1, 1.0f);
    expectQuat(out, q0 * q1.conjugate(), 2e-5f, "subtractive at 1");
}

// The four-lane interpolation and addition follow the scalar forms lane by
// lane; the four-lane subtraction applies t to the whole difference.
TEST(BlendQuats, FourLanesFollowTheScalarForms)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> weight(-0.2f, 1.2f);
    for (int round = 0; round < 100; ++round)
    {
        Quat a[4], b[4];
        QMP::vpu::vector4_t t;
        for (int lane = 0; lane < 4; ++lane)
        {
            a[lane] = randomQuat(rng);
            b[lane] = randomQuat(rng);
            t[lane] = weight(rng);
        }
        QMP::vpu::QuatMP interp, additive, subtractive;
        interp.interpBlend(QMP::vpu::QuatMP::load(a), QMP::vpu::QuatMP::load(b), t);
        additive.additiveBlend(QMP::vpu::QuatMP::load(a), QMP::vpu::QuatMP::load(b), t);
        subtractive.subtractiveBlend(QMP::vpu::QuatMP::load(a), QMP::vpu::QuatMP::load(b), QMP::vpu::vector4_t{});
        Quat i4[4], a4[4], s4[4];
        interp.store(i4);
        additive.store(a4);
        subtractive.store(s4);
        for (int lane = 0; lane < 4; ++lane)
        {
            Quat want;
            BlendOpsBase::interpBlendQuats(&want, &a[lane], &b[lane], t[lane]);
            expectQuat(i4[lane], want, 2e-6f, "interp");
            BlendOpsBase::additiveBlendQuats(&want, &a[lane], &b[lane], t[lane]);
            expectQuat(a4[lane], want, 2e-6f, "additive");
            expectQuat(s4[lane], Quat::identity(), 2e-6f, "subtractive at 0");
        }
    }
}

// The four-lane forms flip on the sign bit: a w of -0 flips (the scalar
// additive form, which tests w < 0, does not).
TEST(BlendQuats, FourLanesFlipOnANegativeZero)
{
    const Quat a[4] = {Quat::identity(), Quat::identity(), Quat::identity(), Quat::identity()};
    const Quat negativeZeroW[4] = {{0.6f, 0, 0, -0.0f}, {0.6f, 0, 0, -0.0f}, {0.6f, 0, 0, -0.0f}, {0.6f, 0, 0, -0.0f}};
    QMP::vpu::QuatMP out;
    out.additiveBlend(QMP::vpu::QuatMP::load(a), QMP::vpu::QuatMP::load(negativeZeroW),
                      QMP::vpu::vector4_t::splat(0.5f));
    Quat lanes[4];
    out.store(lanes);
    Quat scalar;
    BlendOpsBase::additiveBlendQuats(&scalar, &a[0], &negativeZeroW[0], 0.5f);
    EXPECT_LT(lanes[0].x, 0.0f); // towards (-0.6, 0, 0, 0)
    EXPECT_GT(scalar.x, 0.0f);
}

// Transform buffers for the kernels, in one allocator.
class BufferTest : public testing::Test
{
protected:
    void SetUp() override { temp = QMP::FastHeapAllocator::create(256 * 1024); }
    void TearDown() override { QMP::FastHeapAllocator::destroy(temp); }

    QMP::DataBuffer* buffer(uint32_t channels)
    {
        return QMP::DataBuffer::createPosQuat(*temp, QMP::DataBuffer::getPosQuatMemoryRequirements(channels), channels);
    }
    // Channel c at position (c + base, 2c, 0), turned by angle (c + 1) x base
    // about z; every channel used except those in `missing`.
    QMP::DataBuffer* source(uint32_t channels, float base, std::vector<uint32_t> missing = {})
    {
        QMP::DataBuffer* b = buffer(channels);
        for (uint32_t c = 0; c < channels; ++c)
        {
            *b->getPosQuatChannelPos(c) = {float(c) + base, 2.0f * float(c), 0.0f, 7.0f};
            *b->getPosQuatChannelQuat(c) = axisAngle(0, 0, 1, float(c + 1) * base);
            b->setChannelUsed(c);
        }
        for (uint32_t c : missing)
            b->setChannelUnused(c);
        b->calculateFullFlag();
        return b;
    }
    QMP::FastHeapAllocator* temp = nullptr;
};

TEST_F(BufferTest, InterpolatingKernelBlendsEveryChannelOnTheFullPath)
{
    // Five channels: the last block of four runs whole past the length.
    QMP::DataBuffer* s0 = source(5, 0.1f);
    QMP::DataBuffer* s1 = source(5, 0.5f);
    QMP::DataBuffer* out = buffer(5);
    BlendOpsBase::blend2InterpAttInterpPos(out, s0, s1, 0.25f);
    for (uint32_t c = 0; c < 5; ++c)
    {
        const Vector3 p0 = *s0->getPosQuatChannelPos(c);
        const Vector3 p1 = *s1->getPosQuatChannelPos(c);
        expectVec(*out->getPosQuatChannelPos(c), p0 + (p1 - p0) * 0.25f, 1e-6f, "position");
        EXPECT_EQ(out->getPosQuatChannelPos(c)->w, 0.0f);
        Quat want;
        BlendOpsBase::interpBlendQuats(&want, s0->getPosQuatChannelQuat(c), s1->getPosQuatChannelQuat(c), 0.25f);
        expectQuat(*out->getPosQuatChannelQuat(c), want, 2e-6f, "attitude");
        EXPECT_TRUE(out->isChannelUsed(c));
    }
    EXPECT_TRUE(out->isFull());
}

// The interpolating kernel's full path gives, channel by channel, the bits of
// the four-lane blend and the position form it is defined by: random
// rotations (half of them against the other source's hemisphere, one pair
// with a dot product of -0), per-channel feather weights or one weight for
// all, and whole blocks past the length.
TEST_F(BufferTest, InterpolatingFullPathGivesTheFourLaneBlendBits)
{
    constexpr uint32_t kChannels = 13;
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    QMP::DataBuffer* s0 = buffer(kChannels);
    QMP::DataBuffer* s1 = buffer(kChannels);
    const uint32_t padded = 16;
    for (uint32_t c = 0; c < padded; ++c)
    {
        *s0->getPosQuatChannelPos(c) = {u(rng), u(rng), u(rng), 5.0f};
        *s1->getPosQuatChannelPos(c) = {u(rng), u(rng), u(rng), 6.0f};
        *s0->getPosQuatChannelQuat(c) = randomQuat(rng);
        *s1->getPosQuatChannelQuat(c) = randomQuat(rng);
    }
    // Every product -0: the pair sums give -0, which flips.
    *s0->getPosQuatChannelQuat(5) = {1.0f, -0.0f, -0.0f, 0.0f};
    *s1->getPosQuatChannelQuat(5) = {-0.0f, 0.6f, 0.8f, -0.0f};
    for (QMP::DataBuffer* b : {s0, s1})
    {
        b->setAllChannelsUsed();
        b->calculateFullFlag();
    }
    const float boneWeights[9] = {1.0f, 0.5f, 0.0f, 0.25f, 1.0f, 0.9f, 0.1f, 0.75f, 0.3f};
    // With bone weights, and without (one weight for every channel).
    std::vector<std::pair<uint32_t, float>> cases;
    for (uint32_t numWeights : {9u, 0u})
        for (float alpha : {0.0f, 0.3f, 0.5f, 1.0f})
            cases.emplace_back(numWeights, alpha);
    for (const auto& [numWeights, alpha] : cases)
    {
        QMP::DataBuffer* out = buffer(kChannels);
        if (numWeights != 0)
            BlendOpsBase::featherBlend2InterpAttInterpPos(out, s0, s1, alpha, numWeights, boneWeights);
        else
            BlendOpsBase::blend2InterpAttInterpPos(out, s0, s1, alpha);
        for (uint32_t block = 0; block < kChannels; block += 4)
        {
            QMP::vpu::vector4_t w;
            for (uint32_t lane = 0; lane < 4; ++lane)
                w[int(lane)] = block + lane < numWeights ? alpha * boneWeights[block + lane] : alpha;
            QMP::vpu::QuatMP blended;
            blended.interpBlend(QMP::vpu::QuatMP::load(s0->getPosQuatChannelQuat(block)),
                                QMP::vpu::QuatMP::load(s1->getPosQuatChannelQuat(block)), w);
            Quat want[4];
            blended.store(want);
            for (uint32_t lane = 0; lane < 4 && block + lane < kChannels; ++lane)
            {
                const uint32_t c = block + lane;
                EXPECT_EQ(std::memcmp(out->getPosQuatChannelQuat(c), &want[lane], sizeof(Quat)), 0)
                    << numWeights << " " << alpha << " " << c;
                const Vector3& p0 = *s0->getPosQuatChannelPos(c);
                const Vector3& p1 = *s1->getPosQuatChannelPos(c);
                const float wl = w[int(lane)];
                const Vector3 wantPos{p0.x + wl * (p1.x - p0.x), p0.y + wl * (p1.y - p0.y),
                                      p0.z + wl * (p1.z - p0.z), 0.0f};
                EXPECT_EQ(std::memcmp(out->getPosQuatChannelPos(c), &wantPos, sizeof(Vector3)), 0)
                    << numWeights << " " << alpha << " " << c;
            }
        }
        EXPECT_TRUE(out->isFull());
    }
}

// A spherical interpolation on the shorter arc, in double precision: the
// blend the fast polynomial form approximates.
Quat slerpReference(const Quat& a, const Quat& bIn, double t)
{
    double b[4] = {bIn.x, bIn.y, bIn.z, bIn.w};
    double d = double(a.x) * b[0] + double(a.y) * b[1] + double(a.z) * b[2] + double(a.w) * b[3];
    if (d < 0.0)
    {
        for (double& v : b)
            v = -v;
        d = -d;
    }
    double w0 = 1.0 - t, w1 = t;
    if (d < 1.0 - 1e-9)
    {
        const double theta = std::acos(d);
        w0 = std::sin((1.0 - t) * theta) / std::sin(theta);
        w1 = std::sin(t * theta) / std::sin(theta);
    }
    return {float(w0 * a.x + w1 * b[0]), float(w0 * a.y + w1 * b[1]), float(w0 * a.z + w1 * b[2]),
            float(w0 * a.w + w1 * b[3])};
}

// The reference blend of one channel: the one-channel fast form (`fast`) or
// the exact slerp, positions lerped in double precision.
struct ChannelPose
{
    Quat att;
    Vector3 pos;
};
ChannelPose blendReference(const ChannelPose& a, const ChannelPose& b, float t, bool fast)
{
    ChannelPose out;
    if (fast)
        BlendOpsBase::interpBlendQuats(&out.att, &a.att, &b.att, t);
    else
        out.att = slerpReference(a.att, b.att, t);
    auto lerp = [t](float p0, float p1) { return float(double(p0) + double(t) * (double(p1) - double(p0))); };
    out.pos = {lerp(a.pos.x, b.pos.x), lerp(a.pos.y, b.pos.y), lerp(a.pos.z, b.pos.z), 0.0f};
    return out;
}

// The full-path kernels against a plain channel-by-channel loop of reference
// blends: the two-source one against the fast form and the exact slerp, the
// weighted blends of the 2x2 grid and of running folds of three and four
// sources against the weighted blend in doubles, their weights worked out in
// doubles from the grid's x and y and from the fold's fractions. Random
// rotations, a third of the other sources' rotations on the far hemisphere,
// one exactly opposite; channel counts that are and are not whole blocks of
// four, eight or sixteen; weights at 0, at 1 and between. The weighted blends
// agree to float rounding.
TEST_F(BufferTest, FullPathKernelsFollowAPlainReferenceLoop)
{
    struct Case
    {
        const char* name;
        float x, y, z;
    };
    const Case weightCases[] = {
        {"all 0", 0.0f, 0.0f, 0.0f},  {"all 1", 1.0f, 1.0f, 1.0f},   {"0 and 1", 0.0f, 1.0f, 0.0f},
        {"1 and 0", 1.0f, 0.0f, 1.0f}, {"between", 0.3f, 0.6f, 0.85f}, {"near ends", 1e-4f, 0.9999f, 0.5f},
    };
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (uint32_t channels : {1u, 3u, 4u, 5u, 7u, 8u, 12u, 13u, 16u, 20u, 28u, 33u, 60u, 61u, 128u})
    {
        QMP::DataBuffer* s[4];
        for (QMP::DataBuffer*& b : s)
        {
            b = buffer(channels);
            for (uint32_t c = 0; c < channels; ++c)
            {
                *b->getPosQuatChannelPos(c) = {u(rng), u(rng), u(rng), 3.0f};
                *b->getPosQuatChannelQuat(c) = randomQuat(rng);
            }
            b->setAllChannelsUsed();
            b->calculateFullFlag();
        }
        for (uint32_t c = 0; c < channels; ++c)
        {
            const Quat& q0 = *s[0]->getPosQuatChannelQuat(c);
            for (int i = 1; i < 4; ++i)
            {
                Quat& q = *s[i]->getPosQuatChannelQuat(c);
                if (c % 3 == 1 && q.dot(q0) > 0.0f)
                    q = -q;
            }
        }
        *s[1]->getPosQuatChannelQuat(channels / 2) = -*s[0]->getPosQuatChannelQuat(channels / 2);
        auto pose = [&s](int i, uint32_t c) {
            return ChannelPose{*s[i]->getPosQuatChannelQuat(c), *s[i]->getPosQuatChannelPos(c)};
        };
        QMP::DataBuffer* out = buffer(channels);
        for (const Case& w : weightCases)
        {
            BlendOpsBase::blend2InterpAttInterpPos(out, s[0], s[1], w.x);
            EXPECT_TRUE(out->isFull());
            for (bool fast : {true, false})
                for (uint32_t c = 0; c < channels; ++c)
                {
                    const ChannelPose want = blendReference(pose(0, c), pose(1, c), w.x, fast);
                    const std::string what = std::to_string(channels) + " channels, " + w.name + ", channel " +
                                             std::to_string(c) + (fast ? ", fast form" : ", exact slerp");
                    expectQuat(*out->getPosQuatChannelQuat(c), want.att, fast ? 2e-6f : 1.6e-4f, what.c_str());
                    expectVec(*out->getPosQuatChannelPos(c), want.pos, 1e-5f, what.c_str());
                    EXPECT_EQ(out->getPosQuatChannelPos(c)->w, 0.0f) << what;
                }

            const double x = w.x, y = w.y;
            const double grid[4] = {(1 - x) * (1 - y), x * (1 - y), (1 - x) * y, x * y};
            const float fractions[4] = {0.0f, w.x, w.y, w.z};
            const double fold3[3] = {(1 - x) * (1 - y), x * (1 - y), y};
            const double fold4[4] = {(1 - x) * (1 - y) * (1 - double(w.z)), x * (1 - y) * (1 - double(w.z)),
                                     y * (1 - double(w.z)), w.z};
            struct Weighted
            {
                const char* name;
                int count;
                const double* weights;
            };
            for (const Weighted& k : {Weighted{"grid", 4, grid}, Weighted{"fold of three", 3, fold3},
                                      Weighted{"fold of four", 4, fold4}})
            {
                if (k.weights == grid)
                    BlendOpsBase::blend2x2InterpAttInterpPos(out, s, w.x, w.y);
                else
                {
                    float weights[4];
                    BlendOpsBase::foldWeights(fractions, uint32_t(k.count), weights);
                    BlendOpsBase::blendWeightedInterpAttInterpPosFull(out, s, weights, uint32_t(k.count));
                }
                EXPECT_TRUE(out->isFull());
                for (uint32_t c = 0; c < channels; ++c)
                {
                    blendtest::Pose poses[4];
                    for (int i = 0; i < 4; ++i)
                        poses[i] = {pose(i, c).att, pose(i, c).pos};
                    const blendtest::Pose want = blendtest::weightedReference(poses, k.weights, size_t(k.count));
                    const std::string what = std::to_string(channels) + " channels, " + w.name + ", " + k.name +
                                             ", channel " + std::to_string(c);
                    expectQuat(*out->getPosQuatChannelQuat(c), want.att, 1e-6f, what.c_str());
                    expectVec(*out->getPosQuatChannelPos(c), want.pos, 4e-6f, what.c_str());
                    EXPECT_EQ(out->getPosQuatChannelPos(c)->w, 0.0f) << what;
                }
            }
        }
    }
}

// The one-weight interpolating blend of one channel written out in scalar
// floats, in the vector kernels' order of operations: the dot product summed
// in pairs, the far hemisphere taken on its sign bit (so -0 flips too), the
// weight polynomials' cubics at the shorter arc's dot product, each weight
// divided by c + 1, and positions lerped with their fourth float cleared.
ChannelPose scalarKernelBlend(const ChannelPose& a, const ChannelPose& b, float t)
{
    const Quat& p = a.att;
    const Quat& q = b.att;
    float c = (p.x * q.x + p.y * q.y) + (p.z * q.z + p.w * q.w);
    const bool flip = std::signbit(c);
    if (flip)
        c = -c;
    const float h0 = 1.5709944f + c * (0.56429297f + c * (-0.17836577f + c * 0.043199494f));
    const float g = -0.6461396f + c * (0.5945658f + c * (0.08610324f + c * -0.03465123f));
    const float e = 0.07949824f + c * (-0.1730437f + c * (0.10792796f + c * -0.014393978f));
    const float k = -0.004354103f + c * (0.014189627f + c * (-0.015671898f + c * 0.0058487062f));
    const float cPlusOne = c + 1.0f;
    auto weight = [&](float u) {
        const float u2 = u * u;
        return (u * (h0 + u2 * (g + u2 * (e + u2 * k)))) / cPlusOne;
    };
    float w1 = weight(t);
    if (flip)
        w1 = -w1;
    const float w0 = weight(1.0f - t);
    ChannelPose out;
    out.att = {w0 * p.x + w1 * q.x, w0 * p.y + w1 * q.y, w0 * p.z + w1 * q.z, w0 * p.w + w1 * q.w};
    const Vector3& p0 = a.pos;
    const Vector3& p1 = b.pos;
    out.pos = {p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), p0.z + t * (p1.z - p0.z), 0.0f};
    return out;
}

// Every channel count up to 70, and 128: whole blocks and every part block of
// every lane width, one to four blocks a step, and a large rig.
std::vector<uint32_t> ChannelCountsUpTo70And128()
{
    std::vector<uint32_t> counts;
    for (uint32_t n = 1; n <= 70; ++n)
        counts.push_back(n);
    counts.push_back(128);
    return counts;
}

// The one-pass blends (two sources, weighted blends of one to five sources)
// at every vector width this processor runs, against the scalar form channel
// by channel, to the bit: random rotations (a third of them on the far
// hemisphere, one exactly opposite, and in one channel rotations whose
// weighted sum cancels) and positions, random weights and the ends, every
// channel count up to 70 and 128 (whole blocks and every part block of every
// width, one to four blocks a step), the padding channels included. The kernels take the widest width; a game's outcome
// must not hang on which that is.
TEST_F(BufferTest, EveryWidthGivesTheScalarBlendBits)
{
    using KR::blendlanes::Width;
    std::vector<Width> widths{Width::Four};
    if (KR::blendlanes::widest() != Width::Four)
        widths.push_back(Width::Eight);
    if (KR::blendlanes::widest() == Width::Sixteen)
        widths.push_back(Width::Sixteen);
    std::mt19937 rng(160);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    constexpr uint32_t kSources = 5;
    const std::vector<uint32_t> counts = ChannelCountsUpTo70And128();
    uint8_t* const mark = temp->getCurrent();
    for (uint32_t n : counts)
    {
        temp->setCurrent(mark);
        const uint32_t padded = (n + 3) & ~3u;
        Vector3* pos[kSources];
        Quat* att[kSources];
        for (uint32_t i = 0; i < kSources; ++i)
        {
            QMP::DataBuffer* b = buffer(n);
            pos[i] = b->getPosQuatChannelPos(0);
            att[i] = b->getPosQuatChannelQuat(0);
            for (uint32_t c = 0; c < padded; ++c)
            {
                pos[i][c] = {u(rng), u(rng), u(rng), u(rng)};
                att[i][c] = randomQuat(rng);
                if (i > 0 && c % 3 == 1 && att[i][c].dot(att[0][c]) > 0.0f)
                    att[i][c] = -att[i][c];
            }
        }
        att[1][n / 2] = -att[0][n / 2];
        // Rotations that cancel in pairs: with the weights below, the sums of
        // the first one (weight 0), of three and of five have no length.
        const uint32_t cancelling = n / 3;
        const Quat pairs[kSources] = {{0, 0, 0, 1}, {1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}};
        for (uint32_t i = 0; i < kSources; ++i)
            att[i][cancelling] = pairs[i];
        QMP::DataBuffer* out = buffer(n);
        Vector3* outPos = out->getPosQuatChannelPos(0);
        Quat* outAtt = out->getPosQuatChannelQuat(0);
        auto pose = [&](uint32_t i, uint32_t c) { return ChannelPose{att[i][c], pos[i][c]}; };
        const float ends[] = {0.0f, 1.0f, 0.5f};
        float w[kSources];
        for (uint32_t i = 0; i < kSources; ++i)
            w[i] = n % 5 == 0 ? ends[i % 3] : unit(rng);
        if (n % 7 == 3)
        {
            const float cancel[kSources] = {0.0f, 0.5f, 0.5f, 0.25f, 0.25f};
            std::copy(cancel, cancel + kSources, w);
        }
        const Vector3* const cpos[kSources] = {pos[0], pos[1], pos[2], pos[3], pos[4]};
        const Quat* const catt[kSources] = {att[0], att[1], att[2], att[3], att[4]};
        for (Width width : widths)
        {
            const std::string at = std::to_string(n) + " channels, width " + std::to_string(int(width));
            auto expectBits = [&](const char* kernel, uint32_t from, auto&& want) {
                for (uint32_t c = from; c < padded; ++c)
                {
                    const ChannelPose r = want(c);
                    EXPECT_EQ(std::memcmp(&outAtt[c], &r.att, sizeof(Quat)), 0)
                        << kernel << ", " << at << ", channel " << c;
                    EXPECT_EQ(std::memcmp(&outPos[c], &r.pos, sizeof(Vector3)), 0)
                        << kernel << ", " << at << ", channel " << c;
                }
            };
            KR::blendlanes::twoPose(width, pos[0], pos[1], att[0], att[1], w[1], n, outPos, outAtt);
            expectBits("two sources", 0, [&](uint32_t c) { return scalarKernelBlend(pose(0, c), pose(1, c), w[1]); });
            for (uint32_t count = 1; count <= kSources; ++count)
            {
                KR::blendlanes::weighted(width, cpos, catt, w, count, n, outPos, outAtt);
                const std::string kernel = "weighted blend of " + std::to_string(count);
                expectBits(kernel.c_str(), 0, [&](uint32_t c) {
                    const Quat* a[kSources];
                    const Vector3* p[kSources];
                    for (uint32_t j = 0; j < count; ++j)
                    {
                        a[j] = &att[j][c];
                        p[j] = &pos[j][c];
                    }
                    ChannelPose r;
                    BlendOpsBase::blendWeightedChannel(&r.att, &r.pos, a, p, w, count);
                    return r;
                });
            }
            if (testing::Test::HasFailure())
                return;
        }
    }
}

// The buffer blends of full sources (two by one weight, two to five by
// their weights, the 2x2 grid), whichever path a rig's size takes them
// through, give every channel the bits of the scalar forms, the padding
// channels too, over an output that held other values; the output's flags
// are the union of the sources' words and it is full. Sources longer than
// the output, every channel count up to 70 and 128.
TEST_F(BufferTest, FullBufferBlendsGiveTheScalarBitsAtEverySize)
{
    constexpr uint32_t kSources = 5;
    std::mt19937 rng(2718);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const std::vector<uint32_t> counts = ChannelCountsUpTo70And128();
    uint8_t* const mark = temp->getCurrent();
    for (uint32_t n : counts)
    {
        temp->setCurrent(mark);
        const uint32_t padded = (n + 3) & ~3u;
        QMP::DataBuffer* s[kSources];
        for (uint32_t i = 0; i < kSources; ++i)
        {
            // Every other size, the later sources hold channels past the output's.
            const uint32_t length = i > 0 && n % 2 == 1 ? n + 9 : n;
            s[i] = buffer(length);
            for (uint32_t c = 0; c < ((length + 3) & ~3u); ++c)
            {
                *s[i]->getPosQuatChannelPos(c) = {u(rng), u(rng), u(rng), u(rng)};
                Quat q = randomQuat(rng);
                if (i > 0 && c % 3 == 1 && q.dot(*s[0]->getPosQuatChannelQuat(std::min(c, padded - 1))) > 0.0f)
                    q = -q;
                *s[i]->getPosQuatChannelQuat(c) = q;
            }
            s[i]->setAllChannelsUsed();
            // Source 0 without the bits past its last channel (the flags
            // taken whole set them): the output's last word is the union's.
            if (i == 0 && n % 32 != 0)
                s[i]->m_usedFlags->words()[n / 32] &= ~0u << (32 - n % 32);
            s[i]->calculateFullFlag();
            ASSERT_TRUE(s[i]->isFull());
        }
        float w[kSources];
        for (float& weight : w)
            weight = unit(rng);
        if (n % 5 == 0)
        {
            w[1] = 1.0f;
            w[2] = 0.0f;
        }
        QMP::DataBuffer* out = buffer(n);
        auto pose = [&](uint32_t i, uint32_t c) {
            return ChannelPose{*s[i]->getPosQuatChannelQuat(c), *s[i]->getPosQuatChannelPos(c)};
        };
        auto weighted = [&](uint32_t c, const float* weights, uint32_t count) {
            const Quat* a[kSources];
            const Vector3* p[kSources];
            for (uint32_t j = 0; j < count; ++j)
            {
                a[j] = s[j]->getPosQuatChannelQuat(c);
                p[j] = s[j]->getPosQuatChannelPos(c);
            }
            ChannelPose r;
            BlendOpsBase::blendWeightedChannel(&r.att, &r.pos, a, p, weights, count);
            return r;
        };
        auto expectOut = [&](const std::string& what, uint32_t sources, auto&& want) {
            for (uint32_t c = 0; c < padded; ++c)
            {
                const ChannelPose r = want(c);
                EXPECT_EQ(std::memcmp(out->getPosQuatChannelQuat(c), &r.att, sizeof(Quat)), 0)
                    << what << ", channel " << c;
                EXPECT_EQ(std::memcmp(out->getPosQuatChannelPos(c), &r.pos, sizeof(Vector3)), 0)
                    << what << ", channel " << c;
            }
            for (uint32_t word = 0; word < out->m_usedFlags->wordCount; ++word)
            {
                uint32_t held = 0;
                for (uint32_t i = 0; i < sources; ++i)
                    held |= s[i]->m_usedFlags->words()[word];
                EXPECT_EQ(out->m_usedFlags->words()[word], held) << what << ", flag word " << word;
            }
            EXPECT_TRUE(out->isFull()) << what;
        };
        // What the output held: bits no blend gives.
        auto spoil = [&] {
            std::memset(out->getPosQuatChannelPos(0), 0xff, sizeof(Vector3) * padded);
            std::memset(out->getPosQuatChannelQuat(0), 0xff, sizeof(Quat) * padded);
            out->m_full = 0;
        };
        const std::string at = std::to_string(n) + " channels";

        spoil();
        BlendOpsBase::blend2InterpAttInterpPos(out, s[0], s[1], w[1]);
        expectOut("two sources, " + at, 2, [&](uint32_t c) { return scalarKernelBlend(pose(0, c), pose(1, c), w[1]); });

        for (uint32_t count = 2; count <= kSources; ++count)
        {
            spoil();
            BlendOpsBase::blendWeightedInterpAttInterpPosFull(out, s, w, count);
            expectOut("weighted blend of " + std::to_string(count) + ", " + at, count,
                      [&](uint32_t c) { return weighted(c, w, count); });
        }

        spoil();
        const float x = w[3], y = w[4];
        BlendOpsBase::blend2x2InterpAttInterpPos(out, s, x, y);
        const float grid[4] = {(1.0f - x) * (1.0f - y), x * (1.0f - y), (1.0f - x) * y, x * y};
        expectOut("2x2 grid, " + at, 4, [&](uint32_t c) { return weighted(c, grid, 4); });
        if (testing::Test::HasFailure())
            return;
    }
}

// Interpolating kernels clamp the weight (1.7 -> 1, NaN -> 0); additive ones
// take it as given.
TEST_F(BufferTest, WeightClampDependsOnTheAttitudeMode)
{
    QMP::DataBuffer* s0 = source(4, 0.1f);
    QMP::DataBuffer* s1 = source(4, 0.5f);
    QMP::DataBuffer* out = buffer(4);
    BlendOpsBase::blend2InterpAttInterpPos(out, s0, s1, 1.7f);
    expectVec(*out->getPosQuatChannelPos(2), *s1->getPosQuatChannelPos(2), 1e-6f, "1.7 clamps to 1");
    BlendOpsBase::blend2InterpAttInterpPos(out, s0, s1, kNaN);
    expectVec(*out->getPosQuatChannelPos(2), *s0->getPosQuatChannelPos(2), 1e-6f, "NaN gives 0");
    BlendOpsBase::blend2AddAttAddPos(out, s0, s1, 1.7f);
    const Vector3 p0 = *s0->getPosQuatChannelPos(2);
    const Vector3 p1 = *s1->getPosQuatChannelPos(2);
    expectVec(*out->getPosQuatChannelPos(2), p0 + p1 * 1.7f, 1e-5f, "additive 1.7");
}

TEST_F(BufferTest, GatherPathCopiesOrSkipsChannelsBySource)
{
    // Channel 3 missing in source 0 only, channel 5 in both.
    QMP::DataBuffer* s0 = source(7, 0.1f, {3, 5});
    QMP::DataBuffer* s1 = source(7, 0.5f, {5});
    const Vector3 sentinel{99, 99, 99, 99};
    QMP::DataBuffer* out = buffer(7);
    *out->getPosQuatChannelPos(5) = sentinel;
    BlendOpsBase::blend2InterpAttInterpPos(out, s0, s1, 0.5f);
    expectVec(*out->getPosQuatChannelPos(3), *s1->getPosQuatChannelPos(3), 0.0f, "from source 1");
    EXPECT_TRUE(out->isChannelUsed(3));
    expectVec(*out->getPosQuatChannelPos(5), sentinel, 0.0f, "untouched");
    EXPECT_FALSE(out->isChannelUsed(5));
    EXPECT_FALSE(out->isFull());
    const Vector3 p0 = *s0->getPosQuatChannelPos(6);
    const Vector3 p1 = *s1->getPosQuatChannelPos(6);
    expectVec(*out->getPosQuatChannelPos(6), p0 + (p1 - p0) * 0.5f, 1e-6f, "blended");

    // Additive: flags are source 0's; a channel of source 1 alone is not
    // written.
    QMP::DataBuffer* add = buffer(7);
    *add->getPosQuatChannelPos(3) = sentinel;
    BlendOpsBase::blend2AddAttAddPos(add, s0, s1, 0.5f);
    expectVec(*add->getPosQuatChannelPos(3), sentinel, 0.0f, "source 1 alone");
    for (uint32_t c = 0; c < 7; ++c)
        EXPECT_EQ(add->isChannelUsed(c), s0->isChannelUsed(c)) << c;
    EXPECT_EQ(add->isFull(), s0->isFull());
}

// The one-weight interpolating blend of random poses, full and with absent
// channels, every channel count from 1 to 130, against a plain per-channel
// loop: a channel both sources hold is the scalar interpolation and lerp, one
// held by one source is that source's, one held by neither keeps what the
// output held. The feather blend with every bone weight 1 gives the same
// weights through the four-lane gather, so its bits are the blend's too.
TEST_F(BufferTest, TwoPoseBlendOfPosesWithAbsentChannelsFollowsAPlainLoop)
{
    struct Pattern
    {
        const char* name;
        uint32_t absentIn0, absentIn1; // one in this many, none for 0
    };
    const Pattern patterns[] = {
        {"full", 0, 0}, {"source 0 lacks some", 5, 0}, {"source 1 lacks some", 0, 3}, {"both lack some", 4, 7},
        {"most absent", 2, 2},
    };
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    std::uniform_int_distribution<uint32_t> pick(0, 27);
    const Vector3 sentinelPos{99.0f, -99.0f, 99.0f, 5.0f};
    const Quat sentinelAtt{0.5f, 0.5f, -0.5f, 0.5f};
    for (uint32_t channels = 1; channels <= 130; ++channels)
        for (const Pattern& pattern : patterns)
            for (float alpha : {0.3f, 0.85f, 1.0f})
            {
                uint8_t* const mark = temp->getCurrent();
                QMP::DataBuffer* s[2];
                for (int i = 0; i < 2; ++i)
                {
                    const uint32_t every = i == 0 ? pattern.absentIn0 : pattern.absentIn1;
                    s[i] = buffer(channels);
                    for (uint32_t c = 0; c < channels; ++c)
                    {
                        *s[i]->getPosQuatChannelPos(c) = {u(rng), u(rng), u(rng), 2.0f};
                        *s[i]->getPosQuatChannelQuat(c) = randomQuat(rng);
                        if (every == 0 || pick(rng) % every != 0)
                            s[i]->setChannelUsed(c);
                    }
                    s[i]->calculateFullFlag();
                }
                QMP::DataBuffer* outs[2] = {buffer(channels), buffer(channels)};
                for (QMP::DataBuffer* out : outs)
                    for (uint32_t c = 0; c < channels; ++c)
                    {
                        *out->getPosQuatChannelPos(c) = sentinelPos;
                        *out->getPosQuatChannelQuat(c) = sentinelAtt;
                    }
                BlendOpsBase::blend2InterpAttInterpPos(outs[0], s[0], s[1], alpha);
                const std::vector<float> ones(channels, 1.0f);
                BlendOpsBase::featherBlend2InterpAttInterpPos(outs[1], s[0], s[1], alpha, channels, ones.data());

                const QMP::DataBuffer* out = outs[0];
                bool inEither = true;
                for (uint32_t c = 0; c < channels; ++c)
                {
                    const std::string what = std::to_string(channels) + " channels, " + pattern.name + ", alpha " +
                                             std::to_string(alpha) + ", channel " + std::to_string(c);
                    const bool in0 = s[0]->isChannelUsed(c);
                    const bool in1 = s[1]->isChannelUsed(c);
                    inEither = inEither && (in0 || in1);
                    const Vector3& gotPos = *out->getPosQuatChannelPos(c);
                    const Quat& gotAtt = *out->getPosQuatChannelQuat(c);
                    EXPECT_EQ(out->isChannelUsed(c), in0 || in1) << what;
                    EXPECT_EQ(std::memcmp(&gotPos, outs[1]->getPosQuatChannelPos(c), sizeof(Vector3)), 0) << what;
                    EXPECT_EQ(std::memcmp(&gotAtt, outs[1]->getPosQuatChannelQuat(c), sizeof(Quat)), 0) << what;
                    if (in0 && in1)
                    {
                        const Vector3& p0 = *s[0]->getPosQuatChannelPos(c);
                        const Vector3& p1 = *s[1]->getPosQuatChannelPos(c);
                        Quat want;
                        BlendOpsBase::interpBlendQuats(&want, s[0]->getPosQuatChannelQuat(c),
                                                       s[1]->getPosQuatChannelQuat(c), alpha);
                        expectQuat(gotAtt, want, 2e-6f, what.c_str());
                        expectVec(gotPos, p0 + (p1 - p0) * alpha, 1e-5f, what.c_str());
                        EXPECT_EQ(gotPos.w, 0.0f) << what;
                    }
                    else
                    {
                        const QMP::DataBuffer* from = in0 ? s[0] : s[1];
                        const Vector3& wantPos = in0 || in1 ? *from->getPosQuatChannelPos(c) : sentinelPos;
                        const Quat& wantAtt = in0 || in1 ? *from->getPosQuatChannelQuat(c) : sentinelAtt;
                        expectVec(gotPos, wantPos, 0.0f, what.c_str());
                        EXPECT_EQ(gotPos.w, wantPos.w) << what;
                        expectQuat(gotAtt, wantAtt, 0.0f, what.c_str());
                    }
                }
                EXPECT_EQ(out->isFull(), inEither) << channels << " channels, " << pattern.name;
                temp->setCurrent(mark);
                if (testing::Test::HasFailure())
                    return;
            }
}

TEST_F(BufferTest, FeatherWeightsPerChannelOnBothPaths)
{
    const float boneWeights[5] = {1.0f, 0.5f, 0.0f, 0.25f, 1.0f};
    for (bool partial : {false, true})
    {
        QMP::DataBuffer* s0 = source(8, 0.1f, partial ? std::vector<uint32_t>{7} : std::vector<uint32_t>{});
        QMP::DataBuffer* s1 = source(8, 0.5f);
        QMP::DataBuffer* out = buffer(8);
        BlendOpsBase::featherBlend2InterpAttInterpPos(out, s0, s1, 0.8f, 5, boneWeights);
        for (uint32_t c = 0; c < 7; ++c)
        {
            const float w = c < 5 ? 0.8f * boneWeights[c] : 0.8f;
            const Vector3 p0 = *s0->getPosQuatChannelPos(c);
            const Vector3 p1 = *s1->getPosQuatChannelPos(c);
            expectVec(*out->getPosQuatChannelPos(c), p0 + (p1 - p0) * w, 1e-6f, partial ? "partial" : "full");
        }
    }
}

TEST_F(BufferTest, SubtractiveAndCarriedPositionKernels)
{
    QMP::DataBuffer* s0 = source(4, 0.1f);
    QMP::DataBuffer* s1 = source(4, 0.5f);
    QMP::DataBuffer* out = buffer(4);
    BlendOpsBase::blend2SubtractAttSubtractPos(out, s0, s1, 0.0f);
    for (uint32_t c = 0; c < 4; ++c)
    {
        expectQuat(*out->getPosQuatChannelQuat(c), Quat::identity(), 2e-6f, "identity at 0");
        expectVec(*out->getPosQuatChannelPos(c), {0, 0, 0}, 0.0f, "zero at 0");
    }
    BlendOpsBase::blend2AddAttInterpPos(out, s0, s1, 0.5f);
    EXPECT_EQ(out->getPosQuatChannelPos(2)->x, s0->getPosQuatChannelPos(2)->x);
    EXPECT_EQ(out->getPosQuatChannelPos(2)->w, 7.0f); // copied whole
}

// Task parameters over attributes made here.
class TaskTest : public BufferTest
{
protected:
    void SetUp() override
    {
        BufferTest::SetUp();
        dispatcher = KR::DispatcherBasic::create();
        dispatcher->setTempMemoryAllocator(temp);
        dispatcher->setPersistentMemoryAllocator(temp);
    }
    void TearDown() override
    {
        dispatcher->destroy();
        BufferTest::TearDown();
    }
    KR::AttribDataHandle transforms(QMP::DataBuffer* from)
    {
        KR::AttribDataHandle h;
        QMP::Memory::Requirements bufferReqs;
        KR::AttribDataTransformBuffer::getMemoryRequirements(from->getLength(), bufferReqs);
        KR::AttribDataTransformBuffer::create(h, *temp, bufferReqs, from->getLength());
        QMP::DataBuffer* b = static_cast<KR::AttribDataTransformBuffer*>(h.m_attribData)->m_transformBuffer.get();
        for (uint32_t c = 0; c < from->getLength(); ++c)
        {
            *b->getPosQuatChannelPos(c) = *from->getPosQuatChannelPos(c);
            *b->getPosQuatChannelQuat(c) = *from->getPosQuatChannelQuat(c);
            if (from->isChannelUsed(c))
                b->setChannelUsed(c);
        }
        b->calculateFullFlag();
        return h;
    }
    KR::AttribDataHandle weight(float value)
    {
        KR::AttribDataHandle h;
        KR::AttribDataFloat::create(h, *temp, value);
        return h;
    }
    KR::AttribDataHandle delta(const Quat& att, const Vector3& pos, bool filteredOut = false)
    {
        KR::AttribDataHandle h;
        auto* d = static_cast<KR::AttribDataTrajectoryDeltaTransform*>(
            KR::createFixedAttrib(h, *temp, KR::ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM));
        d->m_deltaAtt = att;
        d->m_deltaPos = pos;
        d->m_filteredOut = filteredOut ? 1 : 0;
        return h;
    }
    KR::AttribDataHandle floats(std::vector<float> values)
    {
        KR::AttribDataHandle h;
        auto* a = static_cast<KR::AttribDataArray*>(KR::AttribDataArray::create(
            h, *temp, KR::ATTRIB_TYPE_FLOAT_ARRAY, static_cast<uint32_t>(values.size())));
        for (size_t i = 0; i < values.size(); ++i)
            a->values<float>()[i] = values[i];
        return h;
    }
    // Runs a task with parameter 0 the output; answers its attribute.
    KR::AttribData* run(KR::Dispatcher::TaskFn fn, std::vector<KR::AttribDataHandle> inputs)
    {
        params.assign(inputs.size() + 1, KR::TaskParameter{});
        params[0].m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
        for (size_t i = 0; i < inputs.size(); ++i)
            params[i + 1].m_attribDataHandle = inputs[i];
        KR::Dispatcher::TaskParameters p{params.data(), static_cast<uint32_t>(params.size()), dispatcher};
        fn(&p);
        return params[0].m_attribDataHandle.m_attribData;
    }
    QMP::DataBuffer* runBlend2(KR::Dispatcher::TaskFn fn, QMP::DataBuffer* s0, QMP::DataBuffer* s1, float w)
    {
        return static_cast<KR::AttribDataTransformBuffer*>(run(fn, {transforms(s0), transforms(s1), weight(w)}))
            ->m_transformBuffer.get();
    }
    const KR::AttribDataTrajectoryDeltaTransform* runDelta(KR::Dispatcher::TaskFn fn,
                                                           std::vector<KR::AttribDataHandle> inputs)
    {
        return static_cast<const KR::AttribDataTrajectoryDeltaTransform*>(run(fn, inputs));
    }
    KR::DispatcherBasic* dispatcher = nullptr;
    std::vector<KR::TaskParameter> params;
};

TEST_F(TaskTest, SlerpTrajectoryUsesTheClampedWeightOnChannel0)
{
    QMP::DataBuffer* s0 = source(4, 0.1f);
    QMP::DataBuffer* s1 = source(4, 0.5f);
    // Task 90 at 1.5: the transforms add by 1.5, channel 0 blends by 1.
    QMP::DataBuffer* out = runBlend2(KR::TaskBlend2TrajectoryAndTransformsAddAttAddPosSlerpTraj, s0, s1, 1.5f);
    const Vector3 p0 = *s0->getPosQuatChannelPos(2);
    const Vector3 p1 = *s1->getPosQuatChannelPos(2);
    expectVec(*out->getPosQuatChannelPos(2), p0 + p1 * 1.5f, 1e-5f, "transforms by 1.5");
    Vector3 want;
    Vector3::slerp(want, *s0->getPosQuatChannelPos(0), *s1->getPosQuatChannelPos(0), 1.0f);
    expectVec(*out->getPosQuatChannelPos(0), want, 1e-6f, "trajectory slerp at 1");

    // Task 94 at 0: channel 0's attitude is the scalar subtraction's conj(q1).
    out = runBlend2(KR::TaskBlend2TrajectoryAndTransformsSubtractAttSubtractPosSlerpTraj, s0, s1, 0.0f);
    expectQuat(*out->getPosQuatChannelQuat(0), s1->getPosQuatChannelQuat(0)->conjugate(), 2e-6f, "conj");
    expectVec(*out->getPosQuatChannelPos(0), *s0->getPosQuatChannelPos(0), 1e-6f, "source 0 position");
    expectQuat(*out->getPosQuatChannelQuat(3), Quat::identity(), 2e-6f, "other channels identity");

    // Neither source holds channel 0: identity, zero and the flag clear.
    out = runBlend2(KR::TaskBlend2TrajectoryAndTransformsInterpAttInterpPosSlerpTraj, source(4, 0.1f, {0}),
                    source(4, 0.5f, {0}), 0.5f);
    EXPECT_FALSE(out->isChannelUsed(0));
    expectQuat(*out->getPosQuatChannelQuat(0), Quat::identity(), 0.0f, "identity");
}

TEST_F(TaskTest, PassTrajectoryTakesTheSourcesFlag)
{
    QMP::DataBuffer* s0 = source(4, 0.1f);
    QMP::DataBuffer* s1 = source(4, 0.5f, {0});
    // Task 100 passes source 1's channel 0: its flag is clear afterwards though
    // the kernel had set it; the full flag stays as the kernel left it.
    QMP::DataBuffer* out = runBlend2(KR::TaskBlend2TransformsAddAttAddPosPassDestTraj, s0, s1, 0.5f);
    EXPECT_FALSE(out->isChannelUsed(0));
    EXPECT_TRUE(out->isFull());
    out = runBlend2(KR::TaskBlend2TransformsInterpAttInterpPosPassSourceTraj, s0, s1, 0.5f);
    EXPECT_TRUE(out->isChannelUsed(0));
    expectVec(*out->getPosQuatChannelPos(0), *s0->getPosQuatChannelPos(0), 0.0f, "source 0's");
}

TEST_F(TaskTest, TrajectoryDeltaBlend2)
{
    const Quat a = axisAngle(0, 1, 0, 0.2f);
    const Quat b = axisAngle(0, 1, 0, 1.0f);
    const struct
    {
        const char* name;
        KR::Dispatcher::TaskFn fn;
        float weight;
        Vector3 p0, p1, expected;
    } cases[] = {
        {"-0.5 interpolates as 0", KR::TaskBlend2TrajectoryDeltaTransformsInterpAttInterpPos, -0.5f, {1, 0, 0},
         {3, 0, 0}, {1, 0, 0}},
        {"NaN interpolates as 0", KR::TaskBlend2TrajectoryDeltaTransformsInterpAttInterpPos, kNaN, {1, 0, 0},
         {3, 0, 0}, {1, 0, 0}},
        {"1.7 as 1", KR::TaskBlend2TrajectoryDeltaTransformsInterpAttInterpPos, 1.7f, {1, 0, 0}, {3, 0, 0},
         {3, 0, 0}},
        {"add", KR::TaskBlend2TrajectoryDeltaTransformsAddAttAddPos, 0.5f, {1, 0, 0}, {3, 0, 0}, {2.5f, 0, 0}},
        {"subtract", KR::TaskBlend2TrajectoryDeltaTransformsSubtractAttSubtractPos, 0.5f, {3, 0, 0}, {1, 0, 0},
         {1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const auto* out = runDelta(c.fn, {delta(a, c.p0), delta(b, c.p1), weight(c.weight)});
        expectVec(out->m_deltaPos, c.expected, 1e-6f, c.name);
        EXPECT_FALSE(out->m_filteredOut) << c.name;
        EXPECT_TRUE(std::isfinite(out->m_deltaAtt.w)) << c.name;
    }
    // Filtered-out sources take no part; both filtered out is filtered out.
    const auto* one = runDelta(KR::TaskBlend2TrajectoryDeltaTransformsInterpAttInterpPos,
                               {delta(a, {1, 0, 0}), delta(b, {3, 0, 0}, true), weight(0.9f)});
    expectVec(one->m_deltaPos, {1, 0, 0}, 0.0f, "source 0 exactly");
    expectQuat(one->m_deltaAtt, a, 0.0f);
    const auto* none = runDelta(KR::TaskBlend2TrajectoryDeltaTransformsInterpAttInterpPos,
                                {delta(a, {1, 0, 0}, true), delta(b, {3, 0, 0}, true), weight(0.9f)});
    EXPECT_TRUE(none->m_filteredOut);
    expectQuat(none->m_deltaAtt, Quat::identity(), 0.0f);
}

TEST_F(TaskTest, TrajectoryDeltaBlend2x2WeightsWithTwoSourcesLeft)
{
    const Quat id = Quat::identity();
    auto run2x2 = [&](bool f0, bool f1, bool f2, bool f3, float x, float y) {
        return runDelta(KR::TaskBlend2x2TrajectoryDeltaTransformsInterpAttInterpPos,
                        {delta(id, {0, 0, 0}, f0), delta(id, {1, 0, 0}, f1), delta(id, {2, 0, 0}, f2),
                         delta(id, {3, 0, 0}, f3), weight(x), weight(y)})
            ->m_deltaPos.x;
    };
    EXPECT_NEAR(run2x2(true, false, false, true, 1.0f, 0.0f), 1.0f, 1e-6f); // s1, s2 by ((1 - X) + Y) / 2 = 0
    EXPECT_NEAR(run2x2(false, true, true, false, 1.0f, 0.0f), 1.5f, 1e-6f); // s0, s3 by (X + Y) / 2 = 0.5
    EXPECT_NEAR(run2x2(false, true, false, false, 1.0f, 0.0f), 0.0f, 1e-6f); // s1 stands in by s0
    EXPECT_NEAR(run2x2(false, false, false, false, 0.0f, 1.0f), 2.0f, 1e-6f); // the grid corner of s2
}

TEST_F(TaskTest, TrajectoryDeltaBlendAllFolds)
{
    const Quat id = Quat::identity();
    auto runAll = [&](std::vector<float> weights, std::vector<bool> filtered) {
        std::vector<KR::AttribDataHandle> inputs;
        for (size_t i = 0; i < weights.size(); ++i)
            inputs.push_back(delta(id, {float(i), 0, 0}, filtered[i]));
        inputs.push_back(floats(weights));
        return runDelta(KR::TaskBlendAllTrajectoryDeltaTransformsInterpAttInterpPos, inputs);
    };
    // (1, 1, 2): s1 into s0 by 0.5 (0.5), then s2 into that by 0.5 (1.25).
    EXPECT_NEAR(runAll({1, 1, 2}, {false, false, false})->m_deltaPos.x, 1.25f, 1e-6f);
    // The last filtered out: the blend of the first two only.
    EXPECT_NEAR(runAll({1, 1, 2}, {false, false, true})->m_deltaPos.x, 0.5f, 1e-6f);
    // (1, -1, 1) reaches a total of 0: the step keeps the running result and
    // nothing becomes infinite or NaN.
    const auto* zero = runAll({1, -1, 1}, {false, false, false});
    EXPECT_TRUE(std::isfinite(zero->m_deltaPos.x));
    EXPECT_TRUE(std::isfinite(zero->m_deltaAtt.w));
    EXPECT_TRUE(runAll({1, 1}, {true, true})->m_filteredOut);
}

TEST(Blend2Weight, MappingTable)
{
    QMP::FastHeapAllocator* temp = QMP::FastHeapAllocator::create(4096);
    auto weights = [&](float w0, float w1) {
        KR::AttribDataHandle h;
        auto* a = static_cast<KR::AttribDataFloatArray*>(
            KR::AttribDataArray::create(h, *temp, KR::ATTRIB_TYPE_FLOAT_ARRAY, 2));
        a->values<float>()[0] = w0;
        a->values<float>()[1] = w1;
        return a;
    };
    const struct
    {
        float w0, w1, x, expected;
    } cases[] = {
        {0, 1, 0.25f, 0.25f}, {0, 1, -3, 0}, {0, 1, 7, 1}, {2, 4, 3, 0.5f}, {2, 4, 2, 0},
        {0.5f, 0.50005f, 0.5f, 0}, {0.5f, 0.50005f, 0.6f, 1}, {1, 0, 0.5f, 0}, {1, 0, 1, 1},
        {0, 1, kNaN, 0}, // NaN blends as the low end
    };
    for (const auto& c : cases)
        EXPECT_EQ(KR::mapBlend2ControlValue(c.x, weights(c.w0, c.w1)), c.expected)
            << c.w0 << " " << c.w1 << " " << c.x;
    EXPECT_EQ(KR::mapBlend2ControlValue(0.3f, nullptr), 0.3f);
    QMP::FastHeapAllocator::destroy(temp);
}

} // namespace
