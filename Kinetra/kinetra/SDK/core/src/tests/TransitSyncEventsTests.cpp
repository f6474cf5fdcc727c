// The sync-event transit's pieces on hand-built inputs: where the destination
// starts, the distance across the end of the track, weight and flags from
// the elapsed events, the time task (relative, across the wrap, reversed,
// absolute restart), the blended and pass-through track tasks.

#include "KR/AttribDataTypes.h"
#include "KR/Dispatcher.h"
#include "KR/PlaybackPos.h"
#include "KR/SyncEventTrack.h"
#include "KR/Task.h"
#include "Nodes/NodeTransit.h"
#include "Nodes/NodeTransitSyncEvents.h"
#include "QMP/FastHeapAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// Raw bytes stand in for a definition that is normally read from binary data. They are zeroed, so
// a test sets just the fields it needs; the constructor fills in the two for which zero is not
// wanted. The object owns the bytes, and a pointer from get() dies with it.
struct Definition
{
    // The cast in get() relies on this buffer having the size and alignment of the definition, so
    // the 16-byte alignment has to stay.
    alignas(16) unsigned char bytes[sizeof(KR::AttribDataTransitSyncEventsDef)] = {};
    KR::AttribDataTransitSyncEventsDef* operator->() { return get(); }
    KR::AttribDataTransitSyncEventsDef* get() { return reinterpret_cast<KR::AttribDataTransitSyncEventsDef*>(bytes); }
    Definition()
    {
        get()->m_typeID = KR::ATTRIB_TYPE_TRANSIT_SYNC_EVENTS_DEF;
        get()->m_reverseControlNodeID = 0xFFFF;
    }
};

// One row of inputs and expected results. The rows below are brace-initialised by position, so
// reordering fields here silently changes what the numbers mean.
struct TransitSyncEventsStartCase
{
    const char* name;
    bool startAtEvent;
    uint32_t startEvent;
    uint32_t offset;
    float duration;
    KR::SyncEventPos source;
    uint32_t sourceStartEvent;
    bool syncEventDriven;
    // Expected destination position in events as one number, whole event plus fraction: event 1 at
    // a quarter is 1.25.
    float position;
    // Expected shift in whole events from the source's index to the destination's; negative when
    // the destination lies earlier.
    int32_t adjust;
};

const TransitSyncEventsStartCase kStartCases[] = {
    {"start at event 1 from 3.25, sync-event parent", true, 1, 0, 2.0f, {3, 0.25f}, 0, true, 1.25f, -2},
    {"start at event 1 from 3.25, time parent", true, 1, 0, 2.0f, {3, 0.25f}, 0, false, 1.25f, -2},
    {"start at event, time parent, duration 0", true, 1, 0, 0.0f, {3, 0.25f}, 0, false, 1.25f, 0},
    {"start at event, sync-event parent, duration 0", true, 1, 0, 0.0f, {3, 0.25f}, 0, true, 1.25f, -2},
    {"offset 2 from 1.5 on a track starting at event 1", false, 0, 2, 1.0f, {1, 0.5f}, 1, true, 4.5f, 3},
    {"offset 2, time parent, duration 0", false, 0, 2, 0.0f, {1, 0.5f}, 1, false, 3.5f, 0},
};

TEST(TransitSyncEventsStart, Table)
{
    for (const TransitSyncEventsStartCase& c : kStartCases)
    {
        Definition def;
        def->m_startAtEvent = c.startAtEvent ? 1 : 0;
        def->m_destinationStartEvent = c.startEvent;
        def->m_destinationStartEventOffset = c.offset;
        def->m_duration = c.duration;
        const KR::TransitSyncEventsStart start =
            KR::transitSyncEventsStart(*def.get(), c.source, c.sourceStartEvent, c.syncEventDriven);
        EXPECT_FLOAT_EQ(start.position, c.position) << c.name;
        EXPECT_EQ(start.adjustStartEvent, c.adjust) << c.name;
    }
}

