/*
 * Checks how an arm takes hold of an edge and how long it keeps it. The first tests call the
 * grab's and the hold's update and feedback functions directly on records filled by hand; the last
 * ones build a network and run only the junctions that copy values between modules. The grab
 * offers an end constraint, the hold decides whether it is passed on, and the hold's timing
 * returns to the grab as feedback that limits support and blocks a new reach. What lasts from step
 * to step lives in the data records, while the fixtures renew the outputs before a step.
 */
#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Grab/ArmGrabHold.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace QMBipedBehaviours;
using QMP::Vector3;
using somatratest::expectNear;
using somatratest::makeNetwork;

namespace {

// An arm whose shoulder sits 0.2 L along the chest's z axis, before an edge
// 2 L long along z through the origin, its grab point at the origin.
struct GrabFixture
{
    // Distances are multiplied by L, so a test can change the size of the character and keep its
    // proportions. The edge runs from z = -L to z = L, which puts the grab point at its middle,
    // and its outward normal points along -x to the side where the arm is.
    explicit GrabFixture(float lengthScale = 1.0f) : L(lengthScale)
    {
        ad.timeScale = 1.0f;
        ad.lengthScale = L;
        ad.chainLength = 0.6f * L;
        ad.limbStrength = 10.0f;
        ad.limbDampingRatio = 1.0f;
        ad.limbCompensation = 1.0f;
        ad.inContactTime = -1.0f;
        state.basePosition = Vector3(-0.5f * L, 0.3f * L, 0.2f * L);
        state.rootTM.translation = state.basePosition;
        in.edge.corner = Vector3(0.0f, 0.0f, -L);
        in.edge.edge = Vector3(0.0f, 0.0f, 2.0f * L);
        in.edge.upNormal = Vector3(0.0f, 1.0f, 0.0f);
        in.edge.outNormal = Vector3(-1.0f, 0.0f, 0.0f);
        in.edge.point = Vector3(0.0f, 0.0f, 0.0f);
        in.edge.shapeId = 0x1234567890abcdefull;
        in.edge.quality = 1.0f;
        in.edgeImportance = 1.0f;
        in.armEnableAmount = 1.0f;
        in.armEnableAmountImportance = 1.0f;
        in.chestTM.xAxis = Vector3(1.0f, 0.0f, 0.0f);
        in.chestTM.yAxis = Vector3(0.0f, 1.0f, 0.0f);
        in.chestTM.zAxis = Vector3(0.0f, 0.0f, 1.0f);
        in.chestTM.translation = Vector3(-0.5f * L, 0.3f * L, 0.0f);
        in.failureConditions.values[0] = 1.0f; // maxOffSideTime
        in.failureConditions.values[1] = 2.0f; // maxReachTime
        in.failureConditions.values[2] = 1.0f; // retryPause
        in.aliveParams.values[1] = 2.0f;       // supportStrength
        startArmGrab(d);
    }
    void setHand(const Vector3& h) { state.endTM.translation = h; }
    // One update followed by its feedback, in that order because the feedback reports from the
    // data the update has just written. Outputs start afresh, so an importance of 1 seen after a
    // step was set in that step; d carries over. The default dt of 0.125 is exact in binary, which
    // lets the timer tests compare sums without drift.
    void step(float dt = 0.125f)
    {
        out = ArmGrabOutputs{};
        fo = ArmGrabFeedbackOutputs{};
        updateArmGrab(ArmGrabLimb{ad, state, 2}, in, fi, d, out, dt);
        feedbackArmGrab(d, fo);
    }
    // Meaningful only when the step sent an end constraint; otherwise it reads the default of a
    // fresh output record.
    Vector3 target() const { return out.endConstraint.desiredTransform.translation; }

