/*
 * Builds small attribute data objects by hand, passes them to the duration event task functions in
 * a parameter list, and checks what the task leaves in its output slot. A test creates its inputs
 * on the frame heap, fixes their order with params(), calls run(), and reads the result through
 * output(), which looks into the same list. The order of the list is the contract with the task,
 * so it differs from test to test. Source tracks and source animations are the exception to heap
 * ownership: their bytes live in locals of the test, which must stay alive until the task has run.
 */
#include "EventTrackFixture.h"
#include "KR/AttribDataDefinitions.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribDataTypes.h"
#include "KR/Dispatcher.h"
#include "KR/DurationEventTasks.h"
#include "KR/DurationEventTrack.h"
#include "KR/Manager.h"
#include "KR/MirroredAnimMapping.h"
#include "KR/SampledEventsBuffers.h"
#include "KR/SyncEventTrack.h"
#include "KR/Task.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/HeapAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace KR;

// Runs task functions on hand-built parameters. Inputs and frame-local
// outputs live in the frame heap; nothing here reaches a network.
class DurationEventTasksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Manager::initLibrary(), 1u);
        // One mebibyte serves the inputs, the task's output and its intermediates for a whole
        // test. Nothing is freed singly by the fixture; the heap goes as a block in TearDown.
        m_temp = QMP::FastHeapAllocator::create(1u << 20);
        m_dispatcher = DispatcherBasic::create();
        m_dispatcher->setTempMemoryAllocator(m_temp);
        m_dispatcher->setPersistentMemoryAllocator(&m_persistent);
    }
    void TearDown() override
    {
        // The dispatcher holds pointers to both allocators, so it goes before the frame heap is
        // destroyed. The persistent allocator is a member and outlives this call.
        m_dispatcher->destroy();
        QMP::FastHeapAllocator::destroy(m_temp);
        Manager::termLibrary();
    }

    // Parameters: index 0 (or `outputIndex`) is an empty frame-local output.
    void params(std::vector<AttribData*> inputs, uint32_t outputIndex = 0)
    {
        // Assigning fresh TaskParameter values drops the slots of an earlier run, so a test that
        // still needs an old output must take its pointer before the next params() call. The data
        // itself stays in the frame heap.
        m_params.assign(inputs.size(), TaskParameter{});
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            // A null entry at any index other than outputIndex is still flagged as an input, which
            // lets a test pass an absent input.
            m_params[i].init(0, 1, kAnyTarget, i == outputIndex ? TPARAM_FLAG_OUTPUT : TPARAM_FLAG_INPUT, 1, 0, 0);
            m_params[i].m_attribDataHandle.m_attribData = inputs[i];
        }
    }
    void run(Dispatcher::TaskFn fn)
    {
        // The struct points into m_params instead of holding a copy, so a handle written by the
        // task is visible to output() afterwards.
        Dispatcher::TaskParameters p{m_params.data(), static_cast<uint32_t>(m_params.size()), m_dispatcher};
        fn(&p);
    }
    AttribData* output(uint32_t index = 0) const { return m_params[index].m_attribDataHandle.m_attribData; }

    AttribData* floatAttrib(float value)
    {
        // The handle is needed just for the call. The returned pointer stays good because the
        // memory belongs to m_temp.
        AttribDataHandle h;
        return AttribDataFloat::create(h, *m_temp, value);
    }
    AttribData* uintAttrib(uint32_t value)
    {
        AttribDataHandle h;
        return AttribDataUInt::create(h, *m_temp, value);
    }
    AttribData* boolAttrib(bool value)
    {
        AttribDataHandle h;
        return AttribDataBool::create(h, *m_temp, value);
    }
    AttribData* floatArray(const std::vector<float>& values)
    {
        AttribDataHandle h;
        auto* a = static_cast<AttribDataArray*>(
            AttribDataArray::create(h, *m_temp, ATTRIB_TYPE_FLOAT_ARRAY, static_cast<uint32_t>(values.size())));
        for (size_t i = 0; i < values.size(); ++i)
            a->values<float>()[i] = values[i];
        return a;
    }
    // An even track of `count` sync events.
    AttribData* syncTrack(uint32_t count)
    {
        AttribDataHandle h;
        auto* a = static_cast<AttribDataSyncEventTrack*>(AttribDataSyncEventTrack::create(h, *m_temp));
        // With a count of 4 the events start at 0, 0.25, 0.5 and 0.75 and each is 0.25 long. A
        // position given as a fraction therefore becomes sync event space by multiplying by the
        // count.
        a->m_syncEventTrack.m_numEvents = count;
        for (uint32_t i = 0; i < count; ++i)
            a->m_syncEventTrack.m_events[i] = {float(i) / float(count), 1.0f / float(count), 0};
        a->m_syncEventTrack.m_duration = 1.0f;
        a->m_syncEventTrack.m_durationReciprocal = 1.0f;
        return a;
    }
    // Adjusted (current, previous), real (current, previous), delta.
    AttribData* playbackPos(float current, float previous, float realCurrent, float realPrevious, float delta)
    {
        AttribDataHandle h;
        AttribData* a = createFixedAttrib(h, *m_temp, ATTRIB_TYPE_PLAYBACK_POS);
        const float values[5] = {current, previous, realCurrent, realPrevious, delta};
        // The five floats are written as one run starting 16 bytes into the attribute, so the
        // order of the array above must match the order in which the tasks read them.
        std::memcpy(a->bytes() + 16, values, sizeof(values));
        return a;
    }
    // Times here are in sync events, not in clip fractions: in a set made for 4 sync events, a
    // start of 1 and a length of 1 cover the second quarter.
    struct SetEvent
    {
        float start;
        float length;
        uint32_t userData;
    };
    struct SetTrack
    {
        uint32_t runtimeID;
        uint32_t userData;
        std::vector<SetEvent> events;
    };
    AttribData* durationSet(const std::vector<SetTrack>& tracks, uint32_t syncEvents)
    {
        // Events of the different tracks share one pool whose size is fixed at creation, so they
        // are counted over the whole set before anything is added.
        uint32_t numEvents = 0;
        for (const SetTrack& t : tracks)
            numEvents += static_cast<uint32_t>(t.events.size());
        AttribDataHandle h;
        AttribData* a = AttribDataDurationEventTrackSet::create(h, *m_temp, static_cast<uint32_t>(tracks.size()),
                                                                numEvents);
        DurationEventTrackSet* set = static_cast<AttribDataDurationEventTrackSet*>(a)->m_durationEventTrackSet.get();
        const float n = float(syncEvents);
        for (const SetTrack& t : tracks)
        {
            EventTrackDuration* track = set->addTrack();
            track->setIDs(t.runtimeID, t.userData, syncEvents);
            for (const SetEvent& e : t.events)
            {
                EventDuration event{};
                event.m_userData = e.userData;
                event.m_startTime = e.start;
                event.m_duration = e.length;
                // The middle may fall past the end of the sync track and is wrapped back to its
                // beginning. With 4 sync events, a start of 3.5 and a length of 1 give 4.0, which
                // becomes 0. One subtraction is enough while the start is below n and the length
                // is at most n.
                float mid = e.start + 0.5f * e.length;
                if (mid >= n)
                    mid -= n;
                event.m_midTime = mid;
                event.m_weight = 1.0f;
                // Marks the event as having no successor yet; its place in the track's list is
                // settled when it is added on the next line.
                event.m_next = -1;
                track->copyAndAddSorted(event);
            }
        }
        return a;
    }
    // Sampled events: discrete {track user data, user data} and duration
    // {track user data, user data, weight}.
    struct Discrete
    {
        uint32_t trackUserData;
        uint32_t userData;
    };
    struct Duration
    {
        uint32_t trackUserData;
        uint32_t userData;
        float weight;
    };
    AttribData* sampled(const std::vector<Discrete>& discrete, const std::vector<Duration>& duration)
    {
        AttribDataHandle h;
        // The sizes are exactly the counts passed in, so the buffers come out full. Tests that
        // check the capacity of a task's output rely on inputs without spare room.
        AttribData* a = AttribDataSampledEvents::create(h, *m_temp, static_cast<uint32_t>(discrete.size()),
                                                        static_cast<uint32_t>(duration.size()));
        auto* s = static_cast<AttribDataSampledEvents*>(a);
        for (size_t i = 0; i < discrete.size(); ++i)
            s->m_discreteBuffer->setEvent(static_cast<uint32_t>(i),
                                          {9, discrete[i].trackUserData, discrete[i].userData, 1.0f});
        // Sampled events built here share the same first field and, for durations, the same 0.5 in
        // the fourth, so tests tell them apart by user data and weight.
        for (const Duration& d : duration)
            s->m_curveBuffer->addEvent({9, d.trackUserData, d.userData, 0.5f, d.weight});
        return a;
    }
    AttribDataMirroredAnimMapping* mapping(std::vector<MirroredIDPair> tracks, std::vector<MirroredIDPair> events)
    {
        const auto reqs = AttribDataMirroredAnimMapping::getMemoryRequirements(
            0, static_cast<uint32_t>(tracks.size()), static_cast<uint32_t>(events.size()), 0);
        // The object and its pair arrays share one block, whose size comes from the pair counts.
        // It is zeroed first so that fields not set below read as zero.
        auto* m = static_cast<AttribDataMirroredAnimMapping*>(m_temp->allocate(reqs.size, 16));
        std::memset(static_cast<void*>(m), 0, reqs.size);
        m->m_typeID = 70;
        m->m_numTrackPairs = static_cast<uint32_t>(tracks.size());
        m->m_numEventPairs = static_cast<uint32_t>(events.size());
        // relocate() receives nothing but the object, so the counts have to be stored before it
        // runs. The pair arrays are reached through members that are still zero until then, which
        // is why the pairs are copied in afterwards.
        AttribDataMirroredAnimMapping::relocate(m);
        for (size_t i = 0; i < tracks.size(); ++i)
            m->m_trackPairs[i] = tracks[i];
        for (size_t i = 0; i < events.size(); ++i)
            m->m_eventPairs[i] = events[i];
        return m;
    }

    // The cast is unchecked, as in the two accessors below: the caller must already know the
    // attribute's type and that it is not null.
    static DurationEventTrackSet* setOf(AttribData* a)
    {
        return static_cast<AttribDataDurationEventTrackSet*>(a)->m_durationEventTrackSet.get();
    }
    static DiscreteEventsBuffer& discreteOf(AttribData* a)
    {
        return *static_cast<AttribDataSampledEvents*>(a)->m_discreteBuffer.get();
    }
    static SampledDurationEventsBuffer& durationOf(AttribData* a)
    {
        return *static_cast<AttribDataSampledEvents*>(a)->m_curveBuffer.get();
    }

    QMP::FastHeapAllocator* m_temp = nullptr;
    QMP::HeapAllocator m_persistent;
    DispatcherBasic* m_dispatcher = nullptr;
    // Slots of the most recent params() call, both what the task reads and where it stores its
    // output.
    std::vector<TaskParameter> m_params;
};

