/*
 * Source values are written straight into the output and feedback blocks of a network's modules,
 * one receiving module's wiring is run by hand with combineInputs, and that module's input block
 * is then read back. The modules themselves are not updated in between, so what arrives shows the
 * wiring alone. Values travel with a separate importance, which decides whether a value is copied,
 * outranked by another source or blended with it. Sources must be set before combineInputs runs,
 * and a changed source is seen only after it runs again. The checks cover arm reaching, arm and
 * leg reach reactions, and arm placement.
 */
#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QMBipedBehaviours;
using QMP::Vector3;
using somatratest::at;
using somatratest::makeNetwork;

namespace {

// The body frame's support amount, pelvis frame and support frame, and the
// reach point, each recognisable.
void setBodySources(MyNetwork& network)
{
    // The translation components set here run from 1 to 9 without a repeat, so one component is
    // enough to tell the sources apart: z is 3 for the pelvis, 6 for the support frame and 9 for
    // the reach point.
    BodyFrame& frame = *network.bodyFrame();
    BodyFrameFeedbackOutputs& frameOut = *frame.block<kBlockFeedbackOutputs>();
    frameOut.supportAmount = 0.6f;
    frameOut.supportAmountImportance = 0.8f;
    // The pelvis frame sits in the body frame's feedback inputs while the support amount sits in
    // its feedback outputs, so the wirings have to read two blocks of the same module.
    BodyFrameFeedbackInputs& frameFb = *frame.block<kBlockFeedbackInputs>();
    frameFb.pelvisTM = at(Vector3(1.0f, 2.0f, 3.0f));
    frameFb.pelvisTMImportance = 1.0f;
    BodyBalanceOutputs& balance = *frame.bodyBalance()->block<kBlockOutputs>();
    balance.supportTM = at(Vector3(4.0f, 5.0f, 6.0f));
    balance.supportTMImportance = 0.9f;
    ReachForBodyOutputs& reach = *frame.reachForBody()->block<kBlockOutputs>();
    reach.reachPoint = Vector3(7.0f, 8.0f, 9.0f);
    reach.reachPointImportance = 0.5f;
}

} // namespace

TEST(ReachSupportWirings, ReachForWorldTakesItsArmsControlParametersAndTheBodyFrames)
{
    auto network = makeNetwork();
    setBodySources(*network);
    ReachForWorldBehaviourInterfaceOutputs& world =
        *network->reachForWorldBehaviourInterface()->block<kBlockOutputs>();
    for (int32_t i = 0; i < 2; ++i)
    {
        // The values depend on the arm so that a mixed-up index fails: arm 0 gets stiffness 2 at
        // importance 0.5, arm 1 gets stiffness 3 at importance 0.75.
        world.armLimbControl[i].reinit(2.0f + float(i), 1.0f, 0.0f);
        world.armLimbControlImportance[i] = 0.5f + 0.25f * float(i);
        world.armReachParameters[i].words[8] = 0.1f + float(i);
        world.armReachParameters[i].flags[3] = i == 1;
        world.armReachParametersImportance[i] = 1.0f;
    }

    for (int32_t i = 0; i < 2; ++i)
    {
        ArmReachForWorld* reach = network->arms(i)->reachForWorld();
        // The input block takes on the sources' values only in this call, so it has to come after
        // all the writes above.
        reach->moduleWiring()->combineInputs(reach);
        const ArmReachForWorldInputs& in = *reach->block<kBlockInputs>();
        // Stiffness is read through a getter and compared with a tolerance; the importances and
        // reach parameters must match exactly.
        EXPECT_FLOAT_EQ(in.limbControl.getStiffness(), 2.0f + float(i)) << i;
        EXPECT_EQ(in.limbControlImportance, 0.5f + 0.25f * float(i)) << i;
        EXPECT_EQ(in.reachParameters.words[8], 0.1f + float(i)) << i;
        EXPECT_EQ(in.reachParameters.flags[3], i == 1) << i;
        EXPECT_EQ(in.reachParametersImportance, 1.0f) << i;
        // From here on the expected values are the same for both arms, because both read the one
        // body frame.
        EXPECT_EQ(in.supportAmount, 0.6f);
        EXPECT_EQ(in.supportAmountImportance, 0.8f);
        EXPECT_EQ(in.pelvisTM.translation.z, 3.0f);
        EXPECT_EQ(in.pelvisTMImportance, 1.0f);
        EXPECT_EQ(in.supportTM.translation.z, 6.0f);
        EXPECT_EQ(in.supportTMImportance, 0.9f);
    }
}

