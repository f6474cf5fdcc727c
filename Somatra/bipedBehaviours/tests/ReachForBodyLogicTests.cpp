/*
 * Exercises the arm-reaching logic by calling its update functions directly on hand-filled input
 * blocks, with a plain network data record supplying limb indices and scales. Small fixtures own
 * the blocks and the state that lasts between steps. Their step methods clear the outputs and then
 * run the logic, so an importance that is non-zero afterwards was written by that step. The
 * coordinator and the body interface are stepped repeatedly to follow a target from new to held to
 * finished, while the spine reaction and the world interface are checked one call at a time.
 */
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Reach/ReachForBodyLogic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace QMBipedBehaviours;

namespace {

using QMP::Vector3;

// A body of six limbs: the spine 0, arms 1 and 2, the head 3, legs 4 and 5.
std::unique_ptr<MyNetworkData> sixLimbBody()
{
    // Unit time and length scales let settings pass through unchanged, so a test that checks
    // scaling has to overwrite them. The default strength of 16 also feeds an expected value
    // further down: halved and squared it gives 64.
    auto network = std::make_unique<MyNetworkData>();
    network->numArms = 2;
    network->numHeads = 1;
    network->numLegs = 2;
    network->numSpines = 1;
    network->spineLimbIndices[0] = 0;
    network->armLimbIndices[0] = 1;
    network->armLimbIndices[1] = 2;
    network->headLimbIndices[0] = 3;
    network->legLimbIndices[0] = 4;
    network->legLimbIndices[1] = 5;
    network->firstSpineLimbIndex = 0;
    network->firstArmLimbIndex = 1;
    network->firstHeadLimbIndex = 3;
    network->firstLegLimbIndex = 4;
    network->timeScale = 1.0f;
    network->lengthScale = 1.0f;
    network->defaultStrength = 16.0f;
    network->defaultDampingRatio = 1.0f;
    network->defaultCompensation = 9.0f;
    return network;
}

// The bound is inclusive. A NaN in either vector makes the comparison false, so a broken result
// fails the check instead of slipping through.
bool near(const Vector3& a, const Vector3& b, float tolerance = 1e-5f)
{
    return (a - b).magnitude() <= tolerance;
}

// --- the coordinator ---------------------------------------------------------

struct Coordinator
{
    // The data block carries the coordinator's decisions from one step to the next, while the two
    // output blocks are replaced on each step. Tests may change the inputs or the data between
    // construction and the first step.
    std::unique_ptr<MyNetworkData> network = sixLimbBody();
    std::unique_ptr<ReachForBodyData> data = std::make_unique<ReachForBodyData>();
    std::unique_ptr<ReachForBodyFeedbackInputs> in = std::make_unique<ReachForBodyFeedbackInputs>();
    std::unique_ptr<ReachForBodyInputs> inputs = std::make_unique<ReachForBodyInputs>();
    std::unique_ptr<ReachForBodyFeedbackOutputs> fbOut = std::make_unique<ReachForBodyFeedbackOutputs>();
    std::unique_ptr<ReachForBodyOutputs> out = std::make_unique<ReachForBodyOutputs>();

    // Leaves both arms allowed to reach but without a request, so a test only has to send the
    // targets it is about.
    Coordinator()
    {
        startReachForBody(*data);
        for (int32_t arm = 0; arm < 2; ++arm)
        {
            inputs->armReachFlags[arm] = true;
            inputs->armReachFlagsImportance[arm] = 1.0f;
            // The tolerances differ, 0.1 for arm 0 and 0.2 for arm 1, so a mix-up of the two arms'
            // settings shows in the output.
            inputs->armReachSettings[arm].reachTolerance = 0.1f * float(arm + 1);
            inputs->armReachSettingsImportance[arm] = 1.0f;
            // The hands mirror each other at x = 0.3 and x = -0.3. A point with positive x is
            // therefore nearer arm 0 and one with negative x nearer arm 1, which the hazard test
            // relies on.
            in->armEndTMs[arm].translation = Vector3(arm == 0 ? 0.3f : -0.3f, 1.0f, 0.2f);
        }
    }

