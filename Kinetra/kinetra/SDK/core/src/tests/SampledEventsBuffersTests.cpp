/*
 * Tests the buffers that hold sampled events and the functions that fill them from event tracks. A
 * Sampled owns one attribute block with a discrete and a curve buffer inside it, and the buffer
 * tests write, combine, search and copy through those two. Discrete windows go through
 * sampleStarts, which reduces the events found to their start times, while curve sampling appends
 * straight into a Sampled's curve buffer. The asset test works on raw bytes instead, taking a
 * located track back to offsets and then offering damaged copies to the locate function.
 */
#include "EventTrackFixture.h"
#include "KR/SampledEventsBuffers.h"
#include "QMP/HeapAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using KR::AttribDataSampledEvents;
using KR::DiscreteEventsBuffer;
using KR::SampledCurveEvent;
using KR::SampledDurationEventsBuffer;
using KR::TriggeredDiscreteEvent;

// One attribute block with room for the given numbers of discrete and curve events. The
// destructor's body runs before the members go, so the allocator is still alive when it frees the
// block.
struct Sampled
{
    Sampled(uint32_t discrete, uint32_t curve)
    {
        // create also fills handle, whose m_format.size gives the length of the whole block when a
        // test copies it.
        attrib = static_cast<AttribDataSampledEvents*>(AttribDataSampledEvents::create(handle, allocator, discrete, curve));
    }
    ~Sampled() { allocator.free(attrib); }
    DiscreteEventsBuffer& d() { return *attrib->m_discreteBuffer.get(); }
    SampledDurationEventsBuffer& c() { return *attrib->m_curveBuffer.get(); }
    QMP::HeapAllocator allocator;
    KR::AttribDataHandle handle;
    AttribDataSampledEvents* attrib = nullptr;
};

// Runs one sampling step and answers the start times in the order the sampler wrote them. Keep max
// at 16 or below, because found has 16 places. By default the clip range is the whole track and
// the step is not a first one.
std::vector<float> sampleStarts(EventTrackFixture::Track& track, float position, bool backwards, float step, bool loop,
                                uint32_t max = 16, float clipStart = 0.0f, float clipEnd = 1.0f,
                                bool fromStart = false)
{
    const KR::EventDiscrete* found[16];
    const uint32_t n = KR::sampleDiscreteEventTrack(track.as<KR::EventTrackDefDiscrete>(), position, backwards, step,
                                                    loop, found, max, clipStart, clipEnd, fromStart);
    std::vector<float> starts;
    for (uint32_t i = 0; i < n; ++i)
        starts.push_back(found[i]->m_startTime);
    return starts;
}

// A clip played once meets an event at the very place it starts on its first
// step (the ball gun's creak at 0 sounds as the shot starts); a later step
// from there does not meet it again, and it meets its start event at no
// wrap. A loop meets its start event on each wrap, not on its first step.
TEST(SampledEventsBuffersTest, AFirstStepOfAClipPlayedOnceCrossesAnEventWhereItStarts)
{
    EventTrackFixture::Track track = EventTrackFixture::discrete({0.0f, 0.5f});
    ASSERT_TRUE(track.located());
    EXPECT_EQ(sampleStarts(track, 0.0f, false, 0.1f, false, 16, 0.0f, 1.0f, true), std::vector<float>{0.0f});
    // With fromStart left false the window leaves out the position it starts from, so the event at
    // 0 is not met between 0 and 0.1.
    EXPECT_TRUE(sampleStarts(track, 0.0f, false, 0.1f, false).empty());
    EXPECT_EQ(sampleStarts(track, 0.5f, false, 0.1f, false, 16, 0.0f, 1.0f, true), std::vector<float>{0.5f});
    EXPECT_TRUE(sampleStarts(track, 0.5f, false, 0.1f, false).empty());
    // Backwards, the first step from the end crosses an event there.
    EventTrackFixture::Track atEnd = EventTrackFixture::discrete({0.25f, 1.0f});
    EXPECT_EQ(sampleStarts(atEnd, 1.0f, true, 0.1f, false, 16, 0.0f, 1.0f, true), std::vector<float>{1.0f});
    EXPECT_TRUE(sampleStarts(atEnd, 1.0f, true, 0.1f, false).empty());
    // Past the end a clip played once does not come round to its start.
    EXPECT_TRUE(sampleStarts(track, 0.95f, false, 0.1f, false).empty());
    // A loop meets its start's event on the wrap, and not on its first step.
    EXPECT_EQ(sampleStarts(track, 0.95f, false, 0.1f, true), std::vector<float>{0.0f});
    EXPECT_TRUE(sampleStarts(track, 0.0f, false, 0.1f, true, 16, 0.0f, 1.0f, true).empty());
}