TEST(ReachSupportWirings, ReachForWorldWithoutARequestKeepsItsClearedControl)
{
    auto network = makeNetwork();
    ReachForWorldBehaviourInterfaceOutputs& world =
        *network->reachForWorldBehaviourInterface()->block<kBlockOutputs>();
    world.armLimbControl[0].reinit(5.0f, 1.0f, 0.0f);
    // The request keeps a real stiffness of 5 and only its importance is zero, so the importance
    // alone has to hold the value back.
    world.armLimbControlImportance[0] = 0.0f;
    ArmReachForWorld* reach = network->arms(0)->reachForWorld();
    reach->moduleWiring()->combineInputs(reach);
    const ArmReachForWorldInputs& in = *reach->block<kBlockInputs>();
    EXPECT_EQ(in.limbControlImportance, 0.0f);
    // Had the control been copied despite its zero importance, the 5 would show here as a non-zero
    // square.
    EXPECT_EQ(in.limbControl.getStiffnessSquared(), 0.0f);
}

TEST(ReachSupportWirings, ReachForWorldTakesTheArmsGrabOverTheBehavioursRequest)
{
    auto network = makeNetwork();
    ReachForWorldBehaviourInterfaceOutputs& world =
        *network->reachForWorldBehaviourInterface()->block<kBlockOutputs>();
    // Both sources ask for arm 1 with different numbers: the behaviour wants stiffness 5 at half
    // importance, the grab wants 3 at full importance. The result shows which one won.
    world.armLimbControl[1].reinit(5.0f, 1.0f, 0.0f);
    world.armLimbControlImportance[1] = 0.5f;
    world.armReachParameters[1].words[8] = 0.5f;
    world.armReachParametersImportance[1] = 0.5f;
    ArmGrabOutputs& grab = *network->arms(1)->grab()->block<kBlockOutputs>();
    grab.limbControl.reinit(3.0f, 1.0f, 0.0f);
    grab.limbControlImportance = 1.0f;
    grab.reachParameters.words[8] = 0.25f;
    grab.reachParametersImportance = 1.0f;

    ArmReachForWorld* reach = network->arms(1)->reachForWorld();
    reach->moduleWiring()->combineInputs(reach);
    // This refers to the live input block, so the checks after the second combineInputs read fresh
    // values through the same name.
    const ArmReachForWorldInputs& in = *reach->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(in.limbControl.getStiffness(), 3.0f);
    EXPECT_EQ(in.limbControlImportance, 1.0f);
    EXPECT_EQ(in.reachParameters.words[8], 0.25f);

    // Once the grab lets go, the behaviour's request reaches the arm again.
    grab.limbControlImportance = 0.0f;
    // Limb control and reach parameters carry their own importances, so both must drop to zero.
    // The grab's 3 and 0.25 stay in its outputs and simply stop counting.
    grab.reachParametersImportance = 0.0f;
    reach->moduleWiring()->combineInputs(reach);
    EXPECT_FLOAT_EQ(in.limbControl.getStiffness(), 5.0f);
    EXPECT_EQ(in.limbControlImportance, 0.5f);
    EXPECT_EQ(in.reachParameters.words[8], 0.5f);
}

TEST(ReachSupportWirings, ReachForBodyPartTakesTheSupportAndTheBodyFrames)
{
    auto network = makeNetwork();
    setBodySources(*network);
    ArmReachForBodyPart* reach = network->arms(1)->reachForBodyPart();
    reach->moduleWiring()->combineInputs(reach);
    const ArmReachForBodyPartInputs& in = *reach->block<kBlockInputs>();
    EXPECT_EQ(in.supportAmount, 0.6f);
    EXPECT_EQ(in.supportAmountImportance, 0.8f);
    // The y components tell the two frames apart: 2 belongs to the pelvis, 5 to the support frame.
    EXPECT_EQ(in.pelvisTM.translation.y, 2.0f);
    EXPECT_EQ(in.pelvisTMImportance, 1.0f);
    EXPECT_EQ(in.supportTM.translation.y, 5.0f);
    EXPECT_EQ(in.supportTMImportance, 0.9f);
}

