/*
 * Checks how the body frame, its balance and the limbs exchange values. Each test fills source
 * blocks by hand, a value and usually its importance, then calls a combine on the destination
 * module's wiring and reads the destination's block. No module update runs here, so a chain of
 * modules is tested hop by hop. Blocks are held by reference and a combine reads what they hold at
 * that moment, so sources must be set before it and a change needs another combine.
 */
#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QMBipedBehaviours;
using QMP::Vector3;
using somatratest::makeNetwork;

namespace {

// A control recognisable by its stiffness.
LimbControl controlOfStiffness(float stiffness)
{
    LimbControl control;
    control.reinit(stiffness, 1.0f, 0.0f);
    return control;
}

} // namespace

// The support lies over the brace: at importance 1 it replaces the brace's 2 by 6, at 0.5 it is
// mixed in, and with both at 0 no control comes out. One network goes through the three levels in
// turn.
TEST(BodyFrameWirings, LegControlSupportOverridesBraceByPriority)
{
    auto network = makeNetwork();
    Leg* leg = network->legs(1);
    LimbBraceOutputs& brace = *leg->brace()->block<kBlockOutputs>();
    LimbSupportOutputs& support = *leg->support()->block<kBlockOutputs>();
    brace.limbControl = controlOfStiffness(2.0f);
    brace.limbControlImportance = 1.0f;
    support.limbControl = controlOfStiffness(6.0f);
    support.limbControlImportance = 1.0f;
    support.endJointControlled = true;
    support.endJointControlledImportance = 1.0f;

    leg->moduleWiring()->combineOutputs(leg);
    const LegOutputs& out = *leg->block<kBlockOutputs>();
    EXPECT_FLOAT_EQ(out.limbControl.getStiffness(), 6.0f);
    EXPECT_FLOAT_EQ(out.limbControlImportance, 1.0f);
    EXPECT_TRUE(out.endJointControlled);

    // Half a support over a full brace: the blend of the two.
    support.limbControlImportance = 0.5f;
    leg->moduleWiring()->combineOutputs(leg);
    // The mix is linear in the squared stiffness, not in the stiffness: 0.5 * 4 + 0.5 * 36 = 20,
    // so the stiffness itself is about 4.47 and not the plain mean of 4. The importance stays 1
    // because the brace below already asks in full.
    EXPECT_FLOAT_EQ(out.limbControl.getStiffnessSquared(), 0.5f * 4.0f + 0.5f * 36.0f);
    EXPECT_FLOAT_EQ(out.limbControlImportance, 1.0f);

    // Nothing asks: no control, and the end joint is not held.
    brace.limbControlImportance = 0.0f;
    support.limbControlImportance = 0.0f;
    support.endJointControlled = false;
    support.endJointControlledImportance = 0.0f;
    *leg->block<kBlockOutputs>() = LegOutputs{};
    // The block was overwritten in place, so out still refers to it, and the values read below
    // cannot be left over from the combines above.
    leg->moduleWiring()->combineOutputs(leg);
    EXPECT_EQ(out.limbControlImportance, 0.0f);
    EXPECT_FALSE(out.endJointControlled);
}

TEST(BodyFrameWirings, ArmControlTakesTheSupportAndItsInputsFromTheBodyFrame)
{
    auto network = makeNetwork();
    Arm* arm = network->arms(0);
    LimbSupportOutputs& support = *arm->support()->block<kBlockOutputs>();
    support.limbControl = controlOfStiffness(3.0f);
    support.limbControlImportance = 1.0f;
    arm->moduleWiring()->combineOutputs(arm);
    EXPECT_FLOAT_EQ(arm->block<kBlockOutputs>()->limbControl.getStiffness(), 3.0f);

    // The arm's inputs are taken from the frame's feedback input block, not from its outputs, so
    // that block has to be filled before the arm combines.
    BodyFrameFeedbackInputs& frame = *network->bodyFrame()->block<kBlockFeedbackInputs>();
    frame.centreOfShoulders = Vector3(0.0f, 1.5f, 0.0f);
    frame.centreOfShouldersImportance = 1.0f;
    frame.nonFootContact = true;
    frame.nonFootContactImportance = 1.0f;
    arm->moduleWiring()->combineInputs(arm);
    EXPECT_FLOAT_EQ(arm->block<kBlockInputs>()->centreOfShoulders.y, 1.5f);
    EXPECT_TRUE(arm->block<kBlockInputs>()->nonFootContact);
}

