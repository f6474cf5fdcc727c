/*
 * Checks the random look and the observe and protect interfaces by calling their update functions
 * on plain blocks, then checks one input junction inside a built network. The random look keeps
 * its timer, restart flag and smoothed position in its data block, so those tests depend on the
 * number and order of steps. The interface tests change one setting between calls and look at what
 * the outputs gain.
 */
#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Behaviours/BehaviourData.h"
#include "QMBipedBehaviours/HeadSpine/LookBlocks.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using namespace QMBipedBehaviours;
using QMP::Vector3;
using somatratest::expectNear;

// Body facing +z, head at (0, 1.6, 0), up +y.
struct RandomLookFixture : testing::Test
{
    RandomLookFixture()
    {
        float* p = inputs.randomLookParameters.values;
        p[kLookIntervalScale] = 1.0f;
        p[kLookImportance] = 0.7f;
        p[kLookDistance] = 2.0f;
        p[kLookHeightOffset] = 0.1f;
        p[kLookRequestFactor] = 0.3f;
        p[kLookSmoothingTime] = 0.5f;
        inputs.randomLookParametersImportance = 1.0f;
        // The frame's x axis is the looking direction. With y up, z = x × y = (0, 0, 1) × (0, 1,
        // 0) = (-1, 0, 0) keeps it right-handed.
        feedbackInputs.lookFrameForward.xAxis = {0, 0, 1};
        feedbackInputs.lookFrameForward.zAxis = {-1, 0, 0};
        feedbackInputs.lookFrameOrigin = {0, 1.6f, 0};
        // A fixed seed makes the drawn targets and intervals the same on every run.
        data.random.seed(11u);
        startRandomLook(data, 1.0f);
    }
    void step(float dt = 0.1f) { updateRandomLook(inputs, feedbackInputs, up, 1.0f, dt, data, outputs); }

    RandomLookInputs inputs;
    RandomLookFeedbackInputs feedbackInputs;
    RandomLookData data;
    RandomLookOutputs outputs;
    Vector3 up{0, 1, 0};
};

TEST_F(RandomLookFixture, NoRangesLookStraightAheadAtTheDistanceRaised)
{
    step();
    // The first step after the entry picks a target at once and jumps to it.
    expectNear(data.targetPosition, {0, 1.7f, 2.0f});
    // The restart flag makes the smoothed position jump; ordinary smoothing over 0.5 would still
    // be far from the target after one step of 0.1.
    expectNear(data.smoothedPosition, data.targetPosition, 1e-3f);
    EXPECT_FALSE(data.restart);
    expectNear(outputs.lookTarget.target, data.smoothedPosition);
    EXPECT_EQ(outputs.lookTarget.requestFactorB, 0.3f);
    EXPECT_EQ(outputs.lookTargetImportance, 0.7f);
    EXPECT_FLOAT_EQ(outputs.lookTarget.urgency, 5.0f);
    // The next interval: (r + 0.5) x 3 time units, less nothing yet.
    EXPECT_GE(data.timeToNextLook, 1.5f);
    // With r from 0 up to but not including 1, the interval lies between 0.5 × 3 = 1.5 and 1.5 × 3
    // = 4.5.
    EXPECT_LT(data.timeToNextLook, 4.5f);
}

TEST_F(RandomLookFixture, RangesKeepTheTargetOnTheSphereAroundTheHead)
{
    float* p = inputs.randomLookParameters.values;
    p[kLookYawRange] = 1.0f;
    p[kLookPitchRange] = 0.5f;
    // A raised target would leave the sphere: straight ahead with an offset of 0.1 the distance is
    // sqrt(4.01), about 2.0025, outside the tolerance below.
    p[kLookHeightOffset] = 0.0f;
    p[kLookIntervalScale] = 0.0f; // a new target every step
    Vector3 previous;
    for (int i = 0; i < 20; ++i)
    {
        step();
        const Vector3 offset = data.targetPosition - feedbackInputs.lookFrameOrigin;
        EXPECT_NEAR(offset.magnitude(), 2.0f, 1e-4f);
        // Within the yaw range either side of straight ahead.
        EXPECT_GE(offset.z, 2.0f * std::cos(1.0f) * std::cos(0.5f) - 1e-4f);
        // The ranges are in radians. The height is at most 2 × sin(0.5), about 0.96, and the
        // forward part above is at least 2 × cos(1) × cos(0.5), about 0.95, reached at the
        // extremes of both ranges.
        EXPECT_LE(std::fabs(offset.y), 2.0f * std::sin(0.5f) + 1e-4f);
        if (i > 0)
        {
            // A changed x shows that a new target was really drawn in this step; the first pass
            // has nothing to compare with.
            EXPECT_NE(offset.x, previous.x);
        }
        previous = offset;
    }
}

