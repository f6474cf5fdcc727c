// The lock-foot node: its decay table and catch-up rate, and the solve over a
// run of frames: the first frame only tracks, a footstep holds the foot in
// place while the hips move, the catch-up closes the gap by the same
// fraction each update and ends under the catch-up distance, and the twist
// release runs for half a second after a reset.

#include "IKNetworkFixture.h"
#include "IKNodes/NodeLockFoot.h"

#include "KR/SampledEventsBuffers.h"
#include "QMP/HeapAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using KR::iknodes::PosQuat;

TEST(LockFootDecay, TableValues)
{
    struct Case
    {
        float x;
        float expected;
    };
    // The values follow 1 - exp(-x) at whole x and run straight between them: 0.5 gives half of
    // 0.632 = 0.316, where the true curve would give 0.393. 4.5 is likewise the mean of the values
    // at 4 and 5. Large input ends at 1, while negative input and NaN give 0.
    const Case cases[] = {
        {0.0f, 0.0f},       {1.0f, 0.632f},     {2.0f, 0.86466f},   {0.5f, 0.316f},
        {0.66666667f, 0.42133f}, {4.5f, 0.98747f}, {10.0f, 1.0f},   {-1.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(KR::lockFootDecay(c.x), c.expected, 1e-5f) << c.x;
}

TEST(LockFootDecay, CatchUpAlpha)
{
    // 0.42133 is the table's value at 2/3, the same as in the test above. Speeds of 1 and more
    // must return exactly 1 and a speed of 0 exactly 0, so those ends are compared without a
    // tolerance.
    EXPECT_NEAR(KR::lockFootCatchUpAlpha(1.0f / 60.0f, 0.5f), 0.42133f, 1e-5f);
    EXPECT_EQ(KR::lockFootCatchUpAlpha(1.0f / 60.0f, 1.0f), 1.0f);
    EXPECT_EQ(KR::lockFootCatchUpAlpha(1.0f / 60.0f, 3.0f), 1.0f);
    EXPECT_EQ(KR::lockFootCatchUpAlpha(1.0f / 60.0f, 0.0f), 0.0f);
}

// The node picks out its footstep by this user data. The end-to-end clip spells the same 7 in its
// event track text, so the two must change together.
constexpr uint32_t kFootstep = 7;

// Zeroes the whole record first, so a field not named here is 0. Up is the y axis, and the
// vertical lock is on unless a test turns it off.
KR::AttribDataLockFootSetup makeSetupLockFootNode()
{
    KR::AttribDataLockFootSetup s{};
    s.m_typeID = KR::AttribDataLockFootSetup::kTypeID;
    s.m_upAxisIndex = 1;
    s.m_lockVertical = 1;
    s.m_defaultIkWeight = 1.0f;
    return s;
}

// Joint 4 is the ankle that the tests measure; ball and toe share joint 5. Both minimum heights
// lie far below the rig, so the floor plays no part until a test raises one. m_lockOrientation and
// m_clampToFloor stay 0, and the tests that need them set them on a copy.
KR::AttribDataLockFootChain makeChainLockFootNode()
{
    KR::AttribDataLockFootChain c{};
    c.m_typeID = KR::AttribDataLockFootChain::kTypeID;
    c.m_hingeAxis = QMP::Vector3(1, 0, 0, 0);
    c.m_ballPivotAxis = QMP::Vector3(1, 0, 0, 0);
    c.m_footLevelAxis = QMP::Vector3(0, 0, 1, 0);
    c.m_rootJointIndex = 2;
    c.m_midJointIndex = 3;
    c.m_endJointIndex = 4;
    c.m_ballJointIndex = 5;
    c.m_toeJointIndex = 5;
    c.m_footstepEventID = kFootstep;
    c.m_twistTolerance = 2.0f;
    c.m_catchUpSpeed = 0.5f;
    c.m_catchUpDistance = 0.01f;
    c.m_reachLimit = 0.99999f;
    c.m_lockedPointMinHeight = -10.0f;
    c.m_endJointMinHeight = -10.0f;
    return c;
}

// The legs rig; the left leg (2-5) is the chain. Each frame the hips move
// forward along z by `step`, as a walk's pose does between footfalls.
class LockFootSolve : public iktest::IKNetwork
{
protected:
    // The network is built first because rig() is needed to fill the input pose. Both poses, the
    // event buffer and the state come from the fixture's own heap, and TearDown hands them back to
    // it.
    void SetUp() override
    {
        iktest::IKNodeSpec spec;
        spec.queuingTable = R"({"UPDATE_TIME_POS": "queuePassThroughChild0",
            "TRANSFORM_BUFFER": "nodeLockFootQueueLockFootTransformBuffs"})";
        spec.updateConnections = "nodeLockFootUpdateConnections";
        spec.inputCPs = "[]";
        spec.setupAttrib = iktest::fixedAttrib(makeSetupLockFootNode());
        spec.chainAttrib = iktest::fixedAttrib(makeChainLockFootNode());
        spec.rig = iktest::legsRig();
        spec.rigChannels = 10;
        build(spec);
        const QMP::Memory::Requirements reqs = QMP::DataBuffer::getPosQuatMemoryRequirements(10);
        input = QMP::DataBuffer::createPosQuat(heap, reqs, 10);
        output = QMP::DataBuffer::createPosQuat(heap, reqs, 10);
        for (uint32_t j = 0; j < 10; ++j)
        {
            const PosQuat local = KR::iknodes::readLocal(*rig(), *output, j);
            *input->getPosQuatChannelPos(j) = local.t;
            *input->getPosQuatChannelQuat(j) = local.q;
            input->setChannelUsed(j);
        }
        // Has to follow the loop, since it sums up the channel flags that setChannelUsed has just
        // set.
        input->calculateFullFlag();
        KR::AttribDataSampledEvents::create(eventsHandle, heap, 0, 4);
        ASSERT_NE(eventsHandle.m_attribData, nullptr);
        KR::AttribDataLockFootState::create(stateHandle, heap);
        ASSERT_NE(stateHandle.m_attribData, nullptr);
    }
    void TearDown() override
    {
        heap.free(input);
        heap.free(output);
        heap.free(eventsHandle.m_attribData);
        heap.free(stateHandle.m_attribData);
        iktest::IKNetwork::TearDown();
    }
    KR::SampledDurationEventsBuffer& events()
    {
        return *static_cast<KR::AttribDataSampledEvents*>(eventsHandle.m_attribData)->m_curveBuffer.get();
    }
    KR::AttribDataLockFootState& state()
    {
        return *static_cast<KR::AttribDataLockFootState*>(stateHandle.m_attribData);
    }
    // Clears before adding, so there is at most one event. The buffer is kept between updates: a
    // footstep stays active until this is called again with false.
    void setFootstep(bool active)
    {
        events().clear();
        if (active)
            events().addEvent({0, 0, kFootstep, 0.0f, 1.0f});
    }
    // Sets an absolute position, not an increment, so repeated calls with the same z leave the
    // hips where they are.
    void moveHips(float z)
    {
        input->getPosQuatChannelPos(1)->z = z;
    }
    // Runs one frame of the solve directly, without the network's queue. The state carries over
    // from call to call, so the order of updates matters. !first tells the solve whether that
    // state holds an earlier frame; it is false on the first call of each test, which is why the
    // tests spend one update before they plant the foot.
    void update(float dt, const KR::AttribDataLockFootSetup& setup = makeSetupLockFootNode(),
                const KR::AttribDataLockFootChain& chain = makeChainLockFootNode())
    {
        KR::subTaskLockFootTransforms(*input, QMP::Vector3(0, 0, 0, 0), QMP::Quat::identity(), nullptr, nullptr,
                                      setup, chain, *rig(), &events(), dt, false, state(), !first, *output);
        first = false;
    }
    // Measured in the character's frame rather than as a local transform, so it moves with the
    // hips above it and shows whether the foot really stayed in place.
    QMP::Vector3 ankle(const QMP::DataBuffer& pose) { return KR::iknodes::characterFrame(*rig(), pose, 4).t; }
    static float distance(const QMP::Vector3& a, const QMP::Vector3& b)
    {
        const QMP::Vector3 d = a - b;
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }

    QMP::HeapAllocator heap;
    QMP::DataBuffer* input = nullptr;
    QMP::DataBuffer* output = nullptr;
    KR::AttribDataHandle eventsHandle, stateHandle;
    bool first = true;
};

