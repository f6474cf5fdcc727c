/*
 * Checks the sync event track: how it is built from discrete event marks, wrapped, converted
 * between kinds of position, blended, reversed and copied. Tracks mostly come from makeTrack,
 * which turns a list of start fractions into events whose lengths run from each mark to the next.
 * Two numberings meet here: an event index counts from the first event in the track, while a sync
 * index counts from the start event and wraps round. A real position packs either kind into one
 * float, index plus fraction, so 1.9 is 0.9 into index 1. Expected values are worked out by hand
 * from the marks.
 */
#include "EventTrackFixture.h"
#include "KR/EventTrack.h"
#include "KR/SyncEventTrack.h"
#include "QMP/HeapAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using EventTrackFixture::discrete;
using KR::SyncEventPos;
using KR::SyncEventTrack;

// Builds a track over the whole clip, from 0 with length 1. The source definition is local and
// gone on return, so callers read only what the track itself holds. The check on located() is an
// EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
SyncEventTrack makeTrack(const std::vector<float>& starts, bool loop, int32_t startIndex = 0, float duration = 1.0f)
{
    EventTrackFixture::Track source = discrete(starts);
    EXPECT_TRUE(source.located());
    SyncEventTrack track{};
    track.initFromDiscreteEvents(0.0f, 1.0f, 0, source.as<KR::EventTrackDefDiscrete>(), loop, startIndex, duration,
                                 false);
    return track;
}

// The looping two-event track (0.1, 0.5), (0.6, 0.5) whose phase 0 is event 1.
SyncEventTrack twoEventTrack()
{
    // Start index 1 makes sync index 0 the event at 0.6 and sync index 1 the event at 0.1, so a
    // test that mixes up the two numberings gets a wrong answer.
    return makeTrack({0.1f, 0.6f}, true, 1);
}