TEST(TransitSyncEventsDistance, CountsThroughTheEndOfTheTrack)
{
    EXPECT_FLOAT_EQ(KR::transitSyncEventsDistance(1.5f, 2.0f, 4), 0.5f);
    // The end of the track lies between the two positions: 4 - 3.75 = 0.25 up to the end, plus
    // 0.25 after it.
    EXPECT_FLOAT_EQ(KR::transitSyncEventsDistance(3.75f, 0.25f, 4), 0.5f);
    EXPECT_FLOAT_EQ(KR::transitSyncEventsDistance(2.0f, 2.0f, 4), 0.0f);
    // A previous position past the track (it lost events) moves nothing.
    EXPECT_FLOAT_EQ(KR::transitSyncEventsDistance(5.0f, 1.0f, 4), 0.0f);
    // With no events there is no length to wrap by, so the result is 0 even though the position
    // went backwards.
    EXPECT_FLOAT_EQ(KR::transitSyncEventsDistance(0.5f, 0.0f, 0), 0.0f);
}

struct ProgressCase
{
    float elapsed;
    float duration;
    float weight;
    bool complete;
    bool reversed;
};

// Zero duration must give full weight and completion at once, without dividing 0 by 0. Completion
// needs elapsed strictly beyond the duration, or below zero, which also marks the transition as
// reversed.
TEST(TransitSyncEventsProgress, Table)
{
    const ProgressCase cases[] = {
        {0.0f, 0.0f, 1.0f, true, false},   {1.0f, 2.0f, 0.5f, false, false},
        {0.0f, 2.0f, 0.0f, false, false},  {2.0f, 2.0f, 1.0f, false, false}, // exactly the duration: not yet complete
        {2.5f, 2.0f, 1.0f, true, false},   {-0.1f, 2.0f, 0.0f, true, true},  // reversed: the source, never -1
    };
    for (const ProgressCase& c : cases)
    {
        const KR::TransitSyncEventsProgress p = KR::transitSyncEventsProgress(c.elapsed, c.duration);
        EXPECT_FLOAT_EQ(p.weight, c.weight) << c.elapsed << " of " << c.duration;
        EXPECT_EQ(p.complete, c.complete) << c.elapsed << " of " << c.duration;
        EXPECT_EQ(p.reversed, c.reversed) << c.elapsed << " of " << c.duration;
        // Checked on every row because the weight mixes the two children: outside 0 to 1 it would
        // extrapolate beyond both of them.
        EXPECT_GE(p.weight, 0.0f);
        EXPECT_LE(p.weight, 1.0f);
    }
}

// Calls the task functions directly on parameters built by hand, with no network or queue. Both of
// the dispatcher's allocators are the one heap, and the tests free no handle singly, so what the
// loops allocate adds up until TearDown.
class TransitSyncEventsTaskTest : public testing::Test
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
        // The dispatcher goes first because it still points at the heap as its allocator.
        dispatcher->destroy();
        QMP::FastHeapAllocator::destroy(temp);
    }

    // `count` equal events over `duration` seconds, starting at `startIndex`.
    KR::AttribDataHandle track(uint32_t count, uint32_t startIndex, float duration)
    {
        KR::AttribDataHandle h;
        // create is given no event count, so count has to fit the storage the track already has.
        // Starts and lengths are fractions of the whole track: four events start at 0, 0.25, 0.5
        // and 0.75, each 0.25 long. A count of 0 skips the loop and its divisions.
        KR::AttribDataSyncEventTrack::create(h, *temp);
        KR::SyncEventTrack& t = static_cast<KR::AttribDataSyncEventTrack*>(h.m_attribData)->m_syncEventTrack;
        t.m_numEvents = count;
        for (uint32_t e = 0; e < count; ++e)
            t.m_events[e] = {static_cast<float>(e) / static_cast<float>(count), 1.0f / static_cast<float>(count), 0};
        t.m_startEventIndex = startIndex;
        t.m_duration = duration;
        // A zero duration gets a reciprocal of 0 rather than infinity, which the empty-track test
        // depends on.
        t.m_durationReciprocal = duration > 0.0f ? 1.0f / duration : 0.0f;
        return h;
    }
    KR::AttribDataHandle fixed(uint16_t type)
    {
        KR::AttribDataHandle h;
        KR::createFixedAttrib(h, *temp, type);
        return h;
    }
    KR::AttribDataHandle position(KR::SyncEventPos pos)
    {
        KR::AttribDataHandle h;
        KR::AttribDataUpdateSyncEventPlaybackPos::createWithValues(h, *temp, false, pos, pos, {});
        return h;
    }
    // Takes the vector by reference because tasks write their output handles into its slots, where
    // the caller reads them back. The task sees the vector's own storage, so it must not be
    // resized during the call.
    void run(KR::Dispatcher::TaskFn fn, std::vector<KR::TaskParameter>& params)
    {
        KR::Dispatcher::TaskParameters p{params.data(), static_cast<uint32_t>(params.size()), dispatcher};
        fn(&p);
    }

    QMP::FastHeapAllocator* temp = nullptr;
    KR::DispatcherBasic* dispatcher = nullptr;
};