TEST(SampledEventsBuffersTest, LayoutAndRequirements)
{
    // A discrete buffer is an 8-byte header and 16 bytes an event, so 3 events take 48 more. A
    // curve buffer is a 12-byte header and 20 bytes an event.
    EXPECT_EQ(DiscreteEventsBuffer::getMemoryRequirements(3).size, 8u + 48u);
    EXPECT_EQ(SampledDurationEventsBuffer::getMemoryRequirements(2).size, 12u + 40u);
    // 32 + (8 + 16) + (12 + 20) = 88, rounded up to 96.
    EXPECT_EQ(AttribDataSampledEvents::getMemoryRequirements(1, 1).size, 96u);
    Sampled s(1, 1);
    ASSERT_NE(s.attrib, nullptr);
    EXPECT_EQ(s.attrib->m_typeID, 18u);
    // The discrete buffer follows the attribute's 32 bytes and takes 8 + 16 = 24, which puts the
    // curve buffer at 56.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&s.d()) - s.attrib->bytes(), 32);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&s.c()) - s.attrib->bytes(), 56);
    EXPECT_EQ(s.c().getNumEvents(), 0u);

    // A copy of the whole block is valid once relocated.
    std::vector<uint64_t> copy(s.handle.m_format.size / 8 + 2);
    std::memcpy(copy.data(), s.attrib, s.handle.m_format.size);
    auto* moved = reinterpret_cast<AttribDataSampledEvents*>(copy.data());
    AttribDataSampledEvents::relocate(moved);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(moved->m_discreteBuffer.get()), reinterpret_cast<uint8_t*>(moved) + 32);
    // 68 is the curve buffer's place, 56, plus its 12-byte header, so relocating must reach the
    // pointer nested inside that buffer too.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(moved->m_curveBuffer->getEvents()), reinterpret_cast<uint8_t*>(moved) + 68);

    Sampled empty(0, 0);
    EXPECT_EQ(empty.d().getEvents(), nullptr);
    EXPECT_EQ(empty.c().getEvents(), nullptr);
}

// combine writes a's events first, weighted by the blend weight w, then b's, weighted by 1 - w. In
// the initialisers the third value is the user data and the last is the weight.
TEST(SampledEventsBuffersTest, CombineDiscreteClampsDurationDoesNot)
{
    Sampled a(1, 1), b(1, 1), out(2, 2);
    a.d().setEvent(0, {1, 2, 3, 1.0f});
    b.d().setEvent(0, {4, 5, 6, 0.5f});
    a.c().addEvent({1, 2, 3, 0.5f, 1.0f});
    b.c().addEvent({4, 5, 6, 0.25f, 1.0f});

    // At 1.3 the discrete blend weight is held to 1, so a keeps its full weight and b gets 0.
    out.d().combine(a.d(), b.d(), 1.3f);
    EXPECT_FLOAT_EQ(out.d().getEvent(0).m_weight, 1.0f);
    EXPECT_FLOAT_EQ(out.d().getEvent(1).m_weight, 0.0f);
    // Combining again replaces the earlier result: a gets 1 * 0.25 and b gets 0.5 * 0.75 = 0.375.
    out.d().combine(a.d(), b.d(), 0.25f);
    EXPECT_FLOAT_EQ(out.d().getEvent(0).m_weight, 0.25f);
    EXPECT_FLOAT_EQ(out.d().getEvent(1).m_weight, 0.375f);
    EXPECT_EQ(out.d().getEvent(1).m_userData, 6u);

    // Here 1.3 is used as it stands, so b's weight becomes 1 - 1.3 = -0.3. Only weights are
    // scaled; b's value stays 0.25.
    out.c().combine(a.c(), b.c(), 1.3f);
    EXPECT_EQ(out.c().getNumEvents(), 2u);
    EXPECT_FLOAT_EQ(out.c().getEvent(0).m_weight, 1.3f);
    EXPECT_FLOAT_EQ(out.c().getEvent(1).m_weight, -0.3f);
    EXPECT_FLOAT_EQ(out.c().getEvent(1).m_value, 0.25f);
}

