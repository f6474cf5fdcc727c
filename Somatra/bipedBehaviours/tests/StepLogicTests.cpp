/*
 * Checks the logic that steps a leg or an arm, first through the free functions and then inside a
 * built behaviour network. The feedback call aims the step: it turns a requested or predicted
 * target into an end target, direction and length kept in the step's data. The update call then
 * decides whether to step and writes the limb control that lifts and lowers the end towards that
 * target. Because the data outlives both calls, the order of calls matters, and tests that skip
 * one half write its results by hand. The later tests follow the same path through module
 * junctions, entry points and the root's passes.
 */
#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Balance/StepLogic.h"

#include "QMBipedBehaviours/Behaviours/InterfaceLogic.h"

#include "QMBipedBehaviours/Network/Modules.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace QMBipedBehaviours;
using somatratest::expectNear;

namespace {

// Two legs and two arms, y up, unit scales.
MyNetworkData stepNetwork()
{
    // The module tests assign this record over the network's own data after create, so whatever
    // they need beyond these fields, such as mass or default strength, has to be set after that
    // assignment.
    MyNetworkData network;
    network.timeScale = 1.0f;
    network.lengthScale = 1.0f;
    network.numArms = 2;
    network.numLegs = 2;
    network.upDirection = QMP::Vector3(0.0f, 1.0f, 0.0f);
    network.gravityDirection = QMP::Vector3(0.0f, -1.0f, 0.0f);
    return network;
}

StepLimb unitLeg()
{
    // The expected values build on these numbers: stiffness is a product that starts from the
    // strength of 10, and the compensation of 2 reappears as the drive compensation once the end
    // is partly unloaded.
    StepLimb limb;
    limb.limbStrength = 10.0f;
    limb.limbDampingRatio = 1.0f;
    limb.limbCompensation = 2.0f;
    limb.endSupportedTime = -1.0f; // in the air
    limb.endSupportAmount = 0.0f;
    return limb;
}

// A step from the origin 0.5 m along +z; the other foot at the origin.
struct StepFixture
{
    // The step's data is what persists between calls. The limb, the measured state and the inputs
    // stay as the test left them, and the two output records are replaced before each call made
    // through the helpers.
    MyNetworkData network = stepNetwork();
    StepLimb limb = unitLeg();
    std::unique_ptr<LimbFeedbackInputs> state = std::make_unique<LimbFeedbackInputs>();
    std::unique_ptr<LimbStepInputs> in = std::make_unique<LimbStepInputs>();
    std::unique_ptr<LimbStepOutputs> out = std::make_unique<LimbStepOutputs>();
    std::unique_ptr<LimbStepFeedbackOutputs> fbOut = std::make_unique<LimbStepFeedbackOutputs>();
    LimbStepData data;

    StepFixture()
    {
        // Both switches matter: without stepEnabled, stepNow has no effect, and without stepNow
        // some target has to ask for the step.
        in->stepEnabled = true;
        in->stepNow = true;
        StepParameters& p = in->stepParameters;
        p.liftHeight = 0.3f;
        p.liftFallOff = 0.1f;
        p.maxLift = 1.0f;
        p.maxLower = 0.1f;
        p.maxStepLength = 0.8f;
        p.referenceStepLength = 0.2f;
        p.lowerSpeed = 0.5f;
        p.stepStiffness = 1.0f;
        p.stepDampingRatio = 1.0f;
        // Target, direction and length are normally results of the feedback. Writing them here
        // lets the update tests run without a feedback call; they must agree with each other, here
        // 0.5 m along +z.
        data.endTarget = QMP::Vector3(0.0f, 0.0f, 0.5f);
        data.stepDirection = QMP::Vector3(0.0f, 0.0f, 1.0f);
        data.stepLength = 0.5f;
        state->rootTM.translation = QMP::Vector3(0.0f, 0.9f, 0.0f);
    }
    // Moves the end along the step's line, so z / 0.5 is the fraction covered: 0.1 gives 0.2. It
    // leaves endCentre alone, so a feedback test that needs the other foot in a known place must
    // set that as well.
    void placeEnd(float z) { state->endTM.translation = QMP::Vector3(0.0f, 0.0f, z); }
    // Clearing the outputs first means that a control importance of 0 afterwards shows that this
    // call wrote no control, not that an earlier one did. The data is kept, so consecutive calls
    // advance one and the same step.
    void update(float dt = 0.1f)
    {
        *out = LimbStepOutputs();
        updateStep(limb, *state, network, *in, *out, data, dt, StepType::leg);
    }
    // The cleared record makes an importance of 0 mean "not written by this call". Direct calls to
    // feedbackStep skip this clearing.
    void feedback()
    {
        *fbOut = LimbStepFeedbackOutputs();
        feedbackStep(limb, *state, network, *in, *fbOut, data, StepType::leg);
    }
    // Reads the point the control aims at, with lift, lowering and offset included, which differs
    // from data.endTarget. It means something after an update that wrote a control.
    QMP::Vector3 target() const { return out->limbControl.getEndTargetPosition(); }
};

} // namespace