class TransitSyncEventsTimeTest : public TransitSyncEventsTaskTest
{
protected:
    // Task 166 on a 4-event, 2-second track; the own position and state are
    // kept between runs as the queuing function binds them.
    void runTime(float seconds, bool absolute, bool reverse = false)
    {
        KR::AttribDataHandle update = fixed(KR::ATTRIB_TYPE_UPDATE_PLAYBACK_POS);
        auto* u = static_cast<KR::AttribDataUpdatePlaybackPos*>(update.m_attribData);
        u->m_value = seconds;
        u->m_isAbsolute = absolute ? 1 : 0;
        KR::AttribDataHandle reverseFlag;
        KR::AttribDataBool::create(reverseFlag, *temp, reverse);
        // The slot numbers are the task's parameter order. Slots 1 and 2 stay unbound, and the
        // members bound below may still be null on a first run.
        std::vector<KR::TaskParameter> params(10);
        params[0].m_attribDataHandle = update;
        params[3].m_attribDataHandle = nodeTrack;
        params[4].m_attribDataHandle.m_attribData = def.get();
        params[5].m_attribDataHandle = own;
        params[6].m_attribDataHandle = state;
        params[7].m_attribDataHandle = weight;
        params[8].m_attribDataHandle = reverseFlag;
        params[9].m_attribDataHandle = children;
        run(KR::TaskTransitSyncEventsUpdateTimeViaTimePos, params);
        // The task may put new data in these slots, so the handles are taken back after each run;
        // otherwise the next run would start from the old position and elapsed count.
        own = params[5].m_attribDataHandle;
        state = params[6].m_attribDataHandle;
        weight = params[7].m_attribDataHandle;
        children = params[9].m_attribDataHandle;
    }
    // Needs a state handle, so call it after runTime or once state has been set; there is no null
    // check. The same holds for weightValue and flag with their handles.
    float elapsed() const
    {
        return KR::getTransitSyncEventsElapsed(*static_cast<KR::AttribDataTransitSyncEventsState*>(state.m_attribData));
    }
    float weightValue() const { return static_cast<KR::AttribDataFloat*>(weight.m_attribData)->m_value; }
    uint8_t flag(int i) const { return static_cast<KR::AttribDataTransitSyncEventsState*>(state.m_attribData)->m_flags[i]; }

    Definition def;
    KR::AttribDataHandle nodeTrack;
    KR::AttribDataHandle own, state, weight, children;
};

