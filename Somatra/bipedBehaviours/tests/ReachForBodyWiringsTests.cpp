// The edges around the reach-for-body coordinator: its outputs into the arms'
// reaches and the legs' and spine's reactions, and the interface's and the
// arms' blocks into it. Each test sets the source blocks, runs the
// destination's combine and reads the merged fields.

#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QMBipedBehaviours;
using somatratest::makeNetwork;

namespace {

// A record built here can be recognised after a combine by its limb index, and the tests use it to
// prove which output slot feeds which module. The coordinator's output targets 2 and 3 go to the
// two arms' reaches, while target 1 goes to the legs' and the spine's reactions. In the other
// direction, the interface's flags and settings and the hazard response merge into the
// coordinator's inputs, and the arms' reports into its feedback inputs. No module's update or
// feedback runs: source blocks are set by hand and a combine pulls them into the destination, so
// sources must be written first.
ReachBodyTarget targetOn(int32_t limb, int32_t part, int32_t region)
{
    ReachBodyTarget t;
    t.position = QMP::Vector3(0.1f * float(limb), 0.2f, 0.3f);
    t.normal = QMP::Vector3(0.0f, 0.0f, 1.0f);
    t.limbIndex = limb;
    t.onLimb = part;
    t.requestAge = 0.5f;
    t.reachMode = region;
    return t;
}

} // namespace

TEST(ReachForBodyEdges, EachArmsReachTakesItsTargetFlagAndSettings)
{
    auto network = makeNetwork();
    ReachForBodyOutputs& out = *network->bodyFrame()->reachForBody()->block<kBlockOutputs>();
    for (int32_t arm = 0; arm < 2; ++arm)
    {
        out.targets[2 + arm] = targetOn(4 + arm, 2, 1);
        // The values differ by arm so that crossed wires show: importances 0.5 and 0.75,
        // tolerances 0.05 and 0.1, control indices 7 and 8, limbs 4 and 5.
        out.targetsImportance[2 + arm] = 0.5f + 0.25f * float(arm);
        out.parameters[arm].reachTolerance = 0.05f * float(arm + 1);
        out.parameters[arm].controlIndex = 7 + arm;
        out.parametersImportance[arm] = 1.0f;
        out.reachEnabledImportance[arm] = 1.0f;
    }
    // Arm 0's flag is false with importance 1, a definite "do not reach" that has to arrive as
    // false with its importance intact.
    out.reachEnabled[0] = false;
    out.reachEnabled[1] = true;
    out.targets[0] = targetOn(9, 9, 4); // the leading records are no arm's
    out.targetsImportance[0] = 1.0f;

    for (int32_t arm = 0; arm < 2; ++arm)
    {
        ArmReachForBodyPart* part = network->arms(arm)->reachForBodyPart();
        part->moduleWiring()->combineInputs(part);
        const ArmReachForBodyPartInputs& in = *part->block<kBlockInputs>();
        EXPECT_EQ(in.target.limbIndex, 4 + arm) << "arm " << arm;
        EXPECT_FLOAT_EQ(in.target.requestAge, 0.5f);
        EXPECT_FLOAT_EQ(in.targetImportance, 0.5f + 0.25f * float(arm));
        EXPECT_EQ(in.reachEnabled, arm == 1);
        EXPECT_EQ(in.reachEnabledImportance, 1.0f);
        EXPECT_FLOAT_EQ(in.parameters.reachTolerance, 0.05f * float(arm + 1));
        EXPECT_EQ(in.parameters.controlIndex, 7 + arm);
        EXPECT_EQ(in.parametersImportance, 1.0f);
    }

    // A cleared flag clears the arm's flag: the coordinator no longer wants
    // it to reach.
    out.reachEnabled[1] = false;
    // With importance 0 there is no source value left to merge. The arm's input block still holds
    // true from the loop above, so the combine has to write false over it and not merely leave the
    // field alone.
    out.reachEnabledImportance[1] = 0.0f;
    ArmReachForBodyPart* part = network->arms(1)->reachForBodyPart();
    part->moduleWiring()->combineInputs(part);
    EXPECT_FALSE(part->block<kBlockInputs>()->reachEnabled);
    EXPECT_EQ(part->block<kBlockInputs>()->reachEnabledImportance, 0.0f);
}