    // Arm `arm` is sent a request (new when `isNew`) for part `part` of limb
    // `limb` with the given importance.
    void request(int32_t arm, int32_t limb, int32_t part, bool isNew, float importance = 1.0f)
    {
        ReachForBodyRequest& r = in->armTargets[arm];
        // The position is built from the indices so that different targets lie at different
        // points: limb 4, part 2 gives (0.4, 0.5, 0.2).
        r.position = Vector3(0.1f * float(limb), 0.5f, 0.1f * float(part));
        r.normal = Vector3(0.0f, 0.0f, 1.0f);
        r.limbIndex = limb;
        r.partIndex = part;
        // A time of zero is what marks a target as new; the 0.25 stands for one sent earlier.
        r.timeSinceTarget = isNew ? 0.0f : 0.25f;
        in->armTargetsImportance[arm] = importance;
    }
    // Sets what an arm tells the coordinator about its own reach. The release runs from 0, a full
    // grip, to 1, let go entirely, and both values get importance 1 so that they count.
    void report(int32_t arm, int32_t state, float release = 0.0f)
    {
        in->armReachStates[arm] = state;
        in->armReachStatesImportance[arm] = 1.0f;
        in->armReleaseAmounts[arm] = release;
        in->armReleaseAmountsImportance[arm] = 1.0f;
    }
    void step()
    {
        *fbOut = ReachForBodyFeedbackOutputs{};
        *out = ReachForBodyOutputs{};
        // Feedback has to run before the update: the update is not given the requests or the arms'
        // reports, so it can know of them only through what feedback stored in the data.
        feedbackReachForBody(*data, *in, *network, *fbOut, 0.1f);
        updateReachForBody(*data, *inputs, *network, *out);
    }
};

TEST(ReachForBodyRegion, ClassifiesTheCarryingLimbAndItsBasePart)
{
    // Part 0 of an arm or leg counts as the spine, since that is where the limb joins the trunk:
    // limb 5 part 0 is spine, while limb 4 part 2 is leg. An index that no limb has, such as 9 or
    // -1, falls to the other region.
    const auto network = sixLimbBody();
    struct Case
    {
        int32_t limb, part;
        ReachBodyRegion region;
    } cases[] = {
        {0, 3, kRegionSpine}, {4, 2, kRegionLeg}, {5, 0, kRegionSpine}, {3, 1, kRegionHead},
        {2, 2, kRegionArm},   {1, 0, kRegionSpine}, {9, 1, kRegionOther}, {-1, -1, kRegionOther},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bodyRegionOf(*network, c.limb, c.part), c.region) << "limb " << c.limb << " part " << c.part;
}

// Both arms are sent the same point on one arm: that arm stays out of the
// reach while the other reaches for it, and the reactions get its target.
TEST(ReachForBodyCoordinator, ATargetOnAnArmDeactivatesThatArmsReach)
{
    // Carrier 0 is limb 1 and carrier 1 is limb 2, so both arms take a turn at being the one that
    // carries the target.
    for (int32_t carrier = 0; carrier < 2; ++carrier)
    {
        Coordinator c;
        const int32_t other = 1 - carrier;
        c.request(0, 1 + carrier, 2, true);
        c.request(1, 1 + carrier, 2, true);
        c.step();
        EXPECT_FALSE(c.out->reachEnabled[carrier]) << "carrier " << carrier;
        EXPECT_TRUE(c.out->reachEnabled[other]) << "carrier " << carrier;
        // The false flag must be written with full importance. Without it the refusal would look
        // the same as no answer at all.
        EXPECT_EQ(c.out->reachEnabledImportance[carrier], 1.0f);
        // The target records are laid out by receiver: index 1 goes to the reactions and index 2 +
        // arm to each arm, so arm 0 reads record 2 and arm 1 reads record 3.
        EXPECT_EQ(c.out->targets[2 + other].reachMode, kRegionArm);
        EXPECT_EQ(c.out->targets[2 + other].limbIndex, 1 + carrier);
        EXPECT_EQ(c.out->targetsImportance[2 + other], 1.0f);
        EXPECT_FLOAT_EQ(c.out->parameters[other].reachTolerance, 0.1f * float(other + 1));
        EXPECT_EQ(c.out->targetsImportance[1], 1.0f);
        EXPECT_EQ(c.out->targets[1].limbIndex, 1 + carrier);
        EXPECT_EQ(c.out->targetsImportance[0], 0.0f) << "the leading record stays unwritten";

        // The decision holds while the target stays the same.
        c.request(0, 1 + carrier, 2, false);
        c.request(1, 1 + carrier, 2, false);
        c.report(0, kReachReaching);
        c.report(1, kReachReaching);
        c.step();
        EXPECT_FALSE(c.out->reachEnabled[carrier]);
        EXPECT_TRUE(c.out->reachEnabled[other]);
        // The age is the coordinator's own count: zero on the step that brought the new target,
        // then one step of 0.1. The 0.25 carried by the repeated request does not enter it.
        EXPECT_FLOAT_EQ(c.out->targets[2 + other].requestAge, 0.1f);
    }
}

TEST(ReachForBodyCoordinator, TheReactionsGetTheMoreImportantReachingArmsTarget)
{
    Coordinator c;
    // Both arms may reach, so the reactions should follow arm 1, whose 0.9 beats 0.4, and take
    // over its importance as well as its target.
    c.request(0, 4, 2, true, 0.4f); // a leg
    c.request(1, 0, 1, true, 0.9f); // the spine
    c.step();
    EXPECT_TRUE(c.out->reachEnabled[0]);
    EXPECT_TRUE(c.out->reachEnabled[1]);
    EXPECT_EQ(c.out->targets[1].reachMode, kRegionSpine);
    EXPECT_FLOAT_EQ(c.out->targetsImportance[1], 0.9f);

    // An arm that may not reach does not lead the reactions.
    Coordinator d;
    // With arm 1 barred, the lead passes to arm 0 although its importance is lower: the permission
    // is considered before the importances are compared.
    d.inputs->armReachFlags[1] = false;
    d.request(0, 4, 2, true, 0.4f);
    d.request(1, 0, 1, true, 0.9f);
    d.step();
    EXPECT_EQ(d.out->targets[1].reachMode, kRegionLeg);
    EXPECT_FLOAT_EQ(d.out->targetsImportance[1], 0.4f);
    // Record 3 is arm 1's own (2 + 1). Being barred costs the arm its lead over the reactions, not
    // its target.
    EXPECT_FLOAT_EQ(d.out->targetsImportance[3], 0.9f) << "its own target is still handed on";
}

TEST(ReachForBodyCoordinator, ReportsCompletionOnlyWhenNoTargetIsNewAndBothArmsAreIdle)
{
    struct Case
    {
        const char* name;
        bool isNew;
        // A state without importance is ignored. In the second case arm 1 says it is reaching but
        // the report weighs nothing, so arm 0 being idle is enough to finish.
        int32_t state0, state1;
        bool reported1; // arm 1's state carries an importance
        bool finished;
    } cases[] = {
        {"both idle", false, kReachIdle, kReachIdle, true, true},
        {"one idle, one unreported", false, kReachIdle, kReachReaching, false, true},
        {"one still at target", false, kReachIdle, kReachAtTarget, true, false},
        {"a new target", true, kReachIdle, kReachIdle, true, false},
    };
    for (const Case& k : cases)
    {
        Coordinator c;
        c.request(0, 4, 2, k.isNew);
        c.report(0, k.state0);
        c.report(1, k.state1);
        if (!k.reported1)
            c.in->armReachStatesImportance[1] = 0.0f;
        c.step();
        // The value and its importance go up together, so an unfinished reach sends no report
        // rather than a report of zero.
        EXPECT_EQ(c.fbOut->reachForBodyFeedback, k.finished ? 1.0f : 0.0f) << k.name;
        EXPECT_EQ(c.fbOut->reachForBodyFeedbackImportance, k.finished ? 1.0f : 0.0f) << k.name;
    }

    // Nothing reaching: nothing reported, nothing handed on.
    Coordinator idle;
    // No request was sent here, so idle arms do not amount to a completed reach. This separates
    // having finished from never having been asked.
    idle.report(0, kReachIdle);
    idle.report(1, kReachIdle);
    idle.step();
    EXPECT_EQ(idle.fbOut->reachForBodyFeedbackImportance, 0.0f);
    EXPECT_EQ(idle.out->reachEnabledImportance[0], 0.0f);
}

TEST(ReachForBodyCoordinator, TouchingHandsGiveAGripWeightedContactPoint)
{
    Coordinator c;
    c.request(0, 4, 2, false);
    c.request(1, 4, 2, false);
    c.in->armEndTMs[0].translation = Vector3(1.0f, 0.0f, 0.0f);
    c.in->armEndTMs[1].translation = Vector3(0.0f, 1.0f, 0.0f);
    // The grip is one minus the release: 0.8 for arm 0 and 0.4 for arm 1. Their sum of 1.2 divides
    // the weighted contact point, and their mean of 0.6 becomes the point's importance.
    c.report(0, kReachAtTarget, 0.2f);
    c.report(1, kReachAtTarget, 0.6f);
    // The requests are not new, so no fresh decision is taken in this step. The active flags that
    // an earlier step would have left are set by hand.
    c.data->armActive[0] = c.data->armActive[1] = true;
    c.step();
    EXPECT_EQ(c.data->contactCount, 2u);
    EXPECT_FLOAT_EQ(c.data->averageGrip, 0.6f);
    // Worked out: (0.8 · (1, 0, 0) + 0.4 · (0, 1, 0)) / 1.2 = (0.667, 0.333, 0), closer to the
    // hand that grips harder.
    EXPECT_TRUE(near(c.data->averageContactPosition, Vector3(0.8f / 1.2f, 0.4f / 1.2f, 0.0f)));
    EXPECT_TRUE(near(c.out->reachPoint, c.data->averageContactPosition));
    EXPECT_FLOAT_EQ(c.out->reachPointImportance, 0.6f);
    EXPECT_TRUE(near(c.data->handTMs[1].translation, Vector3(0.0f, 1.0f, 0.0f)));

    // Hands that have let go entirely weigh nothing: no division by their
    // zero sum, and the point carries no importance.
    Coordinator loose;
    loose.request(0, 4, 2, false);
    loose.request(1, 4, 2, false);
    loose.report(0, kReachAtTarget, 1.0f);
    loose.report(1, kReachAtTarget, 1.0f);
    loose.data->armActive[0] = loose.data->armActive[1] = true;
    loose.step();
    // A hand that has let go still counts as a contact while its arm reports being at the target;
    // only its weight drops to zero.
    EXPECT_EQ(loose.data->contactCount, 2u);
    EXPECT_TRUE(std::isfinite(loose.data->averageContactPosition.x));
    EXPECT_TRUE(near(loose.data->averageContactPosition, Vector3()));
    EXPECT_EQ(loose.out->reachPointImportance, 0.0f);
}

TEST(ReachForBodyCoordinator, ABraceHazardStopsTheNearerArmWhenBothReach)
{
    // The hands are at x = 0.3 and -0.3, so a hazard at x = -1 is 1.3 from arm 0 and 0.7 from arm
    // 1. A release of 0.8 on arm 0 is enough to let the hazard act, even when arm 1 is the one
    // that stops.
    struct Case
    {
        Vector3 hazard;
        float release0;
        bool reach0, reach1;
    } cases[] = {
        {Vector3(-1.0f, 1.0f, 0.2f), 0.8f, true, false},  // nearer arm 1
        {Vector3(1.0f, 1.0f, 0.2f), 0.8f, false, true},   // nearer arm 0
        {Vector3(1.0f, 1.0f, 0.2f), 0.5f, true, true},    // neither reach has faded
        {Vector3(1e4f, 0.0f, 0.0f), 0.8f, true, true},    // both far beyond the race
    };
    for (const Case& k : cases)
    {
        Coordinator c;
        c.request(0, 4, 2, false);
        c.request(1, 5, 2, false);
        c.report(0, kReachReaching, k.release0);
        // Arm 1 keeps a firm reach throughout, so only arm 0's release decides whether a reach
        // counts as faded.
        c.report(1, kReachReaching, 0.1f);
        c.data->armActive[0] = c.data->armActive[1] = true;
        c.inputs->braceHazard.hazardPosition = k.hazard;
        c.inputs->braceHazardImportance = 1.0f;
        c.step();
        EXPECT_EQ(c.out->reachEnabled[0], k.reach0) << k.hazard.x << " " << k.release0;
        EXPECT_EQ(c.out->reachEnabled[1], k.reach1) << k.hazard.x << " " << k.release0;
    }
}

// --- the spine's reaction ------------------------------------------------------

// The pelvis at the origin, the chest 0.5 above with the identity frame, in
// its reference pose.
struct SpineFixture
{
    // The pelvis is left at its default and the chest equals its reference, so a turn or shift in
    // the result comes from the reaction and not from the starting pose.
    SpineData spine;
    QMP::Matrix34 chest;
    QMP::Matrix34 pelvis;
    QMP::Matrix34 reference;
    SpineReachReactionInputs inputs;
    SpineReachReactionOutputs out;