    float L;
    ArmData ad;
    LimbFeedbackInputs state;
    ArmGrabInputs in;
    ArmGrabFeedbackInputs fi;
    ArmGrabData d;
    ArmGrabOutputs out;
    ArmGrabFeedbackOutputs fo;
};

// --- the arm's grab ---------------------------------------------------------------

// The close range is each arm's own: a large character checked after a small
// one still uses three tenths of its own length scale.
TEST(ArmGrab, CloseRangeIsThreeTenthsOfTheArmsOwnLengthScale)
{
    struct Case
    {
        float lengthScale;
        float handDistance; // in lengths
        bool keepsOwnPoint;
    };
    // Distances just inside and just outside 0.3 lengths. At scale 2 a hand 0.58 away is within
    // 0.6 and keeps its point, though a fixed range of 0.3 would refuse it; at scale 0.5 a hand
    // 0.155 away is beyond 0.15, though the fixed range would accept it.
    const Case cases[] = {{1.0f, 0.29f, true}, {1.0f, 0.31f, false}, {2.0f, 0.29f, true},
                          {2.0f, 0.31f, false}, {0.5f, 0.29f, true}, {0.5f, 0.31f, false}};
    for (const Case& c : cases)
    {
        for (int16_t holding : {int16_t(0), int16_t(1)})
        {
            GrabFixture f(c.lengthScale);
            f.in.numHoldingArms = holding;
            f.in.numHoldingArmsImportance = 1.0f;
            // The point of the edge nearest the hand, since the hand is moved away from it along x
            // only.
            const Vector3 own(0.0f, 0.0f, 0.3f * c.lengthScale);
            f.setHand(own + Vector3(-c.handDistance * c.lengthScale, 0.0f, 0.0f));
            f.step();
            ASSERT_EQ(f.out.endConstraintImportance, 1.0f);
            // Shifted: the grab point moved 0.2 L back along the edge, away
            // from this shoulder's side.
            const Vector3 expected = c.keepsOwnPoint ? own : Vector3(0.0f, 0.0f, -0.2f * c.lengthScale);
            SCOPED_TRACE(testing::Message() << "L " << c.lengthScale << " d " << c.handDistance << " n " << holding);
            expectNear(f.target(), expected);
            // The fraction is counted from the edge's corner: at scale 1, (0.3 + 1) / 2 = 0.65. It
            // is the same whether or not the target was shifted, so it follows the hand's own
            // point and not the target.
            EXPECT_NEAR(f.d.edgeFraction, (0.3f * c.lengthScale + c.lengthScale) / (2.0f * c.lengthScale), 1e-5f);
        }
    }
}

TEST(ArmGrab, ReachWeightFollowsTheEdgeQuality)
{
    struct Case
    {
        float quality;
        float weight;
        bool reaches;
        bool isReaching;
    };
    // The weights fit (quality - 0.1) / 0.1, held between 0 and 1: 0.13 gives 0.3 and 0.15 gives
    // 0.5. The arm reports that it is reaching at a weight of 0.5 but not yet at 0.3, although it
    // already has a reach target there.
    const Case cases[] = {{0.05f, 0.0f, false, false}, {0.1f, 0.0f, false, false}, {0.15f, 0.5f, true, true},
                          {0.13f, 0.3f, true, false},  {0.5f, 1.0f, true, true},   {1.5f, 1.0f, true, true}};
    for (const Case& c : cases)
    {
        GrabFixture f;
        f.in.edge.quality = c.quality;
        f.setHand(Vector3(-0.1f, 0.0f, 0.3f));
        f.step();
        SCOPED_TRACE(c.quality);
        // The end constraint goes out whatever the quality.
        EXPECT_EQ(f.out.endConstraintImportance, 1.0f);
        EXPECT_NEAR(f.d.reachWeight, c.weight, 1e-5f);
        EXPECT_NEAR(f.out.limbControlImportance, c.weight, 1e-5f);
        EXPECT_NEAR(f.out.reachParametersImportance, c.weight, 1e-5f);
        EXPECT_EQ(f.fo.isReaching, c.isReaching);
        // A weight of 0 sends no limb control, so there is no target or stiffness to compare.
        if (c.reaches)
        {
            expectNear(f.out.limbControl.getEndTargetPosition(), Vector3(0.0f, 0.0f, 0.3f), 1e-4f);
            // Nothing yet holds: the reach is twice as stiff as the arm.
            EXPECT_NEAR(f.out.limbControl.getStiffness(), 20.0f, 1e-3f);
            EXPECT_FLOAT_EQ(f.out.reachParameters.words[14], 6.0f);
            EXPECT_FLOAT_EQ(f.out.reachParameters.words[15], 5.0f);
            EXPECT_FALSE(f.out.reachParameters.flags[3]);
        }
    }
}

// Both arms of a two-armed body hold: full support up to half the maximum
// hold time, 0.55 at three quarters, 0.1 from the full time on.
TEST(ArmGrab, HangingSupportFallsWithTheHoldTime)
{
    // Pairs of hold timing and support factor. Past one half the factor falls in a straight line:
    // 1 - 0.9 * (0.75 - 0.5) / 0.5 = 0.55. The strength sent out is this times the 2 set in the
    // fixture, here 1.1.
    const float cases[][2] = {{0.25f, 1.0f}, {0.5f, 1.0f}, {0.75f, 0.55f}, {1.0f, 0.1f}, {1.5f, 0.1f}};
    for (const auto& c : cases)
    {
        GrabFixture f;
        f.state.isConstrained = true;
        f.in.isHanging = true;
        f.in.numHoldingArms = 2;
        // The timing is the time held divided by the maximum hold time, as the hold reports it
        // while the hand is constrained, and not a time in seconds.
        f.fi.holdTiming = c[0];
        f.fi.holdTimingImportance = 1.0f;
        f.setHand(Vector3(0.0f, 0.0f, 0.3f));
        f.step();
        SCOPED_TRACE(c[0]);
        EXPECT_NEAR(f.out.supportStrength, 2.0f * c[1], 1e-5f);
        EXPECT_EQ(f.out.supportStrengthImportance, 1.0f);
        EXPECT_EQ(f.out.limbControlImportance, 0.0f); // a holding hand does not reach
    }
    // Here the hand holds but isHanging is not set, and the expected strength is 0.25, not the
    // full 2 of a fresh hanging hold.
    GrabFixture standing;
    standing.state.isConstrained = true;
    standing.in.numHoldingArms = 1;
    standing.step();
    EXPECT_FLOAT_EQ(standing.out.supportStrength, 0.25f);
    // A zero for either whole-number argument must still give a number, since a NaN factor would
    // carry on into the support strength.
    EXPECT_FALSE(std::isnan(hangingSupportFactor(0.0f, 0, 2)));
    EXPECT_FALSE(std::isnan(hangingSupportFactor(0.5f, 2, 0)));
}

// With maxOffSideTime 1 s the off-side timer stops at 1.5 s, so the hand
// must be back on its side for 0.5 s before the arm stops asking to let go.
TEST(ArmGrab, OffSideTimerSaturatesAtOneAndAHalfTimesTheLimit)
{
    GrabFixture f;
    f.state.isConstrained = true;
    f.in.numHoldingArms = 2;
    f.in.edge.point = Vector3(0.0f, 0.0f, 0.3f); // the hand level with the grab point: not crossed
    // 0.65 is the fraction that belongs to z = 0.3 on this edge, (0.3 + 1) / 2, so the stored
    // fraction and the grab point agree from the first step.
    f.d.edgeFraction = 0.65f;
    f.setHand(Vector3(-1.0f, 0.3f, 0.3f)); // 0.5 L behind the root's x axis
    // Twenty steps make 2.5 s, well past 1.5 s, so the value checked below comes from the cap and
    // not from the number of steps.
    for (int i = 0; i < 20; ++i)
        f.step();
    EXPECT_FLOAT_EQ(f.d.offSideTime, 1.5f);
    EXPECT_EQ(f.out.releaseRequestImportance, 1.0f);

    f.setHand(Vector3(-0.4f, 0.3f, 0.3f)); // on its side again
    // Three steps bring the timer from 1.5 down to 1.125, still above the limit of 1.
    for (int i = 0; i < 3; ++i)
        f.step();
    EXPECT_EQ(f.out.releaseRequestImportance, 1.0f) << "strained still after 0.375 s";
    // The fourth step lands exactly on 1.0 and the request stops, so the timer has to exceed the
    // limit, not just equal it, for the arm to ask.
    f.step();
    EXPECT_FLOAT_EQ(f.d.offSideTime, 1.0f);
    EXPECT_EQ(f.out.releaseRequestImportance, 0.0f);
}

// The number of holding arms decides what turning away does. A lone holding arm stops sending its
// constraint and support at once and has no need to ask; when two arms hold, the arm keeps its
// constraint and asks to be released.
TEST(ArmGrab, TurningAwayDropsOneHoldAndReleasesTwo)
{
    GrabFixture one;
    one.state.isConstrained = true;
    one.in.turnedAway = true;
    one.in.numHoldingArms = 1;
    one.setHand(Vector3(0.0f, 0.0f, 0.3f));
    one.step();
    EXPECT_EQ(one.out.endConstraintImportance, 0.0f);
    EXPECT_EQ(one.out.supportStrengthImportance, 0.0f);
    EXPECT_EQ(one.out.releaseRequestImportance, 0.0f);

    GrabFixture two;
    two.state.isConstrained = true;
    two.in.turnedAway = true;
    two.in.numHoldingArms = 2;
    two.setHand(Vector3(0.0f, 0.0f, 0.3f));
    two.step();
    EXPECT_EQ(two.out.endConstraintImportance, 1.0f);
    EXPECT_EQ(two.out.releaseRequestImportance, 1.0f);
}

TEST(ArmGrab, NoReachWithoutEdgeOrWhileTheReleasePauseRuns)
{
    GrabFixture noEdge;
    // Set beforehand so that the check proves the step clears an old target, rather than that none
    // was ever found.
    noEdge.d.hasTarget = true;
    noEdge.in.edgeImportance = 0.0f;
    noEdge.step();
    EXPECT_FALSE(noEdge.d.hasTarget);
    EXPECT_EQ(noEdge.out.endConstraintImportance, 0.0f);

    GrabFixture pause;
    // The hand is not constrained here, and in that state a timing with importance means that a
    // release pause is still running. The edge itself is good, so only the pause can hold back the
    // constraint and the reach.
    pause.fi.holdTiming = 0.2f;
    pause.fi.holdTimingImportance = 1.0f;
    pause.step();
    EXPECT_EQ(pause.out.endConstraintImportance, 0.0f);
    EXPECT_EQ(pause.out.limbControlImportance, 0.0f);
}

TEST(ArmGrab, EndConstraintCarriesTheEdgesFullShapeHandle)
{
    GrabFixture f;
    f.setHand(Vector3(-0.1f, 0.0f, 0.3f));
    f.step();
    // The id fills 64 bits, so storing it in a 32-bit field or in a single float would change it
    // and fail here.
    EXPECT_EQ(endConstraintShapeId(f.out.endConstraint), 0x1234567890abcdefull);
    // Not hanging: the hand's own collision stays on and the constraint
    // does not hold the body's orientation.
    EXPECT_FALSE(f.out.endConstraint.flags[0]);
    EXPECT_FALSE(f.out.endConstraint.flags[2]);
    EXPECT_EQ(f.out.endConstraint.masks[1], 0);
    // The hand's frame: x out between the faces, z along the edge.
    const QMP::Matrix34& F = f.out.endConstraint.desiredTransform;
    // Halfway between the edge's outward normal (-1, 0, 0) and its up normal (0, 1, 0): their sum
    // divided by its length, the square root of 2.
    expectNear(F.xAxis, Vector3(-0.70710678f, 0.70710678f, 0.0f));
    expectNear(F.zAxis, Vector3(0.0f, 0.0f, 1.0f));
}

// A hanging arm whose free hand has touched something for a while swings its
// target up around the shoulder by at most 45 degrees, drawn in to 0.45 of
// its reach at that angle.
TEST(ArmGrab, HangingHandInContactSwingsUpAroundTheShoulder)
{
    GrabFixture f;
    f.in.isHanging = true;
    f.in.chestTM.translation = Vector3(0.0f, 0.0f, 0.0f);
    f.state.basePosition = Vector3(0.0f, 0.0f, 0.2f);
    // Long enough in contact to start the swing; the second arm below, at 0.2, is not.
    f.ad.inContactTime = 0.5f;
    f.setHand(Vector3(0.0f, -1.0f, 1.0f)); // 135 degrees from the edge's up face
    f.step();
    ASSERT_EQ(f.out.limbControlImportance, 1.0f);
    EXPECT_NEAR(f.out.limbControl.getEndPositionWeight(), 0.7f, 1e-5f);
    // The chain length of 0.6 enters here, giving 0.9 * 0.45 = 0.405. Swinging up by 45 degrees
    // from 135 leaves 90 degrees from straight up, so the target lies level with the shoulder, at
    // z = 0.405 + 0.2 = 0.605.
    const float radius = (0.6f + 0.3f) * 0.45f;
    expectNear(f.out.limbControl.getEndTargetPosition(), Vector3(0.0f, 0.0f, radius + 0.2f), 2e-3f);

    // Not yet in contact long enough: the point on the edge itself.
    GrabFixture early;
    early.in.isHanging = true;
    early.ad.inContactTime = 0.2f;
    early.setHand(Vector3(-0.1f, 0.0f, 0.3f));
    early.step();
    expectNear(early.out.limbControl.getEndTargetPosition(), Vector3(0.0f, 0.0f, 0.3f), 1e-4f);
}

// --- the arm's hold --------------------------------------------------------------

struct HoldFixture
{
    HoldFixture()
    {
        startArmHold(d, 1.0f);
        // Minimum hold time, maximum hold time and release pause, in that order.
        in.holdTimer = {0.1f, 10.0f, 0.5f};
        in.holdTimerImportance = 1.0f;
    }
    // Offers a constraint on the given shape. The z of its position repeats the id, so a test can
    // tell from the position alone which offer came through. Ids should stay small enough for a
    // float to hold them exactly.
    void send(uint64_t shape)
    {
        in.endConstraint.initialise(1.0f);
        setEndConstraintShapeId(in.endConstraint, shape);
        in.endConstraint.desiredTransform.translation = Vector3(1.0f, 2.0f, float(shape));
        in.endConstraintImportance = 1.0f;
    }
    // Only the importance is dropped; the last constraint stays in the input record, as stale data
    // that the hold must not take for an offer.
    void sendNothing() { in.endConstraintImportance = 0.0f; }
    // The update runs before the new contact state is known, so it judges by the times that
    // earlier steps have left in d. With dt at 0.05 and the hand constrained, successive updates
    // see hold times of 0, 0.05 and 0.1, which is why a limit takes effect one step after the
    // feedback reaches it.
    void step(bool constrained, float dt = 0.05f)
    {
        out = ArmHoldOutputs{};
        fo = ArmHoldFeedbackOutputs{};
        updateArmHold(in, d, out);
        state.isConstrained = constrained;
        feedbackArmHold(state, d, fo, dt);
    }

