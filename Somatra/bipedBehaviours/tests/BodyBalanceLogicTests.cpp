#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Balance/BodyBalanceLogic.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace QMBipedBehaviours;
using QMP::Vector3;
using somatratest::angleBetween;

namespace {

MyNetworkData standingBalanceBody(float timeScale = 1.0f)
{
    MyNetworkData network;
    network.numArms = 2;
    network.numHeads = 1;
    network.numLegs = 2;
    network.numSpines = 1;
    network.timeScale = timeScale;
    network.lengthScale = 1.0f;
    network.gravityMagnitude = 9.81f;
    network.gravityDirection = Vector3(0.0f, -1.0f, 0.0f);
    network.upDirection = Vector3(0.0f, 1.0f, 0.0f);
    network.gravity = Vector3(0.0f, -9.81f, 0.0f);
    network.averageLegDefaultPose.translation = Vector3(0.0f, -1.0f, 0.0f);
    return network;
}

// Two feet at x = +-0.2, z = +-0.2 carrying the body: a 0.4 m square
// around the origin, the balance frame on it.
struct BodyBalanceFixture
{
    explicit BodyBalanceFixture(float timeScale = 1.0f) : network(standingBalanceBody(timeScale))
    {
        startBodyBalance(*data, network);
        inputs->balanceParametersImportance = 1.0f;
        inputs->supportWithLegs = true;
        inputs->stepWithLegs = true;
        BalanceParameters& P = inputs->balanceParameters;
        P.supportMargin = 0.2f;
        P.leanGain = 0.2f;
        P.maxLeanAngle = 30.0f;
        P.supportPointWeights[0] = P.supportPointWeights[1] = 1.0f;
        const Vector3 corners[4] = {{-0.2f, 0.0f, -0.2f}, {0.2f, 0.0f, -0.2f}, {0.2f, 0.0f, 0.2f}, {-0.2f, 0.0f, 0.2f}};
        buildSupportPolygon(fb->supportPolygon, corners, 4, network.upDirection, false);
        for (int i = 0; i < 2; ++i)
        {
            fb->endTMs[i].translation = Vector3(0.0f, 0.0f, i == 0 ? 0.2f : -0.2f);
            fb->endSupportAmounts[i] = 1.0f;
            fb->supportAmounts[i] = 1.0f;
            fb->endContacts[i].inContact = true;
            fb->endContacts[i].normal = network.upDirection;
            fb->endContactsImportance[i] = 1.0f;
        }
        body->pelvisTM.translation = Vector3(0.0f, 1.0f, 0.0f);
        setCom(Vector3(0.0f, 1.0f, 0.0f));
    }
    void setCom(const Vector3& p)
    {
        body->bodyDynamicState = DynamicState(60.0f);
        body->bodyDynamicState.setPosition(p);
    }
    void update(float dt = 0.1f)
    {
        *outputs = BodyBalanceOutputs{};
        bodyBalanceUpdate(*data, *inputs, *fb, BodyBalanceContext{*body, network}, *outputs, dt);
    }
    void feedback(float dt = 0.1f)
    {
        *feedbackOutputs = BodyBalanceFeedbackOutputs{};
        bodyBalanceFeedback(*data, *inputs, *fb, BodyBalanceContext{*body, network}, *feedbackOutputs, dt);
    }

    MyNetworkData network;
    std::unique_ptr<BodyBalanceData> data = std::make_unique<BodyBalanceData>();
    std::unique_ptr<BodyBalanceInputs> inputs = std::make_unique<BodyBalanceInputs>();
    std::unique_ptr<BodyBalanceFeedbackInputs> fb = std::make_unique<BodyBalanceFeedbackInputs>();
    std::unique_ptr<BodyFrameFeedbackInputs> body = std::make_unique<BodyFrameFeedbackInputs>();
    std::unique_ptr<BodyBalanceOutputs> outputs = std::make_unique<BodyBalanceOutputs>();
    std::unique_ptr<BodyBalanceFeedbackOutputs> feedbackOutputs = std::make_unique<BodyBalanceFeedbackOutputs>();
};

} // namespace