TEST(StepUpdate, TheFirstUpdateLiftsTheFullAmountAndLaterOnesShrinkWithTheStepLength)
{
    // The first update starts the step and the second continues it, so the two calls use different
    // formulas although the foot has not moved.
    StepFixture f;
    f.placeEnd(0.1f); // a fifth of the way
    f.update(0.1f);
    ASSERT_TRUE(f.data.isStepping);
    EXPECT_EQ(f.out->limbControlImportance, 1.0f);
    // 0.3 x (1 - 0.2), no fall-off, no lowering, no length reduction yet.
    expectNear(f.target(), QMP::Vector3(0.0f, 0.24f, 0.5f));
    EXPECT_TRUE(f.data.liftedOff) << "the end no longer fully supported";
    EXPECT_FLOAT_EQ(f.data.stepTime, 0.1f);

    // Lifted off: 0.24 - (0.1 x 0.04 + min(1, 0.2 / 0.51) x 0.5 x 0.1), then
    // times 0.5 / 0.8.
    f.update(0.1f);
    // The 0.1 s is the step time the first update left behind. In numbers: 0.004 + 0.0196 is taken
    // from 0.24, leaving 0.2164, and the ratio of the step's length to the longest step, 0.625,
    // brings that to about 0.135.
    const float lift = (0.24f - (0.1f * 0.04f + (0.2f / 0.51f) * 0.5f * 0.1f)) * (0.5f / 0.8f);
    expectNear(f.target(), QMP::Vector3(0.0f, lift, 0.5f));
}

TEST(StepUpdate, LoweringStopsAtMaxLowerAndAimsAQuarterOfItFurtherAlong)
{
    // One ordinary update has to come first, because the opening update of a step applies no
    // lowering; it also marks the end as lifted off.
    StepFixture f;
    f.placeEnd(0.4f);
    f.update();
    // At a lowerSpeed of 0.5 this much time asks for metres of lowering, so maxLower decides the
    // result. The height is the full -0.1: the 0.5 / 0.8 that shrinks a lift is not applied to the
    // limit, or it would be -0.0625.
    f.data.stepTime = 100.0f; // lowered far past the limit
    f.update();
    // -0.1 below the target, and 0.025 further along +z.
    expectNear(f.target(), QMP::Vector3(0.0f, -0.1f, 0.525f));
    EXPECT_EQ(f.out->limbControl.getEffectorValueA(), 1.0f) << "the lifted scale factor only while lifting";
}

TEST(StepUpdate, CompensationOnlyWhileTheEndIsLiftedOffAPartialSupport)
{
    // With the foot at the start of the step the lift is the full 0.3, so both updates are in the
    // lifting phase and the support amount is what changes between them.
    StepFixture f;
    f.placeEnd(0.0f);
    f.in->stepParameters.stepScaleFactor = 0.7f;
    // endSupportedTime stays at -1, so the raised support amount does not read as a touch-down; it
    // just keeps the end from counting as lifted off, and the compensation stays 0.
    f.limb.endSupportAmount = 1.0f; // still loaded
    f.update();
    EXPECT_EQ(f.out->limbControl.getDriveCompensation(), 0.0f);
    EXPECT_FLOAT_EQ(f.out->limbControl.getEffectorValueA(), 0.7f) << "lifting, loaded or not";
    // Half support counts as lifted off, and the limb's own compensation of 2 goes through
    // unscaled.
    f.limb.endSupportAmount = 0.5f;
    f.update();
    EXPECT_FLOAT_EQ(f.out->limbControl.getDriveCompensation(), 2.0f);
}

TEST(StepUpdate, TouchDownEndsTheStepInTheSameUpdate)
{
    // The first update runs in the air so that liftedOff is set. A standing foot is supported as
    // well when its step begins, so support by itself cannot be the sign that the step is over.
    StepFixture f;
    f.placeEnd(0.45f);
    f.update();
    ASSERT_TRUE(f.data.liftedOff);
    // stepNow is still true here, yet the update that ends the step does not begin a new one; the
    // importance of 0 then leaves the leg without a step control.
    f.limb.endSupportedTime = 0.05f; // resting again, not sliding along
    f.update();
    EXPECT_FALSE(f.data.isStepping);
    EXPECT_FALSE(f.data.stepToTarget);
    EXPECT_EQ(f.data.stepLength, 0.0f);
    EXPECT_EQ(f.out->limbControlImportance, 0.0f) << "no control this step";
    EXPECT_FALSE(f.out->endJointControlled);

    // Still sliding forward at 0.2 m/s relative to the ground: not yet.
    StepFixture g;
    // Same place and same support as before, so the foot's speed along the step direction is the
    // one difference that keeps the step going.
    g.placeEnd(0.45f);
    g.update();
    g.limb.endSupportedTime = 0.05f;
    g.state->endPartState.pointVelocity = QMP::Vector3(0.0f, 0.0f, 0.2f);
    g.update();
    EXPECT_TRUE(g.data.isStepping);
}

TEST(StepUpdate, TheControlCarriesTheStepParameters)
{
    StepFixture f;
    f.placeEnd(0.0f);
    // Values differ from the fixture's so that a field left at its earlier value shows up.
    StepParameters& p = f.in->stepParameters;
    p.controlIndex = 3;
    p.stepAuxiliaryFactor = 0.25f;
    p.stepStrengthFactor = 0.5f;
    p.stepStiffness = 0.5f;
    // A reduction is the share taken away: 0.2 leaves 0.8, and the stiffness becomes 10 x 0.5 x
    // 0.8 = 4. Entry 0 applies because this limb has index 0.
    p.legStiffnessReductions[0] = 0.2f;
    f.update();
    const LimbControl& ctl = f.out->limbControl;
    // The integer index travels in the control as a float, hence the comparison with 3.0f.
    EXPECT_EQ(ctl.getTargetPartIndex(), 3.0f);
    EXPECT_EQ(ctl.getAuxiliaryGain(), 0.25f);
    EXPECT_NEAR(ctl.getDampingScaleWeight(), 0.5f, 1e-6f);
    EXPECT_NEAR(ctl.getStiffness(), 10.0f * 0.5f * 0.8f, 1e-5f);
    EXPECT_EQ(ctl.getGravityCompensation(), 0.0f) << "the stepping end does not support";
    EXPECT_FLOAT_EQ(ctl.getSkinWidth(), 0.2f);
    EXPECT_TRUE(f.out->endJointControlled);
    // The root target is the measured root position, so the stepping leg asks for no movement of
    // the pelvis.
    expectNear(ctl.getRootTargetPosition(), QMP::Vector3(0.0f, 0.9f, 0.0f));
}