    SpineFixture()
    {
        spine.stiffness = 10.0f;
        spine.dampingRatio = 1.0f;
        spine.driveCompensation = 2.0f;
        chest.translation = Vector3(0.0f, 0.5f, 0.0f);
        reference.translation = Vector3(0.0f, 0.5f, 0.0f);
        inputs.targetImportance = 0.8f;
        inputs.reachPointImportance = 1.0f;
        inputs.reachPoint = Vector3(0.0f, 0.5f, 0.3f); // the hands meet in front of the chest
        inputs.target.position = Vector3(0.3f, 0.2f, 0.0f);
        inputs.target.reachMode = kRegionSpine;
    }
    // Returns whether the reaction wrote its output. The importance is first set to an arbitrary
    // mark that the logic would not produce here; comparing with zero instead could not tell a
    // written zero from an untouched block.
    bool run()
    {
        out.limbControlImportance = 0.123f;
        updateSpineReachReaction(inputs, SpineReachView{spine, chest, pelvis, reference}, out);
        return out.limbControlImportance != 0.123f;
    }
};

TEST(SpineReachReaction, ActsOnlyWhileUnsupportedForATrunkOrLegTarget)
{
    // The two smallest support amounts bracket the cutoff: 0.00001 still counts as unsupported and
    // 0.00002 does not. NaN must land on the side that does nothing, which depends on which way
    // round the comparison is written.
    struct Case
    {
        const char* name;
        float supportAmount;
        int32_t region;
        float targetImportance, pointImportance;
        bool acts;
    } cases[] = {
        {"unsupported", 0.00001f, kRegionSpine, 0.8f, 1.0f, true},
        {"a leg", 0.0f, kRegionLeg, 0.8f, 1.0f, true},
        {"supported a little", 0.00002f, kRegionSpine, 0.8f, 1.0f, false},
        {"not a number", std::nanf(""), kRegionSpine, 0.8f, 1.0f, false},
        {"an arm", 0.0f, kRegionArm, 0.8f, 1.0f, false},
        {"the head", 0.0f, kRegionHead, 0.8f, 1.0f, false},
        {"elsewhere", 0.0f, kRegionOther, 0.8f, 1.0f, false},
        {"no target", 0.0f, kRegionSpine, 0.0f, 1.0f, false},
        {"no touching hand", 0.0f, kRegionSpine, 0.8f, 0.0f, false},
    };
    for (const Case& k : cases)
    {
        SpineFixture f;
        f.inputs.supportAmount = k.supportAmount;
        f.inputs.target.reachMode = k.region;
        f.inputs.targetImportance = k.targetImportance;
        f.inputs.reachPointImportance = k.pointImportance;
        EXPECT_EQ(f.run(), k.acts) << k.name;
        if (k.acts)
        {
            // The output takes the target's importance of 0.8, not the reach point's 1.0; the
            // latter only has to be non-zero in these cases.
            EXPECT_FLOAT_EQ(f.out.limbControlImportance, 0.8f) << k.name;
        }
    }
}

TEST(SpineReachReaction, ATrunkTargetOnlyTwistsTheChestAboutTheSpine)
{
    // The target at (0.3, 0.2, 0) loses its y part when the spine's axis is taken out, which
    // leaves +x. The hands' point likewise leaves +z, and the angle between the two is 90 degrees.
    SpineFixture f;
    ASSERT_TRUE(f.run());
    // The hands' point, in front (+z), turns toward the target's side (+x)
    // about the spine's axis (+y): a quarter turn about y.
    const QMP::Quat q = f.out.limbControl.getEndTargetOrientation();
    EXPECT_TRUE(near(q.rotateVector(Vector3(0.0f, 0.0f, 1.0f)), Vector3(1.0f, 0.0f, 0.0f), 1e-4f));
    // The spine's own axis must come through unchanged, which shows that the turn is a pure twist
    // with no bend in it.
    EXPECT_TRUE(near(q.rotateVector(Vector3(0.0f, 1.0f, 0.0f)), Vector3(0.0f, 1.0f, 0.0f), 1e-4f));
    // For a trunk target the chest stays at its reference position; only its orientation is
    // driven.
    EXPECT_TRUE(near(f.out.limbControl.getEndTargetPosition(), Vector3(0.0f, 0.5f, 0.0f), 1e-4f));
}

TEST(SpineReachReaction, WithNothingToTurnTheChestTakesItsReferenceOrientation)
{
    // The target straight below the chest, along the spine: no twist is left
    // once the spine's axis is taken out.
    SpineFixture below;
    below.inputs.target.position = Vector3(0.0f, -0.3f, 0.0f);
    ASSERT_TRUE(below.run());
    const QMP::Quat q = below.out.limbControl.getEndTargetOrientation();
    // A quaternion and its negative are the same rotation, so the identity is recognised by the
    // size of w and not by its sign.
    EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-5f);

