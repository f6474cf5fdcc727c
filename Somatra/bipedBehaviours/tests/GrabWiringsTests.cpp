// The grab modules' edges: each test sets source fields in a built network,
// runs the destination's combine and reads the merged fields.

#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QMBipedBehaviours;
using somatratest::makeNetwork;

namespace {

} // namespace

TEST(GrabWirings, DetectionTakesTheGamesEdgesTheParametersAndTheFilterWords)
{
    auto network = makeNetwork(5u);
    HoldActionBehaviourInterfaceUserInputs& edges =
        *network->holdActionBehaviourInterface()->block<kBlockUserInputs>();
    // One slot is filled and its neighbour checked as empty, which shows that each edge keeps its
    // own slot and importance.
    edges.edges[4].quality = 0.7f;
    edges.edges[4].gameIndex = 4;
    edges.edgesImportance[4] = 1.0f;
    HoldBehaviourInterfaceOutputs& hold = *network->holdBehaviourInterface()->block<kBlockOutputs>();
    HoldActionBehaviourInterfaceOutputs& action = *network->holdActionBehaviourInterface()->block<kBlockOutputs>();
    // Both interfaces send their parameters at full importance with different values, so the 2
    // read below can only be the hold-action one's.
    hold.grabDetectionParams.values[0] = 1.0f;
    hold.grabDetectionParamsImportance = 1.0f;
    action.grabDetectionParams.values[0] = 2.0f;
    action.grabDetectionParamsImportance = 1.0f;
    hold.filterData[2] = 0x40u;
    hold.filterDataImportance = 1.0f;

    GrabDetection* detection = network->hazardManagement()->grabDetection();
    detection->moduleWiring()->combineInputs(detection);
    // A reference into the module's own block, so it also shows the result of the second combine
    // below.
    const GrabDetectionInputs& in = *detection->block<kBlockInputs>();
    EXPECT_EQ(in.holdActionEdges[4].gameIndex, 4);
    EXPECT_EQ(in.holdActionEdgesImportance[4], 1.0f);
    EXPECT_EQ(in.holdActionEdgesImportance[3], 0.0f);
    EXPECT_FLOAT_EQ(in.params.values[0], 2.0f) << "the hold-action interface comes first";
    EXPECT_EQ(in.filterData[2], 0x40u);
    EXPECT_EQ(in.filterDataImportance, 1.0f);

    // Without importance the words are not copied.
    hold.filterData[2] = 0x80u;
    hold.filterDataImportance = 0.0f;
    detection->moduleWiring()->combineInputs(detection);
    // The old word stays in the block while the importance drops to 0. A reader must therefore go
    // by the importance, as the words alone may be stale.
    EXPECT_EQ(in.filterData[2], 0x40u);
    EXPECT_EQ(in.filterDataImportance, 0.0f);
}

TEST(GrabWirings, DetectionHearsTheGrabsRequestAndHanging)
{
    auto network = makeNetwork(5u);
    Grab* grab = network->hazardManagement()->grab();
    // The request comes from the grab's feedback outputs but the hanging flag from its ordinary
    // outputs; both arrive in the detection's feedback inputs.
    grab->block<kBlockFeedbackOutputs>()->edgeRequested = true;
    grab->block<kBlockFeedbackOutputs>()->edgeRequestedImportance = 1.0f;
    grab->block<kBlockOutputs>()->isHanging = true;
    grab->block<kBlockOutputs>()->isHangingImportance = 1.0f;
    EnvironmentAwarenessFeedbackOutputs& environment =
        *network->environmentAwareness()->block<kBlockFeedbackOutputs>();
    environment.nearestPatches.numPatches = 2;
    environment.nearestPatchesImportance = 1.0f;

    GrabDetection* detection = network->hazardManagement()->grabDetection();
    // The grab takes its edge from detection, so what the grab says back has to travel by the
    // feedback pass.
    detection->moduleWiring()->combineFeedbackInputs(detection);
    const GrabDetectionFeedbackInputs& in = *detection->block<kBlockFeedbackInputs>();
    EXPECT_TRUE(in.edgeRequested);
    EXPECT_TRUE(in.isHanging);
    EXPECT_EQ(in.nearestPatches.numPatches, 2);
    EXPECT_EQ(in.nearestPatchesImportance, 1.0f);
}