TEST_F(DurationEventTasksTest, EmptySetHasNoTracksAndSamplesNothing)
{
    params({nullptr});
    run(TaskInitEmptyEventTrackDurationSet);
    ASSERT_NE(output(), nullptr);
    EXPECT_EQ(output()->m_typeID, ATTRIB_TYPE_DURATION_EVENT_TRACK_SET);
    EXPECT_EQ(setOf(output())->getNumTracks(), 0u);
    // Kept because the next params() call replaces the slot; the set is then used as an input to
    // show that it can be sampled.
    AttribData* empty = output();

    AttribData* a = sampled({{1, 10}}, {{1, 11, 1.0f}});
    AttribData* b = sampled({}, {});
    // A blend weight of 0 leaves the first child at full weight. The expected capacity of 1 is one
    // event from a, none from b and none from the empty set.
    params({nullptr, a, b, empty, syncTrack(4), playbackPos(0.5f, 0.25f, 0.5f, 0.25f, 0.25f), floatAttrib(0.0f),
            boolAttrib(true)});
    run(TaskCombine2SampledEventsBuffersAndSampleDurationEvents);
    EXPECT_EQ(discreteOf(output()).getNumEvents(), 1u);
    EXPECT_EQ(durationOf(output()).getNumEvents(), 1u);
    EXPECT_EQ(durationOf(output()).getCapacity(), 1u);
}

