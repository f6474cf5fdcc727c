// Combining the children's sampled events of a blend: tables of weights per
// task with hand-computed weights, children with differing event counts, the
// discrete factors clamped and the curve factors not, and an output sized
// for exactly the children's entries.

#include "KR/AttribDataTypes.h"
#include "KR/Dispatcher.h"
#include "KR/SampledEventsBuffers.h"
#include "KR/Task.h"
#include "Nodes/CombineSampledEventsTasks.h"
#include "QMP/FastHeapAllocator.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <vector>

namespace {

// Feeds the rows whose weight is not finite; the factors expected there are those of a weight of
// 0.
constexpr float kCombineSampledEventsTasksNaN = std::numeric_limits<float>::quiet_NaN();

// Calls the combine tasks directly, with no queue or network. One heap holds the hand-built inputs
// and serves the dispatcher as both its temporary and its persistent allocator, so the tests
// release no block themselves.
class CombineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // No test rewinds this heap between the rows of a table, so 64 KiB has to hold the inputs
        // and outputs of all its rows together.
        temp = QMP::FastHeapAllocator::create(64 * 1024);
        dispatcher = KR::DispatcherBasic::create();
        dispatcher->setTempMemoryAllocator(temp);
        dispatcher->setPersistentMemoryAllocator(temp);
    }
    void TearDown() override
    {
        // The dispatcher goes first because it was handed the heap as its allocator.
        dispatcher->destroy();
        QMP::FastHeapAllocator::destroy(temp);
    }

    // A child's sampled events: discrete events of track (id, id * 10) with
    // user data 100 * id + k and the given weights; curve samples of track
    // (id + 1) likewise. The curve buffer has room for `spareCurves` more
    // samples than it holds.
    KR::AttribDataHandle child(uint32_t id, std::initializer_list<float> discrete, std::initializer_list<float> curves,
                               uint32_t spareCurves = 0)
    {
        KR::AttribDataHandle h;
        // The discrete buffer is asked for exactly the listed events, the curve buffer for the
        // listed samples plus the spare room. A child with curves {1, 0.8} and 3 spare has a
        // capacity of 5 but holds 2 samples, which lets a test tell the two numbers apart.
        auto* events = static_cast<KR::AttribDataSampledEvents*>(KR::AttribDataSampledEvents::create(
            h, *temp, static_cast<uint32_t>(discrete.size()), static_cast<uint32_t>(curves.size()) + spareCurves));
        uint32_t k = 0;
        for (float w : discrete)
        {
            // Discrete events are written by index into the slots requested above, while curve
            // samples are appended. The second event of child 2 becomes {2, 20, 201, w}.
            events->m_discreteBuffer->setEvent(k, {id, id * 10, 100 * id + k, w});
            ++k;
        }
        k = 0;
        for (float w : curves)
        {
            // The first sample of child 1 is on track (2, 20) with user data 150 and value 2. The
            // offset of 50 keeps curve user data apart from discrete user data as long as a child
            // has fewer than 50 discrete events.
            events->m_curveBuffer->addEvent({id + 1, (id + 1) * 10, 100 * id + 50 + k, 2.0f + k, w});
            ++k;
        }
        return h;
    }

    KR::AttribDataHandle floatAttrib(float value)
    {
        KR::AttribDataHandle h;
        KR::AttribDataFloat::create(h, *temp, value);
        return h;
    }

    KR::AttribDataHandle floatArray(std::initializer_list<float> values)
    {
        KR::AttribDataHandle h;
        auto* array = static_cast<KR::AttribDataArray*>(
            KR::AttribDataArray::create(h, *temp, KR::ATTRIB_TYPE_FLOAT_ARRAY, static_cast<uint32_t>(values.size())));
        uint32_t i = 0;
        for (float v : values)
            array->values<float>()[i++] = v;
        return h;
    }

    // Runs the task on (output, inputs...) and answers the output.
    const KR::AttribDataSampledEvents& run(KR::Dispatcher::TaskFn fn, const std::vector<KR::AttribDataHandle>& inputs)
    {
        // Slot 0 is the output and input i sits in slot i + 1, so callers list the children first
        // and the weights last, in the order the task reads them.
        params.assign(inputs.size() + 1, KR::TaskParameter{});
        params[0].m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
        for (size_t i = 0; i < inputs.size(); ++i)
            params[i + 1].m_attribDataHandle = inputs[i];
        KR::Dispatcher::TaskParameters p{params.data(), static_cast<uint32_t>(params.size()), dispatcher};
        fn(&p);
        // The result is read back through slot 0, so the task must have stored its output there; a
        // null handle would be dereferenced here.
        return *static_cast<const KR::AttribDataSampledEvents*>(params[0].m_attribDataHandle.m_attribData);
    }

    QMP::FastHeapAllocator* temp = nullptr;
    KR::DispatcherBasic* dispatcher = nullptr;
    std::vector<KR::TaskParameter> params;
};