TEST(GrabWirings, GrabTakesTheDetectedEdgeAndBothBehavioursControls)
{
    auto network = makeNetwork(5u);
    GrabDetectionOutputs& found = *network->hazardManagement()->grabDetection()->block<kBlockOutputs>();
    found.edge.quality = 0.6f;
    found.edgeImportance = 1.0f;
    found.edgeObjectLost = true;
    found.edgeObjectLostImportance = 1.0f;
    // The two interfaces' controls are not merged: the hold's becomes detectedControl and the
    // hold-action's gameControl. The grab can then pick one by whether the edge has a game index.
    HoldBehaviourInterfaceOutputs& hold = *network->holdBehaviourInterface()->block<kBlockOutputs>();
    HoldActionBehaviourInterfaceOutputs& action = *network->holdActionBehaviourInterface()->block<kBlockOutputs>();
    hold.grabControl.maxHoldTime = 4.0f;
    hold.grabControlImportance = 1.0f;
    action.grabControl.maxHoldTime = 7.0f;
    action.grabControlImportance = 1.0f;
    // These two settings have one sender each in this test, so either interface can be seen to
    // reach the grab alone.
    hold.turnAwayLimit = 1.0f;
    hold.turnAwayLimitImportance = 1.0f;
    action.ignoreEnableConditions = true;
    action.ignoreEnableConditionsImportance = 1.0f;

    Grab* grab = network->hazardManagement()->grab();
    grab->moduleWiring()->combineInputs(grab);
    const GrabInputs& in = *grab->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(in.detectedEdge.quality, 0.6f);
    EXPECT_TRUE(in.detectedEdgeObjectLost);
    EXPECT_EQ(in.detectedControl.maxHoldTime, 4.0f);
    EXPECT_EQ(in.gameControl.maxHoldTime, 7.0f);
    EXPECT_FLOAT_EQ(in.turnAwayLimit, 1.0f);
    EXPECT_TRUE(in.ignoreEnableConditions);
}

TEST(GrabWirings, GrabFeelsTheArmsTheBodyFrameAndTheHazard)
{
    auto network = makeNetwork(5u);
    // The grab reads what the arm itself has been told by its sensors, its feedback inputs, and
    // not something the arm has worked out.
    ArmFeedbackInputs& arm1 = *network->arms(1)->block<kBlockFeedbackInputs>();
    arm1.isConstrained = true;
    arm1.isConstrainedImportance = 1.0f;
    arm1.endTM.translation = {0.1f, 2.0f, 0.3f};
    arm1.endTMImportance = 1.0f;
    BodyFrameFeedbackInputs& frame = *network->bodyFrame()->block<kBlockFeedbackInputs>();
    frame.anyLegSupported = true;
    frame.anyLegSupportedImportance = 1.0f;
    frame.centreOfShoulders = {0.0f, 1.5f, 0.0f};
    frame.centreOfShouldersImportance = 1.0f;
    // The hazard is the chest predictor's; the grab weighs its position against the edge's upper
    // face before it reaches.
    ImpactPredictorFeedbackOutputs& predictor =
        *network->hazardManagement()->chestImpactPredictor()->block<kBlockFeedbackOutputs>();
    predictor.hazard.position = {1.0f, 0.0f, 0.0f};
    predictor.hazardImportance = 1.0f;

    Grab* grab = network->hazardManagement()->grab();
    grab->moduleWiring()->combineFeedbackInputs(grab);
    const GrabFeedbackInputs& in = *grab->block<kBlockFeedbackInputs>();
    // Only arm 1 was set, so a false here and a true below show that the arms are not mixed up.
    EXPECT_FALSE(in.armIsConstrained[0]);
    EXPECT_TRUE(in.armIsConstrained[1]);
    EXPECT_FLOAT_EQ(in.armEndTM[1].translation.y, 2.0f);
    EXPECT_TRUE(in.anyLegSupported);
    EXPECT_FLOAT_EQ(in.centreOfShoulders.y, 1.5f);
    EXPECT_FLOAT_EQ(in.hazard.position.x, 1.0f);
    // No source was given for this field, and the combine leaves its importance at 0 and does not
    // invent a frame.
    EXPECT_EQ(in.lowerBodyFrameImportance, 0.0f);
}