    ArmHoldInputs in;
    ArmHoldData d;
    ArmHoldOutputs out;
    ArmHoldFeedbackOutputs fo;
    LimbFeedbackInputs state;
};

TEST(ArmHold, StartValuesHoldForATenthOfTheTimeScaleWithoutLimit)
{
    ArmHoldData d;
    startArmHold(d, 2.0f);
    EXPECT_FLOAT_EQ(d.holdTimer.minHoldTime, 0.2f);
    // The largest finite float, so in practice the hold has no time limit until a timer arrives.
    EXPECT_FLOAT_EQ(d.holdTimer.maxHoldTime, 3.4028235e38f);
    EXPECT_FLOAT_EQ(d.holdTimer.releasePause, 0.0f);
    // A value of -1 means that no release is being timed; 0 already means that the hand has just
    // let go.
    EXPECT_FLOAT_EQ(d.timeSinceRelease, -1.0f);
}

// The grab stops asking 0.05 s into a hold of minimum 0.1 s: the stored
// constraint goes on until the hold has lasted 0.1 s.
TEST(ArmHold, KeepsAFreshHoldForItsMinimumTime)
{
    HoldFixture f;
    f.send(7);
    f.step(true);
    EXPECT_EQ(f.out.endConstraintImportance, 1.0f);
    f.sendNothing();
    // The update sees 0.05 s held, less than the minimum of 0.1, and repeats the stored
    // constraint. The step after this one sees 0.1, which is no longer less, and drops it.
    f.step(true);
    EXPECT_EQ(f.out.endConstraintImportance, 1.0f);
    EXPECT_EQ(endConstraintShapeId(f.out.endConstraint), 7u);
    expectNear(f.out.holdTM.translation, Vector3(1.0f, 2.0f, 7.0f));
    f.step(true);
    EXPECT_EQ(f.out.endConstraintImportance, 0.0f);

    // A cleared stored constraint (no distance tolerance) is never kept.
    HoldFixture cleared;
    // The time held is under the minimum, so only the cleared constraint can be the reason that
    // nothing is sent.
    cleared.d.holdTime = 0.05f;
    cleared.sendNothing();
    cleared.step(true);
    EXPECT_EQ(cleared.out.endConstraintImportance, 0.0f);
}

TEST(ArmHold, ReleasePauseBlocksTheSameObjectButNotAnother)
{
    struct Case
    {
        uint64_t next;
        bool passedOn;
    };
    for (const Case c : {Case{7, false}, Case{8, true}})
    {
        HoldFixture f;
        f.send(7);
        f.step(true);
        // A second step brings the hold to its minimum of 0.1 s; otherwise the stored constraint
        // would go on after the grab stops asking.
        f.step(true);
        f.sendNothing();
        f.step(false); // let go
        EXPECT_FLOAT_EQ(f.d.timeSinceRelease, 0.0f);
        f.send(c.next);
        // The update sees 0 s since the release, within the pause of 0.5, and compares the shape:
        // 7 was just let go and is refused, 8 is new and passes.
        f.step(false);
        SCOPED_TRACE(c.next);
        EXPECT_EQ(f.out.endConstraintImportance, c.passedOn ? 1.0f : 0.0f);
        // The grab is told how long ago the hand let go.
        EXPECT_FLOAT_EQ(f.fo.holdTiming, 0.05f);
        EXPECT_EQ(f.fo.holdTimingImportance, 1.0f);
    }

    // Once the pause is over the same object is taken again.
    HoldFixture f;
    f.in.holdTimer.releasePause = 0.0f;
    f.send(7);
    f.step(true);
    f.sendNothing();
    f.step(false);
    // After two steps without contact a pause of zero has run out, and timeSinceRelease is back at
    // -1, so the shape is no longer remembered as just released.
    f.step(false);
    EXPECT_EQ(f.fo.holdTimingImportance, 0.0f) << "no pause: nothing reported";
    EXPECT_FLOAT_EQ(f.d.timeSinceRelease, -1.0f);
    f.send(7);
    f.step(false);
    EXPECT_EQ(f.out.endConstraintImportance, 1.0f);
}

// A zero maximum hold time is no hold: nothing is passed on, and the timing
// fed back stays a number.
TEST(ArmHold, ZeroMaximumHoldTimePassesNothingOn)
{
    HoldFixture f;
    f.in.holdTimer.maxHoldTime = 0.0f;
    f.send(7);
    f.step(false);
    EXPECT_EQ(f.out.endConstraintImportance, 0.0f);
    f.step(true); // held by something else all the same
    EXPECT_EQ(f.out.endConstraintImportance, 0.0f);
    EXPECT_TRUE(std::isfinite(f.fo.holdTiming));
    // Time held over a maximum of 0 would be infinite; the expected 1 tells the grab that the hold
    // is used up.
    EXPECT_FLOAT_EQ(f.fo.holdTiming, 1.0f);
}

TEST(ArmHold, HoldEndsAfterItsMaximumTime)
{
    HoldFixture f;
    // The grab keeps offering throughout, so only the maximum can end this hold. After one step
    // the timing is 0.05 / 0.1 = 0.5; the second update still sees 0.05 and passes the constraint
    // on, the third sees 0.1 and stops.
    f.in.holdTimer.maxHoldTime = 0.1f;
    f.send(7);
    f.step(true);
    EXPECT_EQ(f.out.endConstraintImportance, 1.0f);
    EXPECT_FLOAT_EQ(f.fo.holdTiming, 0.5f);
    f.step(true);
    EXPECT_EQ(f.out.endConstraintImportance, 1.0f);
    f.step(true);
    EXPECT_EQ(f.out.endConstraintImportance, 0.0f);

    // With the start value's maximum the timing stays near 0.
    HoldFixture unlimited;
    // Without importance the fixture's timer is ignored and the start value stays in use: 10 s
    // over about 3.4e38 is practically zero.
    unlimited.in.holdTimerImportance = 0.0f;
    unlimited.send(7);
    unlimited.step(true, 10.0f);
    EXPECT_LT(unlimited.fo.holdTiming, 1e-30f);
}

} // namespace

