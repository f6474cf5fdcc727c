/*
 * Limb controls for poses, reaches, reactions and placement are checked here against hand-worked
 * numbers. Most tests fill a small fixture's inputs, call one logic function directly and read the
 * target, stiffness, damping and importance it writes. For the reach to a body part, update starts
 * or holds the reach in persistent data, and feedback then advances that data in time and writes
 * the reports and body requests, so the tests call them in that order. The last group uses a real
 * network instead, checking how the combines merge their sources and that the modules' entry
 * points work on their own blocks. Throughout, an importance of 0 means that nothing is asked.
 */
#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Reach/ReachPoseLogic.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace QMBipedBehaviours;

namespace {

using QMP::Vector3;
using somatratest::finite;
using somatratest::angleBetween;
using somatratest::makeNetwork;

// Serves as the age of "no request remembered". A request restarts the reach when its age is
// smaller than the remembered one, so against this value any ordinary age counts as new.
constexpr float kLargest = std::numeric_limits<float>::max();

// An arm of unit scales: its root at the origin with the identity frame, the
// shoulder (reach apex) there too, the hand 0.3 ahead and 0.4 down; drive
// 10/s, damping ratio 1. Arm 0 is body limb 1.
struct ArmFixture
{
    ArmData data;
    ArmInputs inputs;
    std::unique_ptr<LimbFeedbackInputs> state = std::make_unique<LimbFeedbackInputs>();
    std::unique_ptr<MyNetworkData> network = std::make_unique<MyNetworkData>();

    ArmFixture()
    {
        data.timeScale = 1.0f;
        data.lengthScale = 1.0f;
        data.massScale = 1.0f;
        data.limbIndex = 1;
        // Separate from the body limb index 1 above: tables in the network data, such as the
        // default pose ends, are set for this arm at entry 0.
        data.limbNetworkIndex = 0;
        data.armIndex = 0;
        data.chainLength = 0.8f;
        // Expected values below are multiples of these three. A pose of stiffness scale 0.3 gives
        // 10 x 0.3 = 3, and a compensation scale of 0.5 gives 2 x 0.5 = 1.
        data.limbStrength = 10.0f;
        data.limbDampingRatio = 1.0f;
        data.limbCompensation = 2.0f;
        state->endTM.translation = Vector3(0.3f, -0.4f, 0.0f);
        network->timeScale = 1.0f;
        network->lengthScale = 1.0f;
        network->upDirection = Vector3(0.0f, 1.0f, 0.0f);
        network->gravityDirection = Vector3(0.0f, -1.0f, 0.0f);
    }
    // Put together on each call from the current members, so a test can change the data or state
    // right up to the update it passes this to.
    ArmView view() const { return {data, inputs, *state}; }
    Vector3 hand() const { return state->endTM.translation; }
};

// Chain length and hip-to-foot distance are both 0.8, so the leg starts fully stretched and a pure
// swing about the hip keeps the foot at the limit of its reach.
struct LegFixture
{
    LegData data;
    std::unique_ptr<LimbFeedbackInputs> state = std::make_unique<LimbFeedbackInputs>();
    std::unique_ptr<MyNetworkData> network = std::make_unique<MyNetworkData>();

    // The hip at the origin, the foot straight down at its default pose.
    LegFixture()
    {
        data.timeScale = 1.0f;
        data.lengthScale = 1.0f;
        data.limbIndex = 4;
        // The default foot position is stored below under this index, 3, and not under the body
        // limb index 4. The two must agree for the leg to find its own default pose.
        data.limbNetworkIndex = 3;
        data.chainLength = 0.8f;
        data.limbStrength = 12.0f;
        data.limbDampingRatio = 0.5f;
        data.limbCompensation = 1.0f;
        state->endTM.translation = Vector3(0.0f, -0.8f, 0.0f);
        network->defaultPoseEndsRelativeToRoot[3].translation = Vector3(0.0f, -0.8f, 0.0f);
    }
    LegView view() const { return {data, *state}; }
};

} // namespace

// --- pose ----------------------------------------------------------------------