TEST(SyncEventTrackTest, LengthsFromDiscreteEvents)
{
    struct Case
    {
        const char* name;
        std::vector<float> starts;
        bool loop;
        std::vector<float> lengths;
    };
    // Looping, the last event runs through the clip's end to the first mark: for marks 0.1 and 0.6
    // that is 1 - 0.6 + 0.1 = 0.5. With no marks at all the track still has one event, covering
    // the whole clip.
    const Case cases[] = {
        {"no events", {}, true, {1.0f}},
        {"three looping", {0.0f, 0.25f, 0.5f}, true, {0.25f, 0.25f, 0.5f}},
        {"three not looping", {0.0f, 0.25f, 0.5f}, false, {0.25f, 0.25f, 0.5f}},
        {"last wraps", {0.1f, 0.6f}, true, {0.5f, 0.5f}},
        // Played once, the stretch before the first event is an event of
        // its own: the clip's start is not a place in its last event.
        {"last stops at 1", {0.1f, 0.6f}, false, {0.1f, 0.5f, 0.4f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SyncEventTrack track = makeTrack(c.starts, c.loop);
        // The count must match before the loop, which reads as many events as the case lists.
        ASSERT_EQ(track.m_numEvents, c.lengths.size());
        for (size_t i = 0; i < c.lengths.size(); ++i)
            EXPECT_NEAR(track.m_events[i].m_duration, c.lengths[i], 1e-6f);
        if (c.starts.empty())
        {
            EXPECT_EQ(track.m_events[0].m_startTime, 0.0f);
        }
    }
}

TEST(SyncEventTrackTest, ClipWindowRescalesAndSkipsOutsideEvents)
{
    EventTrackFixture::Track source = discrete({0.1f, 0.3f, 0.5f, 0.9f});
    SyncEventTrack track{};
    // The window starts at 0.25 and is 0.5 long, so it ends at 0.75 and leaves out the marks at
    // 0.1 and 0.9. The marks kept are rescaled to fractions of the window.
    track.initFromDiscreteEvents(0.25f, 0.5f, 0, source.as<KR::EventTrackDefDiscrete>(), true, 0, 2.0f, false);
    ASSERT_EQ(track.m_numEvents, 2u);
    EXPECT_NEAR(track.m_events[0].m_startTime, 0.1f, 1e-6f); // (0.3 - 0.25) / 0.5
    EXPECT_NEAR(track.m_events[1].m_startTime, 0.5f, 1e-6f);
    // 1 - 0.5 to the window's end, plus 0.1 to the first mark.
    EXPECT_NEAR(track.m_events[1].m_duration, 0.6f, 1e-6f); // round to the first
    EXPECT_FLOAT_EQ(track.m_durationReciprocal, 0.5f);
    // Played once, the window's stretch before its first event leads.
    track.initFromDiscreteEvents(0.25f, 0.5f, 0, source.as<KR::EventTrackDefDiscrete>(), false, 0, 2.0f, false);
    // The same track is filled again, so the count of 3 also shows that the earlier two events are
    // replaced, not added to.
    ASSERT_EQ(track.m_numEvents, 3u);
    EXPECT_EQ(track.m_events[0].m_startTime, 0.0f);
    EXPECT_NEAR(track.m_events[0].m_duration, 0.1f, 1e-6f);
    EXPECT_NEAR(track.m_events[1].m_startTime, 0.1f, 1e-6f);
    EXPECT_NEAR(track.m_events[2].m_startTime, 0.5f, 1e-6f);
    EXPECT_NEAR(track.m_events[2].m_duration, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(track.m_durationReciprocal, 0.5f);
}

TEST(SyncEventTrackTest, StartIndexWrapsAndSeventeenthEventDropped)
{
    const struct
    {
        int32_t given;
        uint32_t expected;
    } cases[] = {{-1, 3}, {9, 1}, {0, 0}, {-9, 3}};
    // With four events the index is taken modulo 4 and brought into 0 to 3. For -9 the C++
    // remainder is -1, which needs another 4 to give 3.
    for (const auto& c : cases)
        EXPECT_EQ(makeTrack({0.0f, 0.25f, 0.5f, 0.75f}, true, c.given).m_startEventIndex, c.expected) << c.given;

    std::vector<float> starts;
    for (int i = 0; i < 17; ++i)
        starts.push_back(static_cast<float>(i) / 17.0f);
    const SyncEventTrack track = makeTrack(starts, true);
    EXPECT_EQ(track.m_numEvents, 16u);
    EXPECT_NEAR(track.m_events[15].m_startTime, 15.0f / 17.0f, 1e-6f);
}

// A clip played once whose first mark comes after its start starts at its
// start: time 0 is the start of the track's first event, not a place in its
// last (a looping clip's start is where its last event wraps round to). Its
// seventeenth event is dropped as a loop's is.
TEST(SyncEventTrackTest, AOneShotTrackStartsAtItsStartWhateverItsFirstMark)
{
    SyncEventPos pos;
    const SyncEventTrack once = makeTrack({0.3f, 0.7f}, false);
    once.getEventPositionForTime(0.0f, pos);
    EXPECT_EQ(pos.m_index, 0u);
    EXPECT_EQ(pos.m_fraction, 0.0f);
    once.getEventPositionForTime(0.5f, pos);
    EXPECT_EQ(pos.m_index, 1u);
    // The event at 0.3 is 0.4 long, so 0.5 lies (0.5 - 0.3) / 0.4 = 0.5 into it. Its index is 1
    // because the stretch before the first mark takes index 0.
    EXPECT_NEAR(pos.m_fraction, 0.5f, 1e-6f);
    const SyncEventTrack loop = makeTrack({0.3f, 0.7f}, true);
    loop.getEventPositionForTime(0.0f, pos);
    EXPECT_EQ(pos.m_index, 1u);
    EXPECT_NEAR(pos.m_fraction, 0.5f, 1e-5f); // 0.3 into its 0.6 round the wrap
    std::vector<float> starts;
    for (int i = 1; i <= 17; ++i)
        starts.push_back(static_cast<float>(i) / 18.0f);
    const SyncEventTrack many = makeTrack(starts, false);
    // The leading stretch uses one of the 16 places, so only the marks 1/18 to 15/18 are kept. The
    // last event kept then runs on to the clip's end, 3/18 long, over the two marks dropped.
    EXPECT_EQ(many.m_numEvents, 16u);
    EXPECT_EQ(many.m_events[0].m_startTime, 0.0f);
    EXPECT_NEAR(many.m_events[15].m_startTime, 15.0f / 18.0f, 1e-6f);
    EXPECT_NEAR(many.m_events[15].m_duration, 3.0f / 18.0f, 1e-6f);
}

TEST(SyncEventTrackTest, ZeroDurationHasNoReciprocal)
{
    const SyncEventTrack track = makeTrack({0.0f, 0.5f}, true, 0, 0.0f);
    EXPECT_EQ(track.m_durationReciprocal, 0.0f);
    float real = 1.5f;
    // A track of no duration sends the position to 0 and returns false even though the value
    // changed, so here the result does not tell whether the position moved.
    EXPECT_FALSE(track.wrapPlaybackTime(real, true));
    EXPECT_EQ(real, 0.0f);
    // This position is within the two events, yet it is still reset to the start because the
    // duration is zero.
    SyncEventPos pos{1, 0.5f};
    EXPECT_FALSE(KR::updateSyncEventPlaybackPosFrame(track, pos, true));
    EXPECT_EQ(pos.m_index, 0u);
    EXPECT_EQ(pos.m_fraction, 0.0f);
}

TEST(SyncEventTrackTest, WrapAndClamp)
{
    const SyncEventTrack track = makeTrack({0.0f, 0.25f, 0.5f, 0.75f}, true);
    struct Case
    {
        float in;
        bool loop;
        float out;
        bool changed;
    };
    // Real positions on four events run from 0 to 4. Looping takes off whole rounds, so 9.25 - 8 =
    // 1.25, while played once the position stops at 4. Infinity has no remainder to keep, so it
    // ends at 4 even when looping.
    const Case cases[] = {{2.5f, true, 2.5f, false}, {5.5f, true, 1.5f, true}, {9.25f, true, 1.25f, true},
                          {5.5f, false, 4.0f, true}, {INFINITY, true, 4.0f, true}};
    for (const Case& c : cases)
    {
        float v = c.in;
        EXPECT_EQ(track.wrapPlaybackTime(v, c.loop), c.changed) << c.in;
        EXPECT_FLOAT_EQ(v, c.out) << c.in;
    }
    // Looping wraps only the index, 6 modulo 4 = 2, and keeps the fraction. Played once, the
    // position becomes the very end of the last event, index 3 with fraction 1.
    SyncEventPos pos{6, 0.3f};
    EXPECT_TRUE(KR::updateSyncEventPlaybackPosFrame(track, pos, true));
    EXPECT_EQ(pos.m_index, 2u);
    EXPECT_FLOAT_EQ(pos.m_fraction, 0.3f);
    pos = {6, 0.3f};
    EXPECT_TRUE(KR::updateSyncEventPlaybackPosFrame(track, pos, false));
    EXPECT_EQ(pos.m_index, 3u);
    EXPECT_FLOAT_EQ(pos.m_fraction, 1.0f);
    pos = {2, 0.3f};
    EXPECT_FALSE(KR::updateSyncEventPlaybackPosFrame(track, pos, false));
}

TEST(SyncEventTrackTest, PositionsFromFractions)
{
    const SyncEventTrack track = twoEventTrack();
    struct Case
    {
        float fraction;
        uint32_t index;
        float eventFraction;
    };
    // These fractions are measured from the start event, not the clip's start: 0.2 / 0.5 is 0.4
    // into sync index 0. The full fraction 1 stays at the end of the last event instead of
    // wrapping to index 0.
    const Case cases[] = {{0.2f, 0, 0.4f}, {0.45f, 0, 0.9f}, {0.75f, 1, 0.5f}, {1.0f, 1, 1.0f}, {0.0f, 0, 0.0f}};
    for (const Case& c : cases)
    {
        const SyncEventPos pos = track.syncPosFromFraction(c.fraction);
        EXPECT_EQ(pos.m_index, c.index) << c.fraction;
        EXPECT_NEAR(pos.m_fraction, c.eventFraction, 1e-5f) << c.fraction;
        EXPECT_NEAR(track.realSyncPosFromFraction(c.fraction), c.index + c.eventFraction, 1e-5f);
    }
    // Sync index 0 is the event at 0.6, so the clip fraction is 0.6 + 0.4 x 0.5 = 0.8. The
    // adjusted form subtracts the start event's 0.6 again, leaving 0.2.
    EXPECT_NEAR(track.fractionFromSyncPos({0, 0.4f}), 0.8f, 1e-6f);
    EXPECT_NEAR(track.adjustedFractionFromSyncPos({0, 0.4f}), 0.2f, 1e-6f);
    // Sync index 1 is the event at 0.1, giving 0.1 + 0.45 = 0.55. Less 0.6 that is -0.05, which
    // wraps to 0.95.
    EXPECT_NEAR(track.adjustedFractionFromSyncPos({1, 0.9f}), 0.95f, 1e-6f);
    // The index here is an event index with no start offset: 0.6 + 0.45 = 1.05 wraps to 0.05.
    EXPECT_NEAR(track.fractionFromEventIndex(1, 0.9f), 0.05f, 1e-6f);
    EXPECT_NEAR(track.fractionFromRealSyncPos(0.4f), 0.8f, 1e-6f);
    EXPECT_NEAR(track.adjustedFractionFromRealSyncPos(1.9f), 0.95f, 1e-6f);
    EXPECT_NEAR(track.fractionFromRealEventPos(1.9f), 0.05f, 1e-6f);
    EXPECT_NEAR(track.fractionFromEventPos({0, 0.5f}), 0.35f, 1e-6f);
}

TEST(SyncEventTrackTest, EventPositionForTime)
{
    const SyncEventTrack track = twoEventTrack();
    struct Case
    {
        float x;
        uint32_t index;
        float fraction;
    };
    // Before the first event lands in the last (wrapping) one.
    const Case cases[] = {{0.05f, 1, 0.9f}, {0.1f, 0, 0.0f}, {0.35f, 0, 0.5f}, {0.6f, 0, 1.0f}, {0.85f, 1, 0.5f}};
    // Indices are event indices, so the start event plays no part. Time 0.05 counts as 1.05, which
    // is 0.45 into the 0.5 long event at 0.6. The mark at 0.6 is expected as the end of event 0,
    // not as the start of event 1.
    for (const Case& c : cases)
    {
        SyncEventPos pos;
        track.getEventPositionForTime(c.x, pos);
        EXPECT_EQ(pos.m_index, c.index) << c.x;
        EXPECT_NEAR(pos.m_fraction, c.fraction, 1e-5f) << c.x;
    }
    // Relative to the start event (1): 0.85 is 0.5 into event 1, i.e. 0.5.
    EXPECT_NEAR(track.realSyncPosFromTrackFraction(0.85f), 0.5f, 1e-5f);
    // 0.35 is halfway through event 0, which comes second when counting from event 1, hence 1 +
    // 0.5.
    EXPECT_NEAR(track.realSyncPosFromTrackFraction(0.35f), 1.5f, 1e-5f);
}

TEST(SyncEventTrackTest, BlendEventLengths)
{
    SyncEventTrack four = makeTrack({0.0f, 0.1f, 0.4f, 0.6f}, true, 0, 2.0f);
    SyncEventTrack two = makeTrack({0.0f, 0.3f}, true, 0, 1.0f);
    SyncEventTrack out{};
    // Weight 0 gives the first track's lengths and weight 1 the second's. The last argument shifts
    // the second track by whole events.
    out.blend(four, two, 0.0f, 0);
    ASSERT_EQ(out.m_numEvents, 4u);
    const float fourLengths[] = {0.1f, 0.3f, 0.2f, 0.4f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out.m_events[i].m_duration, fourLengths[i], 1e-6f);
    EXPECT_FLOAT_EQ(out.m_duration, 2.0f);

    out.blend(four, two, 1.0f, 0);
    // Two events are matched to four by going round twice, with each length halved so the sum
    // stays 1: 0.3 and 0.7 become 0.15 and 0.35.
    const float twoTwice[] = {0.15f, 0.35f, 0.15f, 0.35f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(out.m_events[i].m_duration, twoTwice[i], 1e-6f);
        EXPECT_NEAR(out.m_events[i].m_startTime, i == 0 ? 0.0f : out.m_events[i - 1].m_startTime + twoTwice[i - 1],
                    1e-6f);
    }
    EXPECT_FLOAT_EQ(out.m_duration, 2.0f); // 1 s x 4 / 2

    // Halfway, B shifted by one event: lengths 0.1+0.5(0.35-0.1) ...
    out.blend(four, two, 0.5f, 1);
    // The shift turns B's lengths into 0.35, 0.15, 0.35, 0.15. The third event, for example, is
    // 0.2 + 0.5 x (0.35 - 0.2) = 0.275.
    const float half[] = {0.225f, 0.225f, 0.275f, 0.275f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out.m_events[i].m_duration, half[i], 1e-6f);

    // The smaller track first: its lengths are stretched to the larger count.
    out.blend(two, four, 0.0f, 0);
    const float stretched[] = {0.15f, 0.35f, 0.15f, 0.35f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out.m_events[i].m_duration, stretched[i], 1e-6f);
}

TEST(SyncEventTrackTest, ReverseNotLoopingAndLooping)
{
    SyncEventTrack track = makeTrack({0.0f, 0.25f, 0.5f}, false);
    // Distinct user data shows that each event carries its own data to its mirrored place.
    track.m_events[0].m_userData = 1;
    track.m_events[1].m_userData = 2;
    track.m_events[2].m_userData = 3;
    track.reverse(false);
    const float lengths[] = {0.5f, 0.25f, 0.25f};
    const float starts[] = {0.0f, 0.5f, 0.75f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(track.m_events[i].m_duration, lengths[i], 1e-6f);
        EXPECT_NEAR(track.m_events[i].m_startTime, starts[i], 1e-6f);
        EXPECT_EQ(track.m_events[i].m_userData, 3u - i);
    }

    // Markers at 0.1, 0.3, 0.6 of a loop reflect to 0.4, 0.7, 0.9.
    SyncEventTrack loop = makeTrack({0.1f, 0.3f, 0.6f}, true);
    // A mark x moves to 1 - x, and the events are then put back in rising order. The event that
    // ran from 0.3 to 0.6 now runs from 0.4 to 0.7, and the one across the wrap, 0.5 long, is last
    // again.
    loop.reverse(true);
    const float loopStarts[] = {0.4f, 0.7f, 0.9f};
    const float loopLengths[] = {0.3f, 0.2f, 0.5f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(loop.m_events[i].m_startTime, loopStarts[i], 1e-6f);
        EXPECT_NEAR(loop.m_events[i].m_duration, loopLengths[i], 1e-6f);
    }
}

TEST(SyncEventTrackTest, CopyAndAttribute)
{
    const SyncEventTrack source = twoEventTrack();
    SyncEventTrack copy{};
    copy.copy(source);
    EXPECT_EQ(copy.m_numEvents, 2u);
    EXPECT_EQ(copy.m_startEventIndex, 1u);
    EXPECT_FLOAT_EQ(copy.m_events[1].m_startTime, 0.6f);

    QMP::HeapAllocator allocator;
    KR::AttribDataHandle handle;
    auto* attrib = static_cast<KR::AttribDataSyncEventTrack*>(KR::AttribDataSyncEventTrack::create(handle, allocator));
    ASSERT_NE(attrib, nullptr);
    // The handle reports the size of the whole attribute, and a new attribute holds an empty track
    // with no events, unlike one built from no marks, which has one.
    EXPECT_EQ(handle.m_format.size, 240u);
    EXPECT_EQ(attrib->m_typeID, 17u);
    EXPECT_EQ(attrib->m_syncEventTrack.m_numEvents, 0u);
    EXPECT_EQ(attrib->m_syncEventTrack.m_startEventOffset, 0u);
    // The test owns the attribute and gives it back to the allocator that create was passed.
    allocator.free(attrib);
}

} // namespace
