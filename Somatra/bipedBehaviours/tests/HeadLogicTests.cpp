/*
 * Tests the head's logic functions one at a time and then the wirings that merge blocks for the
 * head and the interfaces around it. The logic tests build a head by hand in a known pose, fill an
 * input block, call an update or feedback function directly and check the outputs. State that
 * lasts from step to step sits in the data blocks, so some tests call a function twice on the same
 * data, or run feedback after update. The wiring tests create a whole network, write into the
 * source modules' blocks, run a combine function and read the merged block.
 */
#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/HeadSpine/HeadLogic.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "BipedTestHelpers.h"
#include "TestMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace QMBipedBehaviours;
using somatratest::angleBetween;
using tavtest::kPi;

namespace {

// Unit scales keep conversion factors out of the expected numbers. The default strength 10,
// damping ratio 1 and compensation 0.5 are the bases that the reductions in the first test cut
// down, so changing them here changes what that test must expect.
MyNetworkData headNetwork()
{
    MyNetworkData network;
    network.timeScale = 1.0f;
    network.lengthScale = 1.0f;
    network.massScale = 1.0f;
    network.defaultStrength = 10.0f;
    network.defaultDampingRatio = 1.0f;
    network.defaultCompensation = 0.5f;
    network.maxStrength = 1000.0f;
    network.minStiffness = 0.0f;
    network.upDirection = QMP::Vector3(0.0f, 1.0f, 0.0f);
    network.numHeads = 1;
    // The started head is expected to report this value as its limb index.
    network.firstHeadLimbIndex = 4;
    // With identity pose ends the default head pose coincides with the neck. The point test
    // depends on this: its straight-ahead look is aimed from the neck's height of 1.4, not from
    // the head's 1.6.
    for (QMP::Matrix34& m : network.defaultPoseEndsRelativeToRoot)
        m = QMP::Matrix34::identity();
    return network;
}

// A head standing at (0, 1.6, 0), the neck 0.2 below, both facing +x, the
// view cone along +x with a 60-degree half-angle.
struct HeadFixture
{
    // The members are initialised before this body runs, so the pointers can be dereferenced here.
    // Tests that need another pose or scale change the fields afterwards.
    HeadFixture()
    {
        // The head is started before its first update. Neither call takes the feedback state, so
        // the pose can be filled in after them.
        startHead(network, 0, *data);
        updateHead(network, *inputs, *data);
        state->endTM.translation = QMP::Vector3(0.0f, 1.6f, 0.0f);
        state->rootTM.translation = QMP::Vector3(0.0f, 1.4f, 0.0f);
        // The view cone's axis is the z axis of the limit's frame, although it points along the
        // world's +x here.
        state->reachLimit.frame.zAxis = QMP::Vector3(1.0f, 0.0f, 0.0f);
        state->reachLimit.angle = kPi / 3.0f;
    }
    QMP::Vector3 headPosition() const { return state->endTM.translation; }

    MyNetworkData network = headNetwork();
    std::unique_ptr<HeadData> data = std::make_unique<HeadData>();
    std::unique_ptr<HeadInputs> inputs = std::make_unique<HeadInputs>();
    std::unique_ptr<HeadFeedbackInputs> state = std::make_unique<HeadFeedbackInputs>();
};

} // namespace

// --- head, support, pose ---------------------------------------------------

TEST(HeadLogic, StartValuesAndReductionsSetTheStrength)
{
    // The two indices differ: 4 comes from the network's first head limb index, while 2 matches
    // the slot from which the head's pose is taken in the pose-merging test further down.
    HeadFixture f;
    EXPECT_EQ(f.data->limbIndex, 4);
    EXPECT_EQ(f.data->limbNetworkIndex, 2);
    EXPECT_EQ(f.data->dodgeResponseWeight, 1.0f);
    // A reduction r leaves 1 - r of the network's default, separately for the three values. The
    // last case gives a stiffness of 0.75 x 10 = 7.5, a damping ratio of 0.5 and a compensation of
    // 0.
    struct Case
    {
        float strength, damping, compensation;
    } cases[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.25f, 0.5f, 1.0f}};
    for (const Case& c : cases)
    {
        // Used whatever the importance says.
        f.inputs->strengthReduction = c.strength;
        f.inputs->dampingRatioReduction = c.damping;
        f.inputs->compensationReduction = c.compensation;
        // The same data is updated again and again, so the results must come from the network's
        // defaults, not from the previous step. After the full reduction in the second case,
        // scaling the old stiffness would leave it at 0.
        updateHead(f.network, *f.inputs, *f.data);
        EXPECT_FLOAT_EQ(f.data->stiffness, (1.0f - c.strength) * 10.0f);
        EXPECT_FLOAT_EQ(f.data->dampingRatio, 1.0f - c.damping);
        EXPECT_FLOAT_EQ(f.data->driveCompensation, (1.0f - c.compensation) * 0.5f);
    }
}