// Source event tracks (type 26): discrete, curve and duration track object IDs.
std::vector<uint32_t> sourceTracksImage(const std::vector<uint32_t>& discrete, const std::vector<uint32_t>& curve,
                                        const std::vector<uint32_t>& duration)
{
    // Lays out a binary image in 32-bit words. List i has its count in word 4 + 3i, followed by
    // the byte offsets of two arrays of that length: the object IDs and their running indices. For
    // {600}, {601}, {} the data starts at byte 64: discrete gets offsets 64 and 68, curve gets 72
    // and 76, and the image ends at byte 80.
    const std::vector<uint32_t>* lists[3] = {&discrete, &curve, &duration};
    uint32_t total = 0;
    for (auto* l : lists)
        total += static_cast<uint32_t>(l->size());
    std::vector<uint32_t> words(16 + 2 * total, 0);
    words[0] = 26;
    uint32_t at = 64;
    for (uint32_t i = 0; i < 3; ++i)
    {
        const uint32_t n = static_cast<uint32_t>(lists[i]->size());
        words[4 + 3 * i] = n;
        // An empty list keeps count and offsets at zero and takes up no space, so the next list
        // starts at the same offset.
        if (n == 0)
            continue;
        words[5 + 3 * i] = at;
        words[6 + 3 * i] = at + 4 * n;
        for (uint32_t k = 0; k < n; ++k)
        {
            words[at / 4 + k] = (*lists[i])[k];
            words[at / 4 + n + k] = k;
        }
        at += 8 * n;
    }
    return words;
}

