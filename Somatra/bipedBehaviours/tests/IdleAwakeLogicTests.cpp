/*
 * Drives the idle interface step and its sway smoother directly on hand-filled blocks, without
 * building a network. The fixture keeps the behaviour settings, the request flag and the
 * persistent data from one step to the next, while the outputs are replaced before each update, so
 * a checked output comes from the latest step alone. That carried state lets the tests follow a
 * sway reset and a pose that arrives one step after it is requested.
 */
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Behaviours/IdleAwakeLogic.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QMBipedBehaviours;

namespace {

MyNetworkData idleBody()
{
    MyNetworkData network;
    network.numArms = 2;
    network.numHeads = 1;
    network.numLegs = 2;
    network.numSpines = 1;
    network.timeScale = 1.0f;
    network.lengthScale = 1.0f;
    return network;
}

struct IdleFixture
{
    IdleFixture()
    {
        behaviour.swayInterval = 0.5f;
        // Both limits of an axis are positive magnitudes: 0.1 and 0.1 span -0.1 to 0.1, the range
        // the standing test checks.
        behaviour.swayPositive0 = 0.1f;
        behaviour.swayNegative0 = 0.1f;
        behaviour.swayPositive1 = 0.2f;
        behaviour.swayNegative1 = 0.2f;
        // A fixed seed repeats the same draws on every run, so the check for a non-zero target
        // cannot fail by chance.
        data->random.seed(11u);
        standing->anyLegSupported = true;
        standing->supportAmount = 1.0f;
        standing->maxLimbSupportAmount = 1.0f;
        lying->anyLegSupported = true;
        lying->spineInContact = true;
    }
    void step(const IdleAwakeBehaviourInterfaceFeedbackInputs& in, float dt)
    {
        *out = IdleAwakeBehaviourInterfaceOutputs{};
        updateIdleAwakeInterface(behaviour, wanted, network, in, *data, *out, dt);
    }

    IdleAwakeBehaviourData behaviour;
    // Carried between steps: a lying step sets it and a standing step clears it.
    bool wanted = false;
    MyNetworkData network = idleBody();
    std::unique_ptr<IdleAwakeBehaviourInterfaceFeedbackInputs> standing =
        std::make_unique<IdleAwakeBehaviourInterfaceFeedbackInputs>();
    std::unique_ptr<IdleAwakeBehaviourInterfaceFeedbackInputs> lying =
        std::make_unique<IdleAwakeBehaviourInterfaceFeedbackInputs>();
    std::unique_ptr<IdleAwakeBehaviourInterfaceData> data = std::make_unique<IdleAwakeBehaviourInterfaceData>();
    std::unique_ptr<IdleAwakeBehaviourInterfaceOutputs> out = std::make_unique<IdleAwakeBehaviourInterfaceOutputs>();
};

} // namespace

TEST(IdleAwakeInterface, WithoutSmoothingTimeTheSwayJumpsToItsTarget)
{
    struct Case
    {
        // Going from 1 to 2 in 0.5 s gives a rate of 2. With dt 0 the rate is 0 instead of a
        // division by zero, and the starting rate of 7 must be overwritten.
        float dt, expectedRate;
    } cases[] = {{0.0f, 0.0f}, {0.5f, 2.0f}};
    for (const Case& c : cases)
    {
        float offset = 1.0f, rate = 7.0f;
        smoothSway(offset, rate, 2.0f, 0.0f, c.dt);
        EXPECT_EQ(offset, 2.0f) << c.dt;
        EXPECT_EQ(rate, c.expectedRate) << c.dt;
    }
    // With a smoothing time the offset moves part of the way, never past.
    float offset = 0.0f, rate = 0.0f;
    // 200 steps of 1/60 s are about 3.3 s, more than six smoothing times of 0.5 s, enough to come
    // within 0.001 of the target.
    for (int i = 0; i < 200; ++i)
    {
        smoothSway(offset, rate, 1.0f, 0.5f, 1.0f / 60.0f);
        ASSERT_LE(offset, 1.0f + 1e-6f);
    }
    EXPECT_NEAR(offset, 1.0f, 1e-3f);
}

TEST(IdleAwakeInterface, StandingSwayDrawsTargetsAndSteppingResetsIt)
{
    IdleFixture f;
    // The first step draws nothing (the timer starts at 0); once past the
    // interval the targets come from the generator's ranges.
    f.data->swayTimer = 1.0f;
    // The timer at 1.0 is already past the 0.5 interval, so a step of length 0 is enough to draw.
    f.step(*f.standing, 0.0f);
    EXPECT_GE(f.data->swayTargets[0], -0.1f);
    EXPECT_LT(f.data->swayTargets[0], 0.1f);
    EXPECT_GE(f.data->swayTargets[1], -0.2f);
    EXPECT_LT(f.data->swayTargets[1], 0.2f);
    EXPECT_NE(f.data->swayTargets[0], 0.0f);
    // Smoothing time 0 and dt 0: at the target at once, no rate.
    EXPECT_EQ(f.out->balanceOffsets[0], f.data->swayTargets[0]);
    EXPECT_EQ(f.data->swayRates[0], 0.0f);
    EXPECT_EQ(f.out->balanceOffsetsImportance[1], 1.0f);
    EXPECT_EQ(f.out->supportAmount, 1.0f) << "standing on a leg";
    EXPECT_FALSE(f.wanted);

    // Stepping must clear the stored sway as well as its importance; otherwise the old offset
    // would return once stepping ends.
    f.standing->balanceStepping = true;
    f.step(*f.standing, 0.1f);
    EXPECT_EQ(f.out->balanceOffsetsImportance[0], 0.0f) << "no sway while stepping";
    EXPECT_EQ(f.data->swayOffsets[0], 0.0f);
    EXPECT_EQ(f.data->swayTargets[1], 0.0f);
    EXPECT_EQ(f.data->swayTimer, 0.0f);
}

TEST(IdleAwakeInterface, LyingAsksForThePoseAndFollowsItFromTheNextStep)
{
    IdleFixture f;
    f.behaviour.pose.poseWeight = 1.0f;
    // A limb weight of 0.5 still gives the pose full importance below, while limb 0, left at its
    // default weight, gets none.
    f.behaviour.pose.limbWeights[2] = 0.5f; // the head
    f.behaviour.pose.limbEndTransforms[2].translation = QMP::Vector3(0.0f, 0.3f, 0.0f);
    f.step(*f.lying, 0.1f);
    EXPECT_TRUE(f.wanted);
    EXPECT_EQ(f.out->posesImportance[2], 0.0f) << "the pose arrives from the next step";
    EXPECT_FLOAT_EQ(f.out->randomLookParameters.values[1], f.behaviour.lookWeightLying);

    f.step(*f.lying, 0.1f);
    EXPECT_EQ(f.out->posesImportance[2], 1.0f);
    EXPECT_EQ(f.out->posesImportance[0], 0.0f) << "weight 0: no pose";
    const PoseData& head = f.out->poses[2];
    EXPECT_EQ(head.poseTransform.translation.y, 0.3f);
    EXPECT_EQ(head.stiffnessScale, 0.5f);
    EXPECT_EQ(head.driveCompensationScale, 0.5f);
    EXPECT_EQ(head.dampingScale, 2.0f);
    EXPECT_EQ(f.out->supportAmountImportance, 0.0f);

    // Standing up again clears the request.
    f.step(*f.standing, 0.1f);
    EXPECT_FALSE(f.wanted);
    EXPECT_EQ(f.out->posesImportance[2], 0.0f);
}