// Two inputs play different parts: the support amount decides whether there is a control, and the
// orientation importance decides how far its target turns from the identity towards the requested
// orientation. An importance of 0.5 turns the target half of 90 degrees, which is pi/4.
TEST(HeadLogic, SupportHoldsTheBalanceOrientationOnlyWhileSupported)
{
    HeadFixture f;
    auto in = std::make_unique<HeadSupportInputs>();
    // A quaternion holds the sine and cosine of half the rotation angle, so 45 degrees here stands
    // for a turn of 90.
    const float half = 0.5f * (kPi / 2.0f);
    in->headOrientation = QMP::Quat(0.0f, 0.0f, std::sin(half), std::cos(half)); // 90 degrees about z

    auto out = std::make_unique<HeadSupportOutputs>();
    // The orientation is asked for in full, so the zero expected below has to come from the
    // missing support.
    in->headOrientationImportance = 1.0f;
    updateHeadSupport(f.network, *f.data, *f.inputs, *f.state, *in, *out);
    EXPECT_EQ(out->limbControlImportance, 0.0f) << "not supported: nothing";

    f.inputs->supportAmount = 1.0f;
    struct Case
    {
        float importance, expectedAngle;
    } cases[] = {{0.0f, 0.0f}, {1.0f, kPi / 2.0f}, {0.5f, kPi / 4.0f}};
    for (const Case& c : cases)
    {
        *out = HeadSupportOutputs{};
        in->headOrientationImportance = c.importance;
        updateHeadSupport(f.network, *f.data, *f.inputs, *f.state, *in, *out);
        // The control keeps its full importance even when the orientation importance is 0; in that
        // case it holds the identity orientation.
        EXPECT_EQ(out->limbControlImportance, 1.0f);
        EXPECT_NEAR(angleBetween(out->limbControl.getEndTargetOrientation(), QMP::Quat::identity()), c.expectedAngle,
                    1e-4f)
            << "importance " << c.importance;
        EXPECT_FLOAT_EQ(out->limbControl.getAuxiliaryGain(), 0.5f);
    }
}