// Owns the image and prepares it in place on construction. attrib() points into words, so the
// object must outlive the task run and words must not be resized. Tests check ok before using it.
struct SourceTracks
{
    SourceTracks(const std::vector<uint32_t>& d, const std::vector<uint32_t>& c, const std::vector<uint32_t>& u)
        : words(sourceTracksImage(d, c, u))
    {
        ok = locateSourceEventTracks(attrib(), static_cast<uint32_t>(words.size() * 4));
    }
    AttribData* attrib() { return reinterpret_cast<AttribData*>(words.data()); }
    std::vector<uint32_t> words;
    bool ok = false;
};

// Returns a 16-byte aligned pointer inside the caller's storage, so the storage must stay alive
// and unresized while the pointer is used. Rounding up moves the address by at most 15 bytes,
// which the 16 extra bytes cover. Fields not set here are zero.
AttribDataSourceAnim* sourceAnim(std::vector<uint8_t>& storage, float start, float end, bool backwards)
{
    storage.assign(sizeof(AttribDataSourceAnim) + 16, 0);
    auto* a = reinterpret_cast<AttribDataSourceAnim*>(
        (reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15));
    a->m_typeID = ATTRIB_TYPE_SOURCE_ANIM;
    a->m_clipStartFraction = start;
    a->m_clipEndFraction = end;
    a->m_playBackwards = backwards ? 1 : 0;
    return a;
}

TEST_F(DurationEventTasksTest, SetFromSourcesConvertsIntoSyncEventSpace)
{
    // Times on a source track are fractions of the clip. Of the last two arguments, 31 comes back
    // as the track's user data and 5 as its runtime ID.
    EventTrackFixture::Track steps(kAssetTypeEventTrackDuration, {{0.25f, 0.25f, 7}, {0.5f, 0.125f, 8}}, 31, 5);
    ASSERT_TRUE(steps.located());
    ASSERT_TRUE(Manager::registerObject(steps.bytes(), kAssetTypeEventTrackDuration, 500));
    SourceTracks tracks({}, {}, {500, 501}); // 501 names nothing and is skipped
    ASSERT_TRUE(tracks.ok);
    std::vector<uint8_t> storage;
    // The clip range 0 to 1, played forwards, leaves the fractions unchanged, so the scaling by 4
    // sync events is the sole conversion under test.
    params({nullptr, tracks.attrib(), boolAttrib(true), sourceAnim(storage, 0.0f, 1.0f, false), syncTrack(4)});
    run(TaskInitEventTrackDurationSetFromSource);

    DurationEventTrackSet* set = setOf(output());
    ASSERT_EQ(set->getNumTracks(), 1u);
    const EventTrackDuration* track = set->getTrack(0);
    EXPECT_EQ(track->getRuntimeID(), 5u);
    EXPECT_EQ(track->getUserData(), 31u);
    EXPECT_EQ(track->getNumSyncEvents(), 4u);
    ASSERT_EQ(track->getNumEvents(), 2u);
    // A quarter of the clip is one of four sync events.
    EXPECT_FLOAT_EQ(track->first()->m_startTime, 1.0f);
    EXPECT_FLOAT_EQ(track->first()->m_duration, 1.0f);
    // The second event goes from 0.5 to 0.5 x 4 = 2, and its length from 0.125 to 0.125 x 4 = 0.5.
    EXPECT_FLOAT_EQ(track->next(track->first())->m_startTime, 2.0f);
    EXPECT_FLOAT_EQ(track->next(track->first())->m_duration, 0.5f);
    // The pool is sized by the events actually found, so the skipped ID adds nothing to the
    // capacity.
    EXPECT_EQ(set->getPool()->m_capacity, 2u);
}