TEST_F(LockFootSolve, TheFirstFrameOnlyTracks)
{
    setFootstep(false);
    // The hips are moved before the first update, so the stored point must come from this frame's
    // input and not from the rest position.
    moveHips(0.2f);
    update(1.0f / 60.0f);
    EXPECT_TRUE(state().m_tracking & 1);
    // Compares the 16 bytes of each quaternion: while tracking without a footstep, the animation's
    // rotations must pass through unchanged.
    for (uint32_t j = 0; j < 10; ++j)
        EXPECT_EQ(std::memcmp(output->getPosQuatChannelQuat(j), input->getPosQuatChannelQuat(j), 16), 0) << j;
    const QMP::Vector3 a = ankle(*input);
    EXPECT_NEAR(state().m_outputPoint.z, a.z, 1e-6f);
}

TEST_F(LockFootSolve, AFootstepHoldsTheFootWhileTheHipsMove)
{
    setFootstep(false);
    // The first update only tracks; the second, with the footstep active, fixes the point at which
    // the foot is held.
    update(1.0f / 60.0f);
    setFootstep(true);
    update(1.0f / 60.0f);
    const QMP::Vector3 planted = ankle(*output);
    for (int frame = 1; frame <= 10; ++frame)
    {
        // Ten steps of 0.01 carry the hips 0.1 forward in total, while the ankle may drift by less
        // than a millimetre.
        moveHips(0.01f * frame);
        update(1.0f / 60.0f);
        EXPECT_FALSE(state().m_tracking & 1);
        EXPECT_LT(distance(ankle(*output), planted), 1e-3f) << frame;
    }
    // The animation's ankle moved on with the hips.
    EXPECT_GT(distance(ankle(*input), planted), 0.09f);
}