TEST(ReachSupportWirings, ReactionsTakeTheSupportAmountAndTheReachPoint)
{
    auto network = makeNetwork();
    setBodySources(*network);
    for (int32_t i = 0; i < 2; ++i)
    {
        ArmReachReaction* arm = network->arms(i)->reachReaction();
        arm->moduleWiring()->combineInputs(arm);
        // Arms and legs have separate input types but draw on the same two sources, so the
        // expected numbers in both halves of the loop are equal.
        const ArmReachReactionInputs& a = *arm->block<kBlockInputs>();
        EXPECT_EQ(a.supportAmount, 0.6f) << i;
        EXPECT_EQ(a.supportAmountImportance, 0.8f) << i;
        EXPECT_EQ(a.reachPoint.y, 8.0f) << i;
        EXPECT_EQ(a.reachPointImportance, 0.5f) << i;

        LegReachReaction* leg = network->legs(i)->reachReaction();
        leg->moduleWiring()->combineInputs(leg);
        const LegReachReactionInputs& l = *leg->block<kBlockInputs>();
        EXPECT_EQ(l.supportAmount, 0.6f) << i;
        EXPECT_EQ(l.supportAmountImportance, 0.8f) << i;
        EXPECT_EQ(l.reachPoint.z, 9.0f) << i;
        EXPECT_EQ(l.reachPointImportance, 0.5f) << i;
    }

    // An unimportant reach point is not copied; its importance is.
    network->bodyFrame()->reachForBody()->block<kBlockOutputs>()->reachPointImportance = 0.0f;
    // The loop above left a reach point with z 9 in this leg's inputs. Unless they are reset
    // before combining, the zero check below could not tell a skipped copy from a stale one.
    LegReachReaction* leg = network->legs(0)->reachReaction();
    *leg->block<kBlockInputs>() = LegReachReactionInputs{};
    leg->moduleWiring()->combineInputs(leg);
    EXPECT_EQ(leg->block<kBlockInputs>()->reachPoint.z, 0.0f);
    EXPECT_EQ(leg->block<kBlockInputs>()->reachPointImportance, 0.0f);
}

TEST(ReachSupportWirings, PlacementTakesTheHazardTargetUnderTheBehavioursAndProtectOverridesItsSettings)
{
    auto network = makeNetwork();
    HazardResponseOutputs& response = *network->hazardManagement()->hazardResponse()->block<kBlockOutputs>();
    // The normal is given length 2 on purpose: z goes in as -2 and must come out as -1.
    response.placementTarget = SpatialTarget(Vector3(0.0f, 1.0f, 0.5f), Vector3(0.0f, 0.0f, -2.0f));
    response.placementTargetImportance = 1.0f;
    ArmsPlacementBehaviourInterfaceOutputs& behaviour =
        *network->armsPlacementBehaviourInterface()->block<kBlockOutputs>();
    // The numbered parameters arrive under other names: placementParam0 becomes the swivel and
    // placementParam2 the maximum reach scale.
    behaviour.placementParam0 = 0.2f;
    behaviour.placementParam0Importance = 1.0f;
    behaviour.placementParam2 = 0.7f;
    behaviour.placementParam2Importance = 1.0f;

    ArmPlacement* placement = network->arms(0)->placement();
    const ArmPlacementInputs& in = *placement->block<kBlockInputs>();

    // The hazard response's target alone, with its normal made unit.
    placement->moduleWiring()->combineInputs(placement);
    EXPECT_FLOAT_EQ(in.target.position.z, 0.5f);
    EXPECT_FLOAT_EQ(in.target.normal.z, -1.0f);
    EXPECT_FLOAT_EQ(in.targetImportance, 1.0f);
    EXPECT_FLOAT_EQ(in.swivel, 0.2f);
    EXPECT_FLOAT_EQ(in.maxReachScale, 0.7f);

    // The placement behaviour's own target outranks it.
    behaviour.target = SpatialTarget(Vector3(2.0f, 1.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f));
    // The hazard response keeps its full importance, so position x changing from 0 to 2 shows rank
    // deciding, not a missing rival.
    behaviour.targetImportance = 1.0f;
    // The protect behaviour's brace settings outrank the placement's.
    ProtectBehaviourInterfaceOutputs& protect = *network->protectBehaviourInterface()->block<kBlockOutputs>();
    // The protect settings have no importance fields of their own here: protectBraceParam0 goes
    // with singleValuesImportance[2] and protectBraceParam1 with singleValuesImportance[3].
    protect.protectBraceParam0 = -0.5f;
    protect.singleValuesImportance[2] = 1.0f;
    protect.protectBraceParam1 = 1.5f;
    protect.singleValuesImportance[3] = 1.0f;
    placement->moduleWiring()->combineInputs(placement);
    EXPECT_FLOAT_EQ(in.target.position.x, 2.0f);
    EXPECT_FLOAT_EQ(in.target.normal.x, 1.0f);
    EXPECT_FLOAT_EQ(in.swivel, -0.5f);
    EXPECT_FLOAT_EQ(in.maxReachScale, 1.5f);

    // Half a protect swivel blends with the placement's.
    protect.singleValuesImportance[2] = 0.5f;
    placement->moduleWiring()->combineInputs(placement);
    // With the protect importance at 0.5, its -0.5 gives -0.25 and the placement's 0.2 gives 0.1,
    // so the swivel is -0.15.
    EXPECT_FLOAT_EQ(in.swivel, 0.5f * -0.5f + 0.5f * 0.2f);
}
