// Event sampling over a frame's step: a window that wraps past the clip's end,
// a window inside a clip range, the unit sync event track and the empty buffer.

#include "AnimNodeWriter.h"
#include "EventTrackFixture.h"
#include "NetworkFixture.h"

#include "KR/AttribDataDefinitions.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/PlaybackPos.h"
#include "KR/SampledEventsBuffers.h"
#include "KR/SyncEventTrack.h"
#include "Nodes/SampledEventsTasks.h"
#include "Nodes/SyncEventTrackTasks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kDiscreteID = 501;
constexpr uint32_t kCurveID = 502;

class SampledEventsTaskTest : public testing::Test
{
protected:
    void SetUp() override
    {
        KR::Manager::initLibrary();
        temp = QMP::FastHeapAllocator::create(64 * 1024);
        dispatcher = KR::DispatcherBasic::create();
        dispatcher->setTempMemoryAllocator(temp);
        dispatcher->setPersistentMemoryAllocator(temp);
        ASSERT_TRUE(discrete.located());
        ASSERT_TRUE(curve.located());
        KR::Manager::registerObject(discrete.bytes(), KR::kAssetTypeEventTrackDiscrete, kDiscreteID);
        KR::Manager::registerObject(curve.bytes(), KR::kAssetTypeEventTrackCurve, kCurveID);
        tracks = std::make_unique<nettest::AlignedBlock>(
            KinetraTools::writeSourceEventTracksAttrib({kDiscreteID}, {kCurveID}, {}));
        ASSERT_TRUE(KR::locateSourceEventTracks(tracksAttrib(), tracks->size));
        sourceAnim = std::make_unique<nettest::AlignedBlock>(KinetraTools::writeSourceAnimAttrib({}));
        KR::AttribDataHandle h;
        KR::createFixedAttrib(h, *temp, KR::ATTRIB_TYPE_PLAYBACK_POS);
        fractionPos = static_cast<KR::AttribDataPlaybackPos*>(h.m_attribData);
    }
    void TearDown() override
    {
        dispatcher->destroy();
        QMP::FastHeapAllocator::destroy(temp);
        KR::Manager::termLibrary();
    }
    KR::AttribData* tracksAttrib() { return reinterpret_cast<KR::AttribData*>(tracks->data); }
    KR::AttribDataSourceAnim* source() { return reinterpret_cast<KR::AttribDataSourceAnim*>(sourceAnim->data); }

    const KR::AttribDataSampledEvents* sample(float previous, float current, float delta, bool loop)
    {
        fractionPos->set(current, previous, current, previous, delta, false);
        KR::AttribDataHandle loopFlag;
        KR::AttribDataBool::create(loopFlag, *temp, loop);
        KR::TaskParameter params[5];
        params[0].m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
        params[1].m_attribDataHandle.m_attribData = tracksAttrib();
        params[2].m_attribDataHandle.m_attribData = fractionPos;
        params[3].m_attribDataHandle.m_attribData = source();
        params[4].m_attribDataHandle = loopFlag;
        KR::Dispatcher::TaskParameters p{params, 5, dispatcher};
        KR::TaskSampleEventsFromSourceTracks(&p);
        return static_cast<const KR::AttribDataSampledEvents*>(params[0].m_attribDataHandle.m_attribData);
    }

    QMP::FastHeapAllocator* temp = nullptr;
    KR::DispatcherBasic* dispatcher = nullptr;
    // Events at 0.05, 0.5 and 0.95 (user data 100, 101, 102); track user
    // data 70, run-time identifier 7.
    EventTrackFixture::Track discrete = EventTrackFixture::discrete({0.05f, 0.5f, 0.95f}, 70, 7);
    // A curve rising from 0 at 0 to 1 at 1.
    EventTrackFixture::Track curve{KR::kAssetTypeEventTrackCurve, {{0.0f, 0.0f, 5}, {1.0f, 1.0f, 6}}, 80, 8};
    std::unique_ptr<nettest::AlignedBlock> tracks;
    std::unique_ptr<nettest::AlignedBlock> sourceAnim;
    KR::AttribDataPlaybackPos* fractionPos = nullptr;
};

// From 0.9 to 0.1 on a looping clip: the step crosses 0.95 and, after the
// wrap, 0.05; not 0.5. Events come in track order, with the track's two
// identifying values and weight 1; the curve is sampled at the current 0.1.
TEST_F(SampledEventsTaskTest, WindowThatWrapsCrossesBothEnds)
{
    const KR::AttribDataSampledEvents* out = sample(0.9f, 0.1f, 0.2f, true);
    const KR::DiscreteEventsBuffer& events = *out->m_discreteBuffer.get();
    ASSERT_EQ(events.getNumEvents(), 2u);
    EXPECT_EQ(events.getEvent(0).m_userData, 100u);
    EXPECT_EQ(events.getEvent(1).m_userData, 102u);
    EXPECT_EQ(events.getEvent(0).m_sourceTrackRuntimeID, 7u);
    EXPECT_EQ(events.getEvent(0).m_sourceTrackUserData, 70u);
    EXPECT_EQ(events.getEvent(1).m_weight, 1.0f);
    const KR::SampledDurationEventsBuffer& curves = *out->m_curveBuffer.get();
    ASSERT_EQ(curves.getNumEvents(), 1u);
    EXPECT_NEAR(curves.getEvent(0).m_value, 0.1f, 1e-5f);
    EXPECT_EQ(curves.getEvent(0).m_sourceTrackRuntimeID, 8u);

    // Without looping the step stops at the end: only 0.95.
    const KR::AttribDataSampledEvents* clamped = sample(0.9f, 1.0f, 0.2f, false);
    ASSERT_EQ(clamped->m_discreteBuffer->getNumEvents(), 1u);
    EXPECT_EQ(clamped->m_discreteBuffer->getEvent(0).m_userData, 102u);
}

