/*
 * Checks the animate and balance interfaces by calling their start, update and feedback functions
 * on plain blocks. Each fixture runs the start function once and then keeps its persistent data
 * across calls, so the tests can follow velocities, delays and message timers over several steps.
 * Outputs are replaced before every call, which makes an importance of 0 mean that the step left
 * that value unwritten.
 */
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Behaviours/InterfaceLogic.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QMBipedBehaviours;

namespace {

// Unit time and length scales let expected values be read straight from the settings, and gravity
// is well above the gate that would switch the balance interface off.
MyNetworkData interfaceBody()
{
    MyNetworkData network;
    network.numArms = 2;
    network.numHeads = 1;
    network.numLegs = 2;
    network.numSpines = 1;
    network.timeScale = 1.0f;
    network.lengthScale = 1.0f;
    network.gravityMagnitude = 9.81f;
    return network;
}

struct AnimateFixture
{
    AnimateFixture()
    {
        startAnimateInterface(wanted, *data);
        // Full weights and cleared layer flags send every limb to layer 0, so a test changes only
        // the setting it is about.
        for (float& w : behaviour.limbWeight)
            w = 1.0f;
        for (auto* flag : {&behaviour.armsUseSecondLayer, &behaviour.headsUseSecondLayer,
                           &behaviour.legsUseSecondLayer, &behaviour.spinesUseSecondLayer})
            *flag = false;
    }
    // The half-second default turns a move of 1 m per step into a velocity of 2.
    void step(float dt = 0.5f)
    {
        *outputs = AnimateBehaviourInterfaceOutputs{};
        updateAnimateInterface(behaviour, wanted, network, *data, *outputs, dt);
    }
    AnimateBehaviourData behaviour;
    bool wanted = false;
    MyNetworkData network = interfaceBody();
    std::unique_ptr<AnimateBehaviourInterfaceData> data = std::make_unique<AnimateBehaviourInterfaceData>();
    std::unique_ptr<AnimateBehaviourInterfaceOutputs> outputs = std::make_unique<AnimateBehaviourInterfaceOutputs>();
};

} // namespace

TEST(AnimateInterface, LiveVelocityNeedsTwoStepsWithWeight)
{
    AnimateFixture f;
    // Left leg (body 3, output 4) moves 1 m along x per half-second step.
    f.behaviour.pose.limbEndTransforms[3].translation = QMP::Vector3(1.0f, 0.0f, 0.0f);
    // There is no earlier pose to compare with, so the velocity stays 0 even though the pose
    // itself already has full importance.
    f.step();
    EXPECT_EQ(f.outputs->posesLayer0[4].poseVectorA.x, 0.0f);
    EXPECT_EQ(f.outputs->posesLayer0Importance[4], 1.0f);
    f.behaviour.pose.limbEndTransforms[3].translation = QMP::Vector3(2.0f, 0.0f, 0.0f);
    f.step();
    // (2 - 1) / 0.5 = 2.
    EXPECT_FLOAT_EQ(f.outputs->posesLayer0[4].poseVectorA.x, 2.0f);
    EXPECT_EQ(f.outputs->posesLayer0[4].poseTransform.translation.x, 2.0f);

    // A step with weight 0 breaks the chain: the next weighted step has no
    // velocity yet.
    f.behaviour.limbWeight[3] = 0.0f;
    f.step();
    EXPECT_EQ(f.outputs->posesLayer0Importance[4], 0.0f);
    f.behaviour.limbWeight[3] = 1.0f;
    f.behaviour.pose.limbEndTransforms[3].translation = QMP::Vector3(5.0f, 0.0f, 0.0f);
    // Had the earlier pose at x = 2 been kept through the unweighted step, the velocity here would
    // be (5 - 2) / 0.5 = 6.
    f.step();
    EXPECT_EQ(f.outputs->posesLayer0[4].poseVectorA.x, 0.0f);
}