TEST(BodyBalance, BalanceAmountOverThePolygonAndHeight)
{
    // Margin 0.2: the polygon grown by 0.1 ends at x = 0.3; the amount falls
    // to 0 two margins further out, at x = 0.7.
    struct Case
    {
        float x, height, amount;
        bool weightsCleared;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, false},   // inside, high
        {0.0f, 0.3f, 1.0f, false},   // inside, exactly 0.3 body lengths up
        {0.3f, 1.0f, 1.0f, false},   // on the grown edge
        {0.5f, 1.0f, 0.5f, false},   // one margin out
        {0.8f, 1.0f, 0.0f, true},    // past two margins out
        {0.0f, 0.19f, 0.0f, true},   // too low
        {0.0f, 0.25f, 1.0f, false},  // half the height factor, deep inside
    };
    for (const Case& c : cases)
    {
        BodyBalanceFixture f;
        f.data->supportWeights[0] = f.data->supportWeights[1] = 1.0f;
        f.data->supportPointWeights[0] = f.data->supportPointWeights[1] = 1.0f;
        f.setCom(Vector3(c.x, c.height, 0.0f));
        f.update();
        EXPECT_NEAR(f.data->balanceAmount, c.amount, 1e-5f) << c.x << " " << c.height;
        if (c.weightsCleared)
        {
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ(f.data->supportWeights[i], 0.0f);
                EXPECT_EQ(f.data->supportPointWeights[i], 0.0f);
            }
            EXPECT_EQ(f.outputs->pelvisTMImportance, 0.0f);
        }
        else
            EXPECT_EQ(f.outputs->pelvisTMImportance, 1.0f);
    }
}