TEST(StepUpdate, StepsOnlyWhenEnabledWantedAndWithTwoLimbs)
{
    struct Case
    {
        const char* name;
        bool enabled;
        bool stepNow;
        float requestedImportance;
        bool stepToTarget;
        float supportImportance;
        uint32_t numLegs;
        bool steps;
    };
    // A step needs the switch, two limbs and a reason. The reason can be stepNow, a requested
    // target with importance, or a target step that still has a support frame; the last two pairs
    // of rows take one condition away at a time.
    const Case cases[] = {
        {"asked", true, true, 0.0f, false, 0.0f, 2, true},
        {"disabled", false, true, 0.0f, false, 0.0f, 2, false},
        {"one leg", true, true, 0.0f, false, 0.0f, 1, false},
        {"a requested target", true, false, 1.0f, false, 0.0f, 2, true},
        {"going on to a requested target", true, false, 0.0f, true, 1.0f, 2, true},
        {"a target step without a support frame", true, false, 0.0f, true, 0.0f, 2, false},
        {"not wanted", true, false, 0.0f, false, 1.0f, 2, false},
    };
    for (const Case& c : cases)
    {
        // A fresh fixture for each row keeps a step started by one case from carrying over into
        // the next through the data.
        StepFixture f;
        f.placeEnd(0.0f);
        f.in->stepEnabled = c.enabled;
        f.in->stepNow = c.stepNow;
        f.in->requestedTargetImportance = c.requestedImportance;
        f.in->supportTMImportance = c.supportImportance;
        f.data.stepToTarget = c.stepToTarget;
        // The row without a support frame therefore begins in mid-step, and shows that such a step
        // gets no control once the frame's importance is gone.
        f.data.isStepping = c.stepToTarget; // a target step already under way
        f.network.numLegs = c.numLegs;
        f.update();
        EXPECT_EQ(f.out->limbControlImportance, c.steps ? 1.0f : 0.0f) << c.name;
    }
}

// A leg whose step strength is 0 would step with no stiffness, its control
// winning over its support, and go limp under the body: it neither steps
// nor offers the balance a step; any other strength steps.
TEST(StepUpdate, ALegWithoutStepStrengthNeitherStepsNorOffersAStep)
{
    struct Case
    {
        // The strength left is 1 - reduction: 1.0 leaves 0 and 1.5 leaves -0.5, both of which
        // count as none, while 0.5 leaves a stiffness of 5 and 0.0 the full 10.
        float reduction;
        bool steps;
    };
    for (const Case c : {Case{1.0f, false}, Case{1.5f, false}, Case{0.5f, true}, Case{0.0f, true}})
    {
        SCOPED_TRACE(c.reduction);
        StepFixture f;
        f.placeEnd(0.0f);
        f.in->stepParameters.legStiffnessReductions[0] = c.reduction;
        // The feedback reports a step length with importance when a step is recommended, so
        // without this the last two expectations could not tell a refusing leg from one that was
        // not asked.
        f.in->stepRecommended = true;
        // Starting in mid-step also covers a leg that loses its strength while stepping: the
        // update has to clear isStepping, not merely decline to start.
        f.data.isStepping = true; // a step under way
        f.data.stepToTarget = true;
        f.data.requestedTarget = QMP::Vector3(0.0f, 0.0f, 0.4f);
        // With the foot at the origin this puts the other foot at x = 0.2. The requested target is
        // then about 0.45 m from it, inside the 0.8 m limit, so its length is no ground for
        // refusal.
        f.state->endCentre = QMP::Vector3(0.1f, 0.0f, 0.0f);
        f.update();
        EXPECT_EQ(f.out->limbControlImportance, c.steps ? 1.0f : 0.0f);
        EXPECT_EQ(f.data.isStepping, c.steps);
        if (c.steps)
        {
            EXPECT_GT(f.out->limbControl.getStiffness(), 0.0f);
        }
        // Puts the leg back to idle so that the feedback is asked whether it would offer a new
        // step, not how a running one is doing.
        f.data.isStepping = false;
        f.feedback();
        EXPECT_EQ(f.fbOut->stepLengthImportance, c.steps ? 1.0f : 0.0f);
        EXPECT_EQ(f.fbOut->isSteppingImportance, c.steps ? 1.0f : 0.0f);
    }
}

// Step lengths and limits of 0 give finite, bounded lifts.
TEST(StepUpdate, ZeroLengthsAndLimitsGiveAFiniteBoundedLift)
{
    // The first round zeroes just the longest step, which the lift is divided by. The second also
    // zeroes the step's own length, which the covered fraction is divided by, with the target
    // placed under the foot to match.
    for (const bool zeroStep : {false, true})
    {
        StepFixture f;
        f.placeEnd(0.2f);
        f.in->stepParameters.maxStepLength = 0.0f;
        if (zeroStep)
        {
            f.data.stepLength = 0.0f;
            f.data.endTarget = QMP::Vector3(0.0f, 0.0f, 0.2f);
        }
        f.update();
        // The length ratio comes in after the opening update, so a single call would not reach the
        // division by maxStepLength.
        f.update();
        const QMP::Vector3 t = f.target();
        ASSERT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z)) << zeroStep;
        // The bounds are -maxLower and maxLift from the fixture; the small margin allows for
        // rounding at the lower one.
        EXPECT_GE(t.y, -0.1f - 1e-6f);
        EXPECT_LE(t.y, 1.0f);
    }
}