TEST(GrabWirings, TheHoldInterfacesAndTheEyesHearTheGrab)
{
    auto network = makeNetwork(5u);
    GrabFeedbackOutputs& progress = *network->hazardManagement()->grab()->block<kBlockFeedbackOutputs>();
    progress.numHoldingArms = 2;
    progress.numHoldingArmsImportance = 1.0f;
    progress.grabProgress = 1.0f;
    progress.grabProgressImportance = 1.0f;
    progress.holdTime = 0.5f;
    progress.holdTimeImportance = 1.0f;
    progress.edgeOutNormal = {0.0f, 0.0f, 1.0f};
    progress.edgeOutNormalImportance = 1.0f;
    // Both interfaces are held to the same expectations, so they go through one loop as plain
    // modules.
    for (SR::Module* module : {static_cast<SR::Module*>(network->holdBehaviourInterface()),
                               static_cast<SR::Module*>(network->holdActionBehaviourInterface())})
    {
        // The base class hands out a general wiring, so the cast is needed to reach the separate
        // combine passes.
        auto* wiring = static_cast<ModuleWiring*>(module->getWiring());
        wiring->combineFeedbackInputs(module);
        // Blocks come back untyped here. The loop reads both modules' feedback inputs as this one
        // type, so the two modules must go on sharing it.
        const auto& in =
            *static_cast<const HoldBehaviourInterfaceFeedbackInputs*>(blocksOf(module)->getBlock(kBlockFeedbackInputs));
        EXPECT_EQ(in.numHoldingArms, 2);
        EXPECT_FLOAT_EQ(in.grabProgress, 1.0f);
        EXPECT_FLOAT_EQ(in.holdTime, 0.5f);
        EXPECT_FLOAT_EQ(in.edgeOutNormal.z, 1.0f);
        EXPECT_EQ(in.edgeOutNormalImportance, 1.0f);
    }

    // The grab's look wins a tie with grab detection's.
    GrabDetectionOutputs& found = *network->hazardManagement()->grabDetection()->block<kBlockOutputs>();
    // Both looks have full importance and differ only in target.x, 1 for detection and 2 for the
    // grab, so the result names the winner. The grab's edge has to be merged after detection's.
    found.lookRequest.target = {1.0f, 0.0f, 0.0f};
    found.lookRequestImportance = 1.0f;
    GrabOutputs& grab = *network->hazardManagement()->grab()->block<kBlockOutputs>();
    grab.lookRequest.target = {2.0f, 0.0f, 0.0f};
    grab.lookRequestImportance = 1.0f;
    HeadEyes* eyes = network->heads(0)->eyes();
    eyes->moduleWiring()->combineInputs(eyes);
    EXPECT_FLOAT_EQ(eyes->block<kBlockInputs>()->lookRequest.target.x, 2.0f);
}