// Both poses go out with their own importance until the high-priority one reaches 1, which sets
// the ordinary one to 0. At 0.5 and 1 both pass unchanged; at 1 and 1 the ordinary pose is
// dropped.
TEST(HeadLogic, PoseControlsFollowTheHighPriorityRule)
{
    HeadFixture f;
    auto in = std::make_unique<HeadPoseInputs>();
    // The pose is relative to the neck, which is why its height of 0.2 turns into a world height
    // of 1.6 below.
    in->pose.poseTransform.translation = QMP::Vector3(0.0f, 0.2f, 0.0f);
    in->pose.stiffnessScale = 0.5f;
    in->highPriorityPose.poseTransform.translation = QMP::Vector3(0.1f, 0.2f, 0.0f);
    in->highPriorityPose.stiffnessScale = 1.0f;
    struct Case
    {
        float high, ordinary;
        float expectHigh, expectOrdinary;
    } cases[] = {{0.5f, 1.0f, 0.5f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        // New outputs for each case, because the last one compares the whole block with an
        // untouched one.
        auto out = std::make_unique<HeadPoseOutputs>();
        in->highPriorityPoseImportance = c.high;
        in->poseImportance = c.ordinary;
        updateHeadPose(*f.data, *f.state, *in, *out);
        EXPECT_EQ(out->highPriorityLimbControlImportance, c.expectHigh);
        EXPECT_EQ(out->limbControlImportance, c.expectOrdinary);
        if (c.expectOrdinary > 0.0f)
        {
            // The pose's end in the world: the neck at 1.4 plus 0.2.
            EXPECT_NEAR(out->limbControl.getEndTargetPosition().y, 1.6f, 1e-5f);
            EXPECT_NEAR(out->limbControl.getStiffness(), 0.5f * f.data->stiffness, 1e-4f);
        }
        if (c.expectHigh == 0.0f && c.expectOrdinary == 0.0f)
        {
            // A pose of importance 0 writes nothing, not even reset values.
            const auto fresh = std::make_unique<HeadPoseOutputs>();
            // Comparing the bytes also catches a write to a control whose importance stays 0,
            // which checking the importances would miss.
            EXPECT_EQ(std::memcmp(out.get(), fresh.get(), sizeof(HeadPoseOutputs)), 0);
        }
    }
}

// --- eyes --------------------------------------------------------------------

TEST(HeadLogic, EyesFirstStepLooksStraightAhead)
{
    HeadFixture f;
    f.network.lengthScale = 2.0f;
    // The fixture started this head at length scale 1. The eyes update is not given the network,
    // so the new scale has to reach it through the head's data, and that takes another start.
    startHead(f.network, 0, *f.data);
    auto in = std::make_unique<HeadEyesInputs>();
    auto data = std::make_unique<HeadEyesData>();
    auto out = std::make_unique<HeadEyesOutputs>();
    updateHeadEyes(*f.data, *f.state, *in, *data, *out);
    // The head is at x = 0 and faces +x, so the point lies at 0 + 4 x 2 = 8 and keeps the head's
    // height. The range is 5 x 2 = 10.
    EXPECT_FLOAT_EQ(out->focusPosition.x, 8.0f) << "P + 4 ls F";
    EXPECT_FLOAT_EQ(out->focusPosition.y, 1.6f);
    EXPECT_FLOAT_EQ(out->focusRange, 10.0f) << "5 ls";
    EXPECT_EQ(out->lookRequestImportance, 0.0f);

    auto fb = std::make_unique<HeadEyesFeedbackOutputs>();
    // Feedback is handed the eyes' data and nothing else, so it can report a direction just
    // because the update above has stored one.
    feedbackHeadEyes(*data, *fb);
    EXPECT_FLOAT_EQ(fb->focusDirection.x, 1.0f);
    EXPECT_EQ(fb->focusRangeImportance, 1.0f);
}

TEST(HeadLogic, EyesRequestWithoutUrgencyPassesOnWithImportanceOne)
{
    // Zero and negative urgency must behave alike: the request is handed on instead of being
    // followed by the eyes.
    for (float urgency : {0.0f, -1.0f})
    {
        HeadFixture f;
        auto in = std::make_unique<HeadEyesInputs>();
        in->lookRequest = LookRequest(QMP::Vector3(3.0f, 1.6f, 3.0f), 1.0f);
        in->lookRequest.urgency = urgency;
        // An importance below 1 shows that the output's 1 is set by the update and not copied from
        // the request.
        in->lookRequestImportance = 0.7f;
        auto data = std::make_unique<HeadEyesData>();
        auto out = std::make_unique<HeadEyesOutputs>();
        updateHeadEyes(*f.data, *f.state, *in, *data, *out);
        EXPECT_EQ(out->lookRequestImportance, 1.0f) << "urgency " << urgency;
        EXPECT_FLOAT_EQ(out->lookRequest.target.z, 3.0f);
        // The target lies at z = 3 and the look point starts straight ahead at z = 0, so any step
        // towards the target would show up in z.
        EXPECT_FLOAT_EQ(data->lookOffset.z, 0.0f) << "the look point does not move toward the target";
    }
}

// The look point is stored as an offset from the head. When it leaves the cone it is turned back
// to the boundary at the same distance, and when it is inside it is left alone.
TEST(HeadLogic, EyesKeepTheLookPointInsideTheViewCone)
{
    HeadFixture f;
    auto in = std::make_unique<HeadEyesInputs>();
    // Straight up from the head: 90 degrees off the cone's axis.
    in->lookRequest = LookRequest(QMP::Vector3(0.0f, 5.6f, 0.0f), 1.0f);
    in->lookRequest.urgency = 100.0f;
    in->lookRequestImportance = 1.0f;
    auto data = std::make_unique<HeadEyesData>();
    // This offset already equals the target minus the head, 5.6 - 1.6 = 4 straight up, so
    // following the target has nothing to add and the clamp alone decides the result.
    data->lookOffset = QMP::Vector3(0.0f, 4.0f, 0.0f);
    auto out = std::make_unique<HeadEyesOutputs>();
    updateHeadEyes(*f.data, *f.state, *in, *data, *out);
    const QMP::Vector3 d = data->lookOffset;
    // Turning the offset from 90 to 60 degrees off the axis gives about (2, 3.46, 0): 4 cos 60 and
    // 4 sin 60. The check on y makes sure that it ends on the side where it began.
    EXPECT_NEAR(d.magnitude(), 4.0f, 1e-4f) << "the same distance";
    EXPECT_NEAR(std::acos(d.x / d.magnitude()), kPi / 3.0f, 1e-4f) << "on the boundary";
    EXPECT_GT(d.y, 0.0f);

    // A point already inside stays where it is.
    HeadFixture g;
    // Relative to the head this target is (4, 1, 0), about 14 degrees off the axis and well inside
    // the cone. The offset starts there too, so neither following nor clamping may move it.
    in->lookRequest = LookRequest(QMP::Vector3(4.0f, 2.6f, 0.0f), 1.0f);
    auto inside = std::make_unique<HeadEyesData>();
    inside->lookOffset = QMP::Vector3(4.0f, 1.0f, 0.0f);
    updateHeadEyes(*g.data, *g.state, *in, *inside, *out);
    EXPECT_NEAR(inside->lookOffset.x, 4.0f, 1e-5f);
    EXPECT_NEAR(inside->lookOffset.y, 1.0f, 1e-5f);
}

// The angle is measured from straight behind the head, and the limit depends on the last answer. A
// target in view is lost inside 60 degrees, and a lost one comes back beyond 84, so a target near
// the edge does not flicker in and out.
TEST(HeadLogic, TargetBehindTheHeadNeedsTheWiderAngleToComeBackIntoView)
{
    HeadFixture f;
    const QMP::Vector3 p = f.headPosition();
    const float angle = f.state->reachLimit.angle; // 60 degrees
    // Places a target one unit from the head: 0 degrees is straight behind, and growing angles
    // swing it up until 90 is straight above.
    auto at = [&](float degreesFromBehind) {
        const float a = degreesFromBehind * kPi / 180.0f;
        return p + QMP::Vector3(-std::cos(a), std::sin(a), 0.0f);
    };
    // Carries the last answer from call to call by reference, so the order of the calls below is
    // part of the test.
    bool inView = true;
    EXPECT_TRUE(isTargetInView(*f.state, at(70.0f), 0.0f, inView));
    EXPECT_FALSE(isTargetInView(*f.state, at(50.0f), 0.0f, inView)) << "within the angle of straight behind";
    EXPECT_FALSE(inView);
    // Once out: 70 degrees from behind is inside 1.4 x 60 = 84.
    EXPECT_FALSE(isTargetInView(*f.state, at(70.0f), 0.0f, inView));
    // 90 is beyond 84, so the target is in view again. That brings back the 60-degree limit, and
    // the same 70 degrees that failed a moment ago now passes.
    EXPECT_TRUE(isTargetInView(*f.state, at(90.0f), 0.0f, inView));
    EXPECT_TRUE(isTargetInView(*f.state, at(70.0f), 0.0f, inView));
    (void)angle;
}

// --- point -------------------------------------------------------------------

TEST(HeadLogic, PointStartsFromTheHeadAndAsksNoTurnAtTheDefaultOrientation)
{
    HeadFixture f;
    auto in = std::make_unique<HeadPointInputs>();
    auto data = std::make_unique<HeadPointData>();
    // With zeroed bytes the point transform has no valid axes, so the update must build a whole
    // rotation itself and cannot lean on an identity start.
    std::memset(static_cast<void*>(data.get()), 0, sizeof(HeadPointData));
    auto out = std::make_unique<HeadPointOutputs>();
    auto fb = std::make_unique<HeadPointFeedbackOutputs>();

    // A look straight ahead (+x) of where the default pose puts the head
    // (the neck's place, the default end being the identity).
    in->lookRequest = LookRequest(QMP::Vector3(5.0f, 1.4f, 0.0f), 1.0f);
    in->lookRequestImportance = 1.0f;
    updateHeadPoint(f.network, *f.data, *f.state, *in, *data, *out);
    EXPECT_GT(out->limbControlImportance, 0.0f);
    EXPECT_NEAR(data->pointTM.xAxis.x, 1.0f, 1e-5f) << "a proper transform from an all-zero start";
    EXPECT_NEAR(data->pointTM.yAxis.magnitude(), 1.0f, 1e-5f);

    // Runs after the update because it works on the point transform that the update has just
    // stored in the data.
    feedbackHeadPoint(f.network, *f.data, *f.state, *in, *data, *fb);
    EXPECT_GT(fb->rotationRequestImportance, 0.0f);
    EXPECT_NEAR(fb->rotationRequest.request.magnitude(), 0.0f, 1e-3f) << "pointing where the default pose points";

    // No request: the point transform is marked unset, and the next feedback
    // restarts it from the head.
    in->lookRequestImportance = 0.0f;
    *out = HeadPointOutputs{};
    updateHeadPoint(f.network, *f.data, *f.state, *in, *data, *out);
    EXPECT_EQ(out->limbControlImportance, 0.0f);
    // A zero translation is the mark for unset. The next feedback call sees it and puts the
    // transform back at the head's height of 1.6.
    EXPECT_EQ(data->pointTM.translation.magnitudeSquared(), 0.0f);
    feedbackHeadPoint(f.network, *f.data, *f.state, *in, *data, *fb);
    EXPECT_FLOAT_EQ(data->pointTM.translation.y, 1.6f);
}

// --- avoid -------------------------------------------------------------------

TEST(HeadLogic, AvoidImportanceFromTheDepthInsideTheSafeDistance)
{
    // The expected values fit min(1, 4 x importance x depth), where depth is (0.5 - headX) / 0.5
    // and not below 0. Halfway in, the depth is 0.5, so 4 x 0.3 x 0.5 = 0.6; at the surface it is
    // 1, so 4 x 0.2 x 1 = 0.8.
    struct Case
    {
        const char* name;
        float headX; // the surface at x = 0, normal +x
        float importance;
        float expected;
    } cases[] = {
        {"at the surface", 0.0f, 0.2f, 0.8f},
        {"at the surface, full importance", 0.0f, 1.0f, 1.0f},
        {"beyond the safe distance", 0.6f, 1.0f, 0.0f},
        {"halfway in", 0.25f, 0.3f, 0.6f},
    };
    for (const Case& c : cases)
    {
        HeadFixture f;
        f.state->endTM.translation = QMP::Vector3(c.headX, 1.6f, 0.0f);
        auto in = std::make_unique<HeadAvoidInputs>();
        in->avoidTarget.position = QMP::Vector3(0.0f, 1.6f, 0.0f);
        in->avoidTarget.normal = QMP::Vector3(1.0f, 0.0f, 0.0f);
        in->avoidTargetImportance = c.importance;
        in->safeDistance = 0.5f;
        in->safeDistanceImportance = 1.0f;
        auto data = std::make_unique<HeadAvoidData>();
        auto out = std::make_unique<HeadAvoidOutputs>();
        // The data is new and the step is short, yet the full value is expected at once: the
        // importance does not ramp up over time.
        updateHeadAvoid(*f.data, *f.inputs, *f.state, *in, *data, *out, 1.0f / 60.0f);
        EXPECT_NEAR(out->limbControlImportance, c.expected, 1e-5f) << c.name;
    }
}

TEST(HeadLogic, AvoidStopsInTheStepItsImportanceFalls)
{
    HeadFixture f;
    auto in = std::make_unique<HeadAvoidInputs>();
    in->avoidTarget.position = QMP::Vector3(0.0f, 1.6f, 0.0f);
    in->avoidTarget.normal = QMP::Vector3(1.0f, 0.0f, 0.0f);
    in->avoidTargetImportance = 1.0f;
    auto data = std::make_unique<HeadAvoidData>();
    auto out = std::make_unique<HeadAvoidOutputs>();
    updateHeadAvoid(*f.data, *f.inputs, *f.state, *in, *data, *out, 0.1f);
    EXPECT_EQ(out->limbControlImportance, 1.0f);
    // A short and a long step must give the same result. If the control faded out, something would
    // be left after 0.01.
    for (float dt : {0.01f, 1.0f})
    {
        // Both steps start from a copy of the engaged data, so the first pass cannot wind down the
        // state that the second one needs.
        auto d = std::make_unique<HeadAvoidData>(*data);
        *out = HeadAvoidOutputs{};
        in->avoidTargetImportance = 0.0f;
        updateHeadAvoid(*f.data, *f.inputs, *f.state, *in, *d, *out, dt);
        EXPECT_EQ(out->limbControlImportance, 0.0f) << "dt " << dt;
    }
}

// --- dodge -------------------------------------------------------------------

TEST(HeadLogic, DodgeAHazardAtTheNeckUsesTheXAxis)
{
    // A hazard exactly at the neck gives no direction between the two, so the x axis stands in for
    // it. The sign of the velocity then decides alone: +1 counts as moving away and -1 as closing
    // in.
    struct Case
    {
        float velocityX;
        bool expectControl;
    } cases[] = {{1.0f, false}, {-1.0f, true}};
    for (const Case& c : cases)
    {
        HeadFixture f;
        auto in = std::make_unique<HeadDodgeInputs>();
        in->dodgeHazard.position = f.state->rootTM.translation; // at the neck
        in->dodgeHazard.velocity = QMP::Vector3(c.velocityX, 0.0f, 0.0f);
        in->dodgeHazard.radius = 0.5f;
        in->dodgeHazard.engageFlag = 1.0f;
        in->dodgeHazard.fadeTime = 0.5f;
        in->dodgeHazardImportance = 1.0f;
        auto data = std::make_unique<HeadDodgeData>();
        auto out = std::make_unique<HeadDodgeOutputs>();
        updateHeadDodge(f.network, *f.data, *f.state, *in, *data, *out, 0.1f);
        if (c.expectControl)
        {
            // Closing along -x onto a distance of 1e-10: the demand saturates
            // and the engaged control has the response from the first step.
            EXPECT_GT(data->dodgeResponse, 0.0f);
            // The amount is full here, so the response by itself gives the importance, capped at
            // 1. The fading test below has a partial amount and shows the product of the two.
            EXPECT_FLOAT_EQ(out->limbControlImportance, std::min(1.0f, data->dodgeResponse));
            EXPECT_GE(data->dodgeAmount, 1.0f);
        }
        else
        {
            EXPECT_EQ(out->limbControlImportance, 0.0f) << "moving away along the fallback direction";
            EXPECT_EQ(data->dodgeAmount, 0.0f);
        }
    }
}

// Starts in the middle of a dodge, with hand-set data and no hazard importance. The amount must
// run down over the fade time while the response, the demand and the last offset stay in use.
TEST(HeadLogic, DodgeFadesWithoutAHazardAndFeedbackWaitsForAResponse)
{
    HeadFixture f;
    auto data = std::make_unique<HeadDodgeData>();
    data->dodgeAmount = 1.0f;
    data->dodgeResponse = 0.8f;
    data->demand = QMP::Vector3(2.0f, 0.5f, 1.0f);
    data->dodgeOffset = QMP::Vector3(0.0f, 0.0f, 0.1f);
    auto in = std::make_unique<HeadDodgeInputs>();
    // The fade time is still read from the hazard input although the hazard itself has no
    // importance.
    in->dodgeHazard.fadeTime = 1.0f;
    auto out = std::make_unique<HeadDodgeOutputs>();
    updateHeadDodge(f.network, *f.data, *f.state, *in, *data, *out, 0.25f);
    // The amount drops by step over fade time: 1 - 0.25 / 1 = 0.75. The control's importance is
    // then 0.8 x 0.75 = 0.6.
    EXPECT_FLOAT_EQ(data->dodgeAmount, 0.75f);
    EXPECT_FLOAT_EQ(out->limbControlImportance, 0.8f * 0.75f) << "still moving toward the last offset";

    auto fb = std::make_unique<HeadDodgeFeedbackOutputs>();
    feedbackHeadDodge(*f.data, *f.state, *data, *fb);
    // Feedback follows the update, so it sees the faded amount: the y part of the demand times
    // 0.75 gives 0.375. The urgency is the x part of the demand, not faded.
    EXPECT_FLOAT_EQ(fb->translationRequestImportance, 0.5f * 0.75f);
    EXPECT_FLOAT_EQ(fb->translationRequest.urgency, 2.0f);

    // With the y part at 0 no translation is asked for, whatever the amount and the x part still
    // hold.
    data->demand.y = 0.0f;
    auto none = std::make_unique<HeadDodgeFeedbackOutputs>();
    feedbackHeadDodge(*f.data, *f.state, *data, *none);
    EXPECT_EQ(none->translationRequestImportance, 0.0f);
}

// --- the head's merge, in a network ---------------------------------------------

TEST(HeadWiring, HighPriorityPoseReplacesEverythingBelowIt)
{
    auto network = std::make_unique<MyNetwork>(3u);
    network->create(nullptr, -1);
    Head* head = network->heads(0);
    // These refer to the modules' own output blocks, so what is written through them is what the
    // head's wiring reads.
    HeadPoseOutputs& pose = *head->pose()->block<kBlockOutputs>();
    HeadSupportOutputs& support = *head->support()->block<kBlockOutputs>();
    // The stiffness values 2, 3 and 5 serve as labels: the merged stiffness tells which control
    // came through.
    pose.limbControl.reinit(2.0f, 1.0f, 0.0f);
    pose.limbControlImportance = 1.0f;
    // Calls the merge by itself, without updating the pose or support modules, so it sees exactly
    // the outputs written here.
    head->moduleWiring()->combineOutputs(head);
    HeadOutputs& out = *head->block<kBlockOutputs>();
    EXPECT_EQ(out.limbControlImportance, 1.0f);
    EXPECT_FLOAT_EQ(out.limbControl.getStiffness(), 2.0f) << "only the pose: its control";

    support.limbControl.reinit(3.0f, 1.0f, 0.0f);
    support.limbControlImportance = 0.5f;
    // The pose at 2 and the support at 3 are both still active. A result of exactly 5 shows that a
    // high-priority control of importance 1 replaces them instead of being blended with them.
    pose.highPriorityLimbControl.reinit(5.0f, 1.0f, 0.0f);
    pose.highPriorityLimbControlImportance = 1.0f;
    head->moduleWiring()->combineOutputs(head);
    EXPECT_FLOAT_EQ(out.limbControl.getStiffness(), 5.0f);
    EXPECT_EQ(out.limbControlImportance, 1.0f);
}

TEST(HeadWiring, AvoidTargetNormalComesOutUnit)
{
    auto network = std::make_unique<MyNetwork>(3u);
    network->create(nullptr, -1);
    HeadAvoidBehaviourInterfaceOutputs& src = *network->headAvoidBehaviourInterface()->block<kBlockOutputs>();
    HeadAvoid* avoid = network->heads(0)->avoid();
    HeadAvoidInputs& in = *avoid->block<kBlockInputs>();
    // A zero normal cannot be normalised and falls back to the x axis. (0, 3, 4) has length 5 and
    // becomes (0, 0.6, 0.8).
    struct Case
    {
        QMP::Vector3 normal;
        QMP::Vector3 expected;
    } cases[] = {{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, {{0.0f, 3.0f, 4.0f}, {0.0f, 0.6f, 0.8f}}};
    for (const Case& c : cases)
    {
        src.avoidTarget.normal = c.normal;
        src.avoidTargetImportance = 1.0f;
        avoid->moduleWiring()->combineInputs(avoid);
        EXPECT_FLOAT_EQ(in.avoidTarget.normal.x, c.expected.x);
        EXPECT_FLOAT_EQ(in.avoidTarget.normal.y, c.expected.y);
        EXPECT_FLOAT_EQ(in.avoidTarget.normal.z, c.expected.z);
        EXPECT_EQ(in.avoidTarget.normal.w, 0.0f);
    }
}

TEST(HeadWiring, LookRequestsWinnerTakesAllAndPosesMergeByPriority)
{
    auto network = std::make_unique<MyNetwork>(3u);
    network->create(nullptr, -1);
    Head* head = network->heads(0);

    // Eyes: the greater importance wins; a tie goes to the later edge (the
    // reach-for-world request after the look interface's target).
    LookBehaviourInterfaceOutputs& look = *network->lookBehaviourInterface()->block<kBlockOutputs>();
    ReachForWorldBehaviourInterfaceOutputs& reach = *network->reachForWorldBehaviourInterface()->block<kBlockOutputs>();
    look.lookTarget.target = QMP::Vector3(1.0f, 0.0f, 0.0f);
    reach.lookRequest.target = QMP::Vector3(2.0f, 0.0f, 0.0f);
    struct Case
    {
        float look, reach, expectedX, expectedImportance;
    } cases[] = {{0.9f, 0.5f, 1.0f, 0.9f}, {0.5f, 0.5f, 2.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        // The block is reset for each case. The last case expects a target x of 0, and without the
        // reset the 2 from the tie could still be there when neither source has importance.
        HeadEyesInputs& in = *head->eyes()->block<kBlockInputs>();
        in = HeadEyesInputs{};
        look.lookTargetImportance = c.look;
        reach.lookRequestImportance = c.reach;
        head->eyes()->moduleWiring()->combineInputs(head->eyes());
        EXPECT_EQ(in.lookRequest.target.x, c.expectedX) << c.look << " " << c.reach;
        EXPECT_EQ(in.lookRequestImportance, c.expectedImportance);
    }

    // Pose: the ordinary pose comes out orthonormal; the shield's pose is a
    // high-priority pose.
    AnimateBehaviourInterfaceOutputs& animate = *network->animateBehaviourInterface()->block<kBlockOutputs>();
    // An x axis of length 3 in slot 2, the head's slot among the limbs, gives the merge something
    // to orthonormalise.
    animate.posesLayer0[2].poseTransform.xAxis = QMP::Vector3(3.0f, 0.0f, 0.0f);
    animate.posesLayer0Importance[2] = 1.0f;
    ShieldBehaviourInterfaceOutputs& shield = *network->shieldBehaviourInterface()->block<kBlockOutputs>();
    shield.poses[2].stiffnessScale = 0.25f;
    shield.posesImportance[2] = 0.7f;
    head->pose()->moduleWiring()->combineInputs(head->pose());
    const HeadPoseInputs& pose = *head->pose()->block<kBlockInputs>();
    EXPECT_NEAR(pose.pose.poseTransform.xAxis.magnitude(), 1.0f, 1e-6f);
    // The shield is the one high-priority source set here, so its importance and stiffness scale
    // must arrive unchanged.
    EXPECT_EQ(pose.highPriorityPoseImportance, 0.7f);
    EXPECT_EQ(pose.highPriorityPose.stiffnessScale, 0.25f);
}

// These interfaces gather their feedback inputs from other modules' feedback blocks, so the values
// are written there directly and no update is run.
TEST(InterfaceWirings, EyesAndHoldInterfacesReadTheHeadAndArms)
{
    auto network = std::make_unique<MyNetwork>(3u);
    network->create(nullptr, -1);
    HeadEyesFeedbackOutputs& eyes = *network->heads(0)->eyes()->block<kBlockFeedbackOutputs>();
    eyes.focusDirection = QMP::Vector3(0.0f, 1.0f, 0.0f);
    eyes.focusDirectionImportance = 1.0f;
    eyes.focusPosition = QMP::Vector3(5.0f, 0.0f, 0.0f);
    eyes.focusPositionImportance = 1.0f;
    eyes.focusRange = 6.0f;
    eyes.focusRangeImportance = 1.0f;
    EyesBehaviourInterface* interface = network->eyesBehaviourInterface();
    interface->moduleWiring()->combineFeedbackInputs(interface);
    const EyesBehaviourInterfaceFeedbackInputs& in = *interface->block<kBlockFeedbackInputs>();
    EXPECT_EQ(in.gazeDirection.y, 1.0f) << "the gaze is the focus direction";
    EXPECT_EQ(in.focusPoint.x, 5.0f);
    EXPECT_EQ(in.focusDistance, 6.0f);

    // Just the second arm is constrained, so a mix-up of the arm indices would show in the checks
    // on both entries.
    network->arms(1)->block<kBlockFeedbackInputs>()->isConstrained = true;
    network->arms(1)->block<kBlockFeedbackInputs>()->isConstrainedImportance = 1.0f;
    // The two hold interfaces are different classes, so they are reached through the module base.
    // Reading both blocks as one type relies on their sharing the same feedback input layout.
    for (SR::Module* hold : {static_cast<SR::Module*>(network->holdBehaviourInterface()),
                             static_cast<SR::Module*>(network->holdActionBehaviourInterface())})
    {
        static_cast<ModuleWiring*>(hold->getWiring())->combineFeedbackInputs(hold);
        const auto* fb = static_cast<const HoldBehaviourInterfaceFeedbackInputs*>(
            blocksOf(hold)->getBlock(kBlockFeedbackInputs));
        EXPECT_FALSE(fb->armConstrained[0]);
        EXPECT_TRUE(fb->armConstrained[1]);
        EXPECT_EQ(fb->armConstrainedImportance[1], 1.0f);
    }

    // The same constraint means the character holds on: no shielding.
    ShieldBehaviourInterface* shield = network->shieldBehaviourInterface();
    shield->moduleWiring()->combineFeedbackInputs(shield);
    EXPECT_TRUE(shield->block<kBlockFeedbackInputs>()->holdOrFallActive);
    // Just the flag is cleared and its importance stays 1, so the shield has to look at the flag's
    // value too. The input block is not reset either, which means the second merge must itself
    // take back the true left by the first.
    network->arms(1)->block<kBlockFeedbackInputs>()->isConstrained = false;
    shield->moduleWiring()->combineFeedbackInputs(shield);
    EXPECT_FALSE(shield->block<kBlockFeedbackInputs>()->holdOrFallActive);
    EXPECT_EQ(shield->block<kBlockFeedbackInputs>()->holdOrFallActiveImportance, 0.0f);
}

// A safe distance of 0 leaves only the sign of the depth (never 0/0).
TEST(HeadLogic, AvoidWithAZeroSafeDistanceStaysFinite)
{
    // With a safe distance of 0 the surface itself counts as outside: a head 0.1 behind it gives
    // 1, while one exactly on it gives 0. With the distance of 0.5 used above, the surface was the
    // point of full depth.
    struct Case
    {
        float headX, expected;
    } cases[] = {{-0.1f, 1.0f}, {0.0f, 0.0f}, {0.2f, 0.0f}};
    for (const Case& c : cases)
    {
        HeadFixture f;
        f.state->endTM.translation = QMP::Vector3(c.headX, 1.6f, 0.0f);
        auto in = std::make_unique<HeadAvoidInputs>();
        in->avoidTarget.position = QMP::Vector3(0.0f, 1.6f, 0.0f);
        in->avoidTarget.normal = QMP::Vector3(1.0f, 0.0f, 0.0f);
        in->avoidTargetImportance = 1.0f;
        in->safeDistanceImportance = 1.0f; // safe distance 0
        auto data = std::make_unique<HeadAvoidData>();
        auto out = std::make_unique<HeadAvoidOutputs>();
        updateHeadAvoid(*f.data, *f.inputs, *f.state, *in, *data, *out, 1.0f / 60.0f);
        EXPECT_EQ(out->limbControlImportance, c.expected) << c.headX;
        // The amount is kept in the data passed to the update, so a value that is not finite would
        // outlast this step.
        EXPECT_TRUE(std::isfinite(data->avoidAmount));
    }
}