// The clip plays from 0.5 to 1: track fractions 0.8 to 0.95 are clip 0.9 to
// 0.975, which holds the event at 0.95. Played backwards the same step covers
// clip 0.6 to 0.525: nothing.
TEST_F(SampledEventsTaskTest, WindowInsideTheClipRange)
{
    source()->m_clipStartFraction = 0.5f;
    source()->m_clipEndFraction = 1.0f;
    const KR::AttribDataSampledEvents* out = sample(0.8f, 0.95f, 0.15f, true);
    ASSERT_EQ(out->m_discreteBuffer->getNumEvents(), 1u);
    EXPECT_EQ(out->m_discreteBuffer->getEvent(0).m_userData, 102u);
    source()->m_playBackwards = 1;
    EXPECT_EQ(sample(0.8f, 0.95f, 0.15f, true)->m_discreteBuffer->getNumEvents(), 0u);
    // A paused step finds nothing between events.
    source()->m_playBackwards = 0;
    EXPECT_EQ(sample(0.3f, 0.3f, 0.0f, true)->m_discreteBuffer->getNumEvents(), 0u);
}

TEST_F(SampledEventsTaskTest, EmptyBufferAndUnitTrack)
{
    KR::TaskParameter param;
    param.m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
    KR::Dispatcher::TaskParameters p{&param, 1, dispatcher};
    KR::TaskInitSampledEventsBuffer(&p);
    const auto* events = static_cast<const KR::AttribDataSampledEvents*>(param.m_attribDataHandle.m_attribData);
    EXPECT_EQ(events->m_discreteBuffer->getNumEvents(), 0u);
    EXPECT_EQ(events->m_curveBuffer->getNumEvents(), 0u);

    KR::TaskParameter trackParam;
    trackParam.m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
    KR::Dispatcher::TaskParameters q{&trackParam, 1, dispatcher};
    KR::TaskInitUnitLengthSyncEventTrack(&q);
    const KR::SyncEventTrack& track =
        static_cast<const KR::AttribDataSyncEventTrack*>(trackParam.m_attribDataHandle.m_attribData)->m_syncEventTrack;
    EXPECT_EQ(track.m_numEvents, 1u);
    EXPECT_EQ(track.m_startEventIndex, 0u);
    EXPECT_EQ(track.m_events[0].m_startTime, 0.0f);
    EXPECT_EQ(track.m_events[0].m_duration, 1.0f);
    EXPECT_EQ(track.m_duration, 1.0f);
    EXPECT_EQ(track.m_durationReciprocal, 1.0f);
}

// The sync event track from the clip's discrete events: events 0.05, 0.5 and
// 0.95 of a 2 s clip, start event 1 moved on by the start adjustment 1.
TEST_F(SampledEventsTaskTest, SyncEventTrackFromTheDiscreteTrack)
{
    source()->m_sourceDuration = 2.0f;
    source()->m_startSyncEventIndex = 1;
    KR::AttribDataHandle init;
    KR::createFixedAttrib(init, *temp, KR::ATTRIB_TYPE_PLAYBACK_POS_INIT);
    static_cast<KR::AttribDataPlaybackPosInit*>(init.m_attribData)->m_adjustStartSyncEventIndex = 1;
    KR::TaskParameter params[5];
    params[0].m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
    params[1].m_attribDataHandle.m_attribData = tracksAttrib();
    params[2].m_attribDataHandle.m_attribData = source();
    params[4].m_attribDataHandle = init; // loop absent: looping
    KR::Dispatcher::TaskParameters p{params, 5, dispatcher};
    KR::TaskInitSyncEventTrackFromDiscreteEventTrack(&p);
    const KR::SyncEventTrack& track =
        static_cast<const KR::AttribDataSyncEventTrack*>(params[0].m_attribDataHandle.m_attribData)->m_syncEventTrack;
    ASSERT_EQ(track.m_numEvents, 3u);
    EXPECT_EQ(track.m_startEventIndex, 2u);
    EXPECT_NEAR(track.m_events[0].m_startTime, 0.05f, 1e-6f);
    EXPECT_NEAR(track.m_events[1].m_duration, 0.45f, 1e-6f);
    EXPECT_NEAR(track.m_events[2].m_duration, 0.1f, 1e-6f); // 0.95 round to 0.05
    EXPECT_EQ(track.m_duration, 2.0f);
}

} // namespace