TEST_F(TransitSyncEventsTimeTest, ElapsedEventsCountThroughTheWrapAndBackWhenReversed)
{
    def->m_duration = 2.0f;
    def->m_reversible = 1;
    nodeTrack = track(4, 0, 2.0f);
    own = position({3, 0.75f}); // where the source was: the start copies it in
    // The expected values below count from 0, so they rely on a freshly made state holding zero
    // elapsed events.
    state = fixed(KR::ATTRIB_TYPE_TRANSIT_SYNC_EVENTS_STATE);

    // 0.25 s is half an event: 3.75 -> 0.25 through the end of the track.
    runTime(0.25f, false);
    EXPECT_FLOAT_EQ(elapsed(), 0.5f);
    // Four events in 2 s is two events a second, so 0.25 s moves 0.5 events. That is 0.5 / 2 =
    // 0.25 of the duration, which then goes through the ease.
    EXPECT_FLOAT_EQ(weightValue(), KR::transitionEase(0.25f));
    EXPECT_EQ(flag(0), 0);
    // Fetched after the run, since runTime replaces the handle.
    const auto* pos = static_cast<KR::AttribDataUpdateSyncEventPlaybackPos*>(own.m_attribData);
    EXPECT_EQ(pos->m_realPos.m_index, 0u);
    EXPECT_NEAR(pos->m_realPos.m_fraction, 0.25f, 1e-5f);
    const auto* childUpdate = static_cast<KR::AttribDataUpdatePlaybackPos*>(children.m_attribData);
    // The children get the same relative step in seconds, not in events.
    EXPECT_NEAR(childUpdate->m_value, 0.25f, 1e-5f);
    EXPECT_EQ(childUpdate->m_isAbsolute, 0);

    runTime(0.5f, false);
    EXPECT_FLOAT_EQ(elapsed(), 1.5f);

    // Reversed: back by the events moved, below zero completes reversed with
    // the source alone.
    runTime(0.5f, false, true);
    EXPECT_FLOAT_EQ(elapsed(), 0.5f);
    runTime(0.5f, false, true);
    // Each reversed run moves one event: 1.5 - 1 = 0.5, then 0.5 - 1 = -0.5. The count is not
    // clamped at zero; the weight is.
    EXPECT_FLOAT_EQ(elapsed(), -0.5f);
    // Flag 0 is completion and flag 1 is reversal, matching the progress result.
    EXPECT_EQ(flag(0), 1);
    EXPECT_EQ(flag(1), 1);
    EXPECT_FLOAT_EQ(weightValue(), 0.0f);

    // An absolute update restarts the count.
    runTime(0.5f, true);
    EXPECT_FLOAT_EQ(elapsed(), 0.0f);
    EXPECT_EQ(flag(0), 0);
    EXPECT_EQ(static_cast<KR::AttribDataUpdateSyncEventPlaybackPos*>(own.m_attribData)->m_isAbsolute, 1);
}

// Position and state are both null at the first run, so there is nothing to measure a distance
// from and the half event it moves is not counted. The second run has the stored position and
// counts its 0.5 events.
TEST_F(TransitSyncEventsTimeTest, NoPreviousPositionStartsAtZeroElapsed)
{
    def->m_duration = 1.0f;
    nodeTrack = track(4, 0, 2.0f);
    runTime(0.25f, false);
    EXPECT_FLOAT_EQ(elapsed(), 0.0f);
    EXPECT_FLOAT_EQ(weightValue(), 0.0f);
    runTime(0.25f, false);
    EXPECT_FLOAT_EQ(elapsed(), 0.5f);
}

// No events and no duration must leave the count at 0 instead of producing a NaN through a
// division.
TEST_F(TransitSyncEventsTimeTest, EmptyTrackMovesNothing)
{
    def->m_duration = 1.0f;
    nodeTrack = track(0, 0, 0.0f);
    own = position({0, 0.0f});
    state = fixed(KR::ATTRIB_TYPE_TRANSIT_SYNC_EVENTS_STATE);
    runTime(0.25f, false);
    EXPECT_FLOAT_EQ(elapsed(), 0.0f);
}