TEST_F(LockFootSolve, CatchUpClosesTheGapByAlphaAndEndsUnderTheDistance)
{
    setFootstep(false);
    update(1.0f / 60.0f);
    setFootstep(true);
    update(1.0f / 60.0f);
    moveHips(0.1f);
    update(1.0f / 60.0f); // held 0.1 behind the animation
    // Ending the footstep starts the catch-up. The hips stay still from here on, so the gap
    // shrinks by the catch-up alone and can be predicted.
    setFootstep(false);
    const float alpha = KR::lockFootCatchUpAlpha(1.0f / 60.0f, 0.5f);
    float gap = distance(state().m_outputPoint, ankle(*input));
    ASSERT_NEAR(gap, 0.1f, 1e-4f);
    int frames = 0;
    // Each update leaves 1 - 0.42133 = 0.57867 of the gap: 0.1, 0.0579, 0.0335, 0.0194, 0.0112,
    // 0.0065. The last is under m_catchUpDistance, so tracking resumes there. The cap of 100 keeps
    // a solve that never converges from hanging the test.
    while (!(state().m_tracking & 1) && frames < 100)
    {
        update(1.0f / 60.0f);
        ++frames;
        const float next = distance(state().m_outputPoint, ankle(*input));
        if (!(state().m_tracking & 1))
        {
            EXPECT_NEAR(next, gap * (1.0f - alpha), 1e-5f) << frames;
            // While the foot is still catching up the gap cannot be below the catch-up distance,
            // because falling below it is what ends the catch-up.
            EXPECT_GE(next, makeChainLockFootNode().m_catchUpDistance);
            EXPECT_LT(distance(ankle(*output), state().m_outputPoint), 1e-3f) << frames;
        }
        gap = next;
    }
    EXPECT_TRUE(state().m_tracking & 1);
    // 0.1 x (1 - alpha)^n falls under 0.01 at the fifth update.
    EXPECT_EQ(frames, 5);
    EXPECT_LT(distance(ankle(*output), ankle(*input)), 1e-5f);
}

TEST_F(LockFootSolve, TheTwistReleaseRunsForHalfASecondAfterAReset)
{
    KR::AttribDataLockFootChain chain = makeChainLockFootNode();
    chain.m_lockOrientation = 1;
    chain.m_twistTolerance = 0.99f;
    setFootstep(false);
    update(1.0f / 60.0f, makeSetupLockFootNode(), chain);
    setFootstep(true);
    // Six updates of 1/60 s add up to the 0.1 s checked below; the tracking frame before the
    // footstep does not count.
    for (int frame = 1; frame <= 6; ++frame)
        update(1.0f / 60.0f, makeSetupLockFootNode(), chain);
    // 0.1 s of release: its weight is decay(10 x 0.1) = 0.632.
    EXPECT_NEAR(state().m_twistReleaseTime, 0.1f, 1e-5f);
    EXPECT_NEAR(KR::lockFootDecay(10.0f * state().m_twistReleaseTime), 0.632f, 1e-4f);
    // The bit is clear while the release is running and set once the half second is over.
    EXPECT_FALSE(state().m_twistReleaseStarted & 1);
    // Thirty updates make 0.5 s, where rounding could fall on either side; the 31st brings the
    // total to 0.517 s and passes it clearly.
    for (int frame = 7; frame <= 31; ++frame)
        update(1.0f / 60.0f, makeSetupLockFootNode(), chain);
    EXPECT_TRUE(state().m_twistReleaseStarted & 1);
    // Then the twist is held: the release time stays at 0 while it is small.
    update(1.0f / 60.0f, makeSetupLockFootNode(), chain);
    EXPECT_EQ(state().m_twistReleaseTime, 0.0f);
}