void expectDiscreteWeights(const KR::AttribDataSampledEvents& out, std::initializer_list<float> weights)
{
    const KR::DiscreteEventsBuffer& d = *out.m_discreteBuffer.get();
    // The assertion leaves only this helper, but that is enough to keep the loop from reading past
    // the last event.
    ASSERT_EQ(d.getNumEvents(), weights.size());
    uint32_t i = 0;
    // The index is advanced inside the check, before a failure message is built, hence the i - 1
    // in the text.
    for (float w : weights)
        EXPECT_NEAR(d.getEvent(i++).m_weight, w, 1e-6f) << "discrete event " << i - 1;
}

void expectCurveWeights(const KR::AttribDataSampledEvents& out, std::initializer_list<float> weights)
{
    const KR::SampledDurationEventsBuffer& c = *out.m_curveBuffer.get();
    ASSERT_EQ(c.getNumEvents(), weights.size());
    // Capacity must equal the number of samples: spare room in the children's buffers may not be
    // carried into the output.
    ASSERT_EQ(c.getCapacity(), weights.size());
    uint32_t i = 0;
    for (float w : weights)
        EXPECT_NEAR(c.getEvent(i++).m_weight, w, 1e-6f) << "curve sample " << i - 1;
}

struct Combine2Case
{
    const char* name;
    // Child 1's share; child 0 gets 1 - w.
    float w;
    float a0, a1, b0;       // discrete weights: child 0's two events, child 1's one
    float ca0, cb0, cb1;    // curve weights: child 0's one sample, child 1's two
};

// Child 0: discrete weights 1 and 0.5, one curve sample of weight 1; child 1:
// one discrete event of weight 1, curve samples of weights 1 and 0.8.
const Combine2Case kCombine2Cases[] = {
    {"weight 0 keeps child 0", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f},
    {"weight 0.5 halves both", 0.5f, 0.5f, 0.25f, 0.5f, 0.5f, 0.5f, 0.4f},
    {"weight 1 keeps child 1", 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.8f},
    {"weight 1.5: discrete clamped, curves extrapolated", 1.5f, 0.0f, 0.0f, 1.0f, -0.5f, 1.5f, 1.2f},
    {"weight -0.5: the other way", -0.5f, 1.0f, 0.5f, 0.0f, 1.5f, -0.5f, -0.4f},
    {"a weight that is not finite counts as 0", kCombineSampledEventsTasksNaN, 1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f},
};

TEST_F(CombineTest, Combine2WeightTable)
{
    for (const Combine2Case& c : kCombine2Cases)
    {
        SCOPED_TRACE(c.name);
        // At w = 1.5 the discrete factors clamp to 0 and 1, while the curve factors stay at -0.5
        // and 1.5, so child 1's sample of 0.8 comes out as 1.2. Child 1 has 3 spare curve slots,
        // yet an output capacity of 3 is expected, not 6.
        const auto& out = run(KR::TaskCombine2SampledEventsBuffers,
                              {child(1, {1.0f, 0.5f}, {1.0f}), child(2, {1.0f}, {1.0f, 0.8f}, 3), floatAttrib(c.w)});
        expectDiscreteWeights(out, {c.a0, c.a1, c.b0});
        expectCurveWeights(out, {c.ca0, c.cb0, c.cb1});
    }
}