TEST(ReachForBodyEdges, TheLegsAndTheSpineReactToTheReachingArmsTarget)
{
    auto network = makeNetwork();
    ReachForBodyOutputs& out = *network->bodyFrame()->reachForBody()->block<kBlockOutputs>();
    out.targets[1] = targetOn(4, 2, 1);
    out.targetsImportance[1] = 0.8f;
    // This decoy has a higher importance, 1 against 0.8, so a reaction that picked the strongest
    // record instead of slot 1 would report limb 5.
    out.targets[2] = targetOn(5, 3, 1); // an arm's own record is not the reactions'
    out.targetsImportance[2] = 1.0f;
    out.reachPoint = QMP::Vector3(0.4f, 0.5f, 0.6f);
    out.reachPointImportance = 0.7f;
    BodyFrameFeedbackOutputs& frame = *network->bodyFrame()->block<kBlockFeedbackOutputs>();
    // The support amount does not come from the coordinator: the spine's reaction merges it from
    // the body frame's own feedback outputs.
    frame.supportAmount = 0.25f;
    frame.supportAmountImportance = 1.0f;

    for (int32_t leg = 0; leg < 2; ++leg)
    {
        LegReachReaction* reaction = network->legs(leg)->reachReaction();
        reaction->moduleWiring()->combineInputs(reaction);
        const LegReachReactionInputs& in = *reaction->block<kBlockInputs>();
        EXPECT_EQ(in.target.limbIndex, 4) << "leg " << leg;
        EXPECT_EQ(in.target.onLimb, 2);
        EXPECT_FLOAT_EQ(in.targetImportance, 0.8f);
    }

    SpineReachReaction* spine = network->spines(0)->reachReaction();
    spine->moduleWiring()->combineInputs(spine);
    const SpineReachReactionInputs& in = *spine->block<kBlockInputs>();
    EXPECT_EQ(in.target.limbIndex, 4);
    EXPECT_EQ(in.target.reachMode, 1);
    EXPECT_FLOAT_EQ(in.targetImportance, 0.8f);
    EXPECT_FLOAT_EQ(in.reachPoint.z, 0.6f);
    EXPECT_FLOAT_EQ(in.reachPointImportance, 0.7f);
    EXPECT_FLOAT_EQ(in.supportAmount, 0.25f);
    EXPECT_EQ(in.supportAmountImportance, 1.0f);
}

TEST(ReachForBodyEdges, TheCoordinatorTakesTheInterfacesRequestsAndTheArmsReports)
{
    auto network = makeNetwork();
    ReachForBodyBehaviourInterfaceOutputs& iface = *network->reachForBodyBehaviourInterface()->block<kBlockOutputs>();
    for (int32_t arm = 0; arm < 2; ++arm)
    {
        // Arm 1's flag is false at full importance, so the check below can tell a stated false
        // from a flag that nobody set.
        iface.armReachFlags[arm] = arm == 0;
        iface.armReachFlagsImportance[arm] = 1.0f;
        iface.armReachSettings[arm].maxReachTime = 3.0f + float(arm);
        iface.armReachSettingsImportance[arm] = 1.0f;
        ArmReachForBodyPartFeedbackOutputs& part =
            *network->arms(arm)->reachForBodyPart()->block<kBlockFeedbackOutputs>();
        part.state = arm == 0 ? kReachAtTarget : kReachIdle;
        part.stateImportance = 1.0f;
        // The distances are 0.1 and 0.2 and the release amounts 0.3 and 0.6, so the checks on
        // entry 1 would fail if arm 0's report landed there.
        part.distanceToTarget = 0.1f * float(arm + 1);
        part.distanceToTargetImportance = 1.0f;
        part.releaseAmount = 0.3f * float(arm + 1);
        part.releaseAmountImportance = 1.0f;
    }
    HazardResponseOutputs& hazard = *network->hazardManagement()->hazardResponse()->block<kBlockOutputs>();
    hazard.braceHazard.hazardPosition = QMP::Vector3(1.0f, 2.0f, 3.0f);
    hazard.braceHazardImportance = 0.4f;

    ReachForBody* reach = network->bodyFrame()->reachForBody();
    // The two combines fill separate blocks. The first gathers the flags, settings and brace
    // hazard; the second gathers the state, distance and release that each arm reported. Neither
    // depends on the other's result here.
    reach->moduleWiring()->combineInputs(reach);
    reach->moduleWiring()->combineFeedbackInputs(reach);
    const ReachForBodyInputs& in = *reach->block<kBlockInputs>();
    EXPECT_TRUE(in.armReachFlags[0]);
    EXPECT_FALSE(in.armReachFlags[1]);
    EXPECT_EQ(in.armReachFlagsImportance[1], 1.0f);
    EXPECT_FLOAT_EQ(in.armReachSettings[1].maxReachTime, 4.0f);
    EXPECT_FLOAT_EQ(in.braceHazard.hazardPosition.z, 3.0f);
    EXPECT_FLOAT_EQ(in.braceHazardImportance, 0.4f);
    const ReachForBodyFeedbackInputs& fb = *reach->block<kBlockFeedbackInputs>();
    EXPECT_EQ(fb.armReachStates[0], kReachAtTarget);
    EXPECT_EQ(fb.armReachStates[1], kReachIdle);
    EXPECT_EQ(fb.armReachStatesImportance[1], 1.0f);
    EXPECT_FLOAT_EQ(fb.armDistancesToTarget[1], 0.2f);
    EXPECT_FLOAT_EQ(fb.armReleaseAmounts[1], 0.6f);
}
