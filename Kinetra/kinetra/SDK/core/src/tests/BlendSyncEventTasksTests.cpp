// Sync-event blend tasks on hand-built parameters: track blends of two, four
// and all children (weights 0, 0.5 and 1, differing event counts, looping
// and non-looping tracks, start events, clamped weights), and a blend node's
// time driven by an update time and by a parent's sync event position.

#include "KR/AttribDataTypes.h"
#include "KR/Dispatcher.h"
#include "KR/PlaybackPos.h"
#include "KR/SyncEventTrack.h"
#include "KR/Task.h"
#include "Nodes/BlendSyncEventTasks.h"
#include "QMP/FastHeapAllocator.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

class SyncEventTaskTest : public testing::Test
{
protected:
    void SetUp() override
    {
        temp = QMP::FastHeapAllocator::create(64 * 1024);
        dispatcher = KR::DispatcherBasic::create();
        dispatcher->setTempMemoryAllocator(temp);
        dispatcher->setPersistentMemoryAllocator(temp);
    }
    void TearDown() override
    {
        dispatcher->destroy();
        QMP::FastHeapAllocator::destroy(temp);
    }

    // A track of events starting at `starts`, each running to the next; the
    // last runs to the first start + 1 when looping, to 1 otherwise.
    KR::AttribDataHandle track(std::initializer_list<float> starts, uint32_t startIndex, float duration,
                               bool loop = true)
    {
        KR::AttribDataHandle h;
        KR::AttribDataSyncEventTrack::create(h, *temp);
        KR::SyncEventTrack& t = static_cast<KR::AttribDataSyncEventTrack*>(h.m_attribData)->m_syncEventTrack;
        const std::vector<float> s(starts);
        t.m_numEvents = static_cast<uint32_t>(s.size());
        for (size_t e = 0; e < s.size(); ++e)
        {
            const float next = e + 1 < s.size() ? s[e + 1] : (loop ? s[0] + 1.0f : 1.0f);
            t.m_events[e] = {s[e], next - s[e], 0};
        }
        t.m_startEventIndex = startIndex;
        t.m_duration = duration;
        t.m_durationReciprocal = 1.0f / duration;
        return h;
    }
    KR::AttribDataHandle floatAttrib(float value)
    {
        KR::AttribDataHandle h;
        KR::AttribDataFloat::create(h, *temp, value);
        return h;
    }
    KR::AttribDataHandle uintAttrib(uint32_t value)
    {
        KR::AttribDataHandle h;
        KR::AttribDataUInt::create(h, *temp, value);
        return h;
    }
    KR::AttribDataHandle boolAttrib(bool value)
    {
        KR::AttribDataHandle h;
        KR::AttribDataBool::create(h, *temp, value);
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
    KR::AttribDataHandle startPosition(int32_t adjustment, float value = 0.0f, bool isFraction = false)
    {
        KR::AttribDataHandle h;
        auto* init = static_cast<KR::AttribDataPlaybackPosInit*>(
            KR::createFixedAttrib(h, *temp, KR::ATTRIB_TYPE_PLAYBACK_POS_INIT));
        init->m_adjustStartSyncEventIndex = adjustment;
        init->m_startValue = value;
        init->m_startValueIsFraction = isFraction;
        return h;
    }

    // Runs a track task; parameter 0 is the output, bound to `kept` (empty on
    // the first call).
    const KR::SyncEventTrack& runTrackTask(KR::Dispatcher::TaskFn fn, std::vector<KR::AttribDataHandle> inputs,
                                           KR::AttribDataHandle* kept = nullptr)
    {
        std::vector<KR::TaskParameter> params(inputs.size() + 1);
        params[0].m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
        if (kept)
            params[0].m_attribDataHandle = *kept;
        for (size_t i = 0; i < inputs.size(); ++i)
            params[i + 1].m_attribDataHandle = inputs[i];
        KR::Dispatcher::TaskParameters p{params.data(), static_cast<uint32_t>(params.size()), dispatcher};
        fn(&p);
        if (kept)
            *kept = params[0].m_attribDataHandle;
        return static_cast<const KR::AttribDataSyncEventTrack*>(params[0].m_attribDataHandle.m_attribData)
            ->m_syncEventTrack;
    }

    QMP::FastHeapAllocator* temp = nullptr;
    KR::DispatcherBasic* dispatcher = nullptr;
};

void expectTrack(const KR::SyncEventTrack& t, std::initializer_list<float> lengths, uint32_t startIndex,
                 float duration)
{
    ASSERT_EQ(t.m_numEvents, lengths.size());
    float start = 0.0f;
    uint32_t i = 0;
    for (float length : lengths)
    {
        EXPECT_NEAR(t.m_events[i].m_startTime, start, 1e-5f) << "event " << i;
        EXPECT_NEAR(t.m_events[i].m_duration, length, 1e-5f) << "event " << i;
        EXPECT_GE(t.m_events[i].m_duration, 0.0f) << "event " << i;
        start += length;
        ++i;
    }
    EXPECT_EQ(t.m_startEventIndex, startIndex);
    EXPECT_NEAR(t.m_duration, duration, 1e-5f);
    EXPECT_NEAR(t.m_durationReciprocal, 1.0f / duration, 1e-5f);
}

// The children used below:
// A: 4 equal events, 2 s.
// B: 2 events of lengths 0.25 and 0.75, 1.5 s (3 s over 4 events).
// C: 3 events of lengths 0.2, 0.3, 0.5 whose start event is 1 (so blended
//    results see it as 0.3, 0.5, 0.2), 3 s.
// D: non-looping, events at 0.1 and 0.6 (lengths 0.5 and 0.4), 1 s.
struct Blend2Case
{
    const char* name;
    char a, b;
    float weight;
    std::vector<float> lengths;
    float duration;
};

const Blend2Case kBlend2Cases[] = {
    {"A, B at 0: A's lengths", 'A', 'B', 0.0f, {0.25f, 0.25f, 0.25f, 0.25f}, 2.0f},
    {"A, B at 0.5", 'A', 'B', 0.5f, {0.1875f, 0.3125f, 0.1875f, 0.3125f}, 2.5f},
    {"A, B at 1: B's events twice at half length", 'A', 'B', 1.0f, {0.125f, 0.375f, 0.125f, 0.375f}, 3.0f},
    {"weight 1.7 is clamped to 1", 'A', 'B', 1.7f, {0.125f, 0.375f, 0.125f, 0.375f}, 3.0f},
    {"weight -1 is clamped to 0", 'A', 'B', -1.0f, {0.25f, 0.25f, 0.25f, 0.25f}, 2.0f},
    {"B, A at 0: the fewer events spread over four", 'B', 'A', 0.0f, {0.125f, 0.375f, 0.125f, 0.375f}, 3.0f},
    {"C with itself: numbered from its start event", 'C', 'C', 0.5f, {0.3f, 0.5f, 0.2f}, 3.0f},
    {"non-looping D: renormalised from its first event", 'D', 'D', 0.0f, {0.5f / 0.9f, 0.4f / 0.9f}, 1.0f},
};

class TrackBlendTest : public SyncEventTaskTest
{
protected:
    KR::AttribDataHandle child(char name)
    {
        switch (name)
        {
        case 'A': return track({0.0f, 0.25f, 0.5f, 0.75f}, 0, 2.0f);
        case 'B': return track({0.0f, 0.25f}, 0, 1.5f);
        case 'C': return track({0.0f, 0.2f, 0.5f}, 1, 3.0f);
        default: return track({0.1f, 0.6f}, 0, 1.0f, false);
        }
    }
};

TEST_F(TrackBlendTest, Blend2Table)
{
    for (const Blend2Case& c : kBlend2Cases)
    {
        SCOPED_TRACE(c.name);
        const KR::SyncEventTrack& out = runTrackTask(
            KR::TaskBlend2SyncEventTracks, {child(c.a), child(c.b), uintAttrib(0), floatAttrib(c.weight), {}});
        ASSERT_EQ(out.m_numEvents, c.lengths.size());
        for (size_t i = 0; i < c.lengths.size(); ++i)
            EXPECT_NEAR(out.m_events[i].m_duration, c.lengths[i], 1e-5f) << "event " << i;
        EXPECT_NEAR(out.m_events[0].m_startTime, 0.0f, 1e-6f);
        EXPECT_EQ(out.m_startEventIndex, 0u);
        EXPECT_NEAR(out.m_duration, c.duration, 1e-5f);
    }
}

TEST_F(TrackBlendTest, Blend2StartEventFromTheDefinitionAndTheStartPosition)
{
    // Index 5 wraps into 4 events; an adjustment of -2 makes it 3; -7 makes it 2.
    EXPECT_EQ(runTrackTask(KR::TaskBlend2SyncEventTracks,
                           {child('A'), child('B'), uintAttrib(5), floatAttrib(0.5f), {}})
                  .m_startEventIndex,
              1u);
    EXPECT_EQ(runTrackTask(KR::TaskBlend2SyncEventTracks,
                           {child('A'), child('B'), uintAttrib(5), floatAttrib(0.5f), startPosition(-2)})
                  .m_startEventIndex,
              3u);
    EXPECT_EQ(runTrackTask(KR::TaskBlend2SyncEventTracks,
                           {child('A'), child('B'), uintAttrib(5), floatAttrib(0.5f), startPosition(-7)})
                  .m_startEventIndex,
              2u);
}

TEST_F(TrackBlendTest, Blend2RebuildsAKeptTrackInPlace)
{
    KR::AttribDataHandle kept;
    const KR::SyncEventTrack* first =
        &runTrackTask(KR::TaskBlend2SyncEventTracks, {child('A'), child('B'), uintAttrib(0), floatAttrib(0.0f), {}}, &kept);
    const KR::SyncEventTrack* second =
        &runTrackTask(KR::TaskBlend2SyncEventTracks, {child('A'), child('B'), uintAttrib(0), floatAttrib(1.0f), {}}, &kept);
    EXPECT_EQ(first, second);
    expectTrack(*second, {0.125f, 0.375f, 0.125f, 0.375f}, 0, 3.0f);
}

struct Blend2x2Case
{
    const char* name;
    float x, y;
    std::vector<float> lengths;
    float duration;
};

// Children A, B, C and a one-event track U (1 s): the first pair is (A, B),
// the second (C, U).
const Blend2x2Case kBlend2x2Cases[] = {
    {"0, 0: A", 0.0f, 0.0f, {0.25f, 0.25f, 0.25f, 0.25f}, 2.0f},
    {"1, 0: A and B by 1", 1.0f, 0.0f, {0.125f, 0.375f, 0.125f, 0.375f}, 3.0f},
    {"0.5, 0: A and B by 0.5", 0.5f, 0.0f, {0.1875f, 0.3125f, 0.1875f, 0.3125f}, 2.5f},
    // C from its start event (0.3, 0.5, 0.2) over four events: 0.3, 0.5, 0.2,
    // 0.3 scaled by 3/4 and renormalised by their sum 0.975; 3 s over 4 of 3
    // events is 4 s.
    {"0, 1: C spread over A's four events", 0.0f, 1.0f,
     {0.225f / 0.975f, 0.375f / 0.975f, 0.15f / 0.975f, 0.225f / 0.975f}, 4.0f},
    {"-3, 7 clamp to 0, 1", -3.0f, 7.0f, {0.225f / 0.975f, 0.375f / 0.975f, 0.15f / 0.975f, 0.225f / 0.975f}, 4.0f},
};

TEST_F(TrackBlendTest, Blend2x2Table)
{
    for (const Blend2x2Case& c : kBlend2x2Cases)
    {
        SCOPED_TRACE(c.name);
        const KR::SyncEventTrack& out =
            runTrackTask(KR::TaskBlend2x2SyncEventTracks, {child('A'), child('B'), child('C'), track({0.0f}, 0, 1.0f),
                                                           uintAttrib(6), floatAttrib(c.x), floatAttrib(c.y), {}});
        ASSERT_EQ(out.m_numEvents, c.lengths.size());
        float start = 0.0f;
        for (size_t i = 0; i < c.lengths.size(); ++i)
        {
            EXPECT_NEAR(out.m_events[i].m_startTime, start, 1e-5f) << "event " << i;
            EXPECT_NEAR(out.m_events[i].m_duration, c.lengths[i], 1e-5f) << "event " << i;
            start += c.lengths[i];
        }
        EXPECT_EQ(out.m_startEventIndex, 2u); // 6 wrapped into 4 events
        EXPECT_NEAR(out.m_duration, c.duration, 1e-5f);
    }
}

struct BlendAllCase
{
    const char* name;
    std::vector<float> weights;
    std::vector<float> lengths;
    float duration;
};

// Children A, B, C.
const BlendAllCase kBlendAllCases[] = {
    {"1, 0, 0 gives A", {1.0f, 0.0f, 0.0f}, {0.25f, 0.25f, 0.25f, 0.25f}, 2.0f},
    {"0, 1, 0 gives A and B by 1", {0.0f, 1.0f, 0.0f}, {0.125f, 0.375f, 0.125f, 0.375f}, 3.0f},
    {"0.5, 0.5, 0 gives A and B by 0.5", {0.5f, 0.5f, 0.0f}, {0.1875f, 0.3125f, 0.1875f, 0.3125f}, 2.5f},
    {"0, 0, 1 gives C over four events", {0.0f, 0.0f, 1.0f},
     {0.225f / 0.975f, 0.375f / 0.975f, 0.15f / 0.975f, 0.225f / 0.975f}, 4.0f},
    {"weights need not sum to 1", {2.0f, 2.0f, 0.0f}, {0.1875f, 0.3125f, 0.1875f, 0.3125f}, 2.5f},
    {"all 0 keeps the first child's lengths", {0.0f, 0.0f, 0.0f}, {0.25f, 0.25f, 0.25f, 0.25f}, 2.0f},
    {"a negative weight gives no negative length", {2.0f, -1.0f, 0.0f}, {0.25f, 0.25f, 0.25f, 0.25f}, 2.0f},
};

TEST_F(TrackBlendTest, BlendAllTable)
{
    for (const BlendAllCase& c : kBlendAllCases)
    {
        SCOPED_TRACE(c.name);
        const KR::SyncEventTrack& out =
            runTrackTask(KR::TaskBlendAllSyncEventTracks,
                         {uintAttrib(6), child('A'), child('B'), child('C'),
                          floatArray({c.weights[0], c.weights[1], c.weights[2]}), startPosition(3)});
        ASSERT_EQ(out.m_numEvents, c.lengths.size());
        float start = 0.0f;
        for (size_t i = 0; i < c.lengths.size(); ++i)
        {
            EXPECT_NEAR(out.m_events[i].m_startTime, start, 1e-5f) << "event " << i;
            EXPECT_NEAR(out.m_events[i].m_duration, c.lengths[i], 1e-5f) << "event " << i;
            start += c.lengths[i];
        }
        EXPECT_EQ(out.m_startEventIndex, 1u); // 6 + 3 wrapped into 4 events
        EXPECT_NEAR(out.m_duration, c.duration, 1e-5f);
    }
}

TEST_F(TrackBlendTest, BlendAllOfOneChildIsNumberedFromItsStartEvent)
{
    const KR::SyncEventTrack& out =
        runTrackTask(KR::TaskBlendAllSyncEventTracks, {uintAttrib(0), child('C'), floatArray({0.7f}), {}});
    expectTrack(out, {0.3f, 0.5f, 0.2f}, 0, 3.0f);
}

TEST_F(TrackBlendTest, BlendAllWithFirstWeight1MatchesANearlyFullBlend)
{
    // Weight 1 on C and a sliver on A must not renumber the events: both
    // start from C's start event.
    const KR::SyncEventTrack exact =
        runTrackTask(KR::TaskBlendAllSyncEventTracks, {uintAttrib(0), child('C'), child('C'), floatArray({1.0f, 0.0f}), {}});
    const KR::SyncEventTrack& near = runTrackTask(KR::TaskBlendAllSyncEventTracks,
                                                  {uintAttrib(0), child('C'), child('C'), floatArray({0.999f, 0.001f}), {}});
    ASSERT_EQ(exact.m_numEvents, near.m_numEvents);
    for (uint32_t i = 0; i < exact.m_numEvents; ++i)
        EXPECT_NEAR(exact.m_events[i].m_duration, near.m_events[i].m_duration, 1e-5f) << "event " << i;
}

// ---------------------------------------------------------------------------
// A blend node's time.

class BlendTimeTest : public SyncEventTaskTest
{
protected:
    // Runs task 122 (time-driven) or 123 (sync-event-driven) with the kept
    // outputs handed back bound, as the queuing function does.
    void runViaTime(float value, bool isFraction, bool isAbsolute, const KR::AttribDataHandle& loopFlag,
                    const KR::AttribDataHandle& nodeTrack, const KR::AttribDataHandle& init = {})
    {
        KR::AttribDataHandle update;
        auto* u = static_cast<KR::AttribDataUpdatePlaybackPos*>(
            KR::createFixedAttrib(update, *temp, KR::ATTRIB_TYPE_UPDATE_PLAYBACK_POS));
        u->m_value = value;
        u->m_isFraction = isFraction;
        u->m_isAbsolute = isAbsolute;
        KR::TaskParameter params[8];
        params[0].m_attribDataHandle = update;
        params[3].m_attribDataHandle = loopFlag;
        params[4].m_attribDataHandle = nodeTrack;
        params[7].m_attribDataHandle = init;
        run(KR::TaskBlend2SyncEventsUpdateTimeViaTimePos, params, 8);
    }
    void runViaSyncEventPos(KR::SyncEventPos parentAdjusted, KR::SyncEventPos parentReal, KR::SyncEventDelta delta,
                            bool isAbsolute, const KR::AttribDataHandle& loopFlag, const KR::AttribDataHandle& nodeTrack)
    {
        KR::AttribDataHandle parent;
        auto* pos = static_cast<KR::AttribDataUpdateSyncEventPlaybackPos*>(
            KR::createFixedAttrib(parent, *temp, KR::ATTRIB_TYPE_UPDATE_SYNC_EVENT_PLAYBACK_POS));
        pos->m_adjustedPos = parentAdjusted;
        pos->m_realPos = parentReal;
        pos->m_delta = delta;
        pos->m_isAbsolute = isAbsolute;
        KR::TaskParameter params[7];
        params[0].m_attribDataHandle = parent;
        params[3].m_attribDataHandle = nodeTrack;
        params[4].m_attribDataHandle = loopFlag;
        run(KR::TaskBlend2SyncEventsUpdateTimeViaSyncEventPos, params, 7);
    }