TEST_F(CombineTest, Combine2KeepsIdentifiersInChildOrder)
{
    const auto& out = run(KR::TaskCombine2SampledEventsBuffers,
                          {child(1, {1.0f, 0.5f}, {1.0f}), child(2, {1.0f}, {1.0f, 0.8f}), floatAttrib(0.5f)});
    const KR::DiscreteEventsBuffer& d = *out.m_discreteBuffer.get();
    // Child 0's two events come before child 1's one, and the user data 100 * id + k shows which
    // event landed where.
    const uint32_t expectUserData[] = {100, 101, 200};
    const uint32_t expectTrack[] = {1, 1, 2};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(d.getEvent(i).m_userData, expectUserData[i]);
        EXPECT_EQ(d.getEvent(i).m_sourceTrackRuntimeID, expectTrack[i]);
        EXPECT_EQ(d.getEvent(i).m_sourceTrackUserData, expectTrack[i] * 10);
    }
    const KR::SampledDurationEventsBuffer& c = *out.m_curveBuffer.get();
    // 150 is sample 0 of child id 1, 250 and 251 are samples 0 and 1 of child id 2.
    const uint32_t expectCurveUserData[] = {150, 250, 251};
    // Values start at 2 in each child and go up by one per sample. The blend weight of 0.5 scales
    // the event weights only, so they arrive unchanged.
    const float expectValue[] = {2.0f, 2.0f, 3.0f};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(c.getEvent(i).m_userData, expectCurveUserData[i]);
        EXPECT_EQ(c.getEvent(i).m_value, expectValue[i]);
    }
}

TEST_F(CombineTest, Combine2OfEmptyChildrenIsEmpty)
{
    // The 4 spare slots of the second child must not give the output any capacity. Both output
    // buffers still have to exist, as they are dereferenced below.
    const auto& out = run(KR::TaskCombine2SampledEventsBuffers, {child(1, {}, {}), child(2, {}, {}, 4), floatAttrib(0.3f)});
    EXPECT_EQ(out.m_discreteBuffer->getNumEvents(), 0u);
    EXPECT_EQ(out.m_curveBuffer->getNumEvents(), 0u);
    EXPECT_EQ(out.m_curveBuffer->getCapacity(), 0u);
}

struct Combine2x2Case
{
    const char* name;
    float x, y;
    float f[4]; // the four children's factors
};