TEST(AnimateInterface, WeightAboveOneIsClampedLiveButNotCached)
{
    AnimateFixture f;
    f.behaviour.limbWeight[0] = 2.5f;
    f.behaviour.limbPoseParam[0] = 0.25f;
    f.step();
    EXPECT_EQ(f.outputs->posesLayer0Importance[0], 1.0f);
    EXPECT_EQ(f.outputs->posesLayer0[0].stiffnessScale, 2.5f); // stiffness scale unclamped
    EXPECT_EQ(f.outputs->posesLayer0[0].extraScale, 0.25f);

    f.behaviour.cachePose = true;
    // Set by hand so that the check below shows the cached step clearing it.
    f.wanted = true;
    f.step();
    EXPECT_FALSE(f.wanted);
    // The cached path passes the raw weight 2.5 on as importance and leaves the scales at 1, so
    // the 0.25 parameter set above has no effect here.
    EXPECT_EQ(f.outputs->posesLayer0Importance[0], 2.5f);
    EXPECT_EQ(f.outputs->posesLayer0[0].extraScale, 1.0f);
    EXPECT_EQ(f.outputs->posesLayer0[0].driveCompensationScale, 1.0f);
}

// Poses come in the order arms, head, legs, spine, but go out as arms, head, spine, legs. The
// right leg therefore moves from 4 to 5 and the spine from 5 to 3, and the layer flag must follow
// the kind of limb, not its index.
TEST(AnimateInterface, SecondLayerFlagRoutesByKindInOutputOrder)
{
    AnimateFixture f;
    f.behaviour.legsUseSecondLayer = true;
    f.behaviour.pose.limbEndTransforms[4].translation = QMP::Vector3(0.0f, 0.0f, 7.0f); // right leg
    f.behaviour.pose.limbEndTransforms[5].translation = QMP::Vector3(0.0f, 3.0f, 0.0f); // spine
    f.step();
    EXPECT_EQ(f.outputs->posesLayer1[5].poseTransform.translation.z, 7.0f);
    EXPECT_EQ(f.outputs->posesLayer1Importance[5], 1.0f);
    EXPECT_EQ(f.outputs->posesLayer0Importance[5], 0.0f);
    EXPECT_EQ(f.outputs->posesLayer0[3].poseTransform.translation.y, 3.0f); // spine at output 3
    EXPECT_EQ(f.outputs->posesLayer0Importance[3], 1.0f);
}

TEST(AnimateInterface, LeavingCachedModeOnlyRequestsTheInputFirst)
{
    AnimateFixture f;
    f.behaviour.cachePose = true;
    f.step(); // caches, clears the request
    f.behaviour.cachePose = false;
    f.step();
    EXPECT_TRUE(f.wanted);
    // Two arms, a head, a spine and two legs make six outputs. None is written on the step that
    // leaves cached mode, because the live pose is only being requested there; the next step
    // writes it.
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(f.outputs->posesLayer0Importance[n], 0.0f);
    EXPECT_EQ(f.outputs->poseFlagImportance, 1.0f);
    f.step();
    EXPECT_EQ(f.outputs->posesLayer0Importance[0], 1.0f);
}

namespace {

// Update and feedback are separate calls that share the persistent data, so a test can run either
// half alone. The feedback inputs are read by both, and the tests fill them by hand.
struct BalanceInterfaceFixture
{
    BalanceInterfaceFixture() { startBalanceInterface(wanted, *data); }
    void update(float dt = 1.0f / 60.0f)
    {
        *outputs = BalanceBehaviourInterfaceOutputs{};
        updateBalanceInterface(behaviour, wanted, network, *data, *inputs, *feedbackInputs, *outputs, dt);
    }
    void feedback(float dt)
    {
        *feedbackOutputs = BalanceBehaviourInterfaceFeedbackOutputs{};
        feedbackBalanceInterface(behaviour, network, *data, *feedbackInputs, *feedbackOutputs, dt);
    }
    BalanceBehaviourData behaviour;
    bool wanted[2] = {};
    MyNetworkData network = interfaceBody();
    std::unique_ptr<BalanceBehaviourInterfaceData> data = std::make_unique<BalanceBehaviourInterfaceData>();
    std::unique_ptr<BalanceBehaviourInterfaceInputs> inputs = std::make_unique<BalanceBehaviourInterfaceInputs>();
    std::unique_ptr<BalanceBehaviourInterfaceFeedbackInputs> feedbackInputs =
        std::make_unique<BalanceBehaviourInterfaceFeedbackInputs>();
    std::unique_ptr<BalanceBehaviourInterfaceOutputs> outputs = std::make_unique<BalanceBehaviourInterfaceOutputs>();
    std::unique_ptr<BalanceBehaviourInterfaceFeedbackOutputs> feedbackOutputs =
        std::make_unique<BalanceBehaviourInterfaceFeedbackOutputs>();
};

} // namespace