TEST(BodyFrameWirings, BodyFrameGathersTheLimbs)
{
    auto network = makeNetwork();
    for (int i = 0; i < 2; ++i)
    {
        LimbFeedbackInputs& leg = *network->legs(i)->block<kBlockFeedbackInputs>();
        // The legs weigh 10 each and the arms 5 each, so the mass below is 2 * 10 + 2 * 5 = 30 and
        // the centre height is the mass-weighted mean (20 * 0.5 + 10 * 1.4) / 30 = 0.8. An
        // unweighted mean of the two heights would give 0.95.
        leg.centreOfMassState = DynamicState(10.0f);
        leg.centreOfMassState.setPosition(Vector3(0.0f, 0.5f, 0.0f));
        leg.centreOfMassStateImportance = 1.0f;
        LimbFeedbackInputs& arm = *network->arms(i)->block<kBlockFeedbackInputs>();
        arm.centreOfMassState = DynamicState(5.0f);
        arm.centreOfMassState.setPosition(Vector3(0.0f, 1.4f, 0.0f));
        arm.centreOfMassStateImportance = 1.0f;
        LegFeedbackOutputs& legOut = *network->legs(i)->block<kBlockFeedbackOutputs>();
        legOut.supportedTime = 0.5f + float(i);
        // Leg 1 alone is supported, with a time of 1.5 against 0.5 for leg 0. One supported leg is
        // enough for the any-leg flag, and the longer time is the one reported.
        legOut.supported = i == 1;
        LimbSupportFeedbackOutputs& support = *network->legs(i)->support()->block<kBlockFeedbackOutputs>();
        // Points at 0.1 and -0.3 with equal importances put the leg support centre at (0.1 - 0.3)
        // / 2 = -0.1.
        support.supportPoint = Vector3(0.0f, 0.0f, i == 0 ? 0.1f : -0.3f);
        support.supportPointImportance = 1.0f;
        ArmFeedbackOutputs& armOut = *network->arms(i)->block<kBlockFeedbackOutputs>();
        // The arm bases mirror each other about x = 0, so the centre of the shoulders between them
        // has x = 0.
        armOut.basePosition = Vector3(i == 0 ? 0.2f : -0.2f, 1.4f, 0.0f);
        armOut.basePositionImportance = 1.0f;
    }
    BodyFrame* frame = network->bodyFrame();
    frame->moduleWiring()->combineFeedbackInputs(frame);
    const BodyFrameFeedbackInputs& fb = *frame->block<kBlockFeedbackInputs>();
    EXPECT_FLOAT_EQ(fb.bodyDynamicState.mass, 30.0f);
    EXPECT_NEAR(fb.bodyDynamicState.getPosition().y, (20.0f * 0.5f + 10.0f * 1.4f) / 30.0f, 1e-5f);
    EXPECT_FLOAT_EQ(fb.legDynamicStates[1].mass, 10.0f);
    EXPECT_NEAR(fb.legSupportCentre.z, -0.1f, 1e-6f);
    // No arm support was given an importance, so the arms' centre has importance 0, and a reader
    // must look at that before using the centre itself.
    EXPECT_EQ(fb.armSupportCentreImportance, 0.0f);
    EXPECT_NEAR(fb.centreOfShoulders.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(fb.maxLegSupportedTime, 1.5f);
    EXPECT_TRUE(fb.anyLegSupported);
    EXPECT_TRUE(fb.anyPartInContact);
    EXPECT_FALSE(fb.nonFootContact);

    // The support polygon module takes the points with their importances.
    SupportPolygon* polygon = frame->supportPolygon();
    // Entry 1 is leg 1, with its z of -0.3. Entry 2 lies past the two legs, and nothing but the
    // legs reported a support, hence its amount of 0.
    polygon->moduleWiring()->combineFeedbackInputs(polygon);
    const SupportPolygonFeedbackInputs& points = *polygon->block<kBlockFeedbackInputs>();
    EXPECT_FLOAT_EQ(points.supportPoints[1].z, -0.3f);
    EXPECT_EQ(points.supportAmounts[1], 1.0f);
    EXPECT_EQ(points.supportAmounts[2], 0.0f);
}

// Follows the balance settings down from the interface through the body balance to a leg's
// support, then the balance amount back up. The balance is never updated, so the test itself
// writes the balance's outputs between the two combines.
TEST(BodyFrameWirings, BalanceChainFromInterfaceToSupportsAndBack)
{
    auto network = makeNetwork();
    BalanceBehaviourInterfaceOutputs& bio = *network->balanceBehaviourInterface()->block<kBlockOutputs>();
    bio.balanceParameters.leanGain = 0.7f;
    bio.balanceParametersImportance = 1.0f;
    bio.supportWithLegs = true;
    bio.supportWithLegsImportance = 1.0f;
    bio.legPoseTMs[1].translation = Vector3(0.0f, -1.0f, -0.1f);
    bio.legPoseTMsImportance[1] = 1.0f;

    BodyBalance* balance = network->bodyFrame()->bodyBalance();
    balance->moduleWiring()->combineInputs(balance);
    const BodyBalanceInputs& in = *balance->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(in.balanceParameters.leanGain, 0.7f);
    EXPECT_TRUE(in.supportWithLegs);
    EXPECT_FLOAT_EQ(in.legPoseTMs[1].translation.z, -0.1f);

    // The balance's pelvis target and strengths reach each leg's support.
    BodyBalanceOutputs& out = *balance->block<kBlockOutputs>();
    out.pelvisTM.translation = Vector3(0.0f, 0.9f, 0.0f);
    out.pelvisTMImportance = 1.0f;
    out.legSupportStrengths[1] = 0.8f;
    out.legSupportStrengthsImportance[1] = 1.0f;
    LegSupport* support = network->legs(1)->support();
    // The support needs values from more than one place: the target and the strength come from the
    // balance's outputs just written, while the leg pose was given at the interface and is not
    // written to those outputs by the test.
    support->moduleWiring()->combineInputs(support);
    const LimbSupportInputs& supportIn = *support->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(supportIn.desiredRootTM.translation.y, 0.9f);
    EXPECT_FLOAT_EQ(supportIn.strengthScale, 0.8f);
    EXPECT_TRUE(supportIn.supportAllowed);
    EXPECT_FLOAT_EQ(supportIn.balancePoseTM.translation.z, -0.1f);

    // The balance amount goes back to the interface.
    BodyBalanceFeedbackOutputs& fbOut = *balance->block<kBlockFeedbackOutputs>();
    fbOut.balanceAmount = 0.6f;
    fbOut.balanceAmountImportance = 1.0f;
    BalanceBehaviourInterface* interface = network->balanceBehaviourInterface();
    interface->moduleWiring()->combineFeedbackInputs(interface);
    EXPECT_FLOAT_EQ(interface->block<kBlockFeedbackInputs>()->balanceAmount, 0.6f);
    BodyFrame* frame = network->bodyFrame();
    frame->moduleWiring()->combineFeedbackOutputs(frame);
    EXPECT_FLOAT_EQ(frame->block<kBlockFeedbackOutputs>()->supportAmount, 0.6f);
}

TEST(BodyFrameWirings, ArmBraceTakesTheChestMotionAndTheBraceSettings)
{
    auto network = makeNetwork();
    BodyFrameFeedbackOutputs& frame = *network->bodyFrame()->block<kBlockFeedbackOutputs>();
    frame.chestMotion.velocity = Vector3(0.0f, 0.0f, 2.0f);
    frame.chestMotionImportance = 1.0f;
    ArmsBraceBehaviourInterfaceOutputs& settings = *network->armsBraceBehaviourInterface()->block<kBlockOutputs>();
    // The two settings change name on the way: braceParam0 becomes braceValue and braceParam1
    // becomes reachScale. Their values differ, 0.3 and 0.8, so crossed edges would fail the test.
    settings.braceParam0 = 0.3f;
    settings.braceParam0Importance = 1.0f;
    settings.braceParam1 = 0.8f;
    settings.braceParam1Importance = 1.0f;

    ArmBrace* brace = network->arms(1)->brace();
    brace->moduleWiring()->combineInputs(brace);
    const ArmBraceInputs& in = *brace->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(in.chestMotion.velocity.z, 2.0f);
    EXPECT_FLOAT_EQ(in.braceValue, 0.3f);
    EXPECT_FLOAT_EQ(in.reachScale, 0.8f);

    LegBrace* legBrace = network->legs(0)->brace();
    legBrace->moduleWiring()->combineInputs(legBrace);
    EXPECT_FLOAT_EQ(legBrace->block<kBlockInputs>()->chestMotion.velocity.z, 2.0f);
}

TEST(BodyFrameWirings, PoserAndIdleAwakeInterfacesReadTheBalance)
{
    auto network = makeNetwork();
    BodyBalanceFeedbackOutputs& balance = *network->bodyFrame()->bodyBalance()->block<kBlockFeedbackOutputs>();
    balance.supportTM.translation = Vector3(1.0f, 0.0f, 2.0f);
    balance.supportTMImportance = 1.0f;
    balance.someLimbStepping = true;
    balance.someLimbSteppingImportance = 1.0f;
    network->bodyFrame()->block<kBlockFeedbackOutputs>()->supportAmount = 0.7f;
    network->legs(1)->support()->block<kBlockFeedbackOutputs>()->supportAmount = 0.9f;
    network->arms(0)->block<kBlockFeedbackOutputs>()->inContact = true;

    BalancePoserBehaviourInterface* poser = network->balancePoserBehaviourInterface();
    poser->moduleWiring()->combineFeedbackInputs(poser);
    EXPECT_FLOAT_EQ(poser->block<kBlockFeedbackInputs>()->balanceFrame.translation.z, 2.0f);

    IdleAwakeBehaviourInterface* idle = network->idleAwakeBehaviourInterface();
    idle->moduleWiring()->combineFeedbackInputs(idle);
    const IdleAwakeBehaviourInterfaceFeedbackInputs& fb = *idle->block<kBlockFeedbackInputs>();
    EXPECT_FLOAT_EQ(fb.supportAmount, 0.7f);
    // The largest amount among the limbs' supports, here leg 1's 0.9. The frame's own amount above
    // is 0.7, and the different numbers show which source each field reads.
    EXPECT_FLOAT_EQ(fb.maxLimbSupportAmount, 0.9f);
    EXPECT_TRUE(fb.anyArmInContact);
    EXPECT_FALSE(fb.anyLegSupported);
    EXPECT_TRUE(fb.balanceStepping);
}