    // The target already in the hands' direction.
    SpineFixture ahead;
    ahead.inputs.target.reachMode = kRegionLeg;
    // From the chest at (0, 0.5, 0) the hands' point and this target both lie along +z, at 0.3 and
    // 0.6, so there is no angle left to turn through.
    ahead.inputs.target.position = Vector3(0.0f, 0.5f, 0.6f);
    ahead.pelvis.translation = Vector3(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(ahead.run());
    EXPECT_NEAR(std::fabs(ahead.out.limbControl.getEndTargetOrientation().w), 1.0f, 1e-5f);
}

TEST(SpineReachReaction, ALegTargetSwingsTheChestAboutThePelvisTowardIt)
{
    SpineFixture f;
    f.inputs.target.reachMode = kRegionLeg;
    // With the hands at the chest's own origin, the direction from the pelvis to the hands is also
    // the direction to the chest, so the chest itself should end up pointing at the target.
    f.inputs.reachPoint = f.chest.translation; // the hands meet at the chest's origin
    f.inputs.target.position = Vector3(0.4f, -0.3f, 0.0f);
    ASSERT_TRUE(f.run());
    // The chest keeps its distance from the pelvis and lies in the target's
    // direction from it.
    const Vector3 p = f.out.limbControl.getEndTargetPosition();
    // The target is (0.4, -0.3, 0) from the pelvis, of length 0.5, so its direction is (0.8, -0.6,
    // 0). The chest starts 0.5 above the pelvis and must keep that distance while it swings.
    EXPECT_NEAR(p.magnitude(), 0.5f, 1e-4f);
    EXPECT_TRUE(near(p * (1.0f / p.magnitude()), Vector3(0.8f, -0.6f, 0.0f), 1e-4f));
}

// --- the reach-for-body interface -------------------------------------------

struct BodyInterface
{
    // The data remembers between steps whether there is a target and how old it is. The request
    // holds the per-arm settings, which stay put while each step clears the new-target flags.
    std::unique_ptr<MyNetworkData> network = sixLimbBody();
    ReachForBodyBehaviourInterfaceData data;
    ReachForBodyBehaviourRequest request;
    std::unique_ptr<ReachForBodyBehaviourInterfaceOutputs> out =
        std::make_unique<ReachForBodyBehaviourInterfaceOutputs>();

