#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Balance/BalanceLogic.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace QMBipedBehaviours;
using QMP::Matrix34;
using QMP::Vector3;
using somatratest::expectNear;
using somatratest::at;
using somatratest::filled;

namespace {

MyNetworkData balanceBody()
{
    MyNetworkData network;
    network.numArms = 2;
    network.numHeads = 1;
    network.numLegs = 2;
    network.numSpines = 1;
    network.timeScale = 1.0f;
    network.lengthScale = 1.0f;
    network.upDirection = Vector3(0.0f, 1.0f, 0.0f);
    return network;
}

// Every byte set, so that a field the logic leaves alone shows.
// Feet whose y axes point along world x (the toes down the pose's own x
// axis), so that the pose's support frame has the world's axes and sits at
// the mean of the feet: P is a pure translation by -(0, -1, 0.1).
struct StaticBalanceFixture
{
    StaticBalanceFixture()
    {
        for (int i = 0; i < 2; ++i)
        {
            Matrix34& foot = in->legPoseTMs[i];
            foot.xAxis = Vector3(0.0f, -1.0f, 0.0f);
            foot.yAxis = Vector3(1.0f, 0.0f, 0.0f);
            in->legPoseTMsImportance[i] = 1.0f;
            in->armPoseTMs[i] = at(Vector3(0.3f * float(i), 0.5f, 0.0f));
            in->armPoseTMsImportance[i] = 0.75f;
        }
        in->legPoseTMs[0].translation = Vector3(-0.1f, -1.0f, 0.2f);
        in->legPoseTMs[1].translation = Vector3(0.1f, -1.0f, 0.0f);
        in->chestPoseTM = at(Vector3(0.0f, 0.6f, 0.0f));
        in->chestPoseTMImportance = 1.0f;
        in->headPoseTMImportance = 0.5f;
        in->idleAwakeValues[0] = 0.05f;
        in->idleAwakeValues[1] = -0.02f;
        management->supportAmount = 0.8f;
    }
    void run() { updateStaticBalance(network, *management, *in, *fb, *out); }

    const Vector3 poseRoot{0.0f, 1.0f, -0.1f}; // P's translation
    MyNetworkData network = balanceBody();
    std::unique_ptr<BalanceManagementFeedbackInputs> management = std::make_unique<BalanceManagementFeedbackInputs>();
    std::unique_ptr<StaticBalanceInputs> in = std::make_unique<StaticBalanceInputs>();
    std::unique_ptr<StaticBalanceFeedbackInputs> fb = std::make_unique<StaticBalanceFeedbackInputs>();
    std::unique_ptr<StaticBalanceOutputs> out = filled<StaticBalanceOutputs>();
};

} // namespace

TEST(StaticBalance, WritesNothingWithoutLegsOrALegZeroPose)
{
    for (int c = 0; c < 2; ++c)
    {
        StaticBalanceFixture f;
        if (c == 0)
            f.network.numLegs = 0;
        else
            f.in->legPoseTMsImportance[0] = 0.0f;
        f.fb->supportTMImportance = 1.0f;
        f.run();
        const auto untouched = filled<StaticBalanceOutputs>();
        EXPECT_EQ(std::memcmp(f.out.get(), untouched.get(), sizeof(StaticBalanceOutputs)), 0) << c;
    }
}