TEST(BalanceInterface, BelowTheGravityGateNothingIsWrittenAndNoTimeCounts)
{
    BalanceInterfaceFixture f;
    f.network.gravityMagnitude = 0.05f; // gate at 0.1 with unit scales
    f.update();
    EXPECT_EQ(f.outputs->balanceParametersImportance, 0.0f);
    EXPECT_EQ(f.outputs->stepWithLegsImportance, 0.0f);
    EXPECT_EQ(f.data->timeSinceStart, 0.0f);

    // Full support and full balance would normally let both timers run, so their staying at 0
    // comes from the gate.
    f.feedbackInputs->maxLegSupportedTime = 1.0f;
    f.feedbackInputs->balanceAmount = 1.0f;
    f.feedback(0.1f);
    EXPECT_EQ(f.data->supportedTime, 0.0f);
    EXPECT_EQ(f.data->steadyTime, 0.0f);
}

TEST(BalanceInterface, PoseLimitsKeepTheirSidesAndAPositiveHeightRange)
{
    struct Case
    {
        float minRotationZ, maxRotationX, minHeight, maxHeight;
        float wantMinZ, wantMaxX, wantMinHeight, wantMaxHeight;
    };
    // Angles turn from degrees to radians and heights are multiplied by the length scale. A limit
    // on the wrong side of zero stops 1e-5 degrees from it: 10 becomes -1.745e-7 rad. Equal
    // heights are held 1e-5 apart before scaling, a minimum of -3 rises to 1e-5, and a maximum of
    // 0 rises to 1e-5 and pushes the minimum down to 0.
    const Case cases[] = {
        {10.0f, 0.0f, 0.4f, 1.0f, -1.7453292e-7f, 1.7453292e-7f, 0.8f, 2.0f},      // ls 2
        {-90.0f, 45.0f, 1.0f, 1.0f, -1.5707963f, 0.78539816f, 2.0f * (1.0f - 1e-5f), 2.0f},
        {-45.0f, 30.0f, -3.0f, 1.0f, -0.78539816f, 0.52359878f, 2e-5f, 2.0f},
        {-45.0f, 30.0f, 0.4f, 0.0f, -0.78539816f, 0.52359878f, 0.0f, 2e-5f},
    };
    for (const Case& c : cases)
    {
        BalanceInterfaceFixture f;
        f.network.lengthScale = 2.0f;
        f.network.gravityMagnitude = 20.0f;
        f.behaviour.minRotationZ = c.minRotationZ;
        f.behaviour.maxRotationX = c.maxRotationX;
        f.behaviour.minHeight = c.minHeight;
        f.behaviour.maxHeight = c.maxHeight;
        f.update();
        const BalancePoseLimits& l = f.outputs->poseLimits;
        EXPECT_FLOAT_EQ(l.minRotationZ, c.wantMinZ);
        EXPECT_FLOAT_EQ(l.maxRotationX, c.wantMaxX);
        EXPECT_FLOAT_EQ(l.minHeight, c.wantMinHeight) << c.minHeight << " " << c.maxHeight;
        EXPECT_FLOAT_EQ(l.maxHeight, c.wantMaxHeight);
        EXPECT_LT(l.minHeight, l.maxHeight);
        EXPECT_TRUE(l.enabled);
        EXPECT_EQ(f.outputs->poseLimitsImportance, 1.0f);
    }
}

TEST(BalanceInterface, SteppingWaitsForTheStepDelay)
{
    BalanceInterfaceFixture f;
    f.behaviour.stepDelay = 0.5f;
    f.behaviour.stepWithLegs = true;
    // Five updates of 0.1 s add up to the 0.5 s delay without allowing a step; the sixth allows
    // it. Until then the refusal is written with full importance, so it counts as an answer, not
    // as a missing value.
    for (int i = 0; i < 5; ++i)
    {
        f.update(0.1f);
        EXPECT_FALSE(f.outputs->stepWithLegs) << i;
        EXPECT_EQ(f.outputs->stepWithLegsImportance, 1.0f);
    }
    f.update(0.1f);
    EXPECT_TRUE(f.outputs->stepWithLegs);
}