TEST_F(LockFootSolve, AnotherEventsUserDataHasNoEffect)
{
    update(1.0f / 60.0f);
    events().clear();
    // The buffer is not empty, but its one event carries 8 instead of 7. The foot must keep
    // following the hips, so the match has to be on the user data and not on the presence of an
    // event.
    events().addEvent({0, 0, kFootstep + 1, 0.0f, 1.0f});
    moveHips(0.05f);
    update(1.0f / 60.0f);
    EXPECT_TRUE(state().m_tracking & 1);
    EXPECT_LT(distance(ankle(*output), ankle(*input)), 1e-6f);
}

TEST_F(LockFootSolve, WithoutTheVerticalLockTheFootFollowsTheAnimatedHeight)
{
    KR::AttribDataLockFootSetup setup = makeSetupLockFootNode();
    setup.m_lockVertical = 0;
    setFootstep(false);
    update(1.0f / 60.0f, setup);
    setFootstep(true);
    update(1.0f / 60.0f, setup);
    const QMP::Vector3 planted = ankle(*output);
    // The two axes are moved in the same frame to separate them: the height must follow the
    // animation down, while z stays at the planted point.
    input->getPosQuatChannelPos(1)->y = 0.95f; // the hips, and with them the animated ankle, drop 5 cm
    input->getPosQuatChannelPos(1)->z = 0.03f;
    update(1.0f / 60.0f, setup);
    EXPECT_NEAR(ankle(*output).y, planted.y - 0.05f, 1e-3f);
    EXPECT_NEAR(ankle(*output).z, planted.z, 1e-3f);
}

TEST_F(LockFootSolve, ACatchUpSpeedOfOneSnapsBack)
{
    KR::AttribDataLockFootChain chain = makeChainLockFootNode();
    // A speed of 1 gives an alpha of 1, so the first update after the step leaves 0.1 x (1 - 1) =
    // 0 of the gap. That is under the catch-up distance, and tracking returns in that same update.
    chain.m_catchUpSpeed = 1.0f;
    setFootstep(false);
    update(1.0f / 60.0f, makeSetupLockFootNode(), chain);
    setFootstep(true);
    update(1.0f / 60.0f, makeSetupLockFootNode(), chain);
    moveHips(0.1f);
    update(1.0f / 60.0f, makeSetupLockFootNode(), chain);
    setFootstep(false);
    update(1.0f / 60.0f, makeSetupLockFootNode(), chain);
    EXPECT_TRUE(state().m_tracking & 1);
    EXPECT_LT(distance(ankle(*output), ankle(*input)), 1e-5f);
}

TEST_F(LockFootSolve, TheFloorClampLiftsTheFootAndBreaksTracking)
{
    KR::AttribDataLockFootChain chain = makeChainLockFootNode();
    chain.m_clampToFloor = 1;
    // Read before the floor is set, so the limit lies 5 cm above the animated ankle whatever the
    // rig's proportions are.
    const float animatedHeight = ankle(*input).y;
    chain.m_lockedPointMinHeight = animatedHeight + 0.05f;
    setFootstep(false);
    update(1.0f / 60.0f, makeSetupLockFootNode(), chain);
    update(1.0f / 60.0f, makeSetupLockFootNode(), chain);
    // There is no footstep in this test. Tracking ends because the clamp alone moves the foot off
    // the animation.
    EXPECT_FALSE(state().m_tracking & 1);
    EXPECT_NEAR(ankle(*output).y, animatedHeight + 0.05f, 1e-3f);
}