// Without a measured support the pose is only carried into its own support
// frame: root = P, no offsets, no spine or head outputs.
TEST(StaticBalance, WithoutSupportTheRootIsThePosesOwnFrame)
{
    StaticBalanceFixture f;
    f.fb->supportTMImportance = 0.0f;
    f.run();
    expectNear(f.out->balancePoseTM, at(f.poseRoot));
    EXPECT_EQ(f.out->balancePoseTMImportance, 1.0f);
    expectNear(f.out->legPoseEndTMs[0].translation, Vector3(-0.1f, 0.0f, 0.1f));
    EXPECT_EQ(f.out->legPoseEndTMsImportance[1], 1.0f);
    // Arms ride on the unchanged chest pose.
    expectNear(f.out->armPoseEndTMs[1].translation, Vector3(0.3f, 0.5f + 0.6f + 1.0f, -0.1f));
    EXPECT_EQ(f.out->armPoseEndTMsImportance[1], 0.75f);
    const auto untouched = filled<StaticBalanceOutputs>();
    EXPECT_EQ(std::memcmp(&f.out->spineOrientation, &untouched->spineOrientation, sizeof(QMP::Quat)), 0);
    EXPECT_EQ(f.out->headOrientationImportance, untouched->headOrientationImportance);
    // The chest slot of the arms is never written.
    EXPECT_EQ(f.out->chestPoseTMImportance, untouched->chestPoseTMImportance);
}