// Covers the two time bases at once: discrete and curve tracks are sampled with the real
// positions, the duration set with the adjusted ones. The values are chosen so that a mix-up
// shows: the real position 0.65 would be sync position 2.6, outside the duration event.
TEST_F(DurationEventTasksTest, SamplingCollectsDiscreteCurveAndDurationEvents)
{
    EventTrackFixture::Track discrete(kAssetTypeEventTrackDiscrete, {{0.1f, 0, 100}, {0.3f, 0, 101}, {0.6f, 0, 102}},
                                      3, 4);
    EventTrackFixture::Track curve(kAssetTypeEventTrackCurve, {{0.0f, 0.0f, 1}, {1.0f, 2.0f, 2}}, 6, 8);
    ASSERT_TRUE(discrete.located() && curve.located());
    ASSERT_TRUE(Manager::registerObject(discrete.bytes(), kAssetTypeEventTrackDiscrete, 600));
    ASSERT_TRUE(Manager::registerObject(curve.bytes(), kAssetTypeEventTrackCurve, 601));
    SourceTracks tracks({600}, {601}, {});
    ASSERT_TRUE(tracks.ok);
    std::vector<uint8_t> storage;
    AttribData* set = durationSet({{2, 20, {{1.0f, 1.0f, 77}}}}, 4);
    // Real window (0.2, 0.65]; adjusted positions 0.2 -> 0.375 (sync 0.8 -> 1.5).
    params({nullptr, set, tracks.attrib(), playbackPos(0.375f, 0.2f, 0.65f, 0.2f, 0.45f),
            sourceAnim(storage, 0.0f, 1.0f, false), boolAttrib(true), syncTrack(4)});
    run(TaskSampleEventsFromSourceTracksIncDurationEvents);

    DiscreteEventsBuffer& d = discreteOf(output());
    // The event at 0.1 lies before the window, while those at 0.3 and 0.6 lie inside it.
    ASSERT_EQ(d.getNumEvents(), 2u);
    EXPECT_EQ(d.getEvent(0).m_sourceTrackRuntimeID, 4u);
    EXPECT_EQ(d.getEvent(0).m_sourceTrackUserData, 3u);
    EXPECT_EQ(d.getEvent(0).m_userData, 101u);
    EXPECT_EQ(d.getEvent(1).m_userData, 102u);
    EXPECT_FLOAT_EQ(d.getEvent(1).m_weight, 1.0f);

    SampledDurationEventsBuffer& u = durationOf(output());
    // One buffer holds both kinds, the curve's sample first and the duration event after it. The
    // value is the interpolated curve value for the former and the fraction of the event already
    // played for the latter.
    ASSERT_EQ(u.getNumEvents(), 2u);
    EXPECT_EQ(u.getCapacity(), 2u);
    // The curve at 0.65 between (0, 0) and (1, 2).
    EXPECT_EQ(u.getEvent(0).m_sourceTrackRuntimeID, 8u);
    EXPECT_FLOAT_EQ(u.getEvent(0).m_value, 1.3f);
    // Half-way through the duration event [1, 2).
    EXPECT_EQ(u.getEvent(1).m_userData, 77u);
    EXPECT_EQ(u.getEvent(1).m_sourceTrackUserData, 20u);
    EXPECT_FLOAT_EQ(u.getEvent(1).m_value, 0.5f);
    EXPECT_FLOAT_EQ(u.getEvent(1).m_weight, 1.0f);
}

TEST_F(DurationEventTasksTest, SamplingKeepsAtMost64DiscreteEvents)
{
    std::vector<EventTrackFixture::Event> many;
    // Events sit at 0.01 to 0.50, so the window from 0 to 0.9 takes in the full 50 of both tracks,
    // 100 candidates in total. The user data equals the index, which shows where an event came
    // from.
    for (uint32_t i = 0; i < 50; ++i)
        many.push_back({0.01f + 0.01f * float(i), 0, i});
    EventTrackFixture::Track first(kAssetTypeEventTrackDiscrete, many);
    EventTrackFixture::Track second(kAssetTypeEventTrackDiscrete, many);
    ASSERT_TRUE(Manager::registerObject(first.bytes(), kAssetTypeEventTrackDiscrete, 700));
    ASSERT_TRUE(Manager::registerObject(second.bytes(), kAssetTypeEventTrackDiscrete, 701));
    SourceTracks tracks({700, 701}, {}, {});
    std::vector<uint8_t> storage;
    params({nullptr, durationSet({}, 1), tracks.attrib(), playbackPos(0.9f, 0.0f, 0.9f, 0.0f, 0.9f),
            sourceAnim(storage, 0.0f, 1.0f, false), boolAttrib(false), syncTrack(1)});
    run(TaskSampleEventsFromSourceTracksIncDurationEvents);
    ASSERT_EQ(discreteOf(output()).getNumEvents(), kMaxSampledEventsPerTask);
    EXPECT_EQ(discreteOf(output()).getEvent(49).m_userData, 49u);
    // The first track fills slots 0 to 49 and the second gets the remaining 14, so slot 63 holds
    // its event 63 - 50 = 13. What comes later is dropped, and nothing already stored is replaced.
    EXPECT_EQ(discreteOf(output()).getEvent(63).m_userData, 13u);
}

