#include "EventTrackWriter.h"

#include "KR/EventTrack.h"
#include "KR/Manager.h"
#include "KR/SimpleBundleReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace KinetraTools;

// A 16-aligned copy that stays where it is while the runtime uses it.
struct EventTrackWriterAligned
{
    explicit EventTrackWriterAligned(const Bytes& bytes)
        : size(static_cast<uint32_t>(bytes.size())),
          data(static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15))))
    {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    ~EventTrackWriterAligned() { std::free(data); }
    EventTrackWriterAligned(const EventTrackWriterAligned&) = delete;
    EventTrackWriterAligned& operator=(const EventTrackWriterAligned&) = delete;
    uint32_t size;
    uint8_t* data;
};

class EventTrackWriterTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(KR::Manager::initLibrary(), 1u); }
    void TearDown() override { KR::Manager::termLibrary(); }
};

struct Case
{
    uint32_t type;
    EventTrackDesc desc;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {kEventTrackDiscreteType, {"footsteps", 7, 70, {{0.1f, 0.0f, 100}, {0.6f, 0.0f, 101}}}},
        {kEventTrackCurveType, {"lean", 8, 80, {{0.0f, 0.25f, 1}, {0.5f, -1.0f, 2}, {1.0f, 0.0f, 3}}}},
        {kEventTrackDurationType, {"contact", 9, 90, {{0.2f, 0.3f, 11}, {0.9f, 0.2f, 12}}}},
        {kEventTrackDurationType, {"none", 10, 91, {}}},
    };
    return all;
}

Bytes writeFor(const Case& c)
{
    switch (c.type)
    {
    case kEventTrackDiscreteType:
        return writeDiscreteEventTrack(c.desc);
    case kEventTrackCurveType:
        return writeCurveEventTrack(c.desc);
    default:
        return writeDurationEventTrack(c.desc);
    }
}

// Written into a bundle, read back, located by the runtime's locator for
// its type and registered; the located tracks read as described and
// dislocate back to the bytes written.
TEST_F(EventTrackWriterTest, BundleRoundTripThroughTheRuntime)
{
    std::vector<BundleAsset> assets;
    for (size_t i = 0; i < cases().size(); ++i)
        assets.push_back({cases()[i].type, static_cast<uint32_t>(300 + i), {}, 4, writeFor(cases()[i])});
    EventTrackWriterAligned bundle(writeBundle(assets));

    KR::SimpleBundleReader reader;
    KR::SimpleBundleReader::init(&reader, bundle.data, bundle.size);
    uint32_t type, id, size, alignment;
    uint8_t* guid;
    void* data;
    std::vector<std::pair<void*, uint32_t>> located;
    while (KR::SimpleBundleReader::readNextAsset(&reader, &type, &id, &guid, &data, &size, &alignment))
    {
        KR::AssetLocateFn locate = KR::Manager::getAssetLocator(type);
        ASSERT_NE(locate, nullptr) << type;
        ASSERT_TRUE(locate(type, data, size)) << id;
        ASSERT_TRUE(KR::Manager::registerObject(data, type, id));
        located.emplace_back(data, size);
    }
    ASSERT_EQ(located.size(), cases().size());

    for (size_t i = 0; i < cases().size(); ++i)
    {
        const Case& c = cases()[i];
        SCOPED_TRACE(c.desc.name);
        auto* track = static_cast<KR::EventTrackDefBase*>(KR::Manager::findObjectByID(static_cast<uint32_t>(300 + i)));
        ASSERT_EQ(track, located[i].first);
        EXPECT_STREQ(track->getName(), c.desc.name.c_str());
        EXPECT_EQ(track->m_userData, c.desc.userData);
        EXPECT_EQ(track->m_runtimeID, c.desc.runtimeID);
        ASSERT_EQ(track->m_numEvents, c.desc.events.size());
        for (size_t e = 0; e < c.desc.events.size(); ++e)
        {
            const EventDesc& want = c.desc.events[e];
            if (c.type == kEventTrackDiscreteType)
            {
                const KR::EventDiscrete& got = static_cast<KR::EventTrackDefDiscrete*>(track)->getEvents()[e];
                EXPECT_EQ(got.m_startTime, want.a);
                EXPECT_EQ(got.m_userData, want.userData);
            }
            else if (c.type == kEventTrackCurveType)
            {
                const KR::EventCurve& got = static_cast<KR::EventTrackDefCurve*>(track)->getEvents()[e];
                EXPECT_EQ(got.m_position, want.a);
                EXPECT_EQ(got.m_value, want.b);
                EXPECT_EQ(got.m_userData, want.userData);
            }
            else
            {
                const KR::EventDefDuration& got = static_cast<KR::EventTrackDefDuration*>(track)->getEvents()[e];
                EXPECT_EQ(got.m_startTime, want.a);
                EXPECT_EQ(got.m_duration, want.b);
                EXPECT_EQ(got.m_userData, want.userData);
            }
        }
        KR::dislocateEventTrack(track);
        const Bytes written = writeFor(c);
        ASSERT_EQ(located[i].second, written.size());
        EXPECT_EQ(std::memcmp(located[i].first, written.data(), written.size()), 0);
    }
}

TEST_F(EventTrackWriterTest, LayoutOfADiscreteTrack)
{
    const Bytes b = writeDiscreteEventTrack({"ab", 5, 6, {{0.5f, 9.0f, 77}}});
    ASSERT_EQ(b.size(), 24u + 12u + 4u);
    uint32_t words[9];
    std::memcpy(words, b.data(), sizeof(words));
    EXPECT_EQ(words[0], 1u);  // count
    EXPECT_EQ(words[2], 36u); // name
    EXPECT_EQ(words[3], 5u);  // user data
    EXPECT_EQ(words[4], 6u);  // runtime identifier
    EXPECT_EQ(words[5], 24u); // events
    float start;
    std::memcpy(&start, &words[6], 4);
    EXPECT_EQ(start, 0.5f);
    EXPECT_EQ(words[7], 0u); // the length of a trigger is not stored
    EXPECT_EQ(words[8], 77u);
    EXPECT_EQ(std::memcmp(b.data() + 36, "ab", 3), 0);
}

// What the runtime refuses stays exactly as written.
TEST_F(EventTrackWriterTest, RuntimeRefusesANonFiniteStartAndKeepsTheBytes)
{
    const Bytes written =
        writeDurationEventTrack({"bad", 0, 0, {{std::numeric_limits<float>::quiet_NaN(), 0.1f, 1}}});
    EventTrackWriterAligned asset(written);
    EXPECT_FALSE(KR::locateEventTrackAsset(kEventTrackDurationType, asset.data, asset.size));
    EXPECT_EQ(std::memcmp(asset.data, written.data(), written.size()), 0);
}

} // namespace