// f = 0.5 with an impact of 5 m/s or more gives the whole lean and crouch;
// f = 1 gives none. The idle offsets then place the root across the support.
TEST(StaticBalance, LeanAndCrouchFollowTheImpact)
{
    const struct
    {
        float f, speed, k;
    } cases[] = {{0.5f, 5.0f, 1.0f}, {0.5f, 12.0f, 1.0f}, {1.0f, 12.0f, 0.0f}, {0.5f, 2.5f, 0.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        StaticBalanceFixture f;
        f.fb->supportTMImportance = 1.0f;
        f.management->impactSpeedImportance = c.f;
        f.management->impactSpeed = c.speed;
        f.in->protectValues[0] = 0.25f; // crouch
        f.in->protectValues[1] = 0.3f;  // lean
        f.run();
        const float angle = c.k * 0.3f;
        const Matrix34& root = f.out->balancePoseTM;
        expectNear(root.xAxis, Vector3(std::cos(angle), -std::sin(angle), 0.0f));
        expectNear(root.yAxis, Vector3(std::sin(angle), std::cos(angle), 0.0f));
        expectNear(root.translation, Vector3(0.05f, 1.0f - c.k * 0.25f, -0.02f));
        EXPECT_FLOAT_EQ(f.out->spineOrientationImportance, 0.8f);
        EXPECT_FLOAT_EQ(f.out->headOrientationImportance, 0.4f);
        expectNear(f.out->spineOffset, Vector3(0.0f, 0.6f, 0.0f));
    }
}

TEST(StaticBalance, NoSupportAmountWritesSpineAndHeadWithoutImportance)
{
    StaticBalanceFixture f;
    f.fb->supportTMImportance = 1.0f;
    f.management->supportAmount = 0.0f;
    f.run();
    EXPECT_EQ(f.out->spineOrientationImportance, 0.0f);
    EXPECT_EQ(f.out->spineOffsetImportance, 0.0f);
    EXPECT_EQ(f.out->headOrientationImportance, 0.0f);
}

// An urgent translation request moves the root to the request's goal (the
// pelvis plus the request), seen from the support; the idle offsets then
// set x and z, so y shows it.
TEST(StaticBalance, UrgentTranslationRequestMovesTheRoot)
{
    StaticBalanceFixture f;
    f.fb->supportTMImportance = 1.0f;
    f.fb->supportTM = at(Vector3(0.0f, 0.25f, 0.0f));
    f.management->pelvisTM = at(Vector3(0.0f, 1.5f, 0.0f));
    f.management->pelvisTranslationRequest = TranslationRequest(Vector3(0.0f, -0.2f, 0.0f), 0.001f);
    f.management->pelvisTranslationRequestImportance = 1.0f;
    f.run();
    EXPECT_NEAR(f.out->balancePoseTM.translation.y, 1.3f - 0.25f, 1e-5f);
}

TEST(StaticBalance, LeanWithZeroDirectionsOnlyOrthonormalises)
{
    Matrix34 frame;
    frame.xAxis = Vector3(2.0f, 0.0f, 0.0f);
    frame.translation = Vector3(1.0f, 2.0f, 3.0f);
    leanTowardsDirection(at(Vector3(0.5f, 0.0f, 0.0f)), frame, DirectionRequest(), 1.0f);
    expectNear(frame, at(Vector3(1.0f, 2.0f, 3.0f)));
}

// --- stepping balance -------------------------------------------------------

namespace {

struct SteppingFixture
{
    SteppingFixture()
    {
        startSteppingBalance(*data);
        management->supportAmount = 1.0f;
        management->chestTM = Matrix34();
        fb->bodyMotion.position = Vector3(1.0f, 1.0f, 0.0f);
        for (int i = 0; i < 2; ++i)
        {
            in->armPoseTMs[i] = at(Vector3(0.0f, -0.4f, 0.2f * float(i)));
            in->armPoseTMsImportance[i] = 1.0f;
            in->readinessPoseTMs[i] = at(Vector3(0.1f, -0.3f, 0.0f));
        }
        // Arm 0 and leg 0 on the +z side, arm 1 and leg 1 on the -z side;
        // the head's slot on +z too.
        const float sides[6] = {0.2f, -0.2f, 0.3f, 0.1f, -0.1f, 0.0f};
        for (int i = 0; i < 6; ++i)
            network.defaultPoseEndsRelativeToRoot[i].translation = Vector3(0.0f, 0.0f, sides[i]);
    }
    void step(bool stepping, float dt = 0.1f)
    {
        management->someLimbStepping = stepping;
        *out = SteppingBalanceOutputs{};
        updateSteppingBalance(network, *management, *in, *fb, *data, *out, dt);
    }
    MyNetworkData network = balanceBody();
    std::unique_ptr<BalanceManagementFeedbackInputs> management = std::make_unique<BalanceManagementFeedbackInputs>();
    std::unique_ptr<SteppingBalanceInputs> in = std::make_unique<SteppingBalanceInputs>();
    std::unique_ptr<SteppingBalanceFeedbackInputs> fb = std::make_unique<SteppingBalanceFeedbackInputs>();
    std::unique_ptr<SteppingBalanceData> data = std::make_unique<SteppingBalanceData>();
    std::unique_ptr<SteppingBalanceOutputs> out = std::make_unique<SteppingBalanceOutputs>();
};

} // namespace

TEST(SteppingBalance, NoLookTargetRightAfterEntryThenOneAlongTheFirstStep)
{
    SteppingFixture f;
    f.step(false);
    EXPECT_EQ(f.out->lookRequestImportance, 0.0f);
    EXPECT_EQ(f.data->stepCount, 0);

    f.fb->bodyMotion.velocity = Vector3(0.0f, -3.0f, 2.0f); // the vertical part does not count
    f.step(true);
    EXPECT_EQ(f.data->stepCount, 1);
    expectNear(f.data->stepDirection, Vector3(0.0f, 0.0f, 1.0f));
    // Defaults apply with no parameter importance: look importance 1,
    // factor 0.2, no look-down, urgency 5 / timeScale.
    EXPECT_EQ(f.out->lookRequestImportance, 1.0f);
    expectNear(f.out->lookRequest.target, Vector3(1.0f, 1.0f, 3.0f));
    EXPECT_FLOAT_EQ(f.out->lookRequest.urgency, 5.0f);
    EXPECT_FLOAT_EQ(f.out->lookRequest.requestFactorB, 0.2f);

    // Half the look duration after the step the urgency has halved.
    f.step(false, 0.5f);
    EXPECT_FLOAT_EQ(f.out->lookRequest.urgency, 2.5f);
}

TEST(SteppingBalance, StepSeriesCountsPhasesAndResets)
{
    SteppingFixture f;
    f.step(true);
    f.step(true);
    f.step(false, 0.5f);
    f.step(true);
    EXPECT_EQ(f.data->stepCount, 2);
    EXPECT_NEAR(f.data->steppingTime, 0.3f, 1e-6f);
    f.step(false, 0.6f);
    f.step(false, 0.6f); // past the reset time of 1 s
    EXPECT_EQ(f.data->stepCount, 0);
    EXPECT_EQ(f.data->steppingTime, 0.0f);
    EXPECT_EQ(f.data->stepWeight, 0.0f);

    SteppingBalanceFeedbackOutputs fbOut;
    feedbackSteppingBalance(*f.data, fbOut);
    EXPECT_NEAR(fbOut.steppingTimerA, 1.2f, 1e-6f);
    EXPECT_EQ(fbOut.steppingCounter, 0);
    EXPECT_EQ(fbOut.steppingTimerBImportance, 1.0f);
}

TEST(SteppingBalance, HeldBackStepDoesNotCount)
{
    SteppingFixture f;
    f.fb->anyStepToTarget = true;
    f.step(true);
    EXPECT_EQ(f.data->stepCount, 0);
    EXPECT_FALSE(f.data->isStepping);
}

// The swing's side test compares the arm's slot with the stepping leg's;
// while no leg reports a step there is no leg slot to read (slot 3 - 1 would
// be the head's) and the offset keeps its sign.
TEST(SteppingBalance, ArmSwingAgainstTheSteppingLeg)
{
    const struct
    {
        int steppingLeg; // -1: no leg reports
        float sign0, sign1;
    } cases[] = {{-1, 1.0f, 1.0f}, {0, -1.0f, 1.0f}, {1, 1.0f, -1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.steppingLeg);
        SteppingFixture f;
        f.in->steppingParameters.steppingParam0 = 2.0f; // swing, stiffness scale 2
        f.in->steppingParametersImportance = 1.0f;
        f.in->steppingParameters.initialise();
        f.in->steppingParameters.steppingFlag = false;
        for (int i = 0; i < 2; ++i)
        {
            f.fb->legIsStepping[i] = i == c.steppingLeg;
            f.fb->legStepDirections[i] = Vector3(0.5f, 0.0f, 0.0f);
        }
        f.step(true);
        EXPECT_EQ(f.data->steppingLegIndex, c.steppingLeg);
        const Vector3 s = c.steppingLeg >= 0 ? Vector3(0.5f, 0.0f, 0.0f) : Vector3();
        const Vector3 o = s * 0.4f + Vector3(0.0f, 0.2f, 0.0f);
        expectNear(f.out->armPoses[0].poseTransform.translation, Vector3(0.0f, -0.4f, 0.0f) + o * c.sign0);
        expectNear(f.out->armPoses[1].poseTransform.translation, Vector3(0.0f, -0.4f, 0.2f) + o * c.sign1);
        EXPECT_EQ(f.out->armPoses[0].stiffnessScale, 2.0f);
        EXPECT_EQ(f.out->armPosesImportance[1], 1.0f);
        EXPECT_EQ(f.out->lookRequestImportance, 0.0f); // look disabled
    }
}

TEST(SteppingBalance, WithoutSwingTheReadinessPoseFadesAfterTheStep)
{
    SteppingFixture f;
    f.in->readinessPoseTMsImportance[0] = 1.0f; // arm 1 has none: skipped
    f.step(true);
    f.step(false, 0.25f);
    EXPECT_FLOAT_EQ(f.out->armPosesImportance[0], 0.75f);
    EXPECT_FLOAT_EQ(f.out->armPoses[0].stiffnessScale, 0.75f);
    EXPECT_FLOAT_EQ(f.out->armPoses[0].driveCompensationScale, 0.75f);
    expectNear(f.out->armPoses[0].poseTransform.translation, Vector3(0.1f, -0.3f, 0.0f));
    EXPECT_EQ(f.out->armPosesImportance[1], 0.0f);
}

// A one-armed, two-legged body never swings its arm.
TEST(SteppingBalance, UnevenLimbCountsUseTheReadinessPose)
{
    SteppingFixture f;
    f.network.numArms = 1;
    f.in->steppingParameters.steppingParam0 = 2.0f;
    f.in->readinessPoseTMsImportance[0] = 1.0f;
    f.step(true);
    expectNear(f.out->armPoses[0].poseTransform.translation, Vector3(0.1f, -0.3f, 0.0f));
    EXPECT_EQ(f.out->armPoses[0].stiffnessScale, 1.0f);
}

TEST(SteppingBalance, BackwardStepLooksAlongTheChestsBack)
{
    SteppingFixture f;
    f.fb->bodyMotion.velocity = Vector3(-1.0f, 0.0f, 0.1f);
    f.step(true);
    expectNear(f.data->stepDirection, Vector3(-1.0f, 0.0f, 0.0f));
    expectNear(f.out->lookRequest.target, Vector3(-2.0f, 1.0f, 0.0f));
}

TEST(SteppingBalance, LookDownTurnsTheTargetBelowTheHorizon)
{
    SteppingFixture f;
    f.in->steppingParameters.initialise();
    f.in->steppingParameters.steppingParam3 = 90.0f;
    f.in->steppingParametersImportance = 1.0f;
    f.fb->bodyMotion.velocity = Vector3(1.0f, 0.0f, 0.0f);
    f.step(true);
    // Turned by 90 degrees about up × step direction = -z: straight down.
    expectNear(f.out->lookRequest.target, Vector3(1.0f, -2.0f, 0.0f), 1e-4f);
}

TEST(SteppingBalance, NotSteppingWithoutSupportTouchesNoOutput)
{
    SteppingFixture f;
    f.management->supportAmount = 0.0f;
    f.step(true);
    f.management->someLimbStepping = false;
    auto untouched = filled<SteppingBalanceOutputs>();
    updateSteppingBalance(f.network, *f.management, *f.in, *f.fb, *f.data, *untouched, 0.1f);
    const auto reference = filled<SteppingBalanceOutputs>();
    EXPECT_EQ(std::memcmp(untouched.get(), reference.get(), sizeof(SteppingBalanceOutputs)), 0);
    EXPECT_EQ(f.data->steppingLegIndex, -1);
}

// --- balance poser ----------------------------------------------------------

namespace {

struct PoserFixture
{
    PoserFixture()
    {
        in->balancePoseTM = at(Vector3(0.1f, 1.2f, 0.0f));
        in->balancePoseTMImportance = 1.0f;
        in->spineOffset = Vector3(0.0f, 0.5f, 0.1f);
        in->headOrientation = QMP::Quat::identity();
        in->spineOrientation = QMP::Quat::identity();
    }
    float* parameters() { return in->poseParameters.values; } // yaw, pitch, roll, weights, crouch
    void run() { updateBalancePoser(network, *management, *in, *out); }
    MyNetworkData network = balanceBody();
    std::unique_ptr<BalanceManagementFeedbackInputs> management = std::make_unique<BalanceManagementFeedbackInputs>();
    std::unique_ptr<BalancePoserInputs> in = std::make_unique<BalancePoserInputs>();
    std::unique_ptr<BalancePoserOutputs> out = filled<BalancePoserOutputs>();
};

} // namespace

TEST(BalancePoser, WithoutWeightsOnlyThePoseIsWrittenCrouched)
{
    PoserFixture f;
    f.parameters()[0] = 0.7f;  // a yaw that no weight lets through
    f.parameters()[6] = 0.25f; // crouch
    f.run();
    expectNear(f.out->balancePoseTM, at(Vector3(0.1f, 0.9f, 0.0f)));
    EXPECT_EQ(f.out->balancePoseTMImportance, 1.0f);
    const auto untouched = filled<BalancePoserOutputs>();
    EXPECT_EQ(f.out->spineOffsetImportance, untouched->spineOffsetImportance);
    EXPECT_EQ(f.out->spineOrientationImportance, untouched->spineOrientationImportance);
    EXPECT_EQ(f.out->headOrientationImportance, untouched->headOrientationImportance);

    PoserFixture gated;
    gated.in->balancePoseTMImportance = 0.0f;
    gated.run();
    EXPECT_EQ(std::memcmp(gated.out.get(), untouched.get(), sizeof(BalancePoserOutputs)), 0);
}

TEST(BalancePoser, PelvisTurnsByTheWeightedYaw)
{
    PoserFixture f;
    f.parameters()[0] = 1.0f; // yaw
    f.parameters()[3] = 0.5f; // pelvis weight
    f.run();
    const float a = 0.5f;
    expectNear(f.out->balancePoseTM.xAxis, Vector3(std::cos(a), 0.0f, -std::sin(a)));
    expectNear(f.out->balancePoseTM.zAxis, Vector3(std::sin(a), 0.0f, std::cos(a)));
}

// A full spine weight with a half-turn yaw lowers the chest by a fifth; the
// world shift is expressed in the pelvis frame.
TEST(BalancePoser, SpineTurnLowersAndShiftsTheChest)
{
    PoserFixture f;
    const float pi = 3.1415927f;
    f.parameters()[0] = pi;
    f.parameters()[4] = 1.0f;
    f.management->pelvisTM.xAxis = Vector3(0.0f, 0.0f, 1.0f);
    f.management->pelvisTM.zAxis = Vector3(-1.0f, 0.0f, 0.0f);
    f.in->poseParameters.vector = Vector3(0.2f, 0.0f, 0.0f);
    f.run();
    // Yaw 0.75·π about y, then the y scaled by 0.8, then the shift (0, 0, -0.2).
    const float a = 0.75f * pi;
    expectNear(f.out->spineOffset, Vector3(0.1f * std::sin(a), 0.4f, 0.1f * std::cos(a) - 0.2f), 1e-5f);
    EXPECT_EQ(f.out->spineOffsetImportance, 1.0f);
    const QMP::Quat expected = applyEulerScaled(QMP::Quat::identity(), pi, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(std::fabs(f.out->spineOrientation.dot(expected)), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(expected.y), 1.0f, 1e-6f);
}

TEST(BalancePoser, EulerTurnSkipsZeroAngles)
{
    const QMP::Quat same = applyEulerScaled(QMP::Quat::identity(), 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(same.w, 1.0f);
    EXPECT_EQ(same.x, 0.0f);
    // Yaw then pitch, each new turn on the right.
    const float h = 0.25f;
    const QMP::Quat turned = applyEulerScaled(QMP::Quat::identity(), 0.5f, 0.5f, 0.0f, 1.0f);
    const QMP::Quat expected =
        QMP::Quat(0.0f, std::sin(h), 0.0f, std::cos(h)) * QMP::Quat(0.0f, 0.0f, std::sin(h), std::cos(h));
    EXPECT_NEAR(turned.dot(expected), 1.0f, 1e-6f);
}

TEST(BalancePoser, HeadTurnsOnlyWithAHead)
{
    PoserFixture f;
    f.parameters()[1] = 0.4f; // pitch
    f.parameters()[5] = 1.0f; // head weight
    f.network.numHeads = 0;
    f.run();
    const auto untouched = filled<BalancePoserOutputs>();
    EXPECT_EQ(f.out->headOrientationImportance, untouched->headOrientationImportance);
    f.network.numHeads = 1;
    f.run();
    EXPECT_EQ(f.out->headOrientationImportance, 1.0f);
    EXPECT_NEAR(f.out->headOrientation.z, -std::sin(0.2f), 1e-6f);
}

// One leg: the pose's support frame is that foot levelled, and only its
// target is written.
TEST(StaticBalance, SingleLegWritesOnlyItsTarget)
{
    StaticBalanceFixture f;
    f.network.numLegs = 1;
    f.fb->supportTMImportance = 0.0f;
    f.run();
    expectNear(f.out->balancePoseTM, at(Vector3(0.1f, 1.0f, -0.2f)));
    expectNear(f.out->legPoseEndTMs[0].translation, Vector3());
    const auto untouched = filled<StaticBalanceOutputs>();
    EXPECT_EQ(f.out->legPoseEndTMsImportance[1], untouched->legPoseEndTMsImportance[1]);
}