TEST(StepFeedback, GroundPlaneRefusesProjectsOrLowersTheTarget)
{
    struct Case
    {
        // Height of the end, height of the other foot and whether a step is running together
        // choose between refusing, projecting and lowering. In the second row a target at 0.5
        // drops to 0 on the plane; in the third it drops to the foot's 0.2.
        const char* name;
        float endHeight;   // above the plane y = 0
        float otherHeight; // the other foot, which the target is levelled to
        bool stepping;
        bool refused;
        float targetHeight; // when not refused
    };
    const Case cases[] = {
        {"end just below, target above: refused", -0.1f, 0.5f, false, true, 0.0f},
        {"end well below: projected onto the plane", -0.4f, 0.5f, false, false, 0.0f},
        {"stepping, end above: no higher than the end", 0.2f, 0.5f, true, false, 0.2f},
        {"idle, end above: refused", 0.2f, 0.5f, false, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        StepFixture f;
        // The first three entries are the plane's normal and the fourth its offset. With the
        // offset left at 0 this is the ground at y = 0; a plane left at its default has no normal
        // and switches the test off.
        f.in->stepParameters.groundPlane[1] = 1.0f;
        f.state->endTM.translation = QMP::Vector3(0.0f, c.endHeight, 0.0f);
        const QMP::Vector3 other(0.3f, c.otherHeight, 0.0f);
        // The state holds the mean of both ends, and the feedback recovers the other foot as 2 x
        // mean - own end. Setting endCentre directly to the other foot would place it twice as far
        // away.
        f.state->endCentre = (f.state->endTM.translation + other) * 0.5f;
        f.data.stepToTarget = true;
        // The height of 2 is dropped in favour of the other foot's height. The target lies 0.4 m
        // from that foot, inside the 0.8 m limit, so z must come out unchanged and just the height
        // tells the cases apart.
        f.data.requestedTarget = QMP::Vector3(0.3f, 2.0f, 0.4f);
        f.data.isStepping = c.stepping;
        f.feedback();
        // The limit is reported whether the step is refused or merely corrected, so a reader needs
        // isSteppingImportance to tell the two apart.
        EXPECT_TRUE(f.fbOut->stepLimited) << c.name;
        EXPECT_EQ(f.fbOut->stepLimitedImportance, 1.0f) << c.name;
        if (c.refused)
        {
            EXPECT_EQ(f.fbOut->isSteppingImportance, 0.0f) << c.name << ": nothing else written";
            continue;
        }
        EXPECT_NEAR(f.data.endTarget.y, c.targetHeight, 1e-5f) << c.name;
        EXPECT_NEAR(f.data.endTarget.z, 0.4f, 1e-5f) << c.name;
        EXPECT_EQ(f.fbOut->isSteppingImportance, 1.0f) << c.name;
    }

    // No plane: no test at all.
    StepFixture f;
    // The same heights as the first, refused row: 2 x 0.2 + 0.1 puts the other foot at 0.5. The
    // missing plane is what lets the step through.
    f.state->endTM.translation = QMP::Vector3(0.0f, -0.1f, 0.0f);
    f.state->endCentre = QMP::Vector3(0.15f, 0.2f, 0.0f);
    f.data.stepToTarget = true;
    f.data.requestedTarget = QMP::Vector3(0.3f, 2.0f, 0.4f);
    f.feedback();
    EXPECT_FALSE(f.fbOut->stepLimited);
    EXPECT_EQ(f.fbOut->stepLimitedImportance, 0.0f);
}

TEST(StepFeedback, TargetsBeyondTheLongestStepLieOnItsCircle)
{
    StepFixture f;
    f.state->endTM.translation = QMP::Vector3(0.1f, 0.0f, 0.0f);
    f.state->endCentre = QMP::Vector3(0.05f, 0.0f, 0.0f); // the other foot at the origin
    f.data.stepToTarget = true;
    // Levelled to the other foot this is (3, 0, 4), 5 m away; scaled to the longest step of 0.8 it
    // becomes (0.48, 0, 0.64).
    f.data.requestedTarget = QMP::Vector3(3.0f, 1.0f, 4.0f);
    f.feedback();
    expectNear(f.data.otherEndsCentre, QMP::Vector3(0.0f, 0.0f, 0.0f));
    expectNear(f.data.endTarget, QMP::Vector3(0.48f, 0.0f, 0.64f));
    // Idle: the step is measured from where the end stands.
    expectNear(f.data.startOffset, QMP::Vector3(0.1f, 0.0f, 0.0f));
    // The limit is measured from the other foot but the length from the foot that steps: (0.38, 0,
    // 0.64) is about 0.744 m, not 0.8.
    const QMP::Vector3 v = f.data.endTarget - f.state->endTM.translation;
    EXPECT_NEAR(f.data.stepLength, v.magnitude(), 1e-5f);
    expectNear(f.data.stepDirection, v * (1.0f / v.magnitude()));
    EXPECT_EQ(f.fbOut->stepLengthImportance, 0.0f) << "stepping not recommended";
    // The length was already in the data after the first call; the recommendation decides whether
    // it is also reported with importance.
    f.in->stepRecommended = true;
    f.feedback();
    EXPECT_NEAR(f.fbOut->stepLength, v.magnitude(), 1e-5f);
    EXPECT_EQ(f.fbOut->stepLengthImportance, 1.0f);
}

TEST(StepFeedback, ForTwoArmsTheOtherEndsCentreIsTheOtherHand)
{
    StepFixture f;
    const QMP::Vector3 own(0.5f, 1.0f, 0.25f);
    const QMP::Vector3 other(-0.5f, 1.5f, 0.75f);
    f.state->endTM.translation = own;
    // The mean is (0, 1.25, 0.5), and twice that minus the own hand gives (-0.5, 1.5, 0.75) back.
    // The height must survive too, since hands need not be level.
    f.state->endCentre = (own + other) * 0.5f;
    f.data.stepToTarget = true;
    f.data.requestedTarget = other;
    // Called directly because the fixture's helper passes the leg type.
    feedbackStep(f.limb, *f.state, f.network, *f.in, *f.fbOut, f.data, StepType::arm);
    EXPECT_FLOAT_EQ(f.data.otherEndsCentre.x, other.x);
    EXPECT_FLOAT_EQ(f.data.otherEndsCentre.y, other.y);
    EXPECT_FLOAT_EQ(f.data.otherEndsCentre.z, other.z);
}

TEST(StepFeedback, PredictedTargetWeighsThePoseOffsetAgainstTheCentreOfMass)
{
    StepFixture f;
    f.state->rootTM.xAxis = QMP::Vector3(0.0f, 0.0f, 1.0f); // facing +z: sideways is x
    f.state->endTM.translation = QMP::Vector3(0.0f, 0.0f, 0.0f);
    f.state->endCentre = QMP::Vector3(0.0f, 0.0f, 0.0f);
    // No target is requested in this test, so the feedback predicts one from the body's motion and
    // the balance pose.
    f.in->bodyDynamicState = DynamicState(1.0f);
    f.in->bodyDynamicState.setPosition(QMP::Vector3(0.05f, 1.0f, 0.0f));
    // The pose offset runs from the pose's root to its foot, 0.1 m sideways, and poseOffsetScale
    // doubles it to 0.2. The sum below comes to 0.295, well inside the longest step, so no
    // clamping hides an error.
    f.in->poseEndTMs[0].translation = QMP::Vector3(0.1f, 0.0f, 0.0f);
    f.in->poseRootTM.translation = QMP::Vector3(0.0f, 0.9f, 0.0f);
    f.in->poseEndTMsImportance[0] = 1.0f;
    StepParameters& p = f.in->stepParameters;
    p.poseOffsetScale = 2.0f;
    p.comOffsetScale = 1.0f;
    f.feedback();
    // pose offset (0.2, 0, 0), weight 1 - 0.05 / 2, plus the sideways
    // centre-of-mass offset (0.05, 0, 0) and the centre of mass itself.
    EXPECT_NEAR(f.data.endTarget.x, 0.05f + 0.05f + 0.2f * 0.975f, 1e-5f);
    EXPECT_NEAR(f.data.endTarget.y, 0.0f, 1e-6f);
    EXPECT_NEAR(f.data.endTarget.z, 0.0f, 1e-6f);

    // Without the balance pose only the other ends' centre is refreshed.
    f.in->poseEndTMsImportance[0] = 0.0f;
    // The foot is at the origin, so the other foot is now at x = 0.2. The end target keeps the
    // earlier prediction, so a caller must look at the importance before taking it as fresh.
    f.state->endCentre = QMP::Vector3(0.1f, 0.0f, 0.0f);
    const QMP::Vector3 before = f.data.endTarget;
    f.feedback();
    expectNear(f.data.endTarget, before);
    expectNear(f.data.otherEndsCentre, QMP::Vector3(0.2f, 0.0f, 0.0f));
    EXPECT_EQ(f.fbOut->isSteppingImportance, 0.0f);
}

TEST(StepFeedback, ZeroPoseOffsetScaleAndSidewaysMotionUseTheMeanLookAhead)
{
    StepFixture f;
    f.state->rootTM.xAxis = QMP::Vector3(1.0f, 0.0f, 0.0f); // moving along z is sideways
    f.in->bodyDynamicState = DynamicState(2.0f);
    f.in->bodyDynamicState.setPosition(QMP::Vector3(0.0f, 1.0f, 0.0f));
    f.in->bodyDynamicState.setVelocity(QMP::Vector3(0.0f, 0.0f, 1.0f));
    f.in->poseEndTMs[0].translation = QMP::Vector3(0.3f, 0.0f, 0.0f);
    f.in->poseEndTMsImportance[0] = 1.0f;
    StepParameters& p = f.in->stepParameters;
    p.poseOffsetScale = 0.0f;
    p.comOffsetScale = 1.0f;
    // Sideways motion belongs to neither direction, so the mean (0.4 + 0.2) / 2 = 0.3 s applies,
    // and at 1 m/s the target lies 0.3 m ahead of the centre of mass. The pose's 0.3 along x
    // vanishes with its scale.
    p.lookAheadForward = 0.4f;
    p.lookAheadBackward = 0.2f;
    f.feedback();
    expectNear(f.data.endTarget, QMP::Vector3(0.0f, 0.0f, 0.3f));
}

TEST(StepFeedback, ARunningStepReportsItsFractionAndPelvisDropAndKeepsItsLength)
{
    StepFixture f;
    // Half of the 0.5 m step is done. Measured afresh from here the length would be 0.25, so the
    // expected 0.5 shows that a running step keeps the length it began with, which the pelvis drop
    // of 0.1 x 0.5 also relies on.
    f.state->endTM.translation = QMP::Vector3(0.0f, 0.0f, 0.25f);
    f.state->endCentre = QMP::Vector3(0.0f, 0.0f, 0.125f); // the other foot at the origin
    f.data.isStepping = true;
    f.data.stepToTarget = true;
    f.data.requestedTarget = QMP::Vector3(0.0f, 0.0f, 0.5f);
    f.in->stepParameters.pelvisDropPerLength = 0.1f;
    f.feedback();
    EXPECT_FLOAT_EQ(f.fbOut->stepFraction, 0.5f);
    EXPECT_EQ(f.fbOut->stepFractionImportance, 1.0f);
    EXPECT_EQ(f.data.stepLength, 0.5f);
    EXPECT_FLOAT_EQ(f.fbOut->pelvisDrop, 0.05f);
    EXPECT_TRUE(f.fbOut->isStepping && f.fbOut->stepToTarget);

    // A running step does not refresh its length, so the zero reaches the division for the
    // fraction, which has to give 0 and not infinity.
    f.data.stepLength = 0.0f; // no length to measure a fraction by
    f.feedback();
    EXPECT_EQ(f.fbOut->stepFraction, 0.0f);
}

TEST(StepFeedback, ACollapsingSupportedLegCancelsTheStep)
{
    StepFixture f;
    // The leg carries load while its root, 0.9 m above the foot and so within collapseDistance,
    // sinks at 1 m/s, twice collapseSpeed. The feedback itself clears isStepping, without waiting
    // for an update.
    f.limb.endSupportAmount = 1.0f;
    f.in->stepParameters.collapseDistance = 1.0f;
    f.in->stepParameters.collapseSpeed = 0.5f;
    f.state->rootPartState.pointVelocity = QMP::Vector3(0.0f, -1.0f, 0.0f);
    f.data.isStepping = true;
    f.feedback();
    EXPECT_FALSE(f.data.isStepping);
    EXPECT_TRUE(f.fbOut->stepLimited);
    EXPECT_EQ(f.fbOut->isSteppingImportance, 0.0f);
}

// --- in the network ----------------------------------------------------------

TEST(StepModules, StartValuesAndTheBalanceInterfaceJunctions)
{
    auto network = std::make_unique<MyNetwork>(3u);
    network->create(nullptr, -1);
    network->arms(1)->block<kBlockData>()->lengthScale = 1.7f;
    network->arms(1)->block<kBlockFeedbackInputs>()->endTM.translation = QMP::Vector3(1.0f, 2.0f, 3.0f);
    // The start values are read from the limb at the time of the call, so scale and hand position
    // have to be written first. An arm takes its step length from the length scale, while a leg
    // starts at 1.
    network->arms(1)->step()->setStartValues();
    EXPECT_EQ(network->arms(1)->step()->block<kBlockData>()->stepLength, 1.7f);
    EXPECT_EQ(network->arms(1)->step()->block<kBlockData>()->endTarget.y, 2.0f);
    network->legs(0)->block<kBlockData>()->lengthScale = 1.7f;
    network->legs(0)->step()->setStartValues();
    EXPECT_EQ(network->legs(0)->step()->block<kBlockData>()->stepLength, 1.0f) << "whatever the size";

    // Writing the interface's outputs by hand tests the junctions alone, without running the
    // interface that would fill them.
    BalanceBehaviourInterfaceOutputs& balance = *network->balanceBehaviourInterface()->block<kBlockOutputs>();
    balance.stepWithArms = false;
    balance.stepWithArmsImportance = 1.0f;
    balance.stepWithLegs = true;
    balance.stepWithLegsImportance = 1.0f;
    balance.stepParameters.maxStepLength = 0.9f;
    balance.stepParametersImportance = 1.0f;
    for (int i = 0; i < 2; ++i)
    {
        ArmStep* arm = network->arms(i)->step();
        LimbStepInputs& armIn = *arm->block<kBlockInputs>();
        // Set to the opposite of what the source says, so that false afterwards can only have come
        // through the junction.
        armIn.stepEnabled = true;
        arm->moduleWiring()->combineInputs(arm);
        EXPECT_FALSE(armIn.stepEnabled);
        EXPECT_EQ(armIn.stepEnabledImportance, 1.0f);
        EXPECT_EQ(armIn.stepParameters.maxStepLength, 0.9f);

        LegStep* leg = network->legs(i)->step();
        leg->moduleWiring()->combineInputs(leg);
        EXPECT_TRUE(leg->block<kBlockInputs>()->stepEnabled);
        EXPECT_EQ(leg->block<kBlockInputs>()->stepParametersImportance, 1.0f);
    }

    // A source without importance leaves the record as the cleared inputs
    // hold it.
    balance.stepParametersImportance = 0.0f;
    LegStep* leg = network->legs(1)->step();
    // The loop above left 0.9 in this record and no pass runs here to clear the inputs, so it is
    // reset by hand; otherwise the old value would look like a merged one.
    leg->block<kBlockInputs>()->stepParameters = StepParameters();
    leg->moduleWiring()->combineInputs(leg);
    EXPECT_EQ(leg->block<kBlockInputs>()->stepParameters.maxStepLength, 0.0f);
    EXPECT_EQ(leg->block<kBlockInputs>()->stepParametersImportance, 0.0f);
}

TEST(StepModules, TheLegStepModuleStepsItsLegThroughItsEntryPoints)
{
    auto network = std::make_unique<MyNetwork>(3u);
    network->create(nullptr, -1);
    MyNetworkData& d = *network->data();
    // Replaces what create wrote, so it has to come before the leg's own values are relied on.
    d = stepNetwork();
    Leg* leg = network->legs(1);
    LegData& ld = *leg->block<kBlockData>();
    ld.timeScale = 1.0f;
    ld.lengthScale = 1.0f;
    // Selects the entry of the per-leg arrays: with index 1 the reduction of 0.5 applies, and 10 x
    // 1 x 0.5 gives the stiffness of 5 checked below.
    ld.legIndex = 1;
    ld.limbStrength = 10.0f;
    ld.limbDampingRatio = 1.0f;
    // The foot has stood for a second under full load; this must not prevent the step from
    // starting.
    ld.endSupportedTime = 1.0f;
    ld.endSupportAmount = 1.0f;
    LimbFeedbackInputs& state = *leg->block<kBlockFeedbackInputs>();
    state.endTM.translation = QMP::Vector3(0.2f, 0.0f, 0.0f);
    state.endCentre = QMP::Vector3(0.1f, 0.0f, 0.0f);
    LegStep* step = leg->step();
    step->setStartValues();
    LimbStepInputs& in = *step->block<kBlockInputs>();
    in.stepEnabled = true;
    in.stepNow = true;
    in.stepParameters.maxStepLength = 1.0f;
    in.stepParameters.liftHeight = 0.2f;
    in.stepParameters.stepStiffness = 1.0f;
    in.stepParameters.legStiffnessReductions[1] = 0.5f;
    in.requestedTarget = QMP::Vector3(0.2f, 0.0f, 0.6f);
    in.requestedTargetImportance = 1.0f;
    in.supportTMImportance = 1.0f;

    // Idle: the feedback aims; the next update starts the step there.
    step->feedback(0.1f, nullptr);
    // A reference to the module's live block, so the checks below see what the later update and
    // feedback write.
    const LimbStepData& data = *step->block<kBlockData>();
    EXPECT_FALSE(data.isStepping);
    step->update(0.1f, nullptr);
    EXPECT_TRUE(data.isStepping);
    EXPECT_TRUE(data.stepToTarget);
    const LimbStepOutputs& out = *step->block<kBlockOutputs>();
    EXPECT_EQ(out.limbControlImportance, 1.0f);
    EXPECT_NEAR(out.limbControl.getStiffness(), 5.0f, 1e-5f) << "the second leg's reduction";
    step->feedback(0.1f, nullptr);
    EXPECT_EQ(step->block<kBlockFeedbackOutputs>()->stepFractionImportance, 1.0f);
    expectNear(data.endTarget, QMP::Vector3(0.2f, 0.0f, 0.6f));
}

TEST(StepModules, TheBalanceInterfaceReadsEachLegsStepFraction)
{
    auto network = std::make_unique<MyNetwork>(3u);
    network->create(nullptr, -1);
    for (int i = 0; i < 2; ++i)
    {
        LimbStepFeedbackOutputs& out = *network->legs(i)->step()->block<kBlockFeedbackOutputs>();
        // Different fractions, 0.25 and 0.75, reveal legs that are swapped or both read from the
        // same source.
        out.stepFraction = 0.25f + 0.5f * float(i);
        out.stepFractionImportance = 1.0f;
    }
    BalanceBehaviourInterface* balance = network->balanceBehaviourInterface();
    balance->moduleWiring()->combineFeedbackInputs(balance);
    const BalanceBehaviourInterfaceFeedbackInputs& in = *balance->block<kBlockFeedbackInputs>();
    EXPECT_EQ(in.legStepFractions[0], 0.25f);
    EXPECT_EQ(in.legStepFractions[1], 0.75f);
    EXPECT_EQ(in.legStepFractionsImportance[1], 1.0f);
}

// The root's passes reach the step modules and the brace choosers: the
// feedback pass aims the step and hands the section's brace states to its
// chooser, the next update pass starts the step and chooses.
TEST(StepModules, TheRootsPassesRunTheStepsAndTheChoosers)
{
    auto network = std::make_unique<MyNetwork>(11u);
    network->create(nullptr, -1);
    // Clearing comes before any of the blocks are filled, since it would wipe the values written
    // below.
    network->clearBlocksRecursive();
    network->enableModuleAndDescendants(0);
    for (int32_t id : {52, 66, 80, 87, 96, 105}) // the limbs, absent from a network without a body
        network->enableEntry(id).allowed = 1;
    MyNetworkData& d = *network->data();
    d = stepNetwork();
    d.totalMass = 60.0f;
    d.defaultStrength = 10.0f; // the legs' update takes their strength from it

    BalanceBehaviourInterfaceOutputs& balance = *network->balanceBehaviourInterface()->block<kBlockOutputs>();
    balance.stepWithLegs = true;
    balance.stepWithLegsImportance = 1.0f;
    balance.stepParameters.maxStepLength = 1.0f;
    balance.stepParameters.liftHeight = 0.2f;
    balance.stepParameters.stepStiffness = 1.0f;
    balance.stepParametersImportance = 1.0f;

    Leg* leg = network->legs(0);
    leg->setStartValues();
    leg->block<kBlockData>()->limbStrength = 10.0f;
    LimbFeedbackInputs& state = *leg->block<kBlockFeedbackInputs>();
    state.endTM.translation = QMP::Vector3(0.2f, 0.0f, 0.0f);
    state.endCentre = QMP::Vector3(0.1f, 0.0f, 0.0f);
    LegStep* step = leg->step();
    LimbStepInputs& in = *step->block<kBlockInputs>();
    in.requestedTarget = QMP::Vector3(0.2f, 0.0f, 0.5f);
    // The input target has no importance yet, so the data is seeded as though a target had already
    // been accepted; this gives the idle leg's feedback something to aim at.
    step->block<kBlockData>()->stepToTarget = true;
    step->block<kBlockData>()->requestedTarget = in.requestedTarget;

    // The legs' brace states, which the lower body passes on to its chooser;
    // the leg braces themselves stay off so that their feedback does not
    // replace them.
    network->enableEntry(88).allowed = 0;
    network->enableEntry(97).allowed = 0;
    LimbBraceFeedbackOutputs& brace0 = *network->legs(0)->brace()->block<kBlockFeedbackOutputs>();
    LimbBraceFeedbackOutputs& brace1 = *network->legs(1)->brace()->block<kBlockFeedbackOutputs>();
    // Both states have the same mass and importance and differ in the rotation, 0.1 against 1.0;
    // the first leg is the one expected to be chosen.
    brace0.braceState.offsetRotation = QMP::Vector3(0.1f, 0.0f, 0.0f);
    brace0.braceState.limbMass = 10.0f;
    brace1.braceState.offsetRotation = QMP::Vector3(1.0f, 0.0f, 0.0f);
    brace1.braceState.limbMass = 10.0f;
    brace0.braceStateImportance = 1.0f;
    brace1.braceStateImportance = 1.0f;

    // An update that merges the balance's switch and parameters but has no
    // step to start, then the feedback that aims at the target.
    network->runUpdatePass(1.0f / 60.0f);
    ASSERT_TRUE(in.stepEnabled);
    network->runFeedbackPass(1.0f / 60.0f);
    const LimbStepData& data = *step->block<kBlockData>();
    expectNear(data.endTarget, QMP::Vector3(0.2f, 0.0f, 0.5f));
    EXPECT_NEAR(data.stepLength, 0.5f, 1e-5f);

    // The body balance tells the leg to step now.
    BodyBalance* bodyBalance = network->bodyFrame()->bodyBalance();
    BodyBalanceOutputs& balanceOut = *bodyBalance->block<kBlockOutputs>();
    // Written between the passes, so that the next update pass carries it to the first leg. The
    // second leg's entry is left alone, which makes its zero importance a check that the request
    // is not spread to both.
    balanceOut.stepNow[0] = true;
    balanceOut.stepNowImportance[0] = 1.0f;
    balanceOut.stepTargets[0] = QMP::Vector3(0.2f, 0.0f, 0.5f);
    balanceOut.stepTargetsImportance[0] = 1.0f;
    network->runUpdatePass(1.0f / 60.0f);
    EXPECT_TRUE(in.stepNow);
    EXPECT_TRUE(data.isStepping);
    EXPECT_EQ(step->block<kBlockOutputs>()->limbControlImportance, 1.0f);
    EXPECT_EQ(network->legs(1)->step()->block<kBlockOutputs>()->limbControlImportance, 0.0f) << "not asked";
    const BraceChooserOutputs& chosen = *network->lowerBody()->braceChooser()->block<kBlockOutputs>();
    EXPECT_TRUE(chosen.braceSelected[0]);
    EXPECT_FALSE(chosen.braceSelected[1]);
}

// What the balance interface writes into each field of the record it sends
// every step module: lengths times the length scale, times times the time
// scale, speeds both, the rest unchanged.
TEST(StepModules, TheBalanceInterfaceFillsTheStepParametersByName)
{
    MyNetworkData network = stepNetwork();
    network.numHeads = 1;
    network.numSpines = 1;
    // Two different scales keep the kinds of quantity apart: lengths change by 2, times by 0.5,
    // and speeds by 2 / 0.5 = 4, because the time scale divides in a speed.
    network.lengthScale = 2.0f;
    network.timeScale = 0.5f;
    network.gravityMagnitude = 9.81f;
    BalanceBehaviourData b;
    // Given with length 2 so that normalising shows: the plane must hold 1, and its offset is -(1
    // x 1) = -1. Left as it is, the normal would give 2 and -2.
    b.groundNormal = QMP::Vector3(0.0f, 2.0f, 0.0f);
    b.groundPoint = QMP::Vector3(5.0f, 1.0f, 0.0f);
    b.stepParam4 = 3;
    // Strengths become reductions as 1 - strength: 0.25 turns into 0.75 and 0.5 into 0.5. The
    // first leg's strength, left at its default, comes out as a reduction of 1, which the step
    // logic treats as a leg that does not step.
    b.legStepStrength[1] = 0.25f;
    b.armStepStrength[0] = 0.5f;
    bool wanted[2] = {};
    auto data = std::make_unique<BalanceBehaviourInterfaceData>();
    auto inputs = std::make_unique<BalanceBehaviourInterfaceInputs>();
    auto feedbackInputs = std::make_unique<BalanceBehaviourInterfaceFeedbackInputs>();
    auto outputs = std::make_unique<BalanceBehaviourInterfaceOutputs>();
    // Prepares the interface's data from the same array that the update then receives.
    startBalanceInterface(wanted, *data);
    updateBalanceInterface(b, wanted, network, *data, *inputs, *feedbackInputs, *outputs, 1.0f / 60.0f);
    ASSERT_EQ(outputs->stepParametersImportance, 1.0f);
    const StepParameters& p = outputs->stepParameters;
    EXPECT_EQ(p.groundPlane[1], 1.0f);
    EXPECT_EQ(p.groundPlane[3], -1.0f) << "the plane through the ground point";
    EXPECT_EQ(p.controlIndex, 3);
    EXPECT_FLOAT_EQ(p.lookAheadForward, b.stepParam5 * 0.5f);
    EXPECT_FLOAT_EQ(p.lookAheadBackward, b.stepParam6 * 0.5f);
    EXPECT_FLOAT_EQ(p.liftHeight, b.stepParam7 * 2.0f);
    EXPECT_FLOAT_EQ(p.maxLower, b.stepParam10 * 2.0f);
    EXPECT_FLOAT_EQ(p.maxStepLength, b.stepParam11 * 2.0f);
    EXPECT_FLOAT_EQ(p.lowerSpeed, b.stepParam13 * 4.0f);
    EXPECT_FLOAT_EQ(p.poseOffsetScale, b.stepParam14);
    EXPECT_FLOAT_EQ(p.orientationWeight, b.stepParam17);
    EXPECT_FLOAT_EQ(p.collapseDistance, b.stepParam18 * 2.0f);
    EXPECT_FLOAT_EQ(p.collapseSpeed, b.stepParam19 * 4.0f);
    EXPECT_FLOAT_EQ(p.stepDirectionThreshold, b.stepDirectionThreshold);
    EXPECT_FLOAT_EQ(p.stepAuxiliaryFactor, b.stepParam21);
    EXPECT_FLOAT_EQ(p.stepDampingRatio, b.stepParam26);
    EXPECT_EQ(p.legStiffnessReductions[0], 1.0f);
    EXPECT_EQ(p.legStiffnessReductions[1], 0.75f);
    EXPECT_EQ(p.armStiffnessReductions[0], 0.5f);
}