TEST(GrabWirings, TheBodySectionsTakeTheGrabsRequestsAndUpDirection)
{
    auto network = makeNetwork(5u);
    GrabOutputs& grab = *network->hazardManagement()->grab()->block<kBlockOutputs>();
    grab.bodyRotation.request = {0.0f, 0.3f, 0.0f};
    grab.bodyRotationImportance = 1.0f;
    grab.bodyTranslation.request = {0.2f, 0.0f, 0.0f};
    grab.bodyTranslationImportance = 1.0f;
    grab.upDirection = {0.0f, 1.0f, 0.0f};
    grab.upDirectionImportance = 1.0f;

    BodySection* upper = network->upperBody();
    upper->moduleWiring()->combineInputs(upper);
    EXPECT_FLOAT_EQ(upper->block<kBlockInputs>()->rotationRequest.request.y, 0.3f);
    EXPECT_FLOAT_EQ(upper->block<kBlockInputs>()->translationRequest.request.x, 0.2f);
    EXPECT_EQ(upper->block<kBlockInputs>()->translationRequestImportance, 1.0f);

    BodySection* lower = network->lowerBody();
    lower->moduleWiring()->combineInputs(lower);
    // The turn is asked of the upper body only; the lower body gets no rotation request although
    // the grab sends one at full importance.
    EXPECT_EQ(lower->block<kBlockInputs>()->rotationRequestImportance, 0.0f);
    // The up direction is merged in the outputs pass and lands in the section's output block, so
    // it needs this second call and is read from there.
    lower->moduleWiring()->combineOutputs(lower);
    EXPECT_FLOAT_EQ(lower->block<kBlockOutputs>()->upDirection.y, 1.0f);
    EXPECT_EQ(lower->block<kBlockOutputs>()->upDirectionImportance, 1.0f);
}

TEST(GrabWirings, TheSpinsKnowWhenTheBodyHangs)
{
    auto network = makeNetwork(5u);
    GrabOutputs& grab = *network->hazardManagement()->grab()->block<kBlockOutputs>();
    grab.isHanging = true;
    grab.isHangingImportance = 1.0f;
    // Both sides and both kinds of limb are checked, since each spin has an edge of its own that
    // could be left out.
    for (int32_t i = 0; i < 2; ++i)
    {
        ArmSpin* arm = network->arms(i)->spin();
        arm->moduleWiring()->combineInputs(arm);
        EXPECT_TRUE(arm->block<kBlockInputs>()->isHanging) << i;
        LegSpin* leg = network->legs(i)->spin();
        leg->moduleWiring()->combineInputs(leg);
        EXPECT_TRUE(leg->block<kBlockInputs>()->isHanging) << i;
        EXPECT_EQ(leg->block<kBlockInputs>()->isHangingImportance, 1.0f) << i;
    }
}