TEST_F(RandomLookFixture, SwitchingOffReArmsTheJump)
{
    step();
    inputs.randomLookParametersImportance = 0.0f;
    // A marker value that tells an output left alone from one written as zero.
    outputs.lookTargetImportance = -5.0f;
    step();
    EXPECT_TRUE(data.restart);
    EXPECT_EQ(outputs.lookTargetImportance, -5.0f); // nothing written
    // Back on: the smoothed target approaches smoothly until the next pick.
    inputs.randomLookParametersImportance = 1.0f;
    // The head moves 5 to the side while the restart is armed. Three steps of 0.1 cannot use up an
    // interval of at least 1.5, so no pick is due and the smoothed position must lag behind
    // instead of jumping.
    feedbackInputs.lookFrameOrigin = {5, 1.6f, 0};
    step();
    EXPECT_TRUE(data.restart); // no new target yet: the interval runs on
    EXPECT_LT(data.smoothedPosition.x, 5.0f);
}

TEST(ObserveInterface, ThresholdsAndTheLook)
{
    ObserveBehaviourData behaviour;
    behaviour.controlFloat0 = 0.9f;
    ObserveBehaviourInterfaceFeedbackInputs fb;
    // The interesting object: its position (words 8 to 10) and shape id
    // (words 24 and 25); the observer's own motion.
    fb.interestingObjectState.words[8] = 1.0f;
    fb.interestingObjectState.words[9] = 2.0f;
    fb.interestingObjectState.words[10] = 3.0f;
    const int32_t ids[2] = {4, 5};
    // Copies the bit patterns of the integers; plain assignment would convert the ids to floating
    // point values.
    std::memcpy(&fb.interestingObjectState.words[24], ids, sizeof(ids));
    fb.bodyDynamicState = DynamicState(2.0f);
    fb.bodyDynamicState.setPosition({1, 1, 1});
    fb.bodyDynamicState.setVelocity({0, 0, 3});
    ObserveBehaviourInterfaceData data;
    ObserveBehaviourInterfaceOutputs out;
    // Length scale 2, time scale 0.5: speed 1.5 -> 6 m/s, acceleration 8 -> 64.
    fb.interestingObjectValue = 1.0f;
    updateObserveInterface(behaviour, 0.5f, 2.0f, 3.0f, fb, data, out);
    // Speeds scale by length over time, 1.5 × 2 / 0.5 = 6, and accelerations by length over time
    // squared, 8 × 2 / 0.25 = 64. The data keeps inverse squares, so a comparison needs neither a
    // root nor a division.
    EXPECT_FLOAT_EQ(data.invSpeedSq, 1.0f / 36.0f);
    EXPECT_FLOAT_EQ(data.invAccelerationSq, 1.0f / (64.0f * 64.0f));
    EXPECT_FLOAT_EQ(data.invDistanceSq, 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(data.minDistance, 8.0f);
    EXPECT_FLOAT_EQ(data.minMass, 0.3f);
    EXPECT_FLOAT_EQ(data.observeRate, 1.0f);
    expectNear(data.observedVelocity, {0, 0, 3});
    // This is the observer's own position, (1, 1, 1), not the object's (1, 2, 3), which appears
    // only as the look target further down.
    expectNear(data.observedPosition, {1, 1, 1});
    // A level of exactly 1 is not interesting enough.
    EXPECT_EQ(data.observedIds[0], -1);
    EXPECT_EQ(out.lookRequestImportance, 0.0f);
    // The observe parameters go out even when nothing is interesting; an id of -1 then stands for
    // no object, and only the look request is held back.
    EXPECT_EQ(out.observeParametersImportance, 1.0f);
    fb.interestingObjectValue = 1.5f;
    updateObserveInterface(behaviour, 0.5f, 2.0f, 3.0f, fb, data, out);
    EXPECT_EQ(out.observeParameters.observedIds[0], 4);
    EXPECT_EQ(out.observeParameters.observedIds[1], 5);
    expectNear(out.lookRequest.target, {1, 2, 3});
    EXPECT_EQ(out.lookRequest.requestFactorB, 0.25f);
    EXPECT_FLOAT_EQ(out.lookRequest.urgency, 10.0f);
    // The look's importance is controlFloat0 passed through, not the object's interest value of
    // 1.5.
    EXPECT_EQ(out.lookRequestImportance, 0.9f);
    // A zero threshold does not divide by zero.
    behaviour.messageFloat1 = 0.0f;
    updateObserveInterface(behaviour, 0.5f, 2.0f, 3.0f, fb, data, out);
    EXPECT_TRUE(std::isfinite(data.invSpeedSq));
}

TEST(ProtectInterface, RelaysTheSettings)
{
    ProtectBehaviourData behaviour;
    behaviour.messageFloat2 = 0.5f;
    behaviour.messageFloat3 = 2.0f;
    behaviour.messageFloat13 = 7.0f;
    behaviour.controlInt3 = 12;
    ProtectBehaviourInterfaceOutputs out;
    updateProtectInterface(behaviour, 0.25f, 3.0f, out);
    // Entry 2 scales with the last argument, 0.5 × 3 = 1.5, and entry 3 with the one before it, 2
    // × 0.25 = 0.5.
    EXPECT_FLOAT_EQ(out.protectParameters[2], 1.5f);
    EXPECT_FLOAT_EQ(out.protectParameters[3], 0.5f);
    EXPECT_EQ(out.collisionFilterImportance, 0.0f); // only while asked for
    EXPECT_EQ(out.legSwingAmount, 7.0f);
    // Compared with the behaviour's own field, so the test holds whatever that field's default is.
    EXPECT_EQ(out.balanceValue0, behaviour.messageFloat4);
    EXPECT_EQ(out.singleValuesImportance[9], 1.0f);
    // The same output block is used again, so the importance going from 0 to 1 comes from this
    // switch alone.
    behaviour.controlBool0 = true;
    updateProtectInterface(behaviour, 0.25f, 3.0f, out);
    EXPECT_EQ(out.collisionFilter[2], 12u);
    EXPECT_EQ(out.collisionFilterImportance, 1.0f);
}

} // namespace