TEST_F(TransitSyncEventsTaskTest, BlendedTrackClampsTheWeightAndKeepsTheSourceStart)
{
    struct Case
    {
        float weight;
        bool present;
        float firstLength;
    };
    // Source: 4 equal events of 2 s starting at event 1; destination: 4
    // events of 4 s, the first a tenth long.
    const Case cases[] = {{-1.0f, true, 0.25f}, {0.0f, false, 0.25f}, {1.0f, true, 0.1f}, {3.0f, true, 0.1f}};
    for (const Case& c : cases)
    {
        KR::AttribDataHandle w;
        if (c.present)
            KR::AttribDataFloat::create(w, *temp, c.weight);
        std::vector<KR::TaskParameter> params(4);
        params[0].m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
        params[1].m_attribDataHandle = track(4, 1, 2.0f);
        params[2].m_attribDataHandle = track(4, 0, 4.0f);
        KR::SyncEventTrack& destination =
            static_cast<KR::AttribDataSyncEventTrack*>(params[2].m_attribDataHandle.m_attribData)->m_syncEventTrack;
        // Lengths are the gaps between starts, the last one running to 1, so they are 0.1, 0.3,
        // 0.3 and 0.3 and cover the whole track.
        const float starts[] = {0.0f, 0.1f, 0.4f, 0.7f};
        for (uint32_t e = 0; e < 4; ++e)
            destination.m_events[e] = {starts[e], (e < 3 ? starts[e + 1] : 1.0f) - starts[e], 0};
        params[3].m_attribDataHandle = w;
        run(KR::TaskTransitSyncEventsBlendSyncEventTracks, params);
        const KR::SyncEventTrack& out =
            static_cast<KR::AttribDataSyncEventTrack*>(params[0].m_attribDataHandle.m_attribData)->m_syncEventTrack;
        ASSERT_EQ(out.m_numEvents, 4u) << c.weight;
        EXPECT_NEAR(out.m_events[0].m_duration, c.firstLength, 1e-5f) << c.weight;
        // The blended track begins at index 0, and the source's start event 1 is carried as the
        // offset instead.
        EXPECT_EQ(out.m_startEventIndex, 0u);
        EXPECT_EQ(out.m_startEventOffset, 1u);
    }
}

TEST_F(TransitSyncEventsTaskTest, PassThroughTrackStartsAtTheOffsetWrapped)
{
    struct Case
    {
        uint32_t events;
        bool startAtEvent;
        uint32_t offset;
        uint32_t start;
    };
    // Offset 6 on four events wraps to 6 - 4 = 2, while 3 fits as it is. Starting at an event
    // ignores the offset and gives 0. The input track's own start event, 1, does not show in the
    // expected index.
    const Case cases[] = {{4, false, 6, 2}, {4, true, 6, 0}, {4, false, 3, 3}, {0, false, 5, 0} /* empty: no wrap */};
    for (const Case& c : cases)
    {
        Definition def;
        def->m_startAtEvent = c.startAtEvent ? 1 : 0;
        def->m_destinationStartEventOffset = c.offset;
        KR::AttribDataHandle kept;
        // The second pass hands back what the first left in slot 3, so the start must come out the
        // same with and without data kept from an earlier frame.
        for (int frame = 0; frame < 2; ++frame)
        {
            std::vector<KR::TaskParameter> params(4);
            params[0].m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
            params[1].m_attribDataHandle = track(c.events, 1, 2.0f);
            params[2].m_attribDataHandle.m_attribData = def.get();
            params[3].m_attribDataHandle = kept;
            run(KR::TaskTransitSyncEventsPassThroughSyncEventTrack, params);
            kept = params[3].m_attribDataHandle;
            const KR::SyncEventTrack& out =
                static_cast<KR::AttribDataSyncEventTrack*>(params[0].m_attribDataHandle.m_attribData)->m_syncEventTrack;
            EXPECT_EQ(out.m_numEvents, c.events);
            EXPECT_EQ(out.m_startEventIndex, c.start) << c.events << " events, offset " << c.offset;
        }
    }
}

} // namespace