TEST(LockFootSetup, LocateRefusesAnUpAxisBeyondZ)
{
    KR::AttribDataLockFootSetup setup = makeSetupLockFootNode();
    EXPECT_TRUE(KR::AttribDataLockFootSetup::locate(&setup, sizeof(setup)));
    // 0, 1 and 2 select x, y and z, so 3 is the first index with no component behind it.
    setup.m_upAxisIndex = 3;
    EXPECT_FALSE(KR::AttribDataLockFootSetup::locate(&setup, sizeof(setup)));
    EXPECT_FALSE(KR::AttribDataLockFootSetup::locate(&setup, 16));
}

} // namespace

namespace {

// End to end: a clip that carries the hips forward 0.3 m a second, with a
// footstep duration event over its first half, under the lock-foot node.
class LockFootEndToEnd : public iktest::IKNetwork
{
protected:
    void SetUp() override
    {
        iktest::IKNodeSpec spec;
        spec.queuingTable = R"({"UPDATE_TIME_POS": "queuePassThroughChild0",
            "TRANSFORM_BUFFER": "nodeLockFootQueueLockFootTransformBuffs"})";
        spec.updateConnections = "nodeLockFootUpdateConnections";
        spec.inputCPs = "[]";
        spec.setupAttrib = iktest::fixedAttrib(makeSetupLockFootNode());
        spec.chainAttrib = iktest::fixedAttrib(makeChainLockFootNode());
        spec.rig = iktest::legsRig();
        spec.rigChannels = 10;
        std::string positions;
        // Eleven frames at 10 a second span 1 s, and 0.03 a frame gives the hips 0.3 m a second.
        // With a clip of 1 s, the event's length of 0.5 is the same as a fraction or in seconds.
        for (int f = 0; f < 11; ++f)
            positions += (f ? ", " : "") + std::string("[0, 1, ") + std::to_string(0.03 * f) + "]";
        spec.clip = R"({"file": "arm.asa", "format": "asa", "sampleFrequency": 10, "frames": 11,
            "channels": [{"positions": [)" + positions + "]}]}";
        spec.extraAssets = R"({"id": 400, "eventTrack": {"kind": "duration", "name": "Steps",
            "events": [{"start": 0.0, "length": 0.5, "userData": 7}]}},)";
        spec.sourceEventTracks = R"({"duration": [400]})";
        // The clip's node has to queue its event tasks as well as its pose; they bring the
        // footstep to the lock-foot node, which would otherwise only track.
        spec.sourceQueuing = R"(
            "SAMPLED_EVENTS_BUFFER": "nodeAnimSyncEventsQueueSampledEventsBufferDynamicSyncTrack",
            "DURATION_EVENT_TRACK_SET": "nodeAnimSyncEventsQueueDurationEventsTrackSetDynamicSyncTrack",)";
        build(spec);
    }
};

TEST_F(LockFootEndToEnd, TheFootStaysPlantedThroughTheStepThenCatchesUp)
{
    runFrame(1.0f / 30.0f);
    ASSERT_NE(pose(), nullptr);
    // The foot's place after the first frame is the reference for the whole run, since the
    // footstep is active from the clip's start.
    const QMP::Vector3 planted = KR::iknodes::characterFrame(*rig(), *pose(), 4).t;
    float lastGap = 0.0f;
    for (int frame = 1; frame < 30; ++frame)
    {
        runFrame(1.0f / 30.0f);
        const QMP::DataBuffer* out = pose();
        ASSERT_NE(out, nullptr);
        const QMP::Vector3 a = KR::iknodes::characterFrame(*rig(), *out, 4).t;
        const QMP::Vector3 hips = *out->getPosQuatChannelPos(1);
        // Estimates the animated ankle by adding the hips' travel to the planted point. The
        // planted point may already hold one frame of travel, 0.3 / 30 = 0.01, which the tolerance
        // of 0.02 at the end leaves room for.
        const QMP::Vector3 animated(planted.x, planted.y, planted.z + (hips.z - 0.0f), 0);
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        // Frame 13 is the fourteenth run, at most 14 / 30 = 0.47 s into the clip. Stopping there
        // keeps the check clear of the step's end at 0.5 s, where the catch-up begins.
        if (frame < 14) // within the step (0.5 s)
        {
            EXPECT_NEAR(a.z, planted.z, 1e-3f);
            EXPECT_NEAR(a.y, planted.y, 1e-3f);
        }
        // Overwritten each frame, so only the gap of the last frame is judged. By then about half
        // a second has passed since the step, while the hips have kept moving.
        lastGap = std::fabs(animated.z - a.z);
    }
    // Long after the step the foot is back on the animation.
    EXPECT_LT(lastGap, 0.02f);
}

} // namespace