TEST(LimbPose, ArmDampingGrowsWithDistanceFromAWeakPose)
{
    // In the weak cases the damping ratio runs from its scaled value toward 8 as t, the distance
    // over the chain length, goes from 0 to 1. For 0.4 / 0.8, t is 0.5 and the result 1 + 0.5 x (8
    // - 1) = 4.5. At 1.6 t stops at 1, so the ratio stays at 8 and does not overshoot.
    struct Case
    {
        float poseX;          // pose point along the root's x axis; the hand sits at the root
        float stiffnessScale;
        float dampingScale;
        float dampingRatio;
    };
    // Chain length 0.8: one arm length away at scale 0.3 reaches 8; at
    // half the way t is 0.5; a pose at full stiffness keeps its damping.
    const Case cases[] = {
        {0.8f, 0.3f, 1.0f, 8.0f},
        {0.4f, 0.3f, 1.0f, 4.5f},
        {1.6f, 0.3f, 2.0f, 8.0f},
        {0.8f, 1.0f, 2.0f, 2.0f},
        {5.0f, 1.5f, 0.5f, 0.5f},
        {0.0f, 0.3f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        ArmFixture arm;
        // With the hand moved to the root, poseX alone is the distance that the damping depends
        // on.
        arm.state->endTM.translation = Vector3();
        auto in = std::make_unique<LimbPoseInputs>();
        in->pose.poseTransform.translation = Vector3(c.poseX, 0.0f, 0.0f);
        in->pose.stiffnessScale = c.stiffnessScale;
        in->pose.dampingScale = c.dampingScale;
        in->poseImportance = 0.5f;
        auto out = std::make_unique<LimbPoseOutputs>();
        updateArmPose(*in, arm.view(), *out);
        EXPECT_NEAR(out->limbControl.getDampingRatio(), c.dampingRatio, 1e-4f) << c.poseX << " " << c.stiffnessScale;
        EXPECT_NEAR(out->limbControl.getStiffness(), 10.0f * c.stiffnessScale, 1e-4f);
        EXPECT_EQ(out->limbControlImportance, 0.5f);
        EXPECT_EQ(out->highPriorityLimbControlImportance, 0.0f);
    }
}

TEST(LimbPose, LegKeepsItsDampingFarFromThePose)
{
    // The pose is as weak as in the arm cases, scale 0.3, and far more than a leg length away,
    // where an arm's ratio would have risen to 8. A leg gets just its own ratio times the scale,
    // 0.5 x 2 = 1.
    LegFixture leg;
    auto in = std::make_unique<LimbPoseInputs>();
    in->pose.poseTransform.translation = Vector3(3.0f, 0.0f, 0.0f);
    in->pose.stiffnessScale = 0.3f;
    in->pose.dampingScale = 2.0f;
    in->poseImportance = 1.0f;
    auto out = std::make_unique<LimbPoseOutputs>();
    updateLegPose(*in, leg.view(), *out);
    EXPECT_NEAR(out->limbControl.getDampingRatio(), 0.5f * 2.0f, 1e-5f);
}

TEST(LimbPose, AFullHighPriorityPoseSuppressesTheOrdinaryControl)
{
    // The ordinary control is dropped only at exactly 1. At 0.999 both controls are written, with
    // stiffness 10 x 2 = 20 for the high-priority one and 10 for the ordinary one. At 0 the
    // high-priority control stays empty.
    for (float high : {1.0f, 0.999f, 0.0f})
    {
        ArmFixture arm;
        auto in = std::make_unique<LimbPoseInputs>();
        in->pose.stiffnessScale = 1.0f;
        in->highPriorityPose.stiffnessScale = 2.0f;
        in->poseImportance = 0.5f;
        in->highPriorityPoseImportance = high;
        auto out = std::make_unique<LimbPoseOutputs>();
        updateArmPose(*in, arm.view(), *out);
        EXPECT_EQ(out->highPriorityLimbControlImportance, high);
        EXPECT_EQ(out->highPriorityLimbControl.getStiffness(), high > 0.0f ? 20.0f : 0.0f);
        EXPECT_EQ(out->limbControlImportance, high < 1.0f ? 0.5f : 0.0f) << high;
        // A squared stiffness of 0 shows that the ordinary control was not filled in at all,
        // rather than filled in and given no importance.
        EXPECT_EQ(out->limbControl.getStiffnessSquared(), high < 1.0f ? 100.0f : 0.0f) << high;
    }
}

TEST(LimbPose, TargetsAreCarriedByTheRootAndVelocitiesOnlyRotated)
{
    ArmFixture arm;
    // Root turned a quarter about z and moved.
    QMP::Quat q;
    // The rotation takes x to y and leaves z alone. The pose point (0.5, 0, 0) becomes (0, 0.5, 0)
    // and then (5, 6.5, 7) with the root's translation. The velocity (1, 0, 0) becomes (0, 1, 0)
    // with no translation added, and the angular velocity along z keeps its value of 2.
    q.forRotation(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
    arm.state->rootTM = QMP::Matrix34::createFromQuat(q, Vector3(5.0f, 6.0f, 7.0f));
    auto in = std::make_unique<LimbPoseInputs>();
    PoseData& p = in->highPriorityPose;
    p.poseTransform.translation = Vector3(0.5f, 0.0f, 0.0f);
    p.poseVectorA = Vector3(1.0f, 0.0f, 0.0f);
    p.poseVectorB = Vector3(0.0f, 0.0f, 2.0f);
    p.stiffnessScale = 1.0f;
    p.driveCompensationScale = 0.5f;
    p.extraScale = 0.25f;
    p.jointControlScale = 3.0f;
    in->highPriorityPoseImportance = 1.0f;
    auto out = std::make_unique<LimbPoseOutputs>();
    updateArmPose(*in, arm.view(), *out);
    const LimbControl& c = out->highPriorityLimbControl;
    const Vector3 target = c.getEndTargetPosition();
    EXPECT_NEAR(target.x, 5.0f, 1e-5f);
    EXPECT_NEAR(target.y, 6.5f, 1e-5f);
    EXPECT_NEAR(target.z, 7.0f, 1e-5f);
    const Vector3 v = c.getEndTargetVelocity();
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    EXPECT_NEAR(v.y, 1.0f, 1e-4f);
    const Vector3 w = c.getEndTargetAngularVelocity();
    EXPECT_NEAR(w.z, 2.0f, 1e-4f);
    // The limb's compensation 2 times the pose's scale 0.5. The two scales checked next pass
    // through unmultiplied.
    EXPECT_EQ(c.getDriveCompensation(), 1.0f);
    EXPECT_NEAR(c.getDampingScaleWeight(), 0.25f, 1e-6f);
    EXPECT_EQ(c.getJointControlScale(), 3.0f);
}

// --- reach for a body part --------------------------------------------------------

namespace {

// Holds what a reach for a body part needs between calls, set up so that a first update starts
// reaching at once. Tests change single fields before calling update, then feedback. The
// persistent data carries the state from one to the other, so calling feedback alone would act on
// a reach that never began.
struct BodyReach
{
    ArmFixture arm;
    std::unique_ptr<ArmReachForBodyPartData> data = std::make_unique<ArmReachForBodyPartData>();
    std::unique_ptr<ArmReachForBodyPartInputs> in = std::make_unique<ArmReachForBodyPartInputs>();
    std::unique_ptr<ArmReachForBodyPartFeedbackInputs> fbIn = std::make_unique<ArmReachForBodyPartFeedbackInputs>();
    std::unique_ptr<ArmReachForBodyPartOutputs> out = std::make_unique<ArmReachForBodyPartOutputs>();
    std::unique_ptr<ArmReachForBodyPartFeedbackOutputs> fbOut =
        std::make_unique<ArmReachForBodyPartFeedbackOutputs>();

    // A request in mode 1 for a point on the leg (body limb 4), 0.25 from
    // the hand along x.
    BodyReach()
    {
        startArmReachForBodyPart(*data);
        // The remembered request must look older than the incoming one. Otherwise the first update
        // would treat the fixture's request as already known and not start a reach.
        data->target.requestAge = kLargest;
        in->reachEnabled = true;
        in->parametersImportance = 1.0f;
        in->parameters.reachTolerance = 0.05f;
        in->parameters.maxReachTime = 5.0f;
        in->parameters.holdTime = 1.0f;
        in->parameters.timeoutFadeTime = 1.0f;
        in->parameters.doneFadeTime = 1.0f;
        in->parameters.maxStrengthScale = 1.0f;
        in->parameters.maxSpeed = 2.0f;
        in->parameters.swivel = 0.5f;
        in->parameters.controlIndex = 3;
        in->target.position = arm.hand() + Vector3(0.25f, 0.0f, 0.0f);
        in->target.normal = Vector3(0.0f, 0.0f, 1.0f);
        in->target.limbIndex = 4;
        in->target.onLimb = 1;
        in->target.reachMode = 1;
        in->targetImportance = 0.8f;
        // Index 1 is the other arm; the reaching arm is index 0. Its shoulder, hand and elbow all
        // lie in the plane z = -0.4.
        in->basePositions[1] = Vector3(0.0f, 0.0f, -0.4f);
        in->endPositions[1] = Vector3(0.3f, -0.4f, -0.4f);
        in->midPositions[1] = Vector3(0.1f, -0.2f, -0.4f);
        // The pelvis is at y -0.5 and the support at y -1.5, one unit lower; the pelvis-lowering
        // test relies on that difference.
        in->pelvisTM.translation = Vector3(0.0f, -0.5f, -0.2f);
        in->supportTM.translation = Vector3(0.0f, -1.5f, -0.2f);
        in->supportAmount = 1.0f;
    }
    void update() { updateArmReachForBodyPart(*data, *in, *fbIn, arm.view(), *arm.network, *out); }
    // The outputs are cleared first because feedback leaves a request's importance unset when it
    // has nothing to ask. A zero read afterwards then belongs to this call and not to an earlier
    // one.
    void feedback(float dt)
    {
        *fbOut = ArmReachForBodyPartFeedbackOutputs();
        feedbackArmReachForBodyPart(*data, *in, arm.view(), *arm.network, *fbOut, dt);
    }
};

} // namespace

TEST(ArmReachForBodyPart, ANewRequestStartsTheReachWithItsSettings)
{
    BodyReach r;
    r.update();
    EXPECT_EQ(r.data->state, kReachReaching);
    EXPECT_EQ(r.data->targetImportance, 0.8f);
    EXPECT_EQ(r.out->limbControlImportance, 0.8f);
    const LimbControl& c = r.out->limbControl;
    // Reaching stiffens the arm by half: 10 x 1.5 = 15, with the damping ratio 1 x 1.5 = 1.5. The
    // compensation doubles from 2 to 4.
    EXPECT_NEAR(c.getStiffness(), 15.0f, 1e-4f);
    EXPECT_NEAR(c.getDampingRatio(), 1.5f, 1e-5f);
    EXPECT_EQ(c.getDriveCompensation(), 4.0f);
    EXPECT_EQ(c.getEffectorValueB(), 0.5f);
    EXPECT_EQ(c.getTargetPartIndex(), 3.0f);
    // The target leads the hand by at most 2 x maxSpeed x zeta / omega.
    const float lead = (c.getEndTargetPosition() - r.arm.hand()).magnitude();
    // With maxSpeed 2, damping ratio 1.5 and stiffness 15 the limit is 2 x 2 x 1.5 / 15 = 0.4. The
    // requested point is 0.25 from the hand and so already inside it.
    EXPECT_LE(lead, 2.0f * 2.0f * 1.5f / 15.0f + 1e-5f);
    EXPECT_TRUE(finite(c.getEndTargetPosition()));

    // The same request again is no restart.
    r.data->state = kReachAtTarget;
    r.update();
    // The state was changed by hand just above. Had the repeated request been taken as new, the
    // update would have put it back to reaching and the hold would start over.
    EXPECT_EQ(r.data->state, kReachAtTarget);
    // An older-looking request (smaller age) restarts it.
    r.in->target.requestAge = -1.0f;
    r.update();
    EXPECT_EQ(r.data->state, kReachReaching);
}

TEST(ArmReachForBodyPart, APointOnTheReachingArmItselfIsDropped)
{
    BodyReach r;
    // The reaching arm cannot touch a point that moves along with it, so the request is dropped
    // entirely: no importance is stored and the control is left empty.
    r.in->target.limbIndex = r.arm.data.limbIndex;
    r.update();
    EXPECT_EQ(r.data->targetImportance, 0.0f);
    EXPECT_EQ(r.out->limbControlImportance, 0.0f);
    EXPECT_EQ(r.out->limbControl.getStiffnessSquared(), 0.0f);
}

TEST(ArmReachForBodyPart, WaitingForTheReactionHoldsTheDefaultPoseAtMostAtOneFifth)
{
    struct Case
    {
        float distance;
        float distanceImportance;
        float importance;
    };
    // 0.15 L / 0.3 = 0.5 capped at 0.2; 0.15 / 1.5 = 0.1; nobody reporting:
    // the largest float, so next to nothing.
    const Case cases[] = {{0.3f, 1.0f, 0.2f}, {1.5f, 1.0f, 0.1f}, {0.3f, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        BodyReach r;
        // Mode 0 marks a point on an arm. Such a reach waits until the reaction reports that the
        // touched arm is close to its pose, while mode 1 in the other tests starts without
        // waiting.
        r.in->target.reachMode = 0;
        r.fbIn->reactionDistance = c.distance;
        r.fbIn->reactionDistanceImportance = c.distanceImportance;
        r.update();
        EXPECT_NEAR(r.out->limbControlImportance, c.importance, 1e-6f) << c.distance;
        // While waiting, the control leads to the default pose with an importance of its own. The
        // request's 0.8 is not used, and the stored target importance stays 0.
        EXPECT_EQ(r.data->targetImportance, 0.0f);
        EXPECT_EQ(r.data->state, kReachWaiting);
        EXPECT_NEAR(r.out->limbControl.getStiffness(), 15.0f, 1e-4f);
    }
    // Within 0.15 L the reach goes ahead.
    BodyReach r;
    // Here 0.1 is under the threshold of 0.15, so the same request is followed with its full
    // importance of 0.8 and no longer held to a fifth.
    r.in->target.reachMode = 0;
    r.fbIn->reactionDistance = 0.1f;
    r.fbIn->reactionDistanceImportance = 1.0f;
    r.update();
    EXPECT_EQ(r.data->state, kReachReaching);
    EXPECT_EQ(r.out->limbControlImportance, 0.8f);
}

TEST(ArmReachForBodyPart, FeedbackTimesAndFadesTheReach)
{
    struct Case
    {
        const char* name;
        float tolerance;
        float holdTime;
        float maxReachTime;
        // Used for both the done fade and the timeout fade, since each case runs into at most one
        // of them.
        float fadeTime;
        float maxStrengthScale;
        int32_t state;
        float release;
    };
    // The hand is exactly 0.25 from the point.
    const Case cases[] = {
        {"tolerance equal to the distance is at target", 0.25f, 1.0f, 5.0f, 1.0f, 1.0f, kReachAtTarget, 0.0f},
        {"just short of it is still reaching", 0.2499f, 1.0f, 5.0f, 1.0f, 1.0f, kReachReaching, 0.0f},
        {"maxStrengthScale 0 goes idle at once", 0.05f, 1.0f, 5.0f, 1.0f, 0.0f, kReachIdle, 1.0f},
        {"zero done fade time fades in one step", 0.25f, 0.0f, 5.0f, 0.0f, 1.0f, kReachIdle, 1.0f},
        {"zero timeout fade time fades in one step", 0.05f, 1.0f, 0.0f, 0.0f, 1.0f, kReachIdle, 1.0f},
        {"a done fade of 0.5 s is a fifth through", 0.25f, 0.0f, 5.0f, 0.5f, 1.0f, kReachDone, 0.2f},
        {"the release never falls below 1 - maxStrengthScale", 0.05f, 1.0f, 5.0f, 1.0f, 0.75f, kReachReaching, 0.25f},
    };
    for (const Case& c : cases)
    {
        BodyReach r;
        // These coordinates give a distance of exactly 0.25 in floating point. The fixture's own
        // hand at x 0.3 could round, and the first two cases depend on the boundary itself: a
        // tolerance equal to the distance counts as arrived.
        r.arm.state->endTM.translation = Vector3(0.0f, 1.0f, 0.0f);
        r.in->target.position = Vector3(0.25f, 1.0f, 0.0f);
        r.in->parameters.reachTolerance = c.tolerance;
        r.in->parameters.holdTime = c.holdTime;
        r.in->parameters.maxReachTime = c.maxReachTime;
        r.in->parameters.doneFadeTime = c.fadeTime;
        r.in->parameters.timeoutFadeTime = c.fadeTime;
        r.in->parameters.maxStrengthScale = c.maxStrengthScale;
        r.update();
        r.feedback(0.1f);
        EXPECT_EQ(r.data->state, c.state) << c.name;
        EXPECT_NEAR(r.data->releaseAmount, c.release, 1e-6f) << c.name;
        EXPECT_EQ(r.fbOut->state, c.state) << c.name;
        EXPECT_EQ(r.fbOut->stateImportance, 1.0f);
        // The reports fade with what is left of the reach: a release of 0.2 gives importance 0.8.
        // The release itself is reported only during a partial fade, so neither an untouched reach
        // nor a fully released one sends it.
        const float w = 1.0f - c.release;
        EXPECT_NEAR(r.fbOut->distanceToTargetImportance, w > 0.0f ? w : 0.0f, 1e-6f) << c.name;
        EXPECT_NEAR(r.fbOut->targetImportance, w > 0.0f ? w : 0.0f, 1e-6f) << c.name;
        EXPECT_EQ(r.fbOut->releaseAmountImportance, (w > 0.0f && w < 1.0f) ? 1.0f : 0.0f) << c.name;
    }
}

TEST(ArmReachForBodyPart, WithoutARequestTheNextOneCountsAsNewAndTheBehaviourSwitchesIdle)
{
    for (bool enabled : {true, false})
    {
        BodyReach r;
        r.in->targetImportance = 0.0f;
        r.in->reachEnabled = enabled;
        r.update();
        // Importance 1 here belongs to the default pose, with nothing released, and not to a
        // target.
        EXPECT_EQ(r.out->limbControlImportance, 1.0f); // the default pose, nothing released
        r.feedback(0.1f);
        // Feedback puts the remembered age back to the largest value, so a later request starts a
        // new reach even if it repeats the one before. The enable flag decides only whether the
        // arm waits for it or goes idle.
        EXPECT_EQ(r.data->target.requestAge, kLargest);
        EXPECT_EQ(r.data->state, enabled ? kReachWaiting : kReachIdle);
        EXPECT_EQ(r.fbOut->targetImportance, 1.0f);
    }
}

TEST(ArmReachForBodyPart, ModeOneTurnsChestAndPelvisAndLowersThePelvisTowardALowPoint)
{
    BodyReach r;
    // Hand and target both below the pelvis (at y -0.5), target 0.2 lower
    // than the hand; the support 1 below the pelvis.
    r.arm.state->endTM.translation = Vector3(0.3f, -0.7f, 0.0f);
    r.in->target.position = Vector3(0.35f, -0.9f, 0.0f);
    r.update();
    r.feedback(0.1f);
    ASSERT_EQ(r.data->state, kReachReaching);
    EXPECT_EQ(r.fbOut->chestDirectionRequestImportance, 1.0f);
    // The chest is asked to turn ten times as urgently as the pelvis, 10 against 1.
    EXPECT_NEAR(r.fbOut->chestDirectionRequest.urgency, 10.0f, 1e-6f);
    EXPECT_EQ(r.fbOut->pelvisDirectionRequestImportance, 1.0f);
    EXPECT_NEAR(r.fbOut->pelvisDirectionRequest.urgency, 1.0f, 1e-6f);
    EXPECT_EQ(r.fbOut->pelvisRotationRequestImportance, 0.0f);
    ASSERT_EQ(r.fbOut->pelvisTranslationRequestImportance, 1.0f);
    // r = -0.4 / -1 = 0.4; down by 0.2 x 1.4.
    EXPECT_NEAR(r.fbOut->pelvisTranslationRequest.request.y, -0.2f * 1.4f, 1e-5f);
    EXPECT_EQ(r.fbOut->pelvisTranslationRequest.requestAxis.z, 0.5f);

    // Mode 2 turns only the chest; without support nothing is asked.
    BodyReach m2;
    m2.in->target.reachMode = 2;
    m2.update();
    m2.feedback(0.1f);
    EXPECT_EQ(m2.fbOut->chestDirectionRequestImportance, 1.0f);
    EXPECT_EQ(m2.fbOut->chestDirectionRequest.direction.x, 1.0f);
    EXPECT_EQ(m2.fbOut->pelvisDirectionRequestImportance, 0.0f);
    // Losing support stops the requests to the body, but the arm goes on reaching and still
    // reports its distance with full importance.
    BodyReach loose;
    loose.in->supportAmount = 0.0f;
    loose.update();
    loose.feedback(0.1f);
    EXPECT_EQ(loose.fbOut->chestDirectionRequestImportance, 0.0f);
    EXPECT_EQ(loose.fbOut->distanceToTargetImportance, 1.0f);
}

TEST(ArmReachForBodyPart, AHandThatWouldCrossTheOtherArmFirstDrawsBackTowardItsShoulder)
{
    // Arm 0's shoulder at z 0.2, the other arm's shoulder, elbow and hand in
    // the plane z -0.2; the hand sits beside the other arm's triangle, past
    // its elbow-shoulder edge, and the point lies across it.
    const auto reachFrom = [](float sideOfBody) {
        BodyReach r;
        r.arm.network->defaultPoseEndsRelativeToRoot[0].translation = Vector3(0.0f, -0.5f, sideOfBody);
        r.in->target.reachMode = 0;
        r.fbIn->reactionDistance = 0.1f;
        r.fbIn->reactionDistanceImportance = 1.0f;
        // Raises the lead limit to 2 x 100 x 1.5 / 15 = 20 units, so the distances compared below
        // are not shaped by the speed limit.
        r.in->parameters.maxSpeed = 100.0f;
        r.in->basePositions[0] = Vector3(0.0f, 0.0f, 0.2f);
        r.in->basePositions[1] = Vector3(0.0f, 0.0f, -0.2f);
        r.in->midPositions[1] = Vector3(0.0f, -0.3f, -0.2f);
        r.in->endPositions[1] = Vector3(0.3f, -0.3f, -0.2f);
        r.arm.state->endTM.translation = Vector3(-0.2f, -0.2f, 0.0f);
        r.in->target.position = Vector3(0.2f, -0.1f, -0.4f);
        r.update();
        EXPECT_EQ(r.out->limbControlImportance, 0.8f);
        return r.out->limbControl.getEndTargetPosition();
    };
    uint32_t bits = 0;
    // Checks the setup before the result. The triangle is passed as the other arm's shoulder, hand
    // and elbow, so bits 2 and 4 stand for the hand-elbow and elbow-shoulder edges. The hand at x
    // -0.2 is outside the elbow-shoulder edge, which runs along x 0, and that gives bit 4.
    pointInTrianglePrism(Vector3(-0.2f, -0.2f, 0.0f), Vector3(0.0f, 0.0f, -0.2f), Vector3(0.3f, -0.3f, -0.2f),
                         Vector3(0.0f, -0.3f, -0.2f), bits);
    ASSERT_NE(bits & 6u, 0u);

    const Vector3 shoulder(0.0f, 0.0f, 0.2f);
    const Vector3 steered = reachFrom(1.0f);
    const Vector3 straight = reachFrom(-1.0f); // the other side of the body: no steering
    EXPECT_TRUE(finite(steered));
    // A target drawn toward the shoulder ends up nearer to it than the direct one. Comparing the
    // two distances checks the detour without fixing its exact path.
    EXPECT_LT((steered - shoulder).magnitude(), (straight - shoulder).magnitude());
}

TEST(ReachGeometry, PointInTrianglePrismNamesTheEdgesOutside)
{
    // Bit 1 stands for edge a-b, bit 2 for b-c and bit 4 for c-a. The point (2, -0.5) is outside
    // the first two, hence 3. The returned value is the side along the normal, +z for this
    // winding, and a point in the plane itself counts as in front.
    const Vector3 a(0.0f, 0.0f, 0.0f), b(1.0f, 0.0f, 0.0f), c(0.0f, 1.0f, 0.0f);
    struct Case
    {
        Vector3 p;
        uint32_t bits;
        bool front;
    };
    const Case cases[] = {
        {Vector3(0.2f, 0.2f, 0.5f), 0u, true},
        {Vector3(0.2f, -0.5f, -1.0f), 1u, false},
        {Vector3(1.0f, 1.0f, 0.0f), 2u, true},
        {Vector3(-0.5f, 0.3f, 2.0f), 4u, true},
        {Vector3(2.0f, -0.5f, -0.1f), 3u, false},
    };
    for (const Case& k : cases)
    {
        // Starts at a value that no case expects, so the call has to assign the bits and not
        // merely add to them.
        uint32_t bits = 99;
        EXPECT_EQ(pointInTrianglePrism(k.p, a, b, c, bits), k.front) << k.p.x << " " << k.p.y;
        EXPECT_EQ(bits, k.bits) << k.p.x << " " << k.p.y;
    }
    // A degenerate triangle uses the normal (1, 0, 0).
    uint32_t bits = 99;
    EXPECT_TRUE(pointInTrianglePrism(Vector3(1.0f, 5.0f, 5.0f), a, a, a, bits));
    EXPECT_EQ(bits, 0u);
    // Three distinct points on one line also span no area, so they use the same fallback normal,
    // and x = -1 is behind it.
    EXPECT_FALSE(pointInTrianglePrism(Vector3(-1.0f, 5.0f, 5.0f), a, b, b * 2.0f, bits));
}

// --- reach for the world ----------------------------------------------------------

namespace {

struct WorldReach
{
    ArmFixture arm;
    std::unique_ptr<ArmReachForWorldInputs> in = std::make_unique<ArmReachForWorldInputs>();
    std::unique_ptr<ArmReachForWorldOutputs> out = std::make_unique<ArmReachForWorldOutputs>();
    std::unique_ptr<ArmReachForWorldFeedbackOutputs> fbOut = std::make_unique<ArmReachForWorldFeedbackOutputs>();

    // An incoming control of stiffness 10 toward `target`, position weight
    // 0.5, swivel 0.3.
    explicit WorldReach(const Vector3& target = Vector3(0.5f, -0.3f, 0.0f), float stiffness = 10.0f)
    {
        in->limbControl.reinit(stiffness, 1.0f, 1.0f);
        in->limbControl.setEndTargetPosition(target, 0.5f, Vector3());
        in->limbControl.setEffectorValueB(0.3f);
        in->limbControlImportance = 0.7f;
        // A value below -1 keeps the swivel of the incoming control, so the default fixture leaves
        // 0.3 alone.
        in->reachParameters.words[reachworld::kSwivel] = -2.0f;
        // Allows 100 x 0.8 = 80 units from the shoulder, which in practice switches the reach
        // limit off for tests that do not set their own.
        in->reachParameters.words[reachworld::kMaxReachScale] = 100.0f;
        in->reachParameters.words[reachworld::kRequestImminence] = 4.0f;
        in->pelvisTM.translation = Vector3(0.0f, -0.5f, -0.2f);
        in->supportAmount = 1.0f;
    }
    void update() { updateArmReachForWorld(*in, arm.view(), *arm.network, *out); }
    void feedback() { feedbackArmReachForWorld(*in, arm.view(), *arm.network, *fbOut); }
};

} // namespace

TEST(ArmReachForWorld, SwivelMinusOneKeepsOneSetsAboveOneIsAutomatic)
{
    struct Case
    {
        float swivel;
        bool automatic;
        float expected;
    };
    // The meaning changes at the two ends of the range. Values up to and including -1 keep the
    // incoming 0.3, values above -1 up to 1 replace it, and anything over 1 asks for a computed
    // swivel.
    const Case cases[] = {{-1.0f, false, 0.3f}, {-5.0f, false, 0.3f}, {1.0f, false, 1.0f}, {-0.25f, false, -0.25f},
                          {1.0001f, true, 0.0f}};
    for (const Case& c : cases)
    {
        WorldReach r;
        r.in->reachParameters.words[reachworld::kSwivel] = c.swivel;
        r.update();
        const LimbControl& ctl = r.out->limbControl;
        // The automatic value is worked out from the target that update wrote, not from the
        // requested one, because the reach and lead limits may have moved it. It can therefore be
        // computed only after the update.
        const float expected =
            c.automatic ? automaticSwivel(*r.arm.state, r.in->pelvisTM.translation, ctl.getEndTargetPosition(), 0.8f)
                        : c.expected;
        EXPECT_NEAR(ctl.getEffectorValueB(), expected, 1e-6f) << c.swivel;
        // A swivel above 1 is only a signal, and must not itself end up in the control.
        EXPECT_NE(ctl.getEffectorValueB(), 1.0001f);
        EXPECT_EQ(r.out->limbControlImportance, 0.7f);
        EXPECT_EQ(ctl.getEffectorValueA(), 0.5f);
        EXPECT_NEAR(ctl.getSkinWidth(), 0.1f, 1e-7f);
        EXPECT_NEAR(ctl.getEndPositionWeight(), 0.5f, 1e-6f);
    }
}

TEST(ArmReachForWorld, TheTargetLeadsTheHandByWhatTheDriveCoversAndStaysInReach)
{
    // Stiffness 10, damping ratio 1: 2 x 1 x 20 / 10 = 4 m ahead at most.
    WorldReach far(Vector3(10.3f, -0.4f, 0.0f));
    far.update();
    EXPECT_NEAR((far.out->limbControl.getEndTargetPosition() - far.arm.hand()).magnitude(), 4.0f, 1e-4f);

    // Within 0.5 x chain length of the shoulder.
    WorldReach held(Vector3(0.3f, -0.4f, 0.6f));
    held.in->reachParameters.words[reachworld::kMaxReachScale] = 0.5f;
    held.update();
    EXPECT_NEAR(held.out->limbControl.getEndTargetPosition().magnitude(), 0.4f, 1e-4f);

    // No stiffness: no lead at all, and nothing turns into NaN.
    WorldReach limp(Vector3(3.0f, 0.0f, 0.0f), 0.0f);
    limp.update();
    EXPECT_TRUE(finite(limp.out->limbControl.getEndTargetPosition()));
    EXPECT_EQ(limp.out->limbControlImportance, 0.7f);

    // Nothing written for an unimportant control.
    WorldReach none;
    none.in->limbControlImportance = 0.0f;
    none.update();
    none.feedback();
    EXPECT_EQ(none.out->limbControl.getStiffnessSquared(), 0.0f);
    EXPECT_EQ(none.fbOut->distanceToTargetImportance, 0.0f);
}

TEST(ArmReachForWorld, TheBodyTurnsTowardThePointByItsShares)
{
    // A point to the side (along z) of the shoulder: a quarter turn.
    WorldReach r(Vector3(0.0f, 0.0f, 0.5f));
    r.in->reachParameters.words[reachworld::kChestRotationAmount] = 0.8f;
    r.in->reachParameters.words[reachworld::kPelvisRotationAmount] = 0.6f;
    r.feedback();
    EXPECT_EQ(r.fbOut->distanceToTargetImportance, 1.0f);
    ASSERT_EQ(r.fbOut->chestDirectionRequestImportance, 0.7f);
    // The chest takes its part of the summed shares, not 0.8 of the whole turn: 0.8 / (0.8 + 0.6)
    // of 90 degrees is about 51.4 degrees.
    EXPECT_NEAR(angleBetween(r.fbOut->chestDirectionRequest.referenceDirection, Vector3(1.0f, 0.0f, 0.0f)),
                0.8f / 1.4f * 1.5707964f, 1e-3f);
    EXPECT_EQ(r.fbOut->chestDirectionRequest.urgency, 4.0f);
    ASSERT_EQ(r.fbOut->pelvisDirectionRequestImportance, 0.7f);
    EXPECT_EQ(r.fbOut->chestRotationRequestImportance, 0.0f);

    // Unsupported: one chest rotation, scaled by 0.6 + 0.4.
    WorldReach loose(Vector3(0.0f, 0.0f, 0.5f));
    loose.in->supportAmount = 0.0f;
    loose.in->reachParameters.words[reachworld::kChestRotationAmount] = 0.8f;
    loose.in->reachParameters.words[reachworld::kPelvisRotationAmount] = 0.6f;
    loose.feedback();
    ASSERT_EQ(loose.fbOut->chestRotationRequestImportance, 0.7f);
    EXPECT_NEAR(loose.fbOut->chestRotationRequest.request.magnitude(), 1.5707964f, 1e-4f);
    EXPECT_EQ(loose.fbOut->chestRotationRequest.requestFactorB, 1.0f);
    EXPECT_EQ(loose.fbOut->chestDirectionRequestImportance, 0.0f);

    // Straight ahead along the root's first axis: no turn needed, a zero
    // rotation request.
    WorldReach ahead(Vector3(2.0f, 0.0f, 0.0f));
    ahead.in->supportAmount = 0.0f;
    ahead.in->reachParameters.words[reachworld::kChestRotationAmount] = 1.0f;
    ahead.feedback();
    EXPECT_EQ(ahead.fbOut->chestRotationRequest.request.magnitude(), 0.0f);
}

TEST(ArmReachForWorld, APointAboveTheShoulderRaisesThePelvisUpToTheLegsValue)
{
    // Directly above the shoulder, 0.1 up: v = C + 0.1 = 0.9, capped at h.
    for (float h : {0.5f, 2.0f})
    {
        WorldReach r(Vector3(0.0f, 0.1f, 0.0f));
        // This entry caps the lift. With 0.5 the request is 0.5, and with 2 it is the uncapped
        // 0.9. The amount of 0.5 set below does not scale the height, or the second result would
        // be 0.45.
        r.arm.network->limbDefinitionValues[3] = h;
        r.in->reachParameters.words[reachworld::kPelvisTranslationAmount] = 0.5f;
        r.feedback();
        ASSERT_EQ(r.fbOut->pelvisTranslationRequestImportance, 0.7f);
        EXPECT_NEAR(r.fbOut->pelvisTranslationRequest.request.y, std::min(0.9f, h), 1e-5f);
        EXPECT_EQ(r.fbOut->pelvisTranslationRequest.requestFactorB, 0.0f);
    }
}

// --- reactions -------------------------------------------------------------------

TEST(ArmReachReaction, FollowsTheRequestsOnThisArmWithTheLargerImportance)
{
    struct Case
    {
        float importance0, importance1;
        int32_t onLimb0, onLimb1;
        float expected;
    };
    // A request counts only when it names this arm and its onLimb is not 0. In the third case the
    // stronger request, 0.7, fails that test, so the weaker 0.3 is followed. In the last case
    // neither counts, and no distance is reported either.
    const Case cases[] = {
        {0.3f, 0.7f, 1, 1, 0.7f},
        {0.7f, 0.3f, 1, 1, 0.7f},
        {0.7f, 0.3f, 0, 1, 0.3f},
        {0.7f, 0.3f, 0, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        ArmFixture arm;
        auto in = std::make_unique<ArmReachReactionInputs>();
        in->reactionPose.translation = Vector3(0.2f, 0.1f, 0.3f);
        // Both requests name this arm, so the cases differ only in onLimb and importance.
        in->armTargets[0].limbIndex = arm.data.limbIndex;
        in->armTargets[1].limbIndex = arm.data.limbIndex;
        in->armTargets[0].onLimb = c.onLimb0;
        in->armTargets[1].onLimb = c.onLimb1;
        in->armTargetsImportance[0] = c.importance0;
        in->armTargetsImportance[1] = c.importance1;
        auto out = std::make_unique<ArmReachReactionOutputs>();
        updateArmReachReaction(*in, arm.view(), *out);
        EXPECT_EQ(out->limbControlImportance, c.expected);
        EXPECT_EQ(out->reactionDistanceImportance, c.expected > 0.0f ? 1.0f : 0.0f);
    }
}

TEST(ArmReachReaction, AimsBeyondThePoseAlongTheConeAxisAndTurnsTheHandAsItArrives)
{
    ArmFixture arm;
    arm.state->reachLimit.frame.zAxis = Vector3(0.0f, 0.0f, 1.0f);
    auto in = std::make_unique<ArmReachReactionInputs>();
    in->armTargets[1].limbIndex = arm.data.limbIndex;
    in->armTargets[1].onLimb = 1;
    in->armTargetsImportance[1] = 1.0f;
    // The pose 0.3 off sideways from the hand: the aim is 0.3 beyond it.
    in->reactionPose.translation = arm.hand() + Vector3(0.3f, 0.0f, 0.0f);
    auto out = std::make_unique<ArmReachReactionOutputs>();
    updateArmReachReaction(*in, arm.view(), *out);
    const Vector3 t = out->limbControl.getEndTargetPosition();
    EXPECT_NEAR(t.z, 0.3f, 1e-5f);
    EXPECT_NEAR(out->reactionDistance, std::sqrt(0.18f), 1e-5f);
    EXPECT_NEAR(out->limbControl.getEndOrientationWeight(), 0.01f / std::sqrt(0.18f), 1e-5f);

    // Already there: orientation weight 1.
    in->reactionPose.translation = arm.hand();
    *out = ArmReachReactionOutputs();
    updateArmReachReaction(*in, arm.view(), *out);
    EXPECT_EQ(out->reactionDistance, 0.0f);
    EXPECT_NEAR(out->limbControl.getEndOrientationWeight(), 1.0f, 1e-6f);
}

namespace {

// Builds a request on the given leg with importance 0.6. The support amount keeps its default,
// which the leg takes as unsupported, so the request acts unless a test sets support.
std::unique_ptr<LimbReachReactionInputs> legRequest(const LegFixture& leg, const Vector3& touched,
                                                    const Vector3& reachPoint)
{
    auto in = std::make_unique<LimbReachReactionInputs>();
    in->target.position = touched;
    in->target.limbIndex = leg.data.limbIndex;
    in->target.onLimb = 1;
    in->targetImportance = 0.6f;
    in->reachPoint = reachPoint;
    in->reachPointImportance = 1.0f;
    return in;
}

} // namespace

TEST(LegReachReaction, ActsOnlyWhileTheBodyIsUnsupported)
{
    // Even a support of 0.0001 turns the reaction off completely. There is no fading in, so the
    // control stays empty just as at full support.
    for (float support : {1e-4f, 1.0f})
    {
        LegFixture leg;
        auto in = legRequest(leg, Vector3(0.0f, -0.4f, 0.0f), Vector3(0.3f, -0.2f, 0.0f));
        in->supportAmount = support;
        auto out = std::make_unique<LimbMotionOutputs>();
        updateLegReachReaction(*in, leg.view(), *leg.network, *out);
        EXPECT_EQ(out->limbControlImportance, 0.0f);
        EXPECT_EQ(out->limbControl.getStiffnessSquared(), 0.0f);
    }
}

TEST(LegReachReaction, SwingsAboutTheHipAndDrawsTheFootUpTowardTheHand)
{
    // A reach point level with the hip: no shift, only a quarter swing that
    // brings the shin's point toward it.
    LegFixture leg;
    // The touched point is halfway down the straight leg, 0.4 below the hip. Swinging the leg a
    // quarter turn puts that point on the reach point (0.4, 0, 0), and carries the foot from (0,
    // -0.8, 0) to (0.8, 0, 0).
    auto in = legRequest(leg, Vector3(0.0f, -0.4f, 0.0f), Vector3(0.4f, 0.0f, 0.0f));
    auto out = std::make_unique<LimbMotionOutputs>();
    updateLegReachReaction(*in, leg.view(), *leg.network, *out);
    EXPECT_EQ(out->limbControlImportance, 0.6f);
    Vector3 foot = out->limbControl.getEndTargetPosition();
    EXPECT_NEAR(foot.x, 0.8f, 1e-4f);
    EXPECT_NEAR(foot.y, 0.0f, 1e-4f);
    EXPECT_NEAR(out->limbControl.getEndPositionWeight(), 2.0f, 1e-5f);
    EXPECT_NEAR(out->limbControl.getStiffness(), 12.0f, 1e-4f);

    // A hand reaching from above the touched point on the same line: the
    // foot comes up toward the hip (shift), staying in line.
    LegFixture up;
    in = legRequest(up, Vector3(0.0f, -0.6f, 0.0f), Vector3(0.0f, -0.3f, 0.0f));
    *out = LimbMotionOutputs();
    updateLegReachReaction(*in, up.view(), *up.network, *out);
    foot = out->limbControl.getEndTargetPosition();
    // f = 0.75, s = -0.3 x 1.75: the foot 0.525 nearer the hip.
    EXPECT_NEAR(foot.y, -0.8f + 0.525f, 1e-4f);
    EXPECT_NEAR(foot.x, 0.0f, 1e-4f);

    // Whatever the request, the foot target stays within the leg's reach.
    LegFixture bent;
    bent.state->endTM.translation = Vector3(0.5f, -0.3f, 0.2f);
    in = legRequest(bent, Vector3(0.3f, -0.2f, 0.1f), Vector3(-2.0f, -3.0f, 1.0f));
    *out = LimbMotionOutputs();
    updateLegReachReaction(*in, bent.view(), *bent.network, *out);
    foot = out->limbControl.getEndTargetPosition();
    EXPECT_TRUE(finite(foot));
    // The hip is at the origin, so the length of the foot target is its distance from the hip, and
    // the chain length 0.8 bounds it.
    EXPECT_LE(foot.magnitude(), 0.8f + 1e-4f);
}

// --- placement -------------------------------------------------------------------

namespace {

// Keeps the in-reach latch in its data between updates, so a test can preset it to choose which
// side of the hysteresis it starts from.
struct Placement
{
    ArmFixture arm;
    std::unique_ptr<ArmPlacementData> data = std::make_unique<ArmPlacementData>();
    std::unique_ptr<ArmPlacementInputs> in = std::make_unique<ArmPlacementInputs>();
    std::unique_ptr<ArmPlacementOutputs> out = std::make_unique<ArmPlacementOutputs>();

    // A floor facing up, the point `distance` ahead of the shoulder (at the
    // origin, which is also the centre of the shoulders: no offset).
    explicit Placement(float distance)
    {
        in->target.position = Vector3(distance, 0.0f, 0.0f);
        in->target.normal = Vector3(0.0f, 1.0f, 0.0f);
        in->targetImportance = 1.0f;
    }
    // The outputs are cleared on each call because placement writes no control when the point is
    // out of reach; an earlier result would otherwise look like a new one.
    void update()
    {
        *out = ArmPlacementOutputs();
        updateArmPlacement(*data, *in, arm.view(), *out);
    }
};

} // namespace

TEST(ArmPlacement, ReachHysteresisBetweenCOverOnePointOneAndOnePointOneC)
{
    const float C = 0.8f;
    struct Case
    {
        float distance;
        bool latched;
        bool writes;
    };
    // With C = 0.8 the arm begins to place its hand inside 0.8 / 1.1, about 0.727, and stops
    // beyond 0.8 x 1.1 = 0.88. The distance 0.84 lies between the two, so only the latch decides
    // whether anything is written; that keeps the arm from flickering at a single limit.
    const Case cases[] = {
        {0.99f * C / 1.1f, false, true},
        {1.05f * C, false, false},
        {1.05f * C, true, true},
        {1.12f * C, true, false},
    };
    for (const Case& c : cases)
    {
        Placement p(c.distance);
        p.data->inReach = c.latched;
        p.update();
        EXPECT_EQ(p.out->limbControlImportance, c.writes ? 1.0f : 0.0f) << c.distance << " " << c.latched;
        // In the last case nothing is written at 0.896, yet the latch stays set, so a point that
        // comes back inside 0.88 is taken up again without first having to pass 0.727.
        EXPECT_EQ(p.data->inReach, c.latched || c.writes);
    }
}

TEST(ArmPlacement, ARestingHandAimsJustBelowTheSurface)
{
    Placement p(0.5f);
    p.arm.state->endTM.translation = Vector3(0.5f, 0.0f, 0.0f);
    p.update();
    ASSERT_EQ(p.out->limbControlImportance, 1.0f);
    const Vector3 t = p.out->limbControl.getEndTargetPosition();
    EXPECT_NEAR(t.x, 0.5f, 1e-5f);
    // The aim is 0.03 under the surface, against the normal, so the hand presses on the floor and
    // does not merely touch it.
    EXPECT_NEAR(t.y, -0.03f, 1e-5f);
    EXPECT_EQ(p.out->endJointRelaxation, 0.0f);
    EXPECT_EQ(p.out->endJointRelaxationImportance, 1.0f);
    EXPECT_NEAR(p.out->limbControl.getEndNormalWeight(), 1.0f, 1e-5f);
    EXPECT_EQ(p.out->limbControl.getAuxiliaryGain(), 1.0f);
    EXPECT_EQ(p.out->limbControl.getEffectorValueB(), 0.0f); // swivel importance 0

    // Sliding in from 0.2 away hovers above it.
    Placement slide(0.5f);
    slide.arm.state->endTM.translation = Vector3(0.3f, 0.0f, 0.0f);
    slide.update();
    // The height grows with the distance still to slide: 0.75 x 0.2 - 0.06 = 0.09 above the
    // surface. At zero distance this would give -0.06, lower than the -0.03 of the resting hand,
    // so the expression does not hold all the way down.
    EXPECT_NEAR(slide.out->limbControl.getEndTargetPosition().y, 0.75f * 0.2f - 0.06f, 1e-5f);
}

TEST(ArmPlacement, ConstraintsUnimportantTargetsAndReachScale)
{
    Placement held(0.5f);
    // A constrained hand is not placed at all, and although the point is well within reach the
    // latch is not set either.
    held.arm.state->isConstrained = true;
    held.update();
    EXPECT_EQ(held.out->limbControlImportance, 0.0f);
    EXPECT_EQ(held.out->endJointRelaxation, 0.0f);
    EXPECT_FALSE(held.data->inReach);

    // A scale with importance 0 counts as 1 whatever its value.
    Placement unscaled(0.7f);
    unscaled.arm.state->endTM.translation = Vector3(0.7f, 0.0f, 0.0f);
    unscaled.in->maxReachScale = 0.1f;
    unscaled.update();
    // The hand rests at distance 0.7 and aims 0.03 down, so the length is sqrt(0.7² + 0.03²). Had
    // the scale of 0.1 been used, the target would be held to 0.08.
    EXPECT_NEAR(unscaled.out->limbControl.getEndTargetPosition().magnitude(), std::sqrt(0.49f + 0.0009f), 1e-4f);

    Placement scaled(0.7f);
    scaled.in->maxReachScale = 0.5f;
    scaled.in->maxReachScaleImportance = 1.0f;
    scaled.in->swivel = -0.4f;
    scaled.in->swivelImportance = 1.0f;
    scaled.update();
    // With its importance set, the scale takes effect: 0.5 x 0.8 = 0.4, which is shorter than the
    // 0.7 to the point.
    EXPECT_NEAR(scaled.out->limbControl.getEndTargetPosition().magnitude(), 0.4f, 1e-5f);
    EXPECT_EQ(scaled.out->limbControl.getEffectorValueB(), -0.4f);
}

// --- the modules in the network ----------------------------------------------------

namespace {

} // namespace

TEST(ReachPoseWirings, PosesBlendByPriorityOrthonormalisedAndTheOverridingPoseWins)
{
    auto network = makeNetwork(1u);
    AnimateBehaviourInterfaceOutputs& animate = *network->animateBehaviourInterface()->block<kBlockOutputs>();
    BalanceBehaviourInterfaceOutputs& balance = *network->balanceBehaviourInterface()->block<kBlockOutputs>();
    IdleAwakeBehaviourInterfaceOutputs& idle = *network->idleAwakeBehaviourInterface()->block<kBlockOutputs>();
    QMP::Quat quarter;
    quarter.forRotation(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
    for (int i = 0; i < 2; ++i)
    {
        animate.posesLayer0[i].poseTransform.translation = Vector3(1.0f, 0.0f, 0.0f);
        animate.posesLayer0Importance[i] = 1.0f;
        balance.armPoses[i].poseTransform = QMP::Matrix34::createFromQuat(quarter, Vector3(0.0f, 1.0f, 0.0f));
        // Balance has the higher priority but only half importance, so it takes half of the blend
        // and leaves the other half to the animation. The translations (1, 0, 0) and (0, 1, 0)
        // therefore meet at (0.5, 0.5, 0).
        balance.armPosesImportance[i] = 0.5f;
        animate.posesLayer1[i].stiffnessScale = 2.0f + float(i);
        animate.posesLayer1[i].poseTransform.xAxis = Vector3(2.0f, 0.0f, 0.0f);
        animate.posesLayer1Importance[i] = 0.25f;
        // The leg poses are at different places in the two interfaces: entries 4 and 5 of the
        // animation's layers, but entries 3 and 4 of the idle poses.
        animate.posesLayer0[4 + i].stiffnessScale = 5.0f + float(i);
        animate.posesLayer0Importance[4 + i] = 1.0f;
        idle.poses[3 + i].stiffnessScale = 7.0f + float(i);
        idle.posesImportance[3 + i] = 1.0f;
        animate.posesLayer1[4 + i].stiffnessScale = 9.0f + float(i);
        animate.posesLayer1Importance[4 + i] = 0.5f;
    }
    for (int i = 0; i < 2; ++i)
    {
        ArmPose* pose = network->arms(i)->pose();
        pose->moduleWiring()->combineInputs(pose);
        const LimbPoseInputs& in = *pose->block<kBlockInputs>();
        EXPECT_EQ(in.poseImportance, 1.0f);
        const QMP::Matrix34& m = in.pose.poseTransform;
        // Averaging two frames a quarter turn apart leaves an x axis of (0.5, 0.5, 0), only about
        // 0.71 long, so the combine has to restore unit, perpendicular axes afterwards.
        EXPECT_NEAR(m.xAxis.magnitude(), 1.0f, 1e-5f);
        EXPECT_NEAR(m.yAxis.magnitude(), 1.0f, 1e-5f);
        EXPECT_NEAR(m.xAxis.dot(m.yAxis), 0.0f, 1e-5f);
        EXPECT_NEAR(m.translation.x, 0.5f, 1e-5f);
        EXPECT_NEAR(m.translation.y, 0.5f, 1e-5f);
        EXPECT_EQ(in.highPriorityPose.stiffnessScale, 2.0f + float(i));
        // The overriding pose has a single source here, so there is no blend to repair and its
        // axis of length 2 is passed on as it is.
        EXPECT_EQ(in.highPriorityPose.poseTransform.xAxis.x, 2.0f); // taken as it came
        EXPECT_EQ(in.highPriorityPoseImportance, 0.25f);

        LegPose* legPose = network->legs(i)->pose();
        legPose->moduleWiring()->combineInputs(legPose);
        const LimbPoseInputs& legIn = *legPose->block<kBlockInputs>();
        EXPECT_EQ(legIn.pose.stiffnessScale, 7.0f + float(i)); // the idle pose has the higher priority
        EXPECT_EQ(legIn.highPriorityPose.stiffnessScale, 9.0f + float(i));
        EXPECT_EQ(legIn.highPriorityPoseImportance, 0.5f);
    }
}

TEST(ReachPoseWirings, PlacementTakesTheBehavioursTargetWithAUnitNormal)
{
    auto network = makeNetwork(1u);
    ArmsPlacementBehaviourInterfaceOutputs& p = *network->armsPlacementBehaviourInterface()->block<kBlockOutputs>();
    p.target.position = Vector3(1.0f, 2.0f, 3.0f);
    p.targetImportance = 1.0f;
    // The three numbered parameters arrive under different names: the first as the swivel, the
    // third as maxReachScale, and the second as placementParam1 with its own importance.
    p.placementParam0 = 0.5f;
    p.placementParam0Importance = 1.0f;
    p.placementParam1 = 7.0f;
    p.placementParam1Importance = 0.5f;
    p.placementParam2 = 0.9f;
    p.placementParam2Importance = 1.0f;
    for (const Vector3& normal : {Vector3(), Vector3(0.0f, 3.0f, 4.0f)})
    {
        p.target.normal = normal;
        ArmPlacement* placement = network->arms(1)->placement();
        placement->moduleWiring()->combineInputs(placement);
        const ArmPlacementInputs& in = *placement->block<kBlockInputs>();
        EXPECT_EQ(in.target.position.y, 2.0f);
        // The normal (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A zero normal has no
        // direction to scale, so it is replaced by the x axis.
        const Vector3 expected = normal.magnitude() > 0.0f ? Vector3(0.0f, 0.6f, 0.8f) : Vector3(1.0f, 0.0f, 0.0f);
        EXPECT_NEAR(in.target.normal.x, expected.x, 1e-6f);
        EXPECT_NEAR(in.target.normal.y, expected.y, 1e-6f);
        EXPECT_NEAR(in.target.normal.z, expected.z, 1e-6f);
        EXPECT_EQ(in.target.normal.w, 0.0f);
        EXPECT_EQ(in.swivel, 0.5f);
        EXPECT_EQ(in.maxReachScale, 0.9f);
        EXPECT_EQ(in.placementParam1, 7.0f);
        EXPECT_EQ(in.placementParam1Importance, 0.5f);
    }
}

TEST(ReachPoseWirings, ReachForBodyReadsBothArmsAndTheLaterReactionWinsATie)
{
    auto network = makeNetwork(1u);
    for (int i = 0; i < 2; ++i)
    {
        ArmFeedbackOutputs& fb = *network->arms(i)->block<kBlockFeedbackOutputs>();
        fb.basePosition = Vector3(float(i), 0.0f, 0.0f);
        fb.basePositionImportance = 1.0f;
        // The hand and elbow positions are read from each arm's feedback input block, while the
        // shoulder position set above comes from its feedback outputs.
        LimbFeedbackInputs& state = *network->arms(i)->block<kBlockFeedbackInputs>();
        state.endPosition = Vector3(0.0f, float(i), 0.0f);
        state.endPositionImportance = 1.0f;
        state.midPosition = Vector3(0.0f, 0.0f, float(i));
        state.midPositionImportance = 1.0f;
        ArmReachReactionOutputs& reaction = *network->arms(i)->reachReaction()->block<kBlockOutputs>();
        reaction.reactionDistance = 0.1f + float(i);
        reaction.reactionDistanceImportance = 1.0f;
        ArmReachForBodyPartFeedbackOutputs& reach = *network->arms(i)->reachForBodyPart()->block<kBlockFeedbackOutputs>();
        reach.target.limbIndex = 10 + i;
        reach.targetImportance = 0.5f;
    }
    ArmReachForBodyPart* reach = network->arms(0)->reachForBodyPart();
    reach->moduleWiring()->combineInputs(reach);
    reach->moduleWiring()->combineFeedbackInputs(reach);
    const ArmReachForBodyPartInputs& in = *reach->block<kBlockInputs>();
    EXPECT_EQ(in.basePositions[1].x, 1.0f);
    EXPECT_EQ(in.endPositions[1].y, 1.0f);
    EXPECT_EQ(in.midPositions[1].z, 1.0f);
    EXPECT_EQ(in.midPositionsImportance[0], 1.0f);
    const ArmReachForBodyPartFeedbackInputs& fb = *reach->block<kBlockFeedbackInputs>();
    // The arms report 0.1 and 1.1 with equal importance. The result is arm 1's value alone,
    // neither the smaller distance nor a mean, so the order of the sources decides a tie.
    EXPECT_NEAR(fb.reactionDistance, 1.1f, 1e-6f);
    EXPECT_EQ(fb.reactionDistanceImportance, 1.0f);

    ArmReachReaction* reaction = network->arms(1)->reachReaction();
    reaction->moduleWiring()->combineInputs(reaction);
    const ArmReachReactionInputs& rin = *reaction->block<kBlockInputs>();
    // Each arm's reaction sees both arms' requests, stored by requesting arm, and picks out for
    // itself those that concern it.
    EXPECT_EQ(rin.armTargets[0].limbIndex, 10);
    EXPECT_EQ(rin.armTargets[1].limbIndex, 11);
    EXPECT_EQ(rin.armTargetsImportance[1], 0.5f);
}

TEST(ReachPoseModules, StartValuesAndEntryPointsRunOnTheirBlocks)
{
    auto network = makeNetwork(1u);
    ArmReachForBodyPart* reach = network->arms(0)->reachForBodyPart();
    ArmReachForBodyPartData& data = *reach->block<kBlockData>();
    // Leftovers of a finished reach. They make it visible which fields setStartValues resets and
    // which it leaves.
    data.totalTime = 3.0f;
    data.releaseAmount = 0.5f;
    data.state = kReachDone;
    reach->setStartValues();
    EXPECT_EQ(data.totalTime, 0.0f);
    EXPECT_EQ(data.releaseAmount, 0.0f);
    EXPECT_EQ(data.state, kReachDone); // left as the enable's clearing leaves it

    // With nothing asked every module writes no control.
    for (int i = 0; i < 2; ++i)
    {
        // The modules run straight on the network's blocks with no combine before them, so the
        // importances they see are those of a network in which nothing has been requested.
        Arm* arm = network->arms(i);
        arm->pose()->update(0.01f, nullptr);
        arm->placement()->update(0.01f, nullptr);
        arm->reachReaction()->update(0.01f, nullptr);
        arm->reachForWorld()->update(0.01f, nullptr);
        arm->reachForWorld()->feedback(0.01f, nullptr);
        network->legs(i)->pose()->update(0.01f, nullptr);
        network->legs(i)->reachReaction()->update(0.01f, nullptr);
        EXPECT_EQ(arm->pose()->block<kBlockOutputs>()->limbControlImportance, 0.0f);
        EXPECT_EQ(arm->placement()->block<kBlockOutputs>()->limbControlImportance, 0.0f);
        EXPECT_EQ(arm->reachReaction()->block<kBlockOutputs>()->limbControlImportance, 0.0f);
        EXPECT_EQ(arm->reachForWorld()->block<kBlockOutputs>()->limbControlImportance, 0.0f);
        EXPECT_EQ(network->legs(i)->reachReaction()->block<kBlockOutputs>()->limbControlImportance, 0.0f);
    }
    // The reach for the body part without a request holds the default pose
    // and goes idle while its behaviour is off.
    reach->update(0.01f, nullptr);
    // The default pose is held at full strength because setStartValues cleared the release of 0.5
    // set earlier.
    EXPECT_EQ(reach->block<kBlockOutputs>()->limbControlImportance, 1.0f);
    reach->feedback(0.01f, nullptr);
    // The data reference points into the module's own block, so it shows the state feedback has
    // just stored there. The enable flag was not set, so the leftover done state becomes idle and
    // not waiting, and the same state is reported in the feedback outputs.
    EXPECT_EQ(data.state, kReachIdle);
    EXPECT_EQ(reach->block<kBlockFeedbackOutputs>()->state, kReachIdle);
}