TEST(BodyBalance, BalanceAmountIsZeroTwoMarginsOutsideTheGrownEdge)
{
    BodyBalanceFixture f;
    const Vector3 up(0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(calcBalanceAmountAt(Vector3(0.7f, 1.0f, 0.0f), f.fb->supportPolygon, f.network, *f.data,
                                    f.inputs->balanceParameters, up),
                0.0f, 1e-5f);
    // Along a leaning direction the centre of mass is first moved into the
    // plane through the support point along it, and the polygon is seen
    // across that direction: the edge ahead comes nearer by the cosine.
    const Vector3 leaning = Vector3(0.3f, 1.0f, 0.0f) * (1.0f / std::sqrt(1.09f));
    EXPECT_NEAR(calcBalanceAmountAt(Vector3(0.3f, 1.0f, 0.0f), f.fb->supportPolygon, f.network, *f.data,
                                    f.inputs->balanceParameters, leaning),
                1.0f + (0.2f / std::sqrt(1.09f) + 0.1f) / 0.1f, 1e-4f);
}

TEST(BodyBalance, ZeroSupportMarginStaysFinite)
{
    for (float x : {0.0f, 0.1f, 0.25f})
    {
        BodyBalanceFixture f;
        f.inputs->balanceParameters.supportMargin = 0.0f;
        f.setCom(Vector3(x, 1.0f, 0.0f));
        f.update();
        EXPECT_FALSE(std::isnan(f.data->balanceAmount));
        EXPECT_EQ(f.data->balanceAmount, x < 0.2f ? 1.0f : 0.0f) << x;
        if (x < 0.2f)
        {
            EXPECT_FALSE(std::isnan(f.outputs->pelvisTM.translation.x));
            EXPECT_FALSE(std::isnan(f.data->comOffsetForward));
        }
    }
}

TEST(BodyBalance, NothingWrittenWithoutBalanceParameters)
{
    BodyBalanceFixture f;
    f.inputs->balanceParametersImportance = 0.0f;
    f.update();
    EXPECT_EQ(f.data->balanceAmount, 1.0f);
    EXPECT_TRUE(f.data->firstUpdate);
    EXPECT_EQ(f.outputs->pelvisTMImportance, 0.0f);
    EXPECT_EQ(f.outputs->supportTMImportance, 0.0f);
}

TEST(BodyBalance, PoseTrackingStartsAtThePelvisAndLimitsItsAcceleration)
{
    BodyBalanceFixture f;
    f.inputs->balancePoseTMImportance = 1.0f;
    f.inputs->balancePoseTM.translation = Vector3(5.0f, 1.0f, 0.0f);
    BalancePoseLimits& L = f.inputs->poseLimits;
    L.enabled = true;
    L.minRotationX = L.maxRotationX = L.minRotationY = L.maxRotationY = L.minRotationZ = L.maxRotationZ = 3.0f;
    L.minHeight = -10.0f;
    L.maxHeight = 10.0f;
    L.smoothingTime = 0.1f;
    f.body->pelvisTM.translation = Vector3(0.5f, 1.0f, -0.25f);
    // A pelvis turned 0.3 rad about y.
    const QMP::Quat turn(0.0f, std::sin(0.15f), 0.0f, std::cos(0.15f));
    const QMP::Matrix34 turned = QMP::Matrix34::createFromQuat(turn);
    f.body->pelvisTM.xAxis = turned.xAxis;
    f.body->pelvisTM.yAxis = turned.yAxis;
    f.body->pelvisTM.zAxis = turned.zAxis;

    const float dt = 0.02f;
    f.update(dt);
    EXPECT_TRUE(f.data->poseTrackingStarted);
    EXPECT_NEAR(f.data->initialPosePosition.x, 0.5f, 1e-6f);
    EXPECT_NEAR(f.data->initialPosePosition.y, 1.0f, 1e-6f);
    EXPECT_NEAR(f.data->initialPosePosition.z, -0.25f, 1e-6f);
    // The first step moves from there by at most half of g dt².
    EXPECT_LE(f.data->poseVelocity.magnitude(), 0.5f * 9.81f * dt + 1e-5f);

    Vector3 previous = f.data->poseVelocity;
    float largestSpeed = 0.0f;
    for (int i = 0; i < 400; ++i)
    {
        f.update(dt);
        EXPECT_LE((f.data->poseVelocity - previous).magnitude(), 0.5f * 9.81f * dt * 1.0001f) << i;
        previous = f.data->poseVelocity;
        largestSpeed = std::max(largestSpeed, f.data->poseVelocity.magnitude());
    }
    // Braked in time: it arrives without running past the target.
    EXPECT_GT(largestSpeed, 1.0f);
    EXPECT_NEAR(f.data->posePosition.x, 5.0f, 0.05f);
    EXPECT_NEAR(f.data->posePosition.z, 0.0f, 0.05f);
    EXPECT_LT(f.data->posePosition.x, 5.05f);
}

TEST(BodyBalance, PoseLimitsPullBackEveryTermTogether)
{
    BodyBalanceFixture f;
    f.inputs->balancePoseTMImportance = 1.0f;
    BalancePoseLimits& L = f.inputs->poseLimits;
    L.enabled = true;
    L.minRotationX = L.maxRotationX = L.minRotationY = L.maxRotationY = L.minRotationZ = L.maxRotationZ = 0.5f;
    L.minHeight = 0.5f;
    L.maxHeight = 1.5f;
    L.smoothingTime = 0.0f;
    // Start at the pelvis: height 1.5 (nh 0), turned 0.4 about y (ny 0.8):
    // within the limits.
    f.body->pelvisTM = QMP::Matrix34::createFromQuat(QMP::Quat(0.0f, std::sin(0.2f), 0.0f, std::cos(0.2f)),
                                                     Vector3(0.0f, 1.5f, 0.0f));
    f.inputs->balancePoseTM = f.body->pelvisTM;
    f.update(0.02f);
    EXPECT_NEAR(f.data->poseTM.toEulerXYZ().y, 0.4f, 1e-4f);
    EXPECT_NEAR(f.data->poseTM.translation.y, 1.5f, 1e-4f);

    // Turned 0.4 and half way down (ny 0.8, nh 0.5: total 0.943): unchanged.
    f.inputs->balancePoseTM.translation.y = 1.0f;
    f.data->posePosition.y = 1.0f;
    f.data->poseVelocity = Vector3();
    f.update(0.02f);
    EXPECT_NEAR(f.data->poseTM.toEulerXYZ().y, 0.4f, 1e-4f);
    EXPECT_NEAR(f.data->poseTM.translation.y, 1.0f, 1e-4f);

    // Lower (nh 0.8, total 1.131): both pulled back by the same factor.
    f.inputs->balancePoseTM.translation.y = 0.7f;
    f.data->posePosition.y = 0.7f;
    f.data->poseVelocity = Vector3();
    f.update(0.02f);
    const float total = std::sqrt(0.8f * 0.8f + 0.8f * 0.8f);
    EXPECT_NEAR(f.data->poseTM.toEulerXYZ().y, 0.4f / total, 1e-4f);
    EXPECT_NEAR(f.data->poseTM.translation.y, 1.5f - 0.8f / total, 1e-4f);
}

// The limits as the balance interface writes them: each negative side's
// limit a negative angle (-30 degrees is -0.52 rad). A pose turned a little
// to the negative side keeps its turn; one turned past a limit is pulled
// back to it on its own side, never thrown over to the other.
TEST(BodyBalance, PoseLimitsOnTheNegativeSideHoldTheTurnOnThatSide)
{
    struct Case
    {
        const char* name;
        Vector3 axis;
        float angle;  // the pose's turn about the axis
        float wanted; // the tracked pose's turn
    } cases[] = {
        {"a little about y", {0, 1, 0}, -0.1f, -0.1f},   {"a little about z", {0, 0, 1}, -0.2f, -0.2f},
        {"a little about x", {1, 0, 0}, -0.15f, -0.15f}, {"past the y limit", {0, 1, 0}, -0.6f, -0.5f},
        {"past the z limit", {0, 0, 1}, -0.45f, -0.4f},  {"positive about y", {0, 1, 0}, 0.3f, 0.3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BodyBalanceFixture f;
        f.inputs->balancePoseTMImportance = 1.0f;
        BalancePoseLimits& L = f.inputs->poseLimits;
        L.enabled = true;
        L.minRotationX = L.minRotationY = -0.5f;
        L.minRotationZ = -0.4f;
        L.maxRotationX = L.maxRotationY = L.maxRotationZ = 0.5f;
        L.minHeight = 0.5f;
        L.maxHeight = 1.5f;
        L.smoothingTime = 0.0f;
        const QMP::Quat turn(c.axis.x * std::sin(0.5f * c.angle), c.axis.y * std::sin(0.5f * c.angle),
                             c.axis.z * std::sin(0.5f * c.angle), std::cos(0.5f * c.angle));
        f.body->pelvisTM = QMP::Matrix34::createFromQuat(turn, Vector3(0.0f, 1.5f, 0.0f));
        f.inputs->balancePoseTM = f.body->pelvisTM;
        f.update(0.02f);
        const Vector3 e = f.data->poseTM.toEulerXYZ();
        const float along = e.dot(c.axis);
        EXPECT_NEAR(along, c.wanted, 1e-3f);
        EXPECT_NEAR((e - c.axis * along).magnitude(), 0.0f, 1e-3f) << "no turn about the other axes";
        EXPECT_NEAR(f.data->poseTM.translation.y, 1.5f, 1e-4f);
    }
}

TEST(BodyBalance, LeanIsTheGainAtOneNormalisedOffsetAndCapped)
{
    // scaleX = extent 0.4 + half the margin 0.1 = 0.5: a centre of mass 0.5
    // ahead is fx = 1.
    struct Case
    {
        float maxLeanDegrees, expected;
    };
    for (const Case& c : {Case{30.0f, 0.2f}, Case{5.0f, 5.0f * 0.01745329f}})
    {
        BodyBalanceFixture f;
        f.inputs->balanceParameters.maxLeanAngle = c.maxLeanDegrees;
        f.setCom(Vector3(0.5f, 1.0f, 0.0f));
        f.update();
        EXPECT_NEAR(f.data->comOffsetForward, 1.0f, 1e-5f);
        ASSERT_EQ(f.outputs->pelvisTMImportance, 1.0f);
        EXPECT_NEAR(angleBetween(f.outputs->pelvisTM.yAxis, Vector3(0.0f, 1.0f, 0.0f)), c.expected, 1e-4f);
        // The turn is about the support frame's z axis.
        EXPECT_NEAR(f.outputs->pelvisTM.zAxis.z, 1.0f, 1e-5f);
    }

    // With arm support the pelvis keeps its orientation.
    BodyBalanceFixture f;
    f.inputs->supportWithArms = true;
    f.setCom(Vector3(0.5f, 1.0f, 0.0f));
    f.update();
    EXPECT_NEAR(f.outputs->pelvisTM.yAxis.y, 1.0f, 1e-6f);
}

TEST(BodyBalance, CentredBodyPutsThePelvisAtTheDefaultHipHeightLessTheDrop)
{
    BodyBalanceFixture f;
    f.fb->pelvisDrop = 0.1f;
    f.update();
    ASSERT_EQ(f.outputs->pelvisTMImportance, 1.0f);
    EXPECT_NEAR(f.outputs->pelvisTM.translation.x, 0.0f, 1e-6f);
    EXPECT_NEAR(f.outputs->pelvisTM.translation.y, 0.9f, 1e-6f);
    EXPECT_NEAR(f.outputs->pelvisTM.yAxis.y, 1.0f, 1e-6f);
    EXPECT_EQ(f.outputs->spineStrengthScale, 1.0f);
    EXPECT_EQ(f.outputs->assistanceRotationRequestImportance, 0.0f);
}

TEST(BodyBalance, AssistancePushFadesOverThreeTenthsOfATimeUnit)
{
    for (float timeScale : {1.0f, 2.0f})
    {
        BodyBalanceFixture f(timeScale);
        BalanceParameters& P = f.inputs->balanceParameters;
        P.assistanceStrength = 1.0f;
        P.assistanceThreshold = 0.5f;
        const float T = 0.3f * timeScale;
        const float dt = 0.1f * timeScale;

        // Offset m = fx² = 0.64 past the threshold: full push.
        f.setCom(Vector3(0.4f, 1.0f, 0.0f));
        f.update(dt);
        ASSERT_EQ(f.outputs->assistanceRotationRequestImportance, 1.0f);
        const RotationRequest& full = f.outputs->assistanceRotationRequest;
        EXPECT_NEAR(full.request.magnitude(), 0.64f * 10.0f, 1e-4f);
        EXPECT_NEAR(full.request.z, 0.64f * 10.0f, 1e-4f);
        // Each character's own time scale.
        EXPECT_NEAR(full.urgency, 1.0f / timeScale, 1e-6f);
        EXPECT_EQ(full.requestAxis.y, 1.0f);
        EXPECT_TRUE(f.outputs->armSwingRequested);
        EXPECT_TRUE(f.outputs->armSpinRequested);

        // Below the threshold (m = 0.36): the timer runs down, the push with it.
        f.setCom(Vector3(0.3f, 1.0f, 0.0f));
        for (float remaining : {2.0f / 3.0f, 1.0f / 3.0f})
        {
            f.update(dt);
            ASSERT_EQ(f.outputs->assistanceRotationRequestImportance, 1.0f);
            EXPECT_NEAR(f.data->assistanceTimer, remaining * T, 1e-5f);
            EXPECT_NEAR(f.outputs->assistanceRotationRequest.request.magnitude(), 0.36f * 10.0f * remaining, 1e-4f);
        }
        // The timer reaches 0 (within rounding) on the third step.
        f.update(dt);
        EXPECT_LT(f.outputs->assistanceRotationRequest.request.magnitude(), 1e-4f);
        f.update(dt);
        EXPECT_EQ(f.outputs->assistanceRotationRequestImportance, 0.0f);
        EXPECT_EQ(f.data->assistanceTimer, 0.0f);
        EXPECT_FALSE(f.outputs->armSwingRequested);
    }
}

TEST(BodyBalance, DesiredVelocityRecommendsAStepAndTheLongestLoadedStepWins)
{
    BodyBalanceFixture f;
    f.inputs->balanceParameters.desiredVelocity = Vector3(1.0f, 0.0f, 0.0f);
    f.fb->stepLengths[0] = 0.3f;
    f.fb->stepLengths[1] = 0.5f;
    f.update();
    EXPECT_TRUE(f.outputs->stepRecommended);
    EXPECT_FALSE(f.outputs->stepNow[0]);
    EXPECT_TRUE(f.outputs->stepNow[1]);
    EXPECT_EQ(f.data->stepCount, 1);

    // A step shorter than a tenth of a body length is no step.
    BodyBalanceFixture g;
    g.inputs->balanceParameters.desiredVelocity = Vector3(1.0f, 0.0f, 0.0f);
    g.fb->stepLengths[0] = g.fb->stepLengths[1] = 0.05f;
    g.update();
    EXPECT_TRUE(g.outputs->stepRecommended);
    EXPECT_FALSE(g.outputs->stepNow[0] || g.outputs->stepNow[1]);
}

TEST(BodyBalance, FirstFeedbackTakesTheLegsAndLaterOnesTheWeightedEnds)
{
    BodyBalanceFixture f;
    f.body->legSupportCentre = Vector3(1.0f, 0.0f, 2.0f);
    f.body->legSupportCentreImportance = 1.0f;
    f.fb->endTMs[0].yAxis = f.fb->endTMs[1].yAxis = Vector3(0.0f, 0.0f, -1.0f);
    f.feedback();
    EXPECT_FALSE(f.data->firstFeedback);
    EXPECT_NEAR(f.data->balanceFrame.translation.x, 1.0f, 1e-6f);
    EXPECT_NEAR(f.data->balanceFrame.translation.z, 2.0f, 1e-6f);
    EXPECT_NEAR(f.data->balanceFrame.xAxis.z, -1.0f, 1e-6f);
    EXPECT_NEAR(f.data->supportFrame.yAxis.y, 1.0f, 1e-6f);
    EXPECT_EQ(f.feedbackOutputs->supportTMImportance, 1.0f);
    EXPECT_EQ(f.feedbackOutputs->balanceAmount, 1.0f);

    // Weighted by support strength; lowered to the lower foot.
    f.data->supportWeights[0] = 1.0f;
    f.data->supportWeights[1] = 3.0f;
    f.data->supportPointWeights[0] = f.data->supportPointWeights[1] = 1.0f;
    f.fb->endTMs[0].translation = Vector3(0.0f, 0.1f, 0.0f);
    f.fb->endTMs[1].translation = Vector3(0.4f, 0.0f, 0.0f);
    f.feedback();
    EXPECT_NEAR(f.data->balanceFrame.translation.x, 0.3f, 1e-6f);
    EXPECT_NEAR(f.data->balanceFrame.translation.y, 0.0f, 1e-6f);
    EXPECT_NEAR(f.data->contactCentre.x, 0.3f, 1e-6f);
}

TEST(BodyBalance, EulerRebuildInvertsTheMatrixAngles)
{
    const Vector3 angles[] = {{0.3f, -0.2f, 0.5f}, {-1.0f, 0.7f, -0.1f}, {0.0f, 0.0f, 0.0f}};
    for (const Vector3& a : angles)
    {
        const Vector3 back = matrixFromEulerXYZ(a).toEulerXYZ();
        EXPECT_NEAR(back.x, a.x, 1e-5f);
        EXPECT_NEAR(back.y, a.y, 1e-5f);
        EXPECT_NEAR(back.z, a.z, 1e-5f);
    }
}

TEST(BodyFrame, ChestAccelerationSoftLimit)
{
    // A = 20 body lengths per time unit squared: 20 passes, 30 is cut to 10,
    // 40 and more to 0. The level after one step is |a|² (1 - 1/(1 + x + x²/2)).
    struct Case
    {
        float acceleration, limited;
    };
    const float dt = 0.1f;
    const float x = dt / 0.5f;
    const float levelShare = 1.0f - 1.0f / (1.0f + x + 0.5f * x * x);
    for (const Case& c : {Case{20.0f, 20.0f}, Case{30.0f, 10.0f}, Case{40.0f, 0.0f}, Case{55.0f, 0.0f}})
    {
        const MyNetworkData network = standingBalanceBody();
        BodyFrameData data;
        BodyFrameFeedbackInputs fb;
        BodyFrameFeedbackOutputs outputs;
        fb.spineFeedback.vectors[4] = Vector3(c.acceleration * dt, 0.0f, 0.0f);
        bodyFrameFeedback(data, fb, network, outputs, dt);
        EXPECT_NEAR(data.chestMotion.accelerationLevel, c.limited * c.limited * levelShare, 1e-3f) << c.acceleration;
        EXPECT_EQ(outputs.chestMotionImportance, 1.0f);
    }
}

// The chest's acceleration is a low-pass estimate of its velocity's change,
// with the time constant of half a time unit: a chest shaking back and forth
// by 0.15 m/s every step (18 m/s² from step to step) reports an acceleration
// of a few tenths at most, while a steady push of 2 m/s² is followed within
// a few time units.
TEST(BodyFrame, ChestAccelerationFollowsTheTrendNotTheShake)
{
    struct Case
    {
        const char* name;
        float (*velocityAt)(int step); // along x, m/s
        float expected;                 // the acceleration after the run
        float tolerance;
    };
    const Case cases[] = {
        {"shaking", [](int step) { return step % 2 ? 0.15f : -0.15f; }, 0.0f, 1.8f},
        {"steady push", [](int step) { return 2.0f * float(step) / 60.0f; }, 2.0f, 0.1f},
    };
    const float dt = 1.0f / 60.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MyNetworkData network = standingBalanceBody();
        BodyFrameData data;
        BodyFrameFeedbackInputs fb;
        BodyFrameFeedbackOutputs outputs;
        float largest = 0.0f;
        for (int step = 0; step < 240; ++step)
        {
            fb.spineFeedback.vectors[4] = Vector3(c.velocityAt(step), 0.0f, 0.0f);
            bodyFrameFeedback(data, fb, network, outputs, dt);
            if (step >= 120) // two time units in
                largest = std::max(largest, std::fabs(outputs.chestMotion.acceleration.x - c.expected));
        }
        EXPECT_LT(largest, c.tolerance) << "the chest's acceleration strays from " << c.expected;
        EXPECT_NEAR(outputs.chestMotion.acceleration.y, 0.0f, 1e-6f);
        EXPECT_NEAR(outputs.chestMotion.acceleration.z, 0.0f, 1e-6f);
    }
}

TEST(BodyFrame, ChestMassIsTheBodyAboveTheLegs)
{
    for (uint32_t legs : {2u, 0u})
    {
        MyNetworkData network = standingBalanceBody();
        network.numLegs = legs;
        BodyFrameData data;
        BodyFrameFeedbackInputs fb;
        BodyFrameFeedbackOutputs outputs;
        fb.bodyDynamicState = DynamicState(70.0f);
        fb.bodyDynamicState.setPosition(Vector3(0.0f, 1.0f, 0.0f));
        fb.bodyDynamicState.setVelocity(Vector3(2.0f, 0.0f, 0.0f));
        fb.legDynamicStates[0] = DynamicState(10.0f);
        fb.legDynamicStates[1] = DynamicState(12.0f);
        bodyFrameFeedback(data, fb, network, outputs, 0.1f);
        EXPECT_FLOAT_EQ(outputs.chestMotion.mass, legs == 2 ? 48.0f : 70.0f);
        EXPECT_FLOAT_EQ(outputs.bodyMotion.mass, 70.0f);
        EXPECT_FLOAT_EQ(outputs.bodyMotion.position.y, 1.0f);
        EXPECT_FLOAT_EQ(outputs.bodyMotion.velocity.x, 2.0f);
    }
}