    const KR::AttribDataUpdateSyncEventPlaybackPos& own() const
    {
        return *static_cast<const KR::AttribDataUpdateSyncEventPlaybackPos*>(ownKept.m_attribData);
    }
    const KR::AttribDataUpdatePlaybackPos& children() const
    {
        return *static_cast<const KR::AttribDataUpdatePlaybackPos*>(childrenKept.m_attribData);
    }
    const KR::AttribDataPlaybackPos& time() const
    {
        return *static_cast<const KR::AttribDataPlaybackPos*>(timeOut.m_attribData);
    }
    const KR::AttribDataPlaybackPos& fraction() const
    {
        return *static_cast<const KR::AttribDataPlaybackPos*>(fractionOut.m_attribData);
    }

    KR::AttribDataHandle ownKept, childrenKept, timeOut, fractionOut;

private:
    void run(KR::Dispatcher::TaskFn fn, KR::TaskParameter* params, uint32_t count)
    {
        for (uint32_t i : {1u, 2u, 5u, 6u})
            params[i].m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
        // A stale frame output bound to the time position is replaced.
        params[1].m_attribDataHandle = timeOut;
        params[5].m_attribDataHandle = ownKept;
        params[6].m_attribDataHandle = childrenKept;
        KR::Dispatcher::TaskParameters p{params, count, dispatcher};
        fn(&p);
        EXPECT_TRUE(!timeOut.m_attribData || params[1].m_attribDataHandle.m_attribData != timeOut.m_attribData);
        timeOut = params[1].m_attribDataHandle;
        fractionOut = params[2].m_attribDataHandle;
        ownKept = params[5].m_attribDataHandle;
        childrenKept = params[6].m_attribDataHandle;
    }
};

// The node's blended track: events [0, 0.5) and [0.5, 1), start event 1, 2 s.
TEST_F(BlendTimeTest, TimeDrivenLoopingFrames)
{
    const KR::AttribDataHandle nodeTrack = track({0.0f, 0.5f}, 1, 2.0f);
    const KR::AttribDataHandle loop = boolAttrib(true);

    // First frame from the start event (track fraction 0.5), 0.5 s on.
    runViaTime(0.5f, false, false, loop, nodeTrack);
    EXPECT_NEAR(fraction().m_previousPosReal, 0.5f, 1e-6f);
    EXPECT_NEAR(fraction().m_currentPosReal, 0.75f, 1e-6f);
    EXPECT_NEAR(fraction().m_currentPosAdj, 0.25f, 1e-6f);
    EXPECT_NEAR(fraction().m_delta, 0.25f, 1e-6f);
    EXPECT_NEAR(time().m_currentPosReal, 1.5f, 1e-6f);
    EXPECT_NEAR(time().m_currentPosAdj, 0.5f, 1e-6f);
    EXPECT_NEAR(time().m_delta, 0.5f, 1e-6f);
    EXPECT_EQ(own().m_realPos.m_index, 1u);
    EXPECT_NEAR(own().m_realPos.m_fraction, 0.5f, 1e-6f);
    EXPECT_EQ(own().m_adjustedPos.m_index, 0u);
    EXPECT_EQ(own().m_delta.m_numEvents, 0u);
    EXPECT_NEAR(own().m_delta.m_eventDistance, 0.5f, 1e-6f);
    EXPECT_EQ(children().m_isFraction, 0u);
    EXPECT_EQ(children().m_isAbsolute, 0u);
    EXPECT_NEAR(children().m_value, 0.5f, 1e-6f);

    // 0.75 s more wraps past the end to 0.125: event 0, a quarter in.
    const KR::AttribData* keptOwn = ownKept.m_attribData;
    runViaTime(0.75f, false, false, loop, nodeTrack);
    EXPECT_EQ(ownKept.m_attribData, keptOwn);
    EXPECT_NEAR(fraction().m_previousPosReal, 0.75f, 1e-6f);
    EXPECT_NEAR(fraction().m_currentPosReal, 0.125f, 1e-6f);
    EXPECT_NEAR(fraction().m_currentPosAdj, 0.625f, 1e-6f);
    EXPECT_NEAR(fraction().m_delta, 0.375f, 1e-6f);
    EXPECT_EQ(own().m_realPos.m_index, 0u);
    EXPECT_NEAR(own().m_realPos.m_fraction, 0.25f, 1e-5f);
    EXPECT_EQ(own().m_adjustedPos.m_index, 1u);
    EXPECT_EQ(own().m_delta.m_numEvents, 1u);
    EXPECT_NEAR(own().m_delta.m_eventDistance, 0.75f, 1e-5f);
    EXPECT_NEAR(children().m_value, 0.75f, 1e-6f);

    // An absolute quarter from the start event: track fraction 0.75.
    runViaTime(0.25f, true, true, loop, nodeTrack);
    EXPECT_NEAR(fraction().m_currentPosReal, 0.75f, 1e-6f);
    EXPECT_NEAR(fraction().m_previousPosReal, 0.75f, 1e-6f);
    EXPECT_EQ(fraction().m_setWithAbs, 1u);
    EXPECT_EQ(own().m_isAbsolute, 1u);
    EXPECT_EQ(own().m_adjustedPos.m_index, 0u);
    EXPECT_EQ(own().m_delta.m_numEvents, 0u);
    EXPECT_EQ(children().m_isFraction, 1u);
    EXPECT_EQ(children().m_isAbsolute, 1u);
    EXPECT_NEAR(children().m_value, 0.75f, 1e-6f);
}

TEST_F(BlendTimeTest, TimeDrivenNonLoopingStopsAtTheEnd)
{
    const KR::AttribDataHandle nodeTrack = track({0.0f, 0.5f}, 1, 2.0f);
    const KR::AttribDataHandle noLoop = boolAttrib(false);
    runViaTime(0.5f, false, false, noLoop, nodeTrack);
    runViaTime(0.75f, false, false, noLoop, nodeTrack);
    EXPECT_NEAR(fraction().m_currentPosReal, 1.0f, 1e-6f);
    EXPECT_NEAR(fraction().m_delta, 0.25f, 1e-6f);
    EXPECT_NEAR(children().m_value, 0.5f, 1e-6f); // only what was left: 0.25 of 2 s
}

TEST_F(BlendTimeTest, TimeDrivenFirstFrameFromTheStartPosition)
{
    // 1.25 is event 1 from the start event, a quarter in: event 0 (start
    // index 1 + 1 wraps), track fraction 0.125.
    runViaTime(0.0f, false, false, boolAttrib(true), track({0.0f, 0.5f}, 1, 2.0f), startPosition(0, 1.25f));
    EXPECT_NEAR(fraction().m_previousPosReal, 0.125f, 1e-6f);
    EXPECT_NEAR(fraction().m_currentPosReal, 0.125f, 1e-6f);
    EXPECT_EQ(own().m_adjustedPos.m_index, 1u);
    EXPECT_NEAR(children().m_value, 0.0f, 1e-6f);
}

// The node's blended track: events [0, 0.5) and [0.5, 1), start event 0, 2 s.
TEST_F(BlendTimeTest, SyncEventDrivenFollowsTheParent)
{
    const KR::AttribDataHandle nodeTrack = track({0.0f, 0.5f}, 0, 2.0f);
    const KR::AttribDataHandle loop = boolAttrib(true);

    // First frame: the parent moved one event to {1, 0.5}, so it was at
    // {0, 0.5} (fraction 0.25); the node follows to 0.75.
    runViaSyncEventPos({1, 0.5f}, {1, 0.5f}, {1, 1.0f}, false, loop, nodeTrack);
    EXPECT_NEAR(fraction().m_previousPosReal, 0.25f, 1e-6f);
    EXPECT_NEAR(fraction().m_currentPosReal, 0.75f, 1e-6f);
    EXPECT_NEAR(fraction().m_delta, 0.5f, 1e-6f);
    EXPECT_NEAR(time().m_delta, 1.0f, 1e-6f);
    EXPECT_EQ(own().m_realPos.m_index, 1u);
    EXPECT_EQ(own().m_delta.m_numEvents, 1u);
    EXPECT_NEAR(children().m_value, 1.0f, 1e-6f);
    EXPECT_EQ(children().m_isAbsolute, 0u);

    // One more event wraps to {0, 0.25}: fraction 0.125, 0.375 on.
    runViaSyncEventPos({0, 0.25f}, {0, 0.25f}, {1, 0.75f}, false, loop, nodeTrack);
    EXPECT_NEAR(fraction().m_previousPosReal, 0.75f, 1e-6f);
    EXPECT_NEAR(fraction().m_currentPosReal, 0.125f, 1e-6f);
    EXPECT_NEAR(fraction().m_delta, 0.375f, 1e-6f);
    EXPECT_NEAR(children().m_value, 0.75f, 1e-6f);
    EXPECT_EQ(own().m_realPos.m_index, 0u);
}

TEST_F(BlendTimeTest, SyncEventDrivenNonLoopingStaysAtTheEnd)
{
    const KR::AttribDataHandle nodeTrack = track({0.0f, 0.5f}, 0, 2.0f);
    const KR::AttribDataHandle noLoop = boolAttrib(false);
    runViaSyncEventPos({1, 0.5f}, {1, 0.5f}, {1, 1.0f}, false, noLoop, nodeTrack);
    // Past the last event: held at its end.
    runViaSyncEventPos({0, 0.25f}, {0, 0.25f}, {1, 0.75f}, false, noLoop, nodeTrack);
    EXPECT_NEAR(fraction().m_currentPosReal, 1.0f, 1e-6f);
    EXPECT_NEAR(fraction().m_delta, 0.25f, 1e-6f);
    EXPECT_EQ(own().m_realPos.m_index, 1u);
    EXPECT_EQ(own().m_realPos.m_fraction, 1.0f);
    // Already at the end: it stays, with no delta.
    runViaSyncEventPos({0, 0.5f}, {0, 0.5f}, {1, 1.0f}, false, noLoop, nodeTrack);
    EXPECT_NEAR(fraction().m_currentPosReal, 1.0f, 1e-6f);
    EXPECT_NEAR(fraction().m_delta, 0.0f, 1e-6f);
    EXPECT_EQ(own().m_delta.m_numEvents, 0u);
    EXPECT_EQ(own().m_delta.m_eventDistance, 0.0f);
    EXPECT_NEAR(children().m_value, 0.0f, 1e-6f);
}

TEST_F(BlendTimeTest, SyncEventDrivenAbsoluteParent)
{
    // Start event 1: the parent's {0, 0.5} from the start event is real
    // event 1, half in: fraction 0.75, 0.25 from the start event.
    runViaSyncEventPos({0, 0.5f}, {0, 0.5f}, {}, true, boolAttrib(true), track({0.0f, 0.5f}, 1, 2.0f));
    EXPECT_NEAR(fraction().m_currentPosReal, 0.75f, 1e-6f);
    EXPECT_NEAR(fraction().m_currentPosAdj, 0.25f, 1e-6f);
    EXPECT_EQ(fraction().m_setWithAbs, 1u);
    EXPECT_EQ(own().m_isAbsolute, 1u);
    EXPECT_EQ(own().m_realPos.m_index, 1u);
    EXPECT_EQ(own().m_adjustedPos.m_index, 0u);
    EXPECT_EQ(children().m_isFraction, 1u);
    EXPECT_EQ(children().m_isAbsolute, 1u);
    EXPECT_NEAR(children().m_value, 0.75f, 1e-6f);
}

} // namespace