TEST_F(DurationEventTasksTest, CombineTwoWeighsChildrenByOneMinusWeight)
{
    AttribData* a = sampled({{1, 10}}, {{1, 100, 1.0f}});
    AttribData* b = sampled({{2, 20}}, {{2, 200, 1.0f}});
    // The set is empty, so the output holds just the children's events, first child before second.
    // The weight belongs to the second child: 1 - 0.25 = 0.75 for the first and 0.25 for the
    // other.
    params({nullptr, a, b, durationSet({}, 4), syncTrack(4), playbackPos(0.5f, 0.25f, 0.5f, 0.25f, 0.25f),
            floatAttrib(0.25f), boolAttrib(true)});
    run(TaskCombine2SampledEventsBuffersAndSampleDurationEvents);
    DiscreteEventsBuffer& d = discreteOf(output());
    ASSERT_EQ(d.getNumEvents(), 2u);
    EXPECT_FLOAT_EQ(d.getEvent(0).m_weight, 0.75f);
    EXPECT_FLOAT_EQ(d.getEvent(1).m_weight, 0.25f);
    SampledDurationEventsBuffer& u = durationOf(output());
    ASSERT_EQ(u.getNumEvents(), 2u);
    EXPECT_EQ(u.getEvent(0).m_userData, 100u);
    EXPECT_FLOAT_EQ(u.getEvent(0).m_weight, 0.75f);
    EXPECT_FLOAT_EQ(u.getEvent(1).m_weight, 0.25f);
}

TEST_F(DurationEventTasksTest, Combine2x2GivesBackItsIntermediates)
{
    std::vector<AttribData*> inputs{nullptr};
    // The user data is the child's index, so the output order can be checked along with the
    // weights.
    for (uint32_t i = 0; i < 4; ++i)
        inputs.push_back(sampled({}, {{i, i, 1.0f}}));
    inputs.push_back(durationSet({}, 4));
    inputs.push_back(syncTrack(4));
    inputs.push_back(playbackPos(0.5f, 0.25f, 0.5f, 0.25f, 0.25f));
    inputs.push_back(floatAttrib(0.5f));
    inputs.push_back(floatAttrib(0.25f));
    inputs.push_back(boolAttrib(true));
    params(inputs);
    // Read after the inputs are built, so the difference measured below is what the task itself
    // leaves on the heap.
    const uint32_t before = m_temp->getUsedBytes();
    run(TaskCombine2x2SampledEventsBuffersAndSampleDurationEvents);
    SampledDurationEventsBuffer& u = durationOf(output());
    ASSERT_EQ(u.getNumEvents(), 4u);
    // The first weight, 0.5, splits each pair evenly; the second, 0.25, then gives 0.75 to the
    // first pair and 0.25 to the second: 0.5 x 0.75 = 0.375 and 0.5 x 0.25 = 0.125. Swapping the
    // two weights would give 0.375, 0.125, 0.375, 0.125.
    const float expected[4] = {0.375f, 0.375f, 0.125f, 0.125f};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(u.getEvent(i).m_userData, i);
        EXPECT_FLOAT_EQ(u.getEvent(i).m_weight, expected[i]);
    }
    const uint32_t outputSize = AttribDataSampledEvents::getMemoryRequirements(0, 4).size;
    // The two intermediate buffers must have been given back, leaving the output alone; the extra
    // 16 bytes allow for alignment.
    EXPECT_LE(m_temp->getUsedBytes() - before, outputSize + 16);
}

TEST_F(DurationEventTasksTest, CombineAllNormalisesByFoldedWeights)
{
    // Weights 1, 0, 3: the zero-weight child ends with nothing.
    params({nullptr, durationSet({}, 4), syncTrack(4), playbackPos(0.5f, 0.25f, 0.5f, 0.25f, 0.25f), boolAttrib(true),
            sampled({{0, 0}}, {{0, 0, 1.0f}}), sampled({}, {{1, 1, 1.0f}}), sampled({}, {{2, 2, 1.0f}}),
            floatArray({1.0f, 0.0f, 3.0f})});
    run(TaskCombineAllSampledEventsBuffersAndSampleDurationEvents);
    SampledDurationEventsBuffer& u = durationOf(output());
    // The event of the zero-weight child is kept with weight 0 instead of being removed. Folding
    // in one child at a time uses 0 / (1 + 0) = 0 and then 3 / (1 + 3) = 0.75, which leaves 0.25
    // for the first.
    ASSERT_EQ(u.getNumEvents(), 3u);
    EXPECT_FLOAT_EQ(u.getEvent(0).m_weight, 0.25f);
    EXPECT_FLOAT_EQ(u.getEvent(1).m_weight, 0.0f);
    EXPECT_FLOAT_EQ(u.getEvent(2).m_weight, 0.75f);
    ASSERT_EQ(discreteOf(output()).getNumEvents(), 1u);
    EXPECT_FLOAT_EQ(discreteOf(output()).getEvent(0).m_weight, 0.25f);
}