    BodyInterface()
    {
        startReachForBodyInterface(data);
        for (ReachForBodyArmRequest& a : request.arms)
        {
            a.reachTolerance = 0.15f;
            a.maxReachTime = 5.0f;
            a.holdTime = 2.0f;
            a.maxSpeed = 2.0f;
            a.surfaceOffset = 0.01f;
            a.swivel = 20.0f;
            a.targetFrameImportance = 0.5f;
        }
    }
    // The w of 7 and the normal of length 2 are deliberately unclean, so a test can see that the
    // interface clears the first and normalises the second.
    void send(int32_t arm, int32_t limb, int32_t part, const Vector3& normal = Vector3(0.0f, 0.0f, 2.0f))
    {
        ReachForBodyArmRequest& a = request.arms[arm];
        a.newTarget = true;
        a.limbIndex = limb;
        a.partIndex = part;
        a.position = Vector3(0.1f, 0.2f, 0.3f, 7.0f);
        a.normal = normal;
    }
    void step(float dt = 0.1f)
    {
        *out = ReachForBodyBehaviourInterfaceOutputs{};
        // The new-target flags are dropped after the update, so each send counts for one step
        // only. Left set, they would restart the target on every step and its age would never
        // grow.
        updateReachForBodyInterface(data, request, *network, *out, dt);
        for (ReachForBodyArmRequest& a : request.arms)
            a.newTarget = false;
    }
    bool wroteAnything() const
    {
        return out->targetsImportance[0] != 0.0f || out->targetsImportance[1] != 0.0f
               || out->armReachFlagsImportance[0] != 0.0f || out->armReachFlagsImportance[1] != 0.0f;
    }
};

TEST(ReachForBodyInterface, AnArmWithoutATargetGetsNoSettingsAndNoTargetMeansNoOutputs)
{
    BodyInterface none;
    // A target needs both indices: a limb of -1 or a part of -1 alone is enough to reject it.
    none.send(0, -1, 2);
    none.send(1, 4, -1);
    none.step();
    EXPECT_FALSE(none.data.hasTarget);
    EXPECT_FALSE(none.wroteAnything());

    BodyInterface one;
    one.send(0, 4, 2);
    one.send(1, -1, -1);
    one.step();
    EXPECT_TRUE(one.data.hasTarget);
    EXPECT_EQ(one.out->armReachSettingsImportance[0], 1.0f);
    // The arm without a target gets no settings, yet its target record and reach flag are still
    // written, because the other arm has a target and the interface as a whole is active.
    EXPECT_EQ(one.out->armReachSettingsImportance[1], 0.0f);
    EXPECT_EQ(one.out->targetsImportance[1], 1.0f);
    EXPECT_TRUE(one.out->armReachFlags[1]);
    EXPECT_FLOAT_EQ(one.out->armReactionPosesImportance[0], 0.5f);
    // The point is a position (w 0) and the normal a unit direction.
    EXPECT_EQ(one.out->targets[0].position.w, 0.0f);
    EXPECT_TRUE(near(one.out->targets[0].normal, Vector3(0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(one.out->targets[0].timeSinceTarget, 0.0f);
}

TEST(ReachForBodyInterface, ScalesTheSettingsAndFallsBackToAUnitNormal)
{
    BodyInterface f;
    // Lengths are multiplied by 2, times by 0.5, and speeds by length over time, so the maximum
    // speed becomes 2 · 2 / 0.5 = 8. The swivel and the control index are not scaled.
    f.network->lengthScale = 2.0f;
    f.network->timeScale = 0.5f;
    f.request.controlIndex = 3;
    // A zero normal has no direction to normalise, so the x axis is expected in its place instead
    // of a division by zero.
    f.send(1, 0, 1, Vector3(0.0f, 0.0f, 0.0f));
    f.step();
    const ReachBodyParameters& s = f.out->armReachSettings[1];
    EXPECT_FLOAT_EQ(s.reachTolerance, 0.3f);
    EXPECT_FLOAT_EQ(s.maxReachTime, 2.5f);
    EXPECT_FLOAT_EQ(s.holdTime, 1.0f);
    EXPECT_FLOAT_EQ(s.maxSpeed, 8.0f);
    EXPECT_FLOAT_EQ(s.swivel, 20.0f);
    EXPECT_FLOAT_EQ(s.surfaceOffset, 0.02f);
    EXPECT_EQ(s.controlIndex, 3);
    EXPECT_TRUE(near(f.out->targets[1].normal, Vector3(1.0f, 0.0f, 0.0f)));
}

TEST(ReachForBodyInterface, AFinishedReachQuietensTheInterfaceUntilANewTarget)
{
    BodyInterface f;
    f.send(0, 4, 2);
    f.step();
    f.step();
    EXPECT_TRUE(f.wroteAnything());
    // Zero on the step that brought the target, then one step of 0.1: the interface counts the age
    // itself.
    EXPECT_FLOAT_EQ(f.out->targets[0].timeSinceTarget, 0.1f);

    ReachForBodyBehaviourInterfaceFeedbackInputs finished;
    finished.reachForBodyFeedback = 1.0f;
    finished.reachForBodyFeedbackImportance = 1.0f;
    feedbackReachForBodyInterface(f.data, finished);
    EXPECT_FALSE(f.data.hasTarget);
    f.step();
    EXPECT_FALSE(f.wroteAnything());

    // A report without importance changes nothing.
    ReachForBodyBehaviourInterfaceFeedbackInputs unreported;
    // The importance keeps its default, so this zero must be ignored, and the finished state from
    // the earlier report has to hold.
    unreported.reachForBodyFeedback = 0.0f;
    feedbackReachForBodyInterface(f.data, unreported);
    EXPECT_FALSE(f.data.hasTarget);

    // A new target is what wakes the interface again after a finished reach.
    f.send(0, 4, 3);
    f.step();
    EXPECT_TRUE(f.wroteAnything());
}

// --- the reach-for-world interface ------------------------------------------

TEST(ReachForWorldInterface, AnArmWithoutImportanceIsLeftUnwrittenAndNoLookWeightMeansNoLook)
{
    const auto network = sixLimbBody();
    ReachForWorldArmRequest arms[2];
    // Arm 0 keeps its defaults and must stay unwritten. Arm 1's importance of 0.7 is expected on
    // its limb control and on the spine's strength scale alike.
    arms[1].armImportance = 0.7f;
    arms[1].stiffnessScale = 0.5f;
    arms[1].dampingScale = 1.0f;
    arms[1].compensationScale = 1.0f;
    arms[1].position = Vector3(1.0f, 1.0f, 0.0f);
    arms[1].positionWeight = 1.0f;
    arms[1].reachValues[6] = 1.5f;
    arms[1].imminenceTime = 2.0f;
    auto out = std::make_unique<ReachForWorldBehaviourInterfaceOutputs>();
    updateReachForWorldInterface(arms, *network, *out);
    EXPECT_EQ(out->armLimbControlImportance[0], 0.0f);
    EXPECT_EQ(out->armReachParametersImportance[0], 0.0f);
    EXPECT_FLOAT_EQ(out->armLimbControlImportance[1], 0.7f);
    // The default strength of 16 times the arm's scale of 0.5 gives a stiffness of 8, stored
    // squared as 64.
    EXPECT_FLOAT_EQ(out->armLimbControl[1].stiffnessSquared, 64.0f);
    EXPECT_TRUE(near(out->armLimbControl[1].getEndTargetPosition(), Vector3(1.0f, 1.0f, 0.0f), 1e-4f));
    EXPECT_FLOAT_EQ(out->armReachParameters[1].words[reachworld::kMaxReachScale], 1.5f);
    EXPECT_FLOAT_EQ(out->armReachParameters[1].words[reachworld::kRequestImminence], 2.0f);
    // The same reach value of 1.5 serves twice: as the arm's maximum reach scale and as the
    // spine's strength scale.
    EXPECT_FLOAT_EQ(out->spineStrengthScale, 1.5f);
    EXPECT_FLOAT_EQ(out->spineStrengthScaleImportance, 0.7f);
    EXPECT_EQ(out->lookRequestImportance, 0.0f);
}

TEST(ReachForWorldInterface, TheLookTargetIsTheLookWeightedMeanOfTheArmsTargets)
{
    auto network = sixLimbBody();
    network->timeScale = 0.5f;
    // No arm importance is set here, so the look request has to come from the look weights alone.
    ReachForWorldArmRequest arms[2];
    arms[0].position = Vector3(1.0f, 0.0f, 0.0f);
    arms[0].lookWeight = 1.0f;
    arms[0].urgencyTime = 1.0f;
    arms[1].position = Vector3(0.0f, 1.0f, 0.0f);
    arms[1].lookWeight = 3.0f;
    arms[1].urgencyTime = 2.0f;
    auto out = std::make_unique<ReachForWorldBehaviourInterfaceOutputs>();
    updateReachForWorldInterface(arms, *network, *out);
    EXPECT_EQ(out->lookRequestImportance, 1.0f);
    // The weights 1 and 3 sum to 4, giving (1, 0, 0) · 1/4 + (0, 1, 0) · 3/4 = (0.25, 0.75, 0).
    // The request's importance is still 1, not the sum.
    EXPECT_TRUE(near(out->lookRequest.target, Vector3(0.25f, 0.75f, 0.0f)));
    EXPECT_TRUE(near(out->lookRequest.requestAxis, Vector3(0.0f, 0.5f, 0.5f)));
    // Each urgency time is divided by the time scale of 0.5, so 1 and 2 become 2 and 4; their
    // weighted mean is 14 / 4 = 3.5.
    EXPECT_FLOAT_EQ(out->lookRequest.urgency, (1.0f * 2.0f + 3.0f * 4.0f) / 4.0f);
    EXPECT_FLOAT_EQ(out->lookRequest.requestFactorA, 1.0f);
    EXPECT_FLOAT_EQ(out->lookRequest.requestFactorB, 0.0f);
    EXPECT_FLOAT_EQ(out->lookRequest.requestFactorC, 0.7f);
}

} // namespace
