// Multi-source and feather blend tasks on hand-built parameters: the 2x2 grid
// and its trajectory rule, the BlendAll fold (zero totals included), and the
// feather blends with their trajectory rule.

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Task.h"
#include "Nodes/BlendOps.h"
#include "Nodes/FeatherBlend2Tasks.h"
#include "Nodes/MultiBlendTasks.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"
#include "WeightedBlendReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using KR::BlendOpsBase;
using QMP::DataBuffer;
using QMP::Quat;
using QMP::Vector3;

Quat axisAngleMultiBlendTasks(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

void expectChannel(const DataBuffer* got, const DataBuffer* want, uint32_t c, float tolerance, const char* what)
{
    SCOPED_TRACE(testing::Message() << what << ", channel " << c);
    const Vector3& p = *got->getPosQuatChannelPos(c);
    const Vector3& e = *want->getPosQuatChannelPos(c);
    EXPECT_NEAR(p.x, e.x, tolerance);
    EXPECT_NEAR(p.y, e.y, tolerance);
    EXPECT_NEAR(p.z, e.z, tolerance);
    // q and -q are one rotation: a blend that ends on a source may land on
    // either, as the shorter arc takes it.
    const Quat& q = *got->getPosQuatChannelQuat(c);
    Quat r = *want->getPosQuatChannelQuat(c);
    if (q.x * r.x + q.y * r.y + q.z * r.z + q.w * r.w < 0.0f)
        r = -r;
    EXPECT_NEAR(q.x, r.x, tolerance);
    EXPECT_NEAR(q.y, r.y, tolerance);
    EXPECT_NEAR(q.z, r.z, tolerance);
    EXPECT_NEAR(q.w, r.w, tolerance);
}

bool finiteChannel(const DataBuffer* b, uint32_t c)
{
    const Vector3& p = *b->getPosQuatChannelPos(c);
    const Quat& q = *b->getPosQuatChannelQuat(c);
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(q.x) &&
           std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

class MultiBlendTask : public testing::Test
{
protected:
    void SetUp() override
    {
        temp = QMP::FastHeapAllocator::create(512 * 1024);
        dispatcher = KR::DispatcherBasic::create();
        dispatcher->setTempMemoryAllocator(temp);
        dispatcher->setPersistentMemoryAllocator(temp);
    }
    void TearDown() override
    {
        dispatcher->destroy();
        QMP::FastHeapAllocator::destroy(temp);
    }

    DataBuffer* buffer(uint32_t channels)
    {
        return DataBuffer::createPosQuat(*temp, DataBuffer::getPosQuatMemoryRequirements(channels), channels);
    }
    // Channel c at (c + base, 2c, base) with w 7, turned by (c + 1) x base about
    // an axis that differs per source; all used except `missing`.
    KR::AttribDataHandle source(uint32_t channels, float base, std::vector<uint32_t> missing = {})
    {
        KR::AttribDataHandle h;
        QMP::Memory::Requirements bufferReqs;
        KR::AttribDataTransformBuffer::getMemoryRequirements(channels, bufferReqs);
        KR::AttribDataTransformBuffer::create(h, *temp, bufferReqs, channels);
        DataBuffer* b = bufferOf(h);
        for (uint32_t c = 0; c < channels; ++c)
        {
            *b->getPosQuatChannelPos(c) = {float(c) + base, 2.0f * float(c), base, 7.0f};
            *b->getPosQuatChannelQuat(c) = axisAngleMultiBlendTasks(std::sin(base), 0.0f, std::cos(base), float(c + 1) * base);
            b->setChannelUsed(c);
        }
        for (uint32_t c : missing)
            b->setChannelUnused(c);
        b->calculateFullFlag();
        return h;
    }
    // Every channel used, random unit attitudes (signs mixed, so blends flip
    // onto the shorter arc) and positions with random fourth floats; the
    // padding channels up to the next multiple of four are filled too, since
    // the blends read and write them.
    KR::AttribDataHandle randomSource(uint32_t channels, std::mt19937& rng)
    {
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        KR::AttribDataHandle h;
        QMP::Memory::Requirements bufferReqs;
        KR::AttribDataTransformBuffer::getMemoryRequirements(channels, bufferReqs);
        KR::AttribDataTransformBuffer::create(h, *temp, bufferReqs, channels);
        DataBuffer* b = bufferOf(h);
        for (uint32_t c = 0; c < paddedLength(channels); ++c)
        {
            Quat q{d(rng), d(rng), d(rng), d(rng)};
            q.normalise();
            *b->getPosQuatChannelQuat(c) = q;
            *b->getPosQuatChannelPos(c) = {d(rng), d(rng), d(rng), d(rng)};
        }
        b->setAllChannelsUsed();
        b->calculateFullFlag();
        return h;
    }
    static uint32_t paddedLength(uint32_t channels) { return (channels + 3u) & ~3u; }
    static DataBuffer* bufferOf(const KR::AttribDataHandle& h)
    {
        return static_cast<KR::AttribDataTransformBuffer*>(h.m_attribData)->m_transformBuffer.get();
    }
    KR::AttribDataHandle weight(float value)
    {
        KR::AttribDataHandle h;
        KR::AttribDataFloat::create(h, *temp, value);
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
    // Runs a task over `params` (empty handles for outputs); answers the
    // buffer of parameter `output`.
    DataBuffer* run(KR::Dispatcher::TaskFn fn, std::vector<KR::AttribDataHandle> handles, uint32_t output)
    {
        params.assign(handles.size(), KR::TaskParameter{});
        for (size_t i = 0; i < handles.size(); ++i)
            params[i].m_attribDataHandle = handles[i];
        params[output].m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
        KR::Dispatcher::TaskParameters p{params.data(), static_cast<uint32_t>(params.size()), dispatcher};
        fn(&p);
        return bufferOf(params[output].m_attribDataHandle);
    }
    DataBuffer* run2x2(KR::Dispatcher::TaskFn fn, const KR::AttribDataHandle s[4], float x, float y)
    {
        return run(fn, {{}, s[0], s[1], s[2], s[3], weight(x), weight(y)}, 0);
    }
    DataBuffer* runAll(KR::Dispatcher::TaskFn fn, std::vector<KR::AttribDataHandle> sources, std::vector<float> w)
    {
        std::vector<KR::AttribDataHandle> handles{{}};
        handles.insert(handles.end(), sources.begin(), sources.end());
        handles.push_back(floats(w));
        return run(fn, handles, 0);
    }

    QMP::FastHeapAllocator* temp = nullptr;
    KR::DispatcherBasic* dispatcher = nullptr;
    std::vector<KR::TaskParameter> params;
};

TEST_F(MultiBlendTask, Blend2x2AtX0Y1IsSource2AndGivesItsScratchBack)
{
    const KR::AttribDataHandle s[4] = {source(6, 0.1f), source(6, 0.4f), source(6, 0.7f), source(6, 1.0f)};
    for (KR::Dispatcher::TaskFn fn : {KR::TaskBlend2x2TransformBuffsInterpAttInterpPos,
                                      KR::TaskBlend2x2TrajectoryDeltaAndTransformsInterpTraj,
                                      KR::TaskBlend2x2TrajectoryDeltaAndTransformsSlerpTraj})
    {
        const std::vector<KR::AttribDataHandle> handles{{}, s[0], s[1], s[2], s[3], weight(0.0f), weight(1.0f)};
        const uint32_t before = temp->getUsedBytes();
        const DataBuffer* out = run(fn, handles, 0);
        // The output is the only thing the task leaves on the frame heap: its
        // two scratch buffers were given back.
        EXPECT_LT(temp->getUsedBytes() - before, 2 * DataBuffer::getPosQuatMemoryRequirements(6).size);
        for (uint32_t c = 0; c < 6; ++c)
            expectChannel(out, bufferOf(s[2]), c, 2e-6f, "source 2");
        EXPECT_TRUE(out->isFull());
    }
}

// A channel against its reference: attitudes within float rounding (the
// same sign: a blend takes the first source's side), positions within a few
// steps of float rounding of their size.
void expectWeightedPose(const DataBuffer* got, uint32_t c, const blendtest::Pose& want)
{
    SCOPED_TRACE(testing::Message() << "channel " << c);
    const Quat& q = *got->getPosQuatChannelQuat(c);
    EXPECT_NEAR(q.x, want.att.x, 1e-6f);
    EXPECT_NEAR(q.y, want.att.y, 1e-6f);
    EXPECT_NEAR(q.z, want.att.z, 1e-6f);
    EXPECT_NEAR(q.w, want.att.w, 1e-6f);
    const Vector3& p = *got->getPosQuatChannelPos(c);
    EXPECT_NEAR(p.x, want.pos.x, 1e-6f * std::max(1.0f, std::fabs(want.pos.x)));
    EXPECT_NEAR(p.y, want.pos.y, 1e-6f * std::max(1.0f, std::fabs(want.pos.y)));
    EXPECT_NEAR(p.z, want.pos.z, 1e-6f * std::max(1.0f, std::fabs(want.pos.z)));
    EXPECT_EQ(p.w, 0.0f);
}

blendtest::Pose weightedPoseOf(const DataBuffer* b, uint32_t c)
{
    return {*b->getPosQuatChannelQuat(c), *b->getPosQuatChannelPos(c)};
}

// The 2x2 grid against the weighted blend in doubles of the sources holding
// each channel by the bilinear weights, a lacking source's weight given to its
// pair partner and a lacking pair's to the other pair: full sources (the
// one-pass blend) and sources lacking channels, weights within [0, 1],
// clamped and not finite. Channels that no source holds are left unused.
struct GridBlendCase
{
    const char* name;
    uint32_t channels;
    float x, y;
    std::vector<std::vector<uint32_t>> missing; // per source
};

TEST_F(MultiBlendTask, Blend2x2IsTheWeightedBlendOfItsSources)
{
    const GridBlendCase cases[] = {
        {"sixteen, full", 16, 0.3f, 0.6f, {{}, {}, {}, {}}},
        {"sixty, full", 60, 0.75f, 0.2f, {{}, {}, {}, {}}},
        {"a part block, full", 37, 0.5f, 0.5f, {{}, {}, {}, {}}},
        {"a corner", 9, 0.0f, 1.0f, {{}, {}, {}, {}}},
        {"clamped", 11, -0.5f, 1.75f, {{}, {}, {}, {}}},
        {"not finite", 7, std::nanf(""), INFINITY, {{}, {}, {}, {}}},
        {"one source lacking", 12, 0.3f, 0.6f, {{}, {}, {}, {3, 7}}},
        {"source 0 lacking", 12, 0.3f, 0.6f, {{0, 5}, {}, {}, {}}},
        {"a pair lacking", 12, 0.4f, 0.7f, {{2}, {2}, {}, {}}},
        {"the other pair lacking", 12, 0.4f, 0.7f, {{}, {}, {2, 9}, {2}}},
        {"one of each pair", 12, 0.4f, 0.7f, {{4}, {}, {}, {4}}},
        {"none holds one", 12, 0.3f, 0.6f, {{1}, {1}, {1}, {1}}},
        {"three lacking", 20, 0.9f, 0.1f, {{6}, {6}, {6}, {}}},
    };
    std::mt19937 rng(31);
    for (const GridBlendCase& tc : cases)
    {
        SCOPED_TRACE(tc.name);
        KR::AttribDataHandle s[4];
        for (int i = 0; i < 4; ++i)
        {
            s[i] = randomSource(tc.channels, rng);
            for (uint32_t c : tc.missing[i])
                bufferOf(s[i])->setChannelUnused(c);
            bufferOf(s[i])->calculateFullFlag();
        }
        const double x = std::isfinite(tc.x) ? std::clamp(double(tc.x), 0.0, 1.0) : 0.0;
        const double y = std::isfinite(tc.y) ? std::clamp(double(tc.y), 0.0, 1.0) : 0.0;
        for (KR::Dispatcher::TaskFn fn : {KR::TaskBlend2x2TransformBuffsInterpAttInterpPos,
                                          KR::TaskBlend2x2TrajectoryDeltaAndTransformsInterpTraj})
        {
            const DataBuffer* out = run2x2(fn, s, tc.x, tc.y);
            bool full = true;
            for (uint32_t c = 0; c < tc.channels; ++c)
            {
                bool held[4];
                for (int i = 0; i < 4; ++i)
                    held[i] = bufferOf(s[i])->isChannelUsed(c);
                const bool pairs[2] = {held[0] || held[1], held[2] || held[3]};
                if (!pairs[0] && !pairs[1])
                {
                    EXPECT_FALSE(out->isChannelUsed(c)) << c;
                    full = false;
                    continue;
                }
                EXPECT_TRUE(out->isChannelUsed(c)) << c;
                const double pairWeight[2] = {!pairs[1] ? 1.0 : !pairs[0] ? 0.0 : 1.0 - y,
                                              !pairs[0] ? 1.0 : !pairs[1] ? 0.0 : y};
                std::vector<blendtest::Pose> poses;
                std::vector<double> weights;
                for (int i = 0; i < 4; ++i)
                {
                    if (!held[i])
                        continue;
                    const int partner = i ^ 1;
                    const double within = !held[partner] ? 1.0 : (i & 1) ? x : 1.0 - x;
                    poses.push_back(weightedPoseOf(bufferOf(s[i]), c));
                    weights.push_back(pairWeight[i / 2] * within);
                }
                expectWeightedPose(out, c, blendtest::weightedReference(poses.data(), weights.data(), poses.size()));
            }
            EXPECT_EQ(out->isFull(), full);
        }
    }
}

// A channel that every source holds gets the same bits whichever way the
// task takes (one pass over full sources, or channel by channel where some
// lack channels), and those of the one-channel blend: its value does not hang
// on other channels. Sources 1 to 3 may be longer than source 0; the padding
// channels of the one pass are blended too.
TEST_F(MultiBlendTask, Blend2x2ChannelsAreTheSameOnBothPaths)
{
    const uint32_t sizes[][2] = {{1, 1}, {4, 4}, {5, 5}, {16, 16}, {37, 37}, {60, 60}, {13, 40}};
    std::mt19937 rng(17);
    for (const auto& size : sizes)
    {
        const uint32_t channels = size[0];
        SCOPED_TRACE(testing::Message() << channels << " channels");
        KR::AttribDataHandle s[4] = {randomSource(channels, rng), randomSource(size[1], rng),
                                     randomSource(size[1], rng), randomSource(size[1], rng)};
        const DataBuffer* full = run2x2(KR::TaskBlend2x2TransformBuffsInterpAttInterpPos, s, 0.3f, 0.6f);
        const float wx = 0.3f, wy = 0.6f;
        const float weights[4] = {(1.0f - wx) * (1.0f - wy), wx * (1.0f - wy), (1.0f - wx) * wy, wx * wy};
        for (uint32_t c = 0; c < paddedLength(channels); ++c)
        {
            const Quat* att[4];
            const Vector3* pos[4];
            for (int i = 0; i < 4; ++i)
            {
                att[i] = bufferOf(s[i])->getPosQuatChannelQuat(c);
                pos[i] = bufferOf(s[i])->getPosQuatChannelPos(c);
            }
            Quat q;
            Vector3 p;
            BlendOpsBase::blendWeightedChannel(&q, &p, att, pos, weights, 4);
            EXPECT_EQ(std::memcmp(&q, full->getPosQuatChannelQuat(c), sizeof(Quat)), 0) << c;
            EXPECT_EQ(std::memcmp(&p, full->getPosQuatChannelPos(c), sizeof(Vector3)), 0) << c;
        }
        EXPECT_TRUE(full->isFull());
        // The last channel lacking from source 3: every other channel as before.
        bufferOf(s[3])->setChannelUnused(channels - 1);
        bufferOf(s[3])->calculateFullFlag();
        const DataBuffer* partial = run2x2(KR::TaskBlend2x2TransformBuffsInterpAttInterpPos, s, 0.3f, 0.6f);
        for (uint32_t c = 0; c + 1 < channels; ++c)
        {
            EXPECT_EQ(std::memcmp(partial->getPosQuatChannelQuat(c), full->getPosQuatChannelQuat(c), sizeof(Quat)), 0)
                << c;
            EXPECT_EQ(std::memcmp(partial->getPosQuatChannelPos(c), full->getPosQuatChannelPos(c), sizeof(Vector3)),
                      0)
                << c;
        }
        EXPECT_TRUE(partial->isFull());
    }
}

// Task 35's channel 0 against the pair weights: which sources hold it, X, Y,
// and the source pair and weight channel 0 must come from.
struct TrajectoryCase
{
    const char* name;
    std::vector<uint32_t> holding;
    float x, y;
    int from, to; // -1: identity with the flag clear; from == to: copied
    float w;
};

TEST_F(MultiBlendTask, Blend2x2TrajectoryRuleTable)
{
    const TrajectoryCase cases[] = {
        {"1 and 2: ((1 - X) + Y) / 2", {1, 2}, 1.0f, 0.0f, 1, 2, 0.0f},
        {"1 and 2 mid", {1, 2}, 0.2f, 0.6f, 1, 2, 0.7f},
        {"0 and 3: (X + Y) / 2", {0, 3}, 1.0f, 0.0f, 0, 3, 0.5f},
        {"0 and 1: X", {0, 1}, 0.25f, 0.9f, 0, 1, 0.25f},
        {"1 and 3: Y", {1, 3}, 0.25f, 0.9f, 1, 3, 0.9f},
        {"weights clamped", {0, 2}, 0.5f, 7.0f, 0, 2, 1.0f},
        {"only 2", {2}, 0.3f, 0.3f, 2, 2, 0.0f},
        {"none", {}, 0.3f, 0.3f, -1, -1, 0.0f},
    };
    for (const TrajectoryCase& tc : cases)
    {
        SCOPED_TRACE(tc.name);
        KR::AttribDataHandle s[4];
        for (uint32_t i = 0; i < 4; ++i)
        {
            const bool holds = std::find(tc.holding.begin(), tc.holding.end(), i) != tc.holding.end();
            s[i] = source(4, 0.2f + 0.3f * float(i), holds ? std::vector<uint32_t>{} : std::vector<uint32_t>{0});
        }
        const DataBuffer* out = run2x2(KR::TaskBlend2x2TrajectoryDeltaAndTransformsSlerpTraj, s, tc.x, tc.y);
        if (tc.from < 0)
        {
            EXPECT_FALSE(out->isChannelUsed(0));
            EXPECT_EQ(out->getPosQuatChannelQuat(0)->w, 1.0f);
            EXPECT_EQ(out->getPosQuatChannelPos(0)->x, 0.0f);
            continue;
        }
        EXPECT_TRUE(out->isChannelUsed(0));
        const DataBuffer* a = bufferOf(s[tc.from]);
        const DataBuffer* b = bufferOf(s[tc.to]);
        Quat att;
        BlendOpsBase::interpBlendQuats(&att, a->getPosQuatChannelQuat(0), b->getPosQuatChannelQuat(0), tc.w);
        Vector3 pos;
        Vector3::slerp(pos, *a->getPosQuatChannelPos(0), *b->getPosQuatChannelPos(0), tc.w);
        const Quat& q = *out->getPosQuatChannelQuat(0);
        EXPECT_NEAR(q.x, att.x, 1e-6f);
        EXPECT_NEAR(q.y, att.y, 1e-6f);
        EXPECT_NEAR(q.z, att.z, 1e-6f);
        EXPECT_NEAR(q.w, att.w, 1e-6f);
        EXPECT_NEAR(out->getPosQuatChannelPos(0)->x, pos.x, 1e-6f);
        EXPECT_NEAR(out->getPosQuatChannelPos(0)->z, pos.z, 1e-6f);
    }
}

TEST_F(MultiBlendTask, Blend2x2TrajectoryReplacesALackingSourceByItsPartner)
{
    // Source 1 lacks channel 0: the first pair uses source 0 twice, so at X 0.7
    // and Y 0 channel 0 is source 0's; the transforms still blend all four.
    const KR::AttribDataHandle s[4] = {source(4, 0.1f), source(4, 0.4f, {0}), source(4, 0.7f), source(4, 1.0f)};
    const DataBuffer* out = run2x2(KR::TaskBlend2x2TrajectoryDeltaAndTransformsSlerpTraj, s, 0.7f, 0.0f);
    // The fast interpolation of a quaternion with itself stays within its
    // approximation (7.5e-5 per weight).
    expectChannel(out, bufferOf(s[0]), 0, 1.5e-4f, "source 0 twice");
    // Task 34 leaves channel 0 as the kernels blended it: towards source 1's
    // own values where it has them.
    const DataBuffer* plain = run2x2(KR::TaskBlend2x2TransformBuffsInterpAttInterpPos, s, 0.7f, 0.0f);
    const DataBuffer* interp = run2x2(KR::TaskBlend2x2TrajectoryDeltaAndTransformsInterpTraj, s, 0.7f, 0.0f);
    expectChannel(interp, plain, 0, 0.0f, "task 34 as blended");
}

TEST_F(MultiBlendTask, BlendAllWithOneSourceIsAByteCopy)
{
    const KR::AttribDataHandle s = source(7, 0.3f, {2, 5});
    for (KR::Dispatcher::TaskFn fn : {KR::TaskBlendAllTransformBuffsInterpAttInterpPos,
                                      KR::TaskBlendAllTrajectoryDeltaAndTransformsSlerpTraj})
    {
        const DataBuffer* out = runAll(fn, {s}, {0.25f});
        const DataBuffer* in = bufferOf(s);
        ASSERT_EQ(out->m_size, in->m_size);
        EXPECT_EQ(std::memcmp(out, in, in->m_size), 0);
        // Re-pointed: the copy's arrays are its own.
        EXPECT_NE(out->getPosQuatChannelPos(0), in->getPosQuatChannelPos(0));
        EXPECT_FALSE(out->isChannelUsed(2));
    }
}

// BlendAll against the weighted blend in doubles its running fractions
// describe: with weights of one sign each source by its weight over their
// sum; with negative, zero-sum or not finite ones, the product of the clamped
// fractions (a zero total or a fraction that is not finite keeping the
// running result). Full sources (one pass, more sources than it takes
// included) and sources lacking channels (a channel a source lacks keeps the
// running blend as it is; one the running blend lacks is the source's whole).
// Task 43 then re-blends channel 0's position by the vector slerp at each
// step; task 44 leaves it as blended.
struct FoldBlendCase
{
    const char* name;
    uint32_t channels;
    std::vector<float> weights;
    std::vector<std::vector<uint32_t>> missing; // per source, none when shorter
};

TEST_F(MultiBlendTask, BlendAllIsTheWeightedBlendOfItsSources)
{
    const FoldBlendCase cases[] = {
        {"two", 6, {1, 3}, {}},
        {"(1, 1, 2)", 5, {1, 1, 2}, {}},
        {"four, sixteen channels", 16, {1, 2, 3, 4}, {}},
        {"four, sixty", 60, {1, 2, 3, 4}, {}},
        {"a zero total", 5, {1, -1, 1, 2}, {}},
        {"fractions outside 0 to 1", 9, {-2, 1, 0.5f, 3, -0.25f}, {}},
        {"not finite", 7, {std::nanf(""), 1, INFINITY, 2}, {}},
        {"all zero", 3, {0, 0, 0}, {}},
        {"many", 17, {1, 0.5f, 2, 0.1f, 3, 1, 1, 0.7f, 2, 5, 1, 0.2f}, {}},
        {"more than one pass takes", 4, std::vector<float>(20, 1.0f), {}},
        {"one lacking", 8, {1, 2, 3}, {{}, {}, {4}}},
        {"the first lacking", 8, {1, 2, 3}, {{0, 4}, {}, {}}},
        {"all but one lacking", 8, {1, 2, 3, 4}, {{5}, {5}, {}, {5}}},
        {"none holds one", 8, {1, 2, 3}, {{6}, {6}, {6}}},
    };
    std::mt19937 rng(23);
    for (const FoldBlendCase& tc : cases)
    {
        SCOPED_TRACE(tc.name);
        const size_t k = tc.weights.size();
        std::vector<KR::AttribDataHandle> sources;
        for (size_t i = 0; i < k; ++i)
        {
            sources.push_back(randomSource(tc.channels + (i == 0 ? 0u : uint32_t(i % 3)), rng));
            if (i < tc.missing.size())
            {
                for (uint32_t c : tc.missing[i])
                    bufferOf(sources[i])->setChannelUnused(c);
                bufferOf(sources[i])->calculateFullFlag();
            }
        }
        // The running fractions, as the node's weights give them.
        std::vector<double> fractions(k, 0.0);
        float total = tc.weights[0];
        for (size_t j = 1; j < k; ++j)
        {
            const float sum = total + tc.weights[j];
            const float ratio = sum != 0.0f ? 1.0f - total / sum : 0.0f;
            fractions[j] = std::isfinite(ratio) ? std::clamp(double(ratio), 0.0, 1.0) : 0.0;
            total = sum;
        }
        const bool oneSign = std::all_of(tc.weights.begin(), tc.weights.end(), [](float w) { return w > 0.0f; });
        double sum = 0.0;
        for (float w : tc.weights)
            sum += w;
        for (KR::Dispatcher::TaskFn fn : {KR::TaskBlendAllTransformBuffsInterpAttInterpPos,
                                          KR::TaskBlendAllTrajectoryDeltaAndTransformsSlerpTraj,
                                          KR::TaskBlendAllTrajectoryDeltaAndTransformsInterpTraj})
        {
            const DataBuffer* out = runAll(fn, sources, tc.weights);
            bool full = true;
            for (uint32_t c = 0; c < tc.channels; ++c)
            {
                std::vector<blendtest::Pose> poses;
                std::vector<double> weights;
                for (size_t j = 0; j < k; ++j)
                {
                    if (!bufferOf(sources[j])->isChannelUsed(c))
                        continue;
                    // Each later source holding it takes its fraction of
                    // what came before; the first holding it starts whole.
                    for (double& w : weights)
                        w *= 1.0 - fractions[j];
                    weights.push_back(poses.empty() ? 1.0 : fractions[j]);
                    poses.push_back(weightedPoseOf(bufferOf(sources[j]), c));
                }
                if (poses.empty())
                {
                    EXPECT_FALSE(out->isChannelUsed(c)) << c;
                    full = false;
                    continue;
                }
                EXPECT_TRUE(out->isChannelUsed(c)) << c;
                if (oneSign && poses.size() == k)
                {
                    for (size_t j = 0; j < k; ++j)
                        EXPECT_NEAR(weights[j], tc.weights[j] / sum, 1e-6) << j;
                }
                blendtest::Pose want = blendtest::weightedReference(poses.data(), weights.data(), poses.size());
                if (c == 0 && fn == KR::TaskBlendAllTrajectoryDeltaAndTransformsSlerpTraj)
                {
                    Vector3 at = *bufferOf(sources[0])->getPosQuatChannelPos(0);
                    float running = tc.weights[0];
                    for (size_t j = 1; j < k; ++j)
                    {
                        const float all = running + tc.weights[j];
                        const float ratio = all != 0.0f ? 1.0f - running / all : 0.0f;
                        Vector3 to;
                        Vector3::slerp(to, at, *bufferOf(sources[j])->getPosQuatChannelPos(0),
                                       std::isfinite(ratio) ? ratio : 0.0f);
                        at = {to.x, to.y, to.z, 0.0f};
                        running = all;
                    }
                    want.pos = at;
                }
                expectWeightedPose(out, c, want);
            }
            EXPECT_EQ(out->isFull(), full);
        }
    }
}

TEST_F(MultiBlendTask, BlendAllZeroTotalKeepsTheRunningResult)
{
    const KR::AttribDataHandle s[3] = {source(4, 0.1f), source(4, 0.6f), source(4, 1.1f)};
    // (1, -1, 1): the second step's total is 0 and keeps source 0; the third
    // then takes source 2 whole (f = 1 - 0 / 1).
    for (KR::Dispatcher::TaskFn fn : {KR::TaskBlendAllTransformBuffsInterpAttInterpPos,
                                      KR::TaskBlendAllTrajectoryDeltaAndTransformsSlerpTraj})
    {
        const DataBuffer* out = runAll(fn, {s[0], s[1], s[2]}, {1, -1, 1});
        for (uint32_t c = 0; c < 4; ++c)
        {
            ASSERT_TRUE(finiteChannel(out, c)) << c;
            expectChannel(out, bufferOf(s[2]), c, 2e-6f, "(1, -1, 1)");
        }
        // A weight that is not a number keeps the running result too.
        const DataBuffer* nan = runAll(fn, {s[0], s[1], s[2]}, {std::nanf(""), 1, 1});
        for (uint32_t c = 0; c < 4; ++c)
        {
            ASSERT_TRUE(finiteChannel(nan, c)) << c;
            expectChannel(nan, bufferOf(s[0]), c, 2e-6f, "(NaN, 1, 1)");
        }
        // (1, -1): ends on the zero total, source 0 kept.
        const DataBuffer* kept = runAll(fn, {s[0], s[1]}, {1, -1});
        for (uint32_t c = 0; c < 4; ++c)
        {
            ASSERT_TRUE(finiteChannel(kept, c)) << c;
            expectChannel(kept, bufferOf(s[0]), c, 2e-6f, "(1, -1)");
        }
    }
}

// The one-pass blends of full sources write their output whole, so its
// channel arrays are not cleared first: the output must still be the same,
// byte for byte (header, flags, gaps and padding channels included), when the
// frame memory it lands in holds what earlier work left there.
struct LeftoverCase
{
    const char* name;
    KR::Dispatcher::TaskFn fn;
    uint32_t channels;
};

TEST_F(MultiBlendTask, OnePassBlendsGiveTheSameBytesOverLeftoverFrameMemory)
{
    const LeftoverCase cases[] = {
        {"2x2, one channel", KR::TaskBlend2x2TransformBuffsInterpAttInterpPos, 1},
        {"2x2, sixteen", KR::TaskBlend2x2TransformBuffsInterpAttInterpPos, 16},
        {"2x2 with the trajectory rule, sixty", KR::TaskBlend2x2TrajectoryDeltaAndTransformsSlerpTraj, 60},
        {"2x2, a part block", KR::TaskBlend2x2TrajectoryDeltaAndTransformsInterpTraj, 37},
        {"fold, three channels", KR::TaskBlendAllTransformBuffsInterpAttInterpPos, 3},
        {"fold, sixty", KR::TaskBlendAllTransformBuffsInterpAttInterpPos, 60},
        {"fold with the trajectory slerp, 128", KR::TaskBlendAllTrajectoryDeltaAndTransformsSlerpTraj, 128},
        {"fold, a part block", KR::TaskBlendAllTrajectoryDeltaAndTransformsInterpTraj, 45},
    };
    std::mt19937 rng(29);
    for (const LeftoverCase& tc : cases)
    {
        SCOPED_TRACE(tc.name);
        const bool grid = tc.fn == KR::TaskBlend2x2TransformBuffsInterpAttInterpPos ||
                          tc.fn == KR::TaskBlend2x2TrajectoryDeltaAndTransformsSlerpTraj ||
                          tc.fn == KR::TaskBlend2x2TrajectoryDeltaAndTransformsInterpTraj;
        std::vector<KR::AttribDataHandle> handles{{}};
        for (int i = 0; i < 4; ++i)
            handles.push_back(randomSource(tc.channels, rng));
        if (grid)
        {
            handles.push_back(weight(0.3f));
            handles.push_back(weight(0.6f));
        }
        else
            handles.push_back(floats({1.0f, 2.0f, 0.5f, 3.0f}));

        // The same run on frame memory of zeros, then of 0xFF bytes (NaNs
        // wherever a float is read).
        std::vector<uint8_t> outputs[2];
        for (int run = 0; run < 2; ++run)
        {
            uint8_t* mark = temp->getCurrent();
            const size_t ahead = 64 * 1024;
            std::memset(temp->allocate(ahead, 16), run == 0 ? 0x00 : 0xFF, ahead);
            temp->setCurrent(mark);
            this->run(tc.fn, handles, 0);
            const KR::AttribDataHandle& out = params[0].m_attribDataHandle;
            ASSERT_NE(out.m_attribData, nullptr);
            const auto* bytes = reinterpret_cast<const uint8_t*>(out.m_attribData);
            outputs[run].assign(bytes, bytes + out.m_format.size);
            temp->setCurrent(mark);
        }
        ASSERT_EQ(outputs[0].size(), outputs[1].size());
        // Where the two differ, the offset of the first byte that does.
        const auto differs = std::mismatch(outputs[0].begin(), outputs[0].end(), outputs[1].begin());
        EXPECT_EQ(differs.first - outputs[0].begin(), static_cast<std::ptrdiff_t>(outputs[0].size()));
        // And what both hold is the blend, not memory left as it was: every
        // attitude of a blend of nearby unit rotations has length.
        const DataBuffer* blended = bufferOf(params[0].m_attribDataHandle);
        for (uint32_t c = 0; c < tc.channels; ++c)
            EXPECT_GT(blended->getPosQuatChannelQuat(c)->dot(*blended->getPosQuatChannelQuat(c)), 0.1f) << c;
    }
}

// The feather tasks with a rig whose trajectory bone is 0.
class FeatherTask : public MultiBlendTask
{
protected:
    void SetUp() override
    {
        MultiBlendTask::SetUp();
        ASSERT_EQ(KR::Manager::initLibrary(), 1u);
        std::memset(static_cast<void*>(&rig), 0, sizeof(rig));
        rig.m_trajectoryBoneIndex = 0;
        ASSERT_TRUE(KR::Manager::registerObject(&rig, 1, 900));
    }
    void TearDown() override
    {
        KR::Manager::unregisterObject(900);
        KR::Manager::termLibrary();
        MultiBlendTask::TearDown();
    }
    KR::AttribDataHandle rigRef()
    {
        KR::AttribDataHandle h;
        KR::AttribDataUInt::create(h, *temp, 900);
        return h;
    }
    DataBuffer* runFeather(KR::Dispatcher::TaskFn fn, const KR::AttribDataHandle& s0, const KR::AttribDataHandle& s1,
                           float w, std::vector<float> boneWeights)
    {
        return run(fn, {s0, s1, weight(w), floats(boneWeights), {}, rigRef()}, 4);
    }
    KR::AnimRigDef rig;
};

TEST_F(FeatherTask, UnitBoneWeightsMatchTheTwoSourceBlend)
{
    const KR::AttribDataHandle s0 = source(6, 0.2f, {4});
    const KR::AttribDataHandle s1 = source(6, 0.9f);
    const DataBuffer* out = runFeather(KR::TaskFeatherBlend2TransformBuffsInterpAttInterpPos, s0, s1, 0.3f,
                                       {1, 1, 1, 1, 1, 1});
    DataBuffer* want = buffer(6);
    BlendOpsBase::blend2InterpAttInterpPos(want, bufferOf(s0), bufferOf(s1), 0.3f);
    for (uint32_t c = 0; c < 6; ++c)
        expectChannel(out, want, c, 0.0f, "task 50 with weights 1");
}

TEST_F(FeatherTask, TrajectoryTakesTheUnclampedProduct)
{
    const KR::AttribDataHandle s0 = source(4, 0.2f);
    const KR::AttribDataHandle s1 = source(4, 0.9f);
    const std::vector<float> boneWeights{0.4f, 0.4f, 0.4f, 0.4f};
    const DataBuffer* out = runFeather(KR::TaskFeatherBlend2TrajectoryDeltaAndTransformsInterpAttInterpPosSlerpTraj,
                                       s0, s1, 2.0f, boneWeights);
    // Channel 0 at 2 x 0.4 = 0.8; the others at min(2, 1) x 0.4 = 0.4.
    Quat att;
    BlendOpsBase::interpBlendQuats(&att, bufferOf(s0)->getPosQuatChannelQuat(0), bufferOf(s1)->getPosQuatChannelQuat(0),
                                   0.8f);
    Vector3 pos;
    Vector3::slerp(pos, *bufferOf(s0)->getPosQuatChannelPos(0), *bufferOf(s1)->getPosQuatChannelPos(0), 0.8f);
    EXPECT_NEAR(out->getPosQuatChannelQuat(0)->x, att.x, 1e-6f);
    EXPECT_NEAR(out->getPosQuatChannelQuat(0)->w, att.w, 1e-6f);
    EXPECT_NEAR(out->getPosQuatChannelPos(0)->x, pos.x, 1e-6f);
    EXPECT_NEAR(out->getPosQuatChannelPos(0)->z, pos.z, 1e-6f);
    DataBuffer* want = buffer(4);
    BlendOpsBase::blend2InterpAttInterpPos(want, bufferOf(s0), bufferOf(s1), 0.4f);
    for (uint32_t c = 1; c < 4; ++c)
        expectChannel(out, want, c, 1e-6f, "0.4 elsewhere");
}

TEST_F(FeatherTask, SlerpAndInterpTrajectoryFormsAgree)
{
    const KR::AttribDataHandle s0 = source(5, 0.2f);
    const KR::AttribDataHandle s1 = source(5, 0.9f, {3});
    const std::vector<float> boneWeights{0.7f, 0.5f, 0.0f, 0.25f, 1.0f};
    const DataBuffer* slerp = runFeather(KR::TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttAddPosSlerpTraj, s0,
                                         s1, 0.6f, boneWeights);
    DataBuffer* first = buffer(5);
    ASSERT_EQ(first->m_size, slerp->m_size);
    std::memcpy(static_cast<void*>(first), slerp, slerp->m_size);
    first->relocate();
    const DataBuffer* interp = runFeather(KR::TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttAddPosInterpTraj, s0,
                                          s1, 0.6f, boneWeights);
    for (uint32_t c = 0; c < 5; ++c)
        expectChannel(interp, first, c, 0.0f, "114 against 118");
    // One source lacking channel 0: the other's is copied, flag set.
    const DataBuffer* one = runFeather(KR::TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttAddPosInterpTraj,
                                       source(5, 0.2f, {0}), s1, 0.6f, boneWeights);
    EXPECT_TRUE(one->isChannelUsed(0));
    expectChannel(one, bufferOf(s1), 0, 0.0f, "copied from source 1");
}

} // namespace