TEST(BalanceInterface, SupportWithArmsNeedsSupportWithLegs)
{
    BalanceInterfaceFixture f;
    f.behaviour.supportWithArms = true;
    f.behaviour.supportWithLegs = false;
    f.update();
    // The arm setting is true, yet false goes out with full importance because the legs may not
    // support.
    EXPECT_FALSE(f.outputs->supportWithArms);
    EXPECT_EQ(f.outputs->supportWithArmsImportance, 1.0f);
}

TEST(BalanceInterface, LiveArmPoseImportances)
{
    BalanceInterfaceFixture f;
    f.behaviour.balancePose.limbWeights[0] = 0.0f;
    f.behaviour.balancePose.limbWeights[1] = 0.5f;
    f.feedbackInputs->balanceAmount = 0.5f;
    f.update();
    EXPECT_EQ(f.outputs->armPosesImportance[0], 0.0f);
    // An arm without weight keeps a tiny importance on its transform, while its pose importance is
    // exactly 0. For the other arm, the weight 0.5 is halved at balance amount 0.5, giving 0.25.
    EXPECT_EQ(f.outputs->armPoseTMsImportance[0], 1e-5f);
    EXPECT_EQ(f.outputs->armPosesImportance[1], 0.25f);
    EXPECT_TRUE(f.wanted[0]);
}

TEST(BalanceInterface, DesiredVelocityInAnUnknownSupportFrameIsZero)
{
    BalanceInterfaceFixture f;
    f.behaviour.desiredVelocity = QMP::Vector3(1.0f, 2.0f, 3.0f);
    f.behaviour.velocityInSupportFrame = true;
    f.update();
    // The support frame has no importance yet, so the velocity becomes zero instead of being used
    // as if it were in world axes.
    EXPECT_EQ(f.outputs->balanceParameters.desiredVelocity.magnitude(), 0.0f);
    f.feedbackInputs->supportTMImportance = 1.0f;
    f.feedbackInputs->supportTM.xAxis = QMP::Vector3(0.0f, 1.0f, 0.0f);
    f.feedbackInputs->supportTM.yAxis = QMP::Vector3(-1.0f, 0.0f, 0.0f);
    f.update();
    // With the frame turned a quarter about z, 1 * (0, 1, 0) + 2 * (-1, 0, 0) + 3 * (0, 0, 1) =
    // (-2, 1, 3). The z axis is the frame's default one.
    EXPECT_FLOAT_EQ(f.outputs->balanceParameters.desiredVelocity.x, -2.0f);
    EXPECT_FLOAT_EQ(f.outputs->balanceParameters.desiredVelocity.y, 1.0f);
    EXPECT_FLOAT_EQ(f.outputs->balanceParameters.desiredVelocity.z, 3.0f);
}

TEST(BalanceInterface, LostBalanceEveryStepPastTheLimitRegainedOnce)
{
    BalanceInterfaceFixture f;
    f.behaviour.lostBalanceMessageTime = 0.25f;
    f.feedbackInputs->balanceAmount = 0.0f;
    for (int i = 1; i <= 5; ++i)
    {
        f.behaviour.emittedMessages = 0;
        f.feedback(0.1f);
        // The time off balance is 0.1, 0.2 and then 0.3, so the 0.25 limit is first passed on the
        // third step, and the message repeats on each step after that. Clearing the messages
        // before each call shows what that call alone sent.
        EXPECT_EQ(f.behaviour.emittedMessages, i >= 3 ? kLostBalanceMessage : 0u) << i;
    }
    // One balanced step sends the regained message and zeroes the lost time, so the next balanced
    // step has nothing left to report.
    f.feedbackInputs->balanceAmount = 1.0f;
    f.behaviour.emittedMessages = 0;
    f.feedback(0.1f);
    EXPECT_EQ(f.behaviour.emittedMessages, kRegainedBalanceMessage);
    EXPECT_EQ(f.behaviour.lostBalanceTime, 0.0f);
    f.behaviour.emittedMessages = 0;
    f.feedback(0.1f);
    EXPECT_EQ(f.behaviour.emittedMessages, 0u);
}