// Matching mode 2 pairs events with equal user data.
constexpr uint32_t kMatchUserData = 2;

TEST_F(DurationEventTasksTest, BlendTwoClampsTheWeight)
{
    const std::vector<SetTrack> a{{1, 1, {{0.0f, 1.0f, 5}}}};
    const std::vector<SetTrack> b{{1, 1, {{2.0f, 1.0f, 5}}}};
    // Filled one per pass. A failing ASSERT returns from the test, so neither is read before it is
    // set.
    float starts[2];
    const float weights[2] = {1.7f, 1.0f};
    for (int i = 0; i < 2; ++i)
    {
        params({nullptr, durationSet(a, 4), durationSet(b, 4), syncTrack(4), floatAttrib(weights[i]), uintAttrib(kMatchUserData),
                boolAttrib(true)});
        run(TaskBlend2DurationEventTrackSets);
        DurationEventTrackSet* set = setOf(output());
        ASSERT_GE(set->getNumTracks(), 1u);
        ASSERT_NE(set->getTrack(0)->first(), nullptr);
        starts[i] = set->getTrack(0)->first()->m_startTime;
    }
    // A weight of 1.7 has to act as 1 and land on the second set's start. Carrying on in a
    // straight line from 0 to 2 would give 3.4.
    EXPECT_FLOAT_EQ(starts[0], 2.0f);
    EXPECT_FLOAT_EQ(starts[0], starts[1]);
}

TEST_F(DurationEventTasksTest, Blend2x2PicksBySetsXThenY)
{
    std::vector<AttribData*> inputs{nullptr};
    for (uint32_t i = 0; i < 4; ++i)
        inputs.push_back(durationSet({{1, 1, {{float(i), 1.0f, 5}}}}, 4));
    inputs.push_back(syncTrack(4));
    inputs.push_back(floatAttrib(-0.5f)); // X: first of each pair
    inputs.push_back(floatAttrib(1.0f));  // Y: the second pair
    inputs.push_back(uintAttrib(kMatchUserData));
    inputs.push_back(boolAttrib(true));
    params(inputs);
    run(TaskBlend2x2DurationEventTrackSets);
    DurationEventTrackSet* set = setOf(output());
    ASSERT_GE(set->getNumTracks(), 1u);
    ASSERT_NE(set->getTrack(0)->first(), nullptr);
    // X is clamped to 0 and leaves sets 0 and 2, of which Y takes the latter. With the roles of X
    // and Y swapped the result would be 1, and without the clamp a straight blend would give 1.5.
    EXPECT_FLOAT_EQ(set->getTrack(0)->first()->m_startTime, 2.0f);
}

TEST_F(DurationEventTasksTest, BlendAllNeedsTwoChildrenAndFoldsLikeBlendTwo)
{
    params({nullptr, syncTrack(4), uintAttrib(kMatchUserData), boolAttrib(true), durationSet({{1, 1, {{0.0f, 1.0f, 5}}}}, 4),
            floatArray({1.0f})});
    run(TaskBlendAllDurationEventTrackSets);
    // With a single child the task leaves the output slot empty, so a caller has to be ready for
    // null here.
    EXPECT_EQ(output(), nullptr);

    const std::vector<SetTrack> a{{1, 1, {{0.0f, 1.0f, 5}}}};
    const std::vector<SetTrack> b{{1, 1, {{1.0f, 2.0f, 5}}}};
    params({nullptr, syncTrack(4), uintAttrib(kMatchUserData), boolAttrib(true), durationSet(a, 4), durationSet(b, 4),
            floatArray({1.0f, 3.0f})});
    run(TaskBlendAllDurationEventTrackSets);
    ASSERT_NE(output(), nullptr);
    // Copied by value, because the slot is cleared for the second task and the two results are
    // compared afterwards.
    const EventDuration all = *setOf(output())->getTrack(0)->first();

    // Weights 1 and 3 fold to 3 / (1 + 3) = 0.75, so the two-set task at 0.75 must give the same
    // event.
    params({nullptr, durationSet(a, 4), durationSet(b, 4), syncTrack(4), floatAttrib(0.75f), uintAttrib(kMatchUserData),
            boolAttrib(true)});
    run(TaskBlend2DurationEventTrackSets);
    const EventDuration two = *setOf(output())->getTrack(0)->first();
    EXPECT_FLOAT_EQ(all.m_startTime, two.m_startTime);
    EXPECT_FLOAT_EQ(all.m_duration, two.m_duration);
    // Lengths interpolate: 1 + 0.75 x (2 - 1).
    EXPECT_FLOAT_EQ(all.m_duration, 1.75f);
}