TEST(SampledEventsBuffersTest, OverflowIsDroppedNotWritten)
{
    Sampled a(2, 2), small(1, 1);
    a.d().setEvent(0, {1, 1, 1, 1.0f});
    a.d().setEvent(1, {2, 2, 2, 1.0f});
    a.c().addEvent({1, 1, 1, 0.0f, 1.0f});
    a.c().addEvent({2, 2, 2, 0.0f, 1.0f});

    // fillAt answers 2 for a source of two events although one fits, so its answer is not a count
    // of what was stored.
    EXPECT_EQ(small.d().fillAt(0, a.d()), 2u);
    EXPECT_EQ(small.d().getEvent(0).m_userData, 1u);
    EXPECT_FALSE(small.d().setEvent(1, {9, 9, 9, 1.0f}));
    EXPECT_EQ(small.c().fillAt(0, a.c()), 2u);
    EXPECT_EQ(small.c().getNumEvents(), 1u);
    EXPECT_FALSE(small.c().addEvent({3, 3, 3, 0.0f, 1.0f}));
    EXPECT_EQ(small.c().getNumEvents(), 1u);
    // The neighbouring bytes after the small attribute's block are untouched:
    // ASan would report a write past it.
}

// kNotFound has two roles: as an argument it matches any value, as a result it means no match. The
// first argument is the index the search starts from, and the answer is an index into the whole
// buffer.
TEST(SampledEventsBuffersTest, FindByIDs)
{
    Sampled s(2, 3);
    s.d().setEvent(0, {1, 10, 7, 1.0f});
    s.d().setEvent(1, {1, 10, 8, 1.0f});
    EXPECT_EQ(s.d().findEventByUserData(0, 8), 1u);
    EXPECT_EQ(s.d().findEventByUserData(0, 9), KR::kNotFound);
    s.c().addEvent({1, 10, 7, 0.0f, 1.0f});
    s.c().addEvent({1, 11, 7, 0.0f, 1.0f});
    s.c().addEvent({1, 11, 8, 0.0f, 1.0f});
    EXPECT_EQ(s.c().findEventByIDs(0, 11, 8), 2u);
    EXPECT_EQ(s.c().findEventByIDs(0, 11, KR::kNotFound), 1u);
    EXPECT_EQ(s.c().findEventByIDs(0, KR::kNotFound, 8), 2u);
    EXPECT_EQ(s.c().findEventByIDs(1, KR::kNotFound, KR::kNotFound), 1u);
    // Starting at 3, the number of events held, leaves nothing to search, so even a match-anything
    // search fails.
    EXPECT_EQ(s.c().findEventByIDs(3, KR::kNotFound, KR::kNotFound), KR::kNotFound);
    EXPECT_EQ(s.c().findEventByUserData(1, 7), 1u);
}

