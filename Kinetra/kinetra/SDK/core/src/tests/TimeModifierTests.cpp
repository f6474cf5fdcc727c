// The time-modifier tasks: play speed, scale to duration, single frame and
// global time, run on hand-made inputs.

#include "KR/AttribDataTypes.h"
#include "KR/Dispatcher.h"
#include "KR/PlaybackPos.h"
#include "KR/SampledEventsBuffers.h"
#include "KR/SyncEventTrack.h"
#include "KR/Task.h"
#include "Nodes/TimeModifierNodes.h"
#include "QMP/FastHeapAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

// Runs a task function directly, without a network or queue: the helpers build input attributes,
// run lays them out as task parameters, and the output attribute is read back. The attributes come
// from one heap and are not freed singly; they go when TearDown destroys it.
class TimeModifiers : public testing::Test
{
protected:
    void SetUp() override
    {
        temp = QMP::FastHeapAllocator::create(64 * 1024);
        dispatcher = KR::DispatcherBasic::create();
        dispatcher->setTempMemoryAllocator(temp);
        // The same heap serves as temporary and persistent memory, so wherever a task takes its
        // output from, it lasts until TearDown.
        dispatcher->setPersistentMemoryAllocator(temp);
    }
    void TearDown() override
    {
        // The dispatcher holds the allocator it was given, so it goes first.
        dispatcher->destroy();
        QMP::FastHeapAllocator::destroy(temp);
    }
    KR::AttribDataHandle time(float value, bool fraction, bool absolute)
    {
        KR::AttribDataHandle h;
        // The two flags come before the value here, the reverse of this helper's own parameters.
        KR::AttribDataUpdatePlaybackPos::createWithValues(h, *temp, fraction, absolute, value);
        return h;
    }
    KR::AttribDataHandle number(float value)
    {
        KR::AttribDataHandle h;
        KR::AttribDataFloat::create(h, *temp, value);
        return h;
    }
    KR::AttribDataHandle track(float duration)
    {
        KR::AttribDataHandle h;
        auto* t = static_cast<KR::AttribDataSyncEventTrack*>(KR::AttribDataSyncEventTrack::create(h, *temp));
        // Duration and reciprocal are stored separately and have to agree, so both are set. The
        // duration must not be zero.
        t->m_syncEventTrack.m_duration = duration;
        t->m_syncEventTrack.m_durationReciprocal = 1.0f / duration;
        return h;
    }
    // The position in the list is the parameter index the task expects, and an empty handle holds
    // the place of the output or of an absent input. Rebuilding params on each call keeps handles
    // of an earlier run from showing through.
    KR::AttribData* run(KR::Dispatcher::TaskFn fn, std::vector<KR::AttribDataHandle> in, uint32_t output)
    {
        params.assign(in.size(), KR::TaskParameter{});
        for (size_t i = 0; i < in.size(); ++i)
            params[i].m_attribDataHandle = in[i];
        params[output].m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
        KR::Dispatcher::TaskParameters p{params.data(), uint32_t(params.size()), dispatcher};
        fn(&p);
        return params[output].m_attribDataHandle.m_attribData;
    }
    const KR::AttribDataUpdatePlaybackPos* timeOut(KR::AttribData* a)
    {
        return static_cast<const KR::AttribDataUpdatePlaybackPos*>(a);
    }
    float durationOf(KR::AttribData* a) { return static_cast<KR::AttribDataSyncEventTrack*>(a)->m_syncEventTrack.m_duration; }

    QMP::FastHeapAllocator* temp = nullptr;
    KR::DispatcherBasic* dispatcher = nullptr;
    std::vector<KR::TaskParameter> params;
};

TEST_F(TimeModifiers, PlaySpeed)
{
    struct Case
    {
        float value;
        bool fraction, absolute;
        float speed, expected;
    };
    const Case cases[] = {
        {0.1f, false, false, 2.0f, 0.2f},  // a step, doubled
        {0.1f, false, false, -1.0f, 0.0f}, // never reversed
        {0.8f, true, true, 2.0f, 0.8f},    // an absolute fraction is a place, not a time
        {3.0f, false, true, 0.5f, 1.5f},   // an absolute time scales
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " at speed " << c.speed);
        const auto* out = timeOut(run(KR::TaskScaleUpdateTime, {time(c.value, c.fraction, c.absolute), number(c.speed), {}}, 2));
        EXPECT_FLOAT_EQ(out->m_value, c.expected);
        // Scaling changes the value alone; how it is to be read has to come through unchanged.
        EXPECT_EQ(out->m_isFraction != 0, c.fraction);
        EXPECT_EQ(out->m_isAbsolute != 0, c.absolute);
    }
    // This task writes to slot 0 and reads from the slots after it. At speed 2 a track of 2 s is
    // over in 1 s.
    EXPECT_FLOAT_EQ(durationOf(run(KR::TaskScaleUpdateSyncEventTrack, {{}, track(2.0f), number(2.0f)}, 0)), 1.0f);
    // Speed 0 stops the child and reports a track 10000 times as long.
    EXPECT_FLOAT_EQ(durationOf(run(KR::TaskScaleUpdateSyncEventTrack, {{}, track(2.0f), number(0.0f)}, 0)), 20000.0f);
}