// --- junctions -------------------------------------------------------------------

namespace {

// No module is updated here. Output records are filled by hand and the junctions alone must move
// the values, first from the grab to the hold and then up to the arm.
TEST(ArmGrabWirings, HoldTakesTheGrabsConstraintAndTheArmPassesItOn)
{
    auto network = makeNetwork();
    Arm* arm = network->arms(1);
    ArmGrabOutputs& grab = *arm->grab()->block<kBlockOutputs>();
    grab.endConstraint.initialise(1.0f);
    setEndConstraintShapeId(grab.endConstraint, 0xfeedface12345678ull);
    grab.endConstraintImportance = 1.0f;
    grab.releaseRequest = 0.3f;
    grab.releaseRequestImportance = 1.0f;

    ArmHold* hold = arm->hold();
    hold->moduleWiring()->combineInputs(hold);
    const ArmHoldInputs& holdIn = *hold->block<kBlockInputs>();
    EXPECT_EQ(holdIn.endConstraintImportance, 1.0f);
    EXPECT_EQ(endConstraintShapeId(holdIn.endConstraint), 0xfeedface12345678ull);

    ArmHoldOutputs& holdOut = *hold->block<kBlockOutputs>();
    // Stands for the hold's update, which is not run. It must come before combineOutputs, which
    // reads this record.
    holdOut.endConstraint = holdIn.endConstraint;
    holdOut.endConstraintImportance = 1.0f;
    arm->moduleWiring()->combineOutputs(arm);
    const ArmOutputs& out = *arm->block<kBlockOutputs>();
    EXPECT_EQ(out.endConstraintImportance, 1.0f);
    EXPECT_EQ(endConstraintShapeId(out.endConstraint), 0xfeedface12345678ull);
    // The release request skips the hold: it goes from the grab's outputs straight to the arm's.
    EXPECT_FLOAT_EQ(out.releaseRequest, 0.3f);
    EXPECT_EQ(out.releaseRequestImportance, 1.0f);
}

TEST(ArmGrabWirings, GrabTakesTheHoldBehavioursSettingsForItsArm)
{
    auto network = makeNetwork();
    HoldBehaviourInterfaceOutputs& hold = *network->holdBehaviourInterface()->block<kBlockOutputs>();
    HoldActionBehaviourInterfaceOutputs& action = *network->holdActionBehaviourInterface()->block<kBlockOutputs>();
    // The 0.9 belongs to the other arm. It is larger than both values for arm 1, so a mixed-up
    // index would win the comparison and show.
    hold.armEnableAmount[0] = 0.9f;
    hold.armEnableAmount[1] = 0.4f;
    hold.armEnableAmountImportance[0] = hold.armEnableAmountImportance[1] = 1.0f;
    action.armEnableAmount[1] = 0.6f;
    action.armEnableAmountImportance[1] = 1.0f;
    hold.grabFailureConditions.values[0] = 1.0f;
    hold.grabFailureConditionsImportance = 1.0f;
    action.grabFailureConditions.values[0] = 3.0f;
    action.grabFailureConditionsImportance = 1.0f;
    hold.grabAliveParams.values[1] = 0.7f;
    hold.grabAliveParamsImportance = 1.0f;

    ArmGrab* grab = network->arms(1)->grab();
    grab->moduleWiring()->combineInputs(grab);
    const ArmGrabInputs& in = *grab->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(in.armEnableAmount, 0.6f); // element 1 of both, the larger
    EXPECT_FLOAT_EQ(in.failureConditions.values[0], 3.0f); // hold-action over hold
    EXPECT_FLOAT_EQ(in.aliveParams.values[1], 0.7f);
    EXPECT_EQ(in.aliveParamsImportance, 1.0f);

    // The way back from the hold to the grab of the same arm. It has a junction call of its own,
    // as feedback is combined separately from the inputs.
    ArmHoldFeedbackOutputs& timing = *network->arms(1)->hold()->block<kBlockFeedbackOutputs>();
    timing.holdTiming = 0.25f;
    timing.holdTimingImportance = 1.0f;
    grab->moduleWiring()->combineFeedbackInputs(grab);
    EXPECT_FLOAT_EQ(grab->block<kBlockFeedbackInputs>()->holdTiming, 0.25f);
    EXPECT_EQ(grab->block<kBlockFeedbackInputs>()->holdTimingImportance, 1.0f);
}

// The support draws on two sources, strength from the grab and frame from the hold, so either can
// change without the other.
TEST(ArmGrabWirings, SupportTakesTheGrabsStrengthAndTheHoldsFrame)
{
    auto network = makeNetwork();
    Arm* arm = network->arms(0);
    ArmGrabOutputs& grab = *arm->grab()->block<kBlockOutputs>();
    grab.supportStrength = 1.5f;
    grab.supportStrengthImportance = 1.0f;
    ArmHoldOutputs& hold = *arm->hold()->block<kBlockOutputs>();
    hold.holdTM.translation = Vector3(1.0f, 2.0f, 3.0f);
    hold.holdTMImportance = 1.0f;

    ArmSupport* support = arm->support();
    support->moduleWiring()->combineInputs(support);
    const LimbSupportInputs& in = *support->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(in.strengthScale, 1.5f);
    EXPECT_EQ(in.strengthScaleImportance, 1.0f);
    EXPECT_FLOAT_EQ(in.holdTM.translation.z, 3.0f);
    EXPECT_EQ(in.holdTMImportance, 1.0f);
}

TEST(ArmGrabWirings, BothArmsTakeTheGrabsEdgeConstraintAndState)
{
    auto network = makeNetwork();
    GrabOutputs& grab = *network->hazardManagement()->grab()->block<kBlockOutputs>();
    grab.edge.corner = Vector3(1.0f, 2.0f, 3.0f);
    grab.edge.shapeId = 0xabcdef0123456789ull;
    grab.edge.quality = 0.6f;
    // The importances differ from one another, so a value copied from the wrong field would show
    // in the checks below.
    grab.edgeImportance = 0.8f;
    grab.endConstraint.initialise(1.0f);
    setEndConstraintShapeId(grab.endConstraint, 0xabcdef0123456789ull);
    grab.endConstraintImportance = 0.9f;
    grab.numHoldingArms = 2;
    grab.numHoldingArmsImportance = 1.0f;
    grab.edgeBlocked = true;
    grab.edgeBlockedImportance = 0.5f;
    grab.turnedAway = true;
    grab.turnedAwayImportance = 0.25f;
    grab.isHanging = true;
    grab.isHangingImportance = 0.75f;

    for (int32_t i = 0; i < 2; ++i)
    {
        ArmGrab* armGrab = network->arms(i)->grab();
        armGrab->moduleWiring()->combineInputs(armGrab);
        const ArmGrabInputs& in = *armGrab->block<kBlockInputs>();
        EXPECT_EQ(in.edge.shapeId, 0xabcdef0123456789ull) << i;
        EXPECT_FLOAT_EQ(in.edge.corner.y, 2.0f) << i;
        EXPECT_EQ(in.edgeImportance, 0.8f) << i;
        EXPECT_EQ(endConstraintShapeId(in.endConstraint), 0xabcdef0123456789ull) << i;
        EXPECT_EQ(in.endConstraintImportance, 0.9f) << i;
        EXPECT_EQ(in.numHoldingArms, 2) << i;
        EXPECT_EQ(in.numHoldingArmsImportance, 1.0f) << i;
        EXPECT_TRUE(in.edgeBlocked) << i;
        EXPECT_EQ(in.edgeBlockedImportance, 0.5f) << i;
        EXPECT_TRUE(in.turnedAway) << i;
        EXPECT_EQ(in.turnedAwayImportance, 0.25f) << i;
        EXPECT_TRUE(in.isHanging) << i;
        EXPECT_EQ(in.isHangingImportance, 0.75f) << i;
    }

    // Without importance the records and the holding-arm count keep what
    // they had, while the flags take the source value whatever it is.
    grab.edge.shapeId = 7u;
    grab.edgeImportance = 0.0f;
    setEndConstraintShapeId(grab.endConstraint, 7u);
    grab.endConstraintImportance = 0.0f;
    grab.numHoldingArms = 1;
    grab.numHoldingArmsImportance = 0.0f;
    grab.isHanging = false;
    grab.isHangingImportance = 0.0f;
    ArmGrab* armGrab = network->arms(0)->grab();
    // Combines into the same input record as before, which still holds the first values; that is
    // what makes a kept value visible.
    armGrab->moduleWiring()->combineInputs(armGrab);
    const ArmGrabInputs& in = *armGrab->block<kBlockInputs>();
    EXPECT_EQ(in.edge.shapeId, 0xabcdef0123456789ull);
    EXPECT_EQ(in.edgeImportance, 0.0f);
    EXPECT_EQ(endConstraintShapeId(in.endConstraint), 0xabcdef0123456789ull);
    EXPECT_EQ(in.endConstraintImportance, 0.0f);
    // The count stays at 2 although the source now says 1, and its importance of 0 tells the
    // reader that the value is old.
    EXPECT_EQ(in.numHoldingArms, 2);
    EXPECT_EQ(in.numHoldingArmsImportance, 0.0f);
    EXPECT_FALSE(in.isHanging);
    EXPECT_EQ(in.isHangingImportance, 0.0f);
}

TEST(ArmGrabWirings, BothHoldsTakeTheGrabsHoldTimer)
{
    auto network = makeNetwork();
    GrabOutputs& grab = *network->hazardManagement()->grab()->block<kBlockOutputs>();
    // The three values differ, so a swapped minimum, maximum or pause would show.
    grab.holdTimer = HoldTimer{0.5f, 3.0f, 0.25f};
    grab.holdTimerImportance = 1.0f;
    for (int32_t i = 0; i < 2; ++i)
    {
        ArmHold* hold = network->arms(i)->hold();
        hold->moduleWiring()->combineInputs(hold);
        const ArmHoldInputs& in = *hold->block<kBlockInputs>();
        EXPECT_FLOAT_EQ(in.holdTimer.minHoldTime, 0.5f) << i;
        EXPECT_FLOAT_EQ(in.holdTimer.maxHoldTime, 3.0f) << i;
        EXPECT_FLOAT_EQ(in.holdTimer.releasePause, 0.25f) << i;
        EXPECT_EQ(in.holdTimerImportance, 1.0f) << i;
    }
    // A timer without importance is not taken.
    grab.holdTimer = HoldTimer{9.0f, 9.0f, 9.0f};
    grab.holdTimerImportance = 0.0f;
    ArmHold* hold = network->arms(0)->hold();
    hold->moduleWiring()->combineInputs(hold);
    // The 3 from the loop above is still in the record. The importance does drop to 0, and with
    // that the hold's update leaves its own timer as it is.
    EXPECT_FLOAT_EQ(hold->block<kBlockInputs>()->holdTimer.maxHoldTime, 3.0f);
    EXPECT_EQ(hold->block<kBlockInputs>()->holdTimerImportance, 0.0f);
}

} // namespace