TEST(SampledEventsBuffersTest, DiscreteSamplingWindows)
{
    EventTrackFixture::Track track = EventTrackFixture::discrete({0.03f, 0.2f, 0.5f, 0.95f, 1.0f});
    struct Case
    {
        const char* name;
        float position;
        bool backwards;
        float step;
        bool loop;
        std::vector<float> expected;
    };
    // Apart from a zero step, a window leaves out its start and takes in its end: backwards from
    // 0.5 by 0.3 finds 0.2 but not 0.5. Results come in track order, not crossing order: 0.95 +
    // 0.1 wraps to 0.05 and meets 1.0 first, yet 0.03 is listed first.
    const Case cases[] = {
        {"forward across the wrap", 0.95f, false, 0.1f, true, {0.03f, 1.0f}},
        {"forward, no loop stops at the end", 0.95f, false, 0.1f, false, {1.0f}},
        {"forward inside", 0.1f, false, 0.4f, true, {0.2f, 0.5f}},
        {"zero step finds exact only", 0.5f, false, 0.0f, true, {0.5f}},
        {"zero step between events", 0.4f, false, 0.0f, true, {}},
        {"backward inside", 0.5f, true, 0.3f, true, {0.2f}},
        {"backward across the start", 0.1f, true, 0.2f, true, {0.03f, 0.95f, 1.0f}},
        {"backward, no loop", 0.1f, true, 0.2f, false, {0.03f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sampleStarts(track, c.position, c.backwards, c.step, c.loop), c.expected);
    }
    // The step crosses all five events, so the answer of 2 comes from the limit.
    EXPECT_EQ(sampleStarts(track, 0.0f, false, 1.0f, false, 2).size(), 2u);
}

TEST(SampledEventsBuffersTest, CurveSampling)
{
    EventTrackFixture::Track curve(KR::kAssetTypeEventTrackCurve,
                                   {{0.5f, 2.0f, 11}, {0.75f, 4.0f, 12}}, 77, 5);
    ASSERT_TRUE(curve.located());
    // Each successful call appends one event, so the four results are read back in call order and
    // a fifth has no room.
    Sampled s(0, 4);
    const auto* track = curve.as<KR::EventTrackDefCurve>();
    EXPECT_EQ(KR::sampleCurveEventTrack(s.c(), track, 0.25f, 9), 1u);
    EXPECT_EQ(KR::sampleCurveEventTrack(s.c(), track, 0.625f, 9), 1u);
    EXPECT_EQ(KR::sampleCurveEventTrack(s.c(), track, 0.875f, 9), 1u);
    EXPECT_EQ(KR::sampleCurveEventTrack(s.c(), track, 0.75f, 9), 1u);
    // The curve rises from 0 at the clip's start and falls to 0 at its end: 0.25 is halfway to the
    // first key's 2, giving 1, and 0.875 is halfway from 4 to 0, giving 2. Between the keys, 0.625
    // gives 3 with the later key's user data.
    const struct
    {
        float value;
        uint32_t userData;
    } expected[] = {{1.0f, 11}, {3.0f, 12}, {2.0f, 12}, {4.0f, 12}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        const SampledCurveEvent& e = s.c().getEvent(i);
        EXPECT_FLOAT_EQ(e.m_value, expected[i].value) << i;
        EXPECT_EQ(e.m_userData, expected[i].userData) << i;
        // The identifier passed to the call is stored, not the 5 the track was built with.
        EXPECT_EQ(e.m_sourceTrackRuntimeID, 9u);
        EXPECT_EQ(e.m_sourceTrackUserData, 77u);
        EXPECT_FLOAT_EQ(e.m_weight, 1.0f);
    }
    EXPECT_EQ(KR::sampleCurveEventTrack(s.c(), track, 0.5f, 9), 0u); // full
}

TEST(EventTrackAssetTest, LocateChecksAndDislocateRestores)
{
    EventTrackFixture::Track track = EventTrackFixture::discrete({0.1f, 0.2f}, 3, 4);
    ASSERT_TRUE(track.located());
    auto* def = track.as<KR::EventTrackDefDiscrete>();
    EXPECT_STREQ(def->getName(), "track");
    EXPECT_FLOAT_EQ(def->getEvents()[1].m_startTime, 0.2f);
    KR::dislocateEventTrack(def);
    const uint32_t* words = reinterpret_cast<const uint32_t*>(track.bytes());
    EXPECT_EQ(words[2], 48u);
    EXPECT_EQ(words[5], 24u);

    // Too many events for the asset's size is refused and changes nothing.
    words = nullptr;
    // The copy is taken after dislocating because locating expects offsets in the data, not
    // pointers.
    std::vector<uint8_t> bad(track.bytes(), track.bytes() + track.size());
    reinterpret_cast<uint32_t*>(bad.data())[0] = 1000;
    // Taken after the damage, so the comparison shows that a refused locate converts nothing part
    // way.
    std::vector<uint8_t> before = bad;
    EXPECT_FALSE(KR::locateEventTrackAsset(3, bad.data(), static_cast<uint32_t>(bad.size())));
    EXPECT_EQ(bad, before);
    // The right count goes back first, so the name offset alone is the reason for the second
    // refusal.
    reinterpret_cast<uint32_t*>(bad.data())[0] = 2;
    reinterpret_cast<uint32_t*>(bad.data())[2] = 5000; // name outside
    before = bad;
    EXPECT_FALSE(KR::locateEventTrackAsset(3, bad.data(), static_cast<uint32_t>(bad.size())));
    EXPECT_EQ(bad, before);
}

} // namespace