// The arms' swing amounts: the protect's, then the grab's, then the
// windmill's, a later edge blending over an earlier by its importance.
TEST(GrabWirings, ArmSwingsTakeTheGrabsSwingAmountBetweenProtectAndWindmillAndItsHoldingCount)
{
    auto network = makeNetwork(5u);
    GrabOutputs& grab = *network->hazardManagement()->grab()->block<kBlockOutputs>();
    ProtectBehaviourInterfaceOutputs& protect = *network->protectBehaviourInterface()->block<kBlockOutputs>();
    ArmsWindmillBehaviourInterfaceOutputs& windmill =
        *network->armsWindmillBehaviourInterface()->block<kBlockOutputs>();
    protect.armSwingAmount = 0.3f;
    // Zero is a real request here, to keep the arms from swinging. Only its importance tells it
    // from an amount that was not sent.
    grab.swingAmount = 0.0f;
    // The windmill keeps an amount and an importance for each arm, so both entries are set; the
    // protect and the grab send one amount for the two arms.
    windmill.swingAmount[0] = windmill.swingAmount[1] = 0.8f;
    grab.numHoldingArms = 2;
    grab.numHoldingArmsImportance = 1.0f;

    struct Case
    {
        float protect, grab, windmill, expected;
    } cases[] = {
        {1.0f, 0.0f, 0.0f, 0.3f}, // protect alone
        {1.0f, 1.0f, 0.0f, 0.0f}, // the grab hides the protect
        {0.0f, 1.0f, 1.0f, 0.8f}, // the windmill hides the grab
        {0.0f, 1.0f, 0.0f, 0.0f}, // the grab alone
    };
    // The modules are reused from case to case, so each combine has to replace the result of the
    // one before.
    for (const Case& c : cases)
    {
        // The protect interface keeps the importances of its single values in one array, and slot
        // 8 belongs to armSwingAmount. With 0.3 at importance 1, a following grab amount of 0 at
        // importance 1 replaces it entirely.
        protect.singleValuesImportance[8] = c.protect;
        grab.swingAmountImportance = c.grab;
        windmill.swingAmountImportance[0] = windmill.swingAmountImportance[1] = c.windmill;
        for (int32_t i = 0; i < 2; ++i)
        {
            ArmSwing* swing = network->arms(i)->swing();
            swing->moduleWiring()->combineInputs(swing);
            const ArmSwingInputs& in = *swing->block<kBlockInputs>();
            EXPECT_FLOAT_EQ(in.swingAmount, c.expected) << c.protect << c.grab << c.windmill << " arm " << i;
            // Each case has at least one source at full importance, so the merged importance is 1
            // throughout, even where the amount is 0.
            EXPECT_EQ(in.swingAmountImportance, 1.0f) << i;
            EXPECT_EQ(in.numHoldingArms, 2) << i;
            EXPECT_EQ(in.numHoldingArmsImportance, 1.0f) << i;
        }
    }

    // The count without importance keeps the last value.
    grab.numHoldingArms = 1;
    // The new count of 1 must not get through: the block keeps the 2 from the loop above, and the
    // importance of 0 marks it as not current.
    grab.numHoldingArmsImportance = 0.0f;
    ArmSwing* swing = network->arms(0)->swing();
    swing->moduleWiring()->combineInputs(swing);
    EXPECT_EQ(swing->block<kBlockInputs>()->numHoldingArms, 2);
    EXPECT_EQ(swing->block<kBlockInputs>()->numHoldingArmsImportance, 0.0f);
}

// The spine control's strength scale: the reach into the world, then the
// grab, then the body balance.
TEST(GrabWirings, SpineControlTakesTheGrabsStrengthScaleBetweenReachAndBalance)
{
    auto network = makeNetwork(5u);
    GrabOutputs& grab = *network->hazardManagement()->grab()->block<kBlockOutputs>();
    ReachForWorldBehaviourInterfaceOutputs& world =
        *network->reachForWorldBehaviourInterface()->block<kBlockOutputs>();
    BodyBalanceOutputs& balance = *network->bodyFrame()->bodyBalance()->block<kBlockOutputs>();
    // Three different values, so the merged scale shows which source it came from.
    world.spineStrengthScale = 3.0f;
    grab.spineStrengthScale = 4.0f;
    balance.spineStrengthScale = 1.0f;

    struct Case
    {
        // The first three columns are importances, and the last is the scale that should come out.
        // At importance 1 a later source hides the earlier ones, so the order of the edges decides
        // the result.
        float world, grab, balance, expected;
    } cases[] = {
        {1.0f, 1.0f, 0.0f, 4.0f}, // the grab over the reach
        {0.0f, 1.0f, 0.0f, 4.0f}, // the grab alone
        {0.0f, 1.0f, 1.0f, 1.0f}, // the balance over the grab
        {1.0f, 0.0f, 0.0f, 3.0f}, // the reach alone
    };
    // One control serves all four cases. The last expects 3 after the balance's 1, so a source
    // whose importance has gone back to 0 must leave nothing behind.
    SpineControl* control = network->spines(0)->control();
    for (const Case& c : cases)
    {
        world.spineStrengthScaleImportance = c.world;
        grab.spineStrengthScaleImportance = c.grab;
        balance.spineStrengthScaleImportance = c.balance;
        // The importances are set before this call because the merge reads them at once; changing
        // them afterwards would not alter the block.
        control->moduleWiring()->combineInputs(control);
        EXPECT_FLOAT_EQ(control->block<kBlockInputs>()->spineStrengthScale, c.expected)
            << c.world << c.grab << c.balance;
        EXPECT_EQ(control->block<kBlockInputs>()->spineStrengthScaleImportance, 1.0f);
    }
}