TEST_F(TimeModifiers, ScaleToDuration)
{
    // A requested duration equal to the child's leaves the time alone.
    EXPECT_FLOAT_EQ(timeOut(run(KR::TaskScaleToDuration, {time(0.1f, false, false), track(2.0f), number(2.0f), {}}, 3))->m_value,
                    0.1f);
    // The child lasts 1 s, the node 2 s: the child runs at half pace.
    EXPECT_FLOAT_EQ(timeOut(run(KR::TaskScaleToDuration, {time(0.5f, false, false), track(1.0f), number(2.0f), {}}, 3))->m_value,
                    0.25f);
    // Fractions are already relative to the duration: they pass, within [0, 1].
    EXPECT_FLOAT_EQ(timeOut(run(KR::TaskScaleToDuration, {time(0.8f, true, true), track(1.0f), number(0.5f), {}}, 3))->m_value,
                    0.8f);
    // Neither multiplied nor divided by the ratio of the durations, only clamped: 1.5 becomes 1.
    EXPECT_FLOAT_EQ(timeOut(run(KR::TaskScaleToDuration, {time(1.5f, true, false), track(1.0f), number(0.5f), {}}, 3))->m_value,
                    1.0f);
    // The track reports the requested 3 s, not the child's 1 s.
    EXPECT_FLOAT_EQ(durationOf(run(KR::TaskScaleToDurationSyncEventTrack, {track(1.0f), number(3.0f), {}}, 2)), 3.0f);
    // A request of 0 is raised to 0.0001, so the reported duration stays positive.
    EXPECT_FLOAT_EQ(durationOf(run(KR::TaskScaleToDurationSyncEventTrack, {track(1.0f), number(0.0f), {}}, 2)), 0.0001f);
}

TEST_F(TimeModifiers, SingleFrameAndGlobalTime)
{
    // Spelling out the first std::pair gives the list its element type; the other entries can then
    // be plain braces.
    for (auto [in, expected] : {std::pair{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}})
    {
        const auto* out = timeOut(run(KR::TaskSetUpdateTimeViaControlParam, {number(in), {}}, 1));
        EXPECT_FLOAT_EQ(out->m_value, expected);
        // The parameter is taken as a place within the clip, so the result is both a fraction and
        // absolute whatever value came in.
        EXPECT_TRUE(out->m_isFraction && out->m_isAbsolute);
    }
    const auto* copy = timeOut(run(KR::TaskApplyGlobalTimeUpdateTimePos, {time(0.04f, false, true), {}}, 1));
    EXPECT_FLOAT_EQ(copy->m_value, 0.04f);
    EXPECT_TRUE(copy->m_isAbsolute);
    EXPECT_FALSE(copy->m_isFraction);
}

TEST_F(TimeModifiers, StateChangeWithoutAControllerOnlyForwardsTheEvents)
{
    KR::AttribDataHandle events;
    QMP::Memory::Requirements reqs = KR::AttribDataSampledEvents::getMemoryRequirements(1, 1);
    void* block = temp->allocate(reqs.size, reqs.alignment);
    // The buffer is set up by hand: the size comes from the requirements for one event of each
    // kind, and the handle has to carry the same requirements as its format.
    QMP::Memory::Resource resource{static_cast<uint8_t*>(block), reqs.size};
    events.m_attribData = KR::AttribDataSampledEvents::init(resource, 1, 1, 0);
    events.m_format = reqs;
    KR::AttribDataHandle flag;
    KR::AttribDataBool::create(flag, *temp, true);
    // The definition: state 1, user data 7, triggered by the bool parameter.
    KR::AttribDataHandle raw;
    raw.m_attribData = static_cast<KR::AttribData*>(temp->allocate(32, 16));
    // The block is cleared first because only two of its bytes are written below, and the task
    // reads the rest as part of the definition.
    std::memset(static_cast<void*>(raw.m_attribData), 0, 32);
    raw.m_attribData->bytes()[16] = 1;
    raw.m_attribData->bytes()[20] = 7;
    raw.m_format = {32, 16};
    KR::AttribData* out = run(KR::TaskSampleEventsBufferChangeCharacterControllerState, {events, {}, {}, flag, raw}, 1);
    // The output is the very same buffer, not a copy, and the missing controller in slot 2 does
    // not stop the events.
    EXPECT_EQ(out, events.m_attribData);
}

} // namespace