TEST_F(DurationEventTasksTest, CreateReferenceSharesAFrameLocalInput)
{
    AttribData* set = durationSet({{1, 1, {{0.0f, 1.0f, 5}}}}, 4);
    params({set, nullptr}, 1);
    run(TaskCreateReferenceToInputAttribTypeDurationEventTrackSet);
    // The same pointer is expected, so the output is shared with the input and not a copy: a
    // change made through one is seen through the other.
    EXPECT_EQ(output(1), set);
}

TEST_F(DurationEventTasksTest, MirrorSetSwapsTrackAndEventUserData)
{
    AttribDataMirroredAnimMapping* m = mapping({{3, 4}}, {{7, 8}});
    // The track's 3 and the first event's 7 appear in the mapping and become 4 and 8. The second
    // event's 9 is in no pair and has to pass through unchanged.
    AttribData* set = durationSet({{1, 3, {{0.0f, 1.0f, 7}, {2.0f, 1.0f, 9}}}}, 4);
    params({set, nullptr, m}, 1);
    run(TaskMirrorDurationEvents);
    DurationEventTrackSet* out = setOf(output(1));
    ASSERT_EQ(out->getNumTracks(), 1u);
    EXPECT_EQ(out->getTrack(0)->getUserData(), 4u);
    EXPECT_EQ(out->getTrack(0)->first()->m_userData, 8u);
    EXPECT_EQ(out->getTrack(0)->next(out->getTrack(0)->first())->m_userData, 9u);
    // The task must write its swaps to a set of its own; the input keeps its user data.
    EXPECT_EQ(setOf(set)->getTrack(0)->getUserData(), 3u);
    EXPECT_EQ(setOf(set)->getTrack(0)->first()->m_userData, 7u);
}

TEST_F(DurationEventTasksTest, MirrorSampledHalvesDurationWeightsAndMapsOnlyTheInput)
{
    AttribDataMirroredAnimMapping* m = mapping({{3, 4}}, {{7, 8}});
    AttribData* input = sampled({{3, 7}}, {{3, 7, 1.0f}});
    AttribData* set = durationSet({{1, 3, {{1.0f, 1.0f, 7}}}}, 4);
    // Slot 5 is an input that is left null. The position 0.375 is sync position 1.5, inside the
    // set's event from 1 to 2, so the set contributes one sampled event.
    params({nullptr, input, set, syncTrack(4), playbackPos(0.375f, 0.3f, 0.375f, 0.3f, 0.075f), nullptr, m});
    run(TaskMirrorSampledAndSampleDurationEvents);
    DiscreteEventsBuffer& d = discreteOf(output());
    ASSERT_EQ(d.getNumEvents(), 1u);
    EXPECT_EQ(d.getEvent(0).m_sourceTrackUserData, 4u);
    EXPECT_EQ(d.getEvent(0).m_userData, 8u);
    SampledDurationEventsBuffer& u = durationOf(output());
    ASSERT_EQ(u.getNumEvents(), 2u);
    // Event 0 comes from the input and carries the swapped user data. Event 1 is sampled from the
    // set and keeps 3 and 7, since the mapping is not applied to it. Both end at half of their
    // original weight of 1.
    EXPECT_EQ(u.getEvent(0).m_sourceTrackUserData, 4u);
    EXPECT_EQ(u.getEvent(0).m_userData, 8u);
    EXPECT_FLOAT_EQ(u.getEvent(0).m_weight, 0.5f);
    EXPECT_EQ(u.getEvent(1).m_sourceTrackUserData, 3u);
    EXPECT_EQ(u.getEvent(1).m_userData, 7u);
    EXPECT_FLOAT_EQ(u.getEvent(1).m_weight, 0.5f);
    // The input is unchanged.
    EXPECT_EQ(discreteOf(input).getEvent(0).m_userData, 7u);
}

} // namespace