namespace {

// The writhe's parameters win over the idle-awake's while it sends any.
TEST(LookWirings, RandomLookTakesTheWritheParametersFirst)
{
    auto network = std::make_unique<MyNetwork>(3u);
    network->create(nullptr, -1);
    IdleAwakeBehaviourInterfaceOutputs& idle = *network->idleAwakeBehaviourInterface()->block<kBlockOutputs>();
    WritheBehaviourInterfaceOutputs& writhe = *network->writheBehaviourInterface()->block<kBlockOutputs>();
    idle.randomLookParameters.values[kLookDistance] = 2.0f;
    idle.randomLookParametersImportance = 1.0f;
    writhe.randomLookParameters.values[kLookDistance] = 5.0f;
    RandomLook* look = network->randomLook();
    // The junction is run directly: no module updates in between, so the outputs set by hand are
    // exactly what it combines. The writhe's distance of 5 is already there but has no importance
    // yet, so the idle-awake's 2 comes through.
    look->moduleWiring()->combineInputs(look);
    EXPECT_EQ(look->block<kBlockInputs>()->randomLookParameters.values[kLookDistance], 2.0f);
    EXPECT_EQ(look->block<kBlockInputs>()->randomLookParametersImportance, 1.0f);
    writhe.randomLookParametersImportance = 1.0f;
    look->moduleWiring()->combineInputs(look);
    // The idle-awake still sends with importance 1, so a result of exactly 5 shows a choice; an
    // equal blend would give 3.5.
    EXPECT_EQ(look->block<kBlockInputs>()->randomLookParameters.values[kLookDistance], 5.0f);
}

} // namespace