// The factors are (1 - x)(1 - y), x(1 - y), (1 - x)y and xy. For 0.25, 0.5 that is 0.75 * 0.5 =
// 0.375, 0.125, 0.375 and 0.125. Unlike the blend of two, x and y are clamped before the curves
// use them.
const Combine2x2Case kCombine2x2Cases[] = {
    {"0, 0: child 0", 0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f}},
    {"1, 0: child 1", 1.0f, 0.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
    {"0, 1: child 2", 0.0f, 1.0f, {0.0f, 0.0f, 1.0f, 0.0f}},
    {"1, 1: child 3", 1.0f, 1.0f, {0.0f, 0.0f, 0.0f, 1.0f}},
    {"0.5, 0.5: a quarter each", 0.5f, 0.5f, {0.25f, 0.25f, 0.25f, 0.25f}},
    {"0.25, 0.5", 0.25f, 0.5f, {0.375f, 0.125f, 0.375f, 0.125f}},
    {"2, -1 clamp to 1, 0 for curves too", 2.0f, -1.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
    {"not finite counts as 0", kCombineSampledEventsTasksNaN, 0.5f, {0.5f, 0.0f, 0.5f, 0.0f}},
};

TEST_F(CombineTest, Combine2x2WeightTable)
{
    for (const Combine2x2Case& c : kCombine2x2Cases)
    {
        SCOPED_TRACE(c.name);
        // Child 2 has no discrete events and two curve samples; the others one
        // of each.
        const auto& out = run(KR::TaskCombine2x2SampledEventsBuffers,
                              {child(1, {1.0f}, {1.0f}), child(2, {1.0f}, {1.0f}), child(3, {}, {1.0f, 0.5f}),
                               child(4, {1.0f}, {1.0f}), floatAttrib(c.x), floatAttrib(c.y)});
        // f[2] is absent because that child has no discrete events; the last child's event moves
        // up to index 2.
        expectDiscreteWeights(out, {c.f[0], c.f[1], c.f[3]});
        expectCurveWeights(out, {c.f[0], c.f[1], c.f[2], 0.5f * c.f[2], c.f[3]});
        EXPECT_EQ(out.m_discreteBuffer->getEvent(2).m_sourceTrackRuntimeID, 4u);
    }
}

struct CombineAllCase
{
    const char* name;
    // The list only refers to its elements. They live as long as the table because the table is
    // brace-initialised at namespace scope; copying a case does not copy them. It may be shorter
    // than f.
    std::initializer_list<float> weights;
    float f[3];
};

// Each factor is the weight divided by the sum of all weights: 1, 1, 2 add up to 4 and give 0.25,
// 0.25, 0.5. A sum of 0 cannot be divided by, and child 0 then takes the whole share.
const CombineAllCase kCombineAllCases[] = {
    {"normalised weights are the factors", {0.2f, 0.3f, 0.5f}, {0.2f, 0.3f, 0.5f}},
    {"1, 0, 0 keeps child 0", {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
    {"0, 0, 1 keeps child 2", {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}},
    {"weights are taken as shares of their sum", {1.0f, 1.0f, 2.0f}, {0.25f, 0.25f, 0.5f}},
    {"all 0: child 0 alone", {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
    {"a missing weight counts as 0", {0.5f, 0.5f}, {0.5f, 0.5f, 0.0f}},
    {"a weight that is not finite counts as 0", {kCombineSampledEventsTasksNaN, 0.5f, 0.5f}, {0.0f, 0.5f, 0.5f}},
};

TEST_F(CombineTest, CombineAllWeightTable)
{
    for (const CombineAllCase& c : kCombineAllCases)
    {
        SCOPED_TRACE(c.name);
        // Child 0: no discrete events, one curve sample; child 1: two discrete
        // events (weights 1 and 0.5), no curves; child 2: one of each.
        const auto& out = run(KR::TaskCombineAllSampledEventsBuffers,
                              {child(1, {}, {1.0f}), child(2, {1.0f, 0.5f}, {}, 2), child(3, {1.0f}, {1.0f}),
                               floatArray(c.weights)});
        expectDiscreteWeights(out, {c.f[1], 0.5f * c.f[1], c.f[2]});
        // Child 1 adds no curve samples despite its 2 spare slots, so child 2's sample follows
        // child 0's directly.
        expectCurveWeights(out, {c.f[0], c.f[2]});
        EXPECT_EQ(out.m_discreteBuffer->getEvent(2).m_userData, 300u);
        EXPECT_EQ(out.m_curveBuffer->getEvent(1).m_userData, 350u);
    }
}

// With a single weight of 1 the factor is 1, so event weights below 1, here 0.5 and 0.8, must pass
// through as they are.
TEST_F(CombineTest, CombineAllOfOneChildCopiesIt)
{
    const auto& out =
        run(KR::TaskCombineAllSampledEventsBuffers, {child(1, {1.0f, 0.5f}, {0.8f}), floatArray({1.0f})});
    expectDiscreteWeights(out, {1.0f, 0.5f});
    expectCurveWeights(out, {0.8f});
}

} // namespace
