// The edges that join the body frame, body balance, balance modules, spine,
// body sections and limbs to each other: each test sets a source block, runs
// the destination's merge and checks the field and its importance.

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

// The spine's limb state as the root's feedback step writes it: its dynamic
// state, then the chest and the pelvis transforms.
void putSpineState(SpineFeedbackInputs& spine, float mass, const Vector3& weightedPosition, float chestY,
                   float pelvisY)
{
    // The mass and the weighted position are passed separately and must agree: the weighted
    // position is already multiplied by the mass, so mass 20 at height 1 is given as 20.
    DynamicState state(mass);
    state.weightedPosition = weightedPosition;
    spine.setDynamicState(state);
    // The chest is the end of the spine and the pelvis its root. Callers pass different heights
    // for the two, so a merge that reads the wrong end shows up in the result.
    QMP::Matrix34 chest = QMP::Matrix34::identity();
    chest.translation = Vector3(0.0f, chestY, 0.0f);
    spine.setEndTM(chest);
    QMP::Matrix34 pelvis = QMP::Matrix34::identity();
    pelvis.translation = Vector3(0.0f, pelvisY, 0.0f);
    spine.setRootTM(pelvis);
    // The merges weigh values by importance, so the three values are marked as fully present here.
    spine.importanceOf(SpineStateValue::endTM) = 1.0f;
    spine.importanceOf(SpineStateValue::rootTM) = 1.0f;
    spine.importanceOf(SpineStateValue::dynamicState) = 1.0f;
}

} // namespace

TEST(JoinedWirings, BodyFrameTakesTheSpineStateAndAddsItToTheBody)
{
    auto network = makeNetwork();
    BodyFrame* frame = network->bodyFrame();
    putSpineState(*network->spines(0)->block<kBlockFeedbackInputs>(), 20.0f, Vector3(0.0f, 20.0f, 0.0f), 1.4f,
                  1.0f);
    LimbFeedbackInputs& leg = *network->legs(0)->block<kBlockFeedbackInputs>();
    // These states also hold the position times the mass, which lets the merge add limbs together
    // without dividing first.
    leg.centreOfMassState.mass = 10.0f;
    leg.centreOfMassState.weightedPosition = Vector3(0.0f, 5.0f, 0.0f);
    leg.centreOfMassStateImportance = 1.0f;
    HeadFeedbackInputs& head = *network->heads(0)->block<kBlockFeedbackInputs>();
    head.centreOfMassState.mass = 5.0f;
    head.centreOfMassState.weightedPosition = Vector3(0.0f, 8.0f, 0.0f);
    head.centreOfMassStateImportance = 1.0f;

    frame->moduleWiring()->combineFeedbackInputs(frame);
    const BodyFrameFeedbackInputs& fb = *frame->block<kBlockFeedbackInputs>();
    EXPECT_FLOAT_EQ(fb.spineDynamicState.mass, 20.0f);
    EXPECT_FLOAT_EQ(fb.spineDynamicStateImportance, 1.0f);
    // 20 from the spine, 10 from one leg and 5 from the head make 35, and the weighted heights 20
    // + 5 + 8 make 33. The limbs left untouched add nothing.
    EXPECT_FLOAT_EQ(fb.bodyDynamicState.mass, 35.0f);
    EXPECT_FLOAT_EQ(fb.bodyDynamicState.weightedPosition.y, 33.0f);
    EXPECT_FLOAT_EQ(fb.chestTM.translation.y, 1.4f);
    EXPECT_FLOAT_EQ(fb.pelvisTM.translation.y, 1.0f);
    EXPECT_FLOAT_EQ(fb.pelvisTMImportance, 1.0f);
}

TEST(JoinedWirings, BodyFrameContactFlagsCountTheHeadAndTheSpine)
{
    struct Case
    {
        bool head, spine;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{false, false}})
    {
        // A new network for each case keeps a contact set in one case from reaching the next.
        auto network = makeNetwork();
        BodyFrame* frame = network->bodyFrame();
        HeadFeedbackOutputs& head = *network->heads(0)->block<kBlockFeedbackOutputs>();
        SpineFeedbackOutputs& spine = *network->spines(0)->block<kBlockFeedbackOutputs>();
        head.inContact = c.head;
        // Without contact the importance is 0 too, so the flag counts as absent, not as a reported
        // false.
        head.inContactImportance = c.head ? 1.0f : 0.0f;
        spine.inContact = c.spine;
        spine.inContactImportance = c.spine ? 1.0f : 0.0f;
        frame->moduleWiring()->combineFeedbackInputs(frame);
        const BodyFrameFeedbackInputs& fb = *frame->block<kBlockFeedbackInputs>();
        EXPECT_EQ(fb.nonFootContact, c.head || c.spine);
        EXPECT_EQ(fb.anyPartInContact, c.head || c.spine);
        // A head contact sets the two general flags but must leave the spine's own flag alone.
        EXPECT_EQ(fb.spineInContact, c.spine);
    }
}

TEST(JoinedWirings, BodyFrameSupportAmountIsTheLargerOfBalanceAndSpine)
{
    auto network = makeNetwork();
    BodyFrame* frame = network->bodyFrame();
    BodyBalanceFeedbackOutputs& balance = *frame->bodyBalance()->block<kBlockFeedbackOutputs>();
    balance.balanceAmount = 0.3f;
    balance.balanceAmountImportance = 1.0f;
    SpineFeedbackInputs& spine = *network->spines(0)->block<kBlockFeedbackInputs>();
    spine.supportAmount() = 0.6f;
    frame->moduleWiring()->combineFeedbackOutputs(frame);
    EXPECT_FLOAT_EQ(frame->block<kBlockFeedbackOutputs>()->supportAmount, 0.6f);
    // Lowering the spine below the balance amount and merging again must give 0.3. A merge that
    // took the larger of the new values and its own previous result would stay at 0.6.
    spine.supportAmount() = 0.1f;
    frame->moduleWiring()->combineFeedbackOutputs(frame);
    EXPECT_FLOAT_EQ(frame->block<kBlockFeedbackOutputs>()->supportAmount, 0.3f);
    EXPECT_FLOAT_EQ(frame->block<kBlockFeedbackOutputs>()->supportAmountImportance, 1.0f);

    HazardManagementOutputs& hazard = *network->hazardManagement()->block<kBlockOutputs>();
    hazard.impactSpeed = 4.0f;
    hazard.impactSpeedImportance = 0.5f;
    frame->moduleWiring()->combineInputs(frame);
    // The value and its importance travel separately: a speed of 4 at importance 0.5 stays 4 and
    // is not scaled to 2.
    EXPECT_FLOAT_EQ(frame->block<kBlockInputs>()->impactSpeed, 4.0f);
    EXPECT_FLOAT_EQ(frame->block<kBlockInputs>()->impactSpeedImportance, 0.5f);
}

TEST(JoinedWirings, BodyBalanceTakesThePoseAndTheSteps)
{
    auto network = makeNetwork();
    BodyBalance* balance = network->bodyFrame()->bodyBalance();
    BalanceManagementOutputs& management = *network->balanceManagement()->block<kBlockOutputs>();
    management.balancePoseTM.translation = Vector3(0.0f, 0.9f, 0.0f);
    management.balancePoseTMImportance = 1.0f;
    balance->moduleWiring()->combineInputs(balance);
    EXPECT_FLOAT_EQ(balance->block<kBlockInputs>()->balancePoseTM.translation.y, 0.9f);
    EXPECT_FLOAT_EQ(balance->block<kBlockInputs>()->balancePoseTMImportance, 1.0f);

    LimbStepFeedbackOutputs& legStep = *network->legs(1)->step()->block<kBlockFeedbackOutputs>();
    // A leg and an arm each report something different, so the test covers both the entries kept
    // per limb and the flags gathered over the limbs.
    LimbStepFeedbackOutputs& armStep = *network->arms(0)->step()->block<kBlockFeedbackOutputs>();
    legStep.stepLength = 0.4f;
    legStep.stepLengthImportance = 1.0f;
    legStep.isStepping = true;
    legStep.isSteppingImportance = 1.0f;
    armStep.stepLimited = true;
    armStep.stepLimitedImportance = 1.0f;
    // The pelvis drop is the largest drop times importance.
    legStep.pelvisDrop = 0.05f;
    legStep.pelvisDropImportance = 1.0f;
    LimbSupportFeedbackOutputs& support = *network->legs(0)->support()->block<kBlockFeedbackOutputs>();
    support.pelvisDrop = 0.08f;
    support.pelvisDropImportance = 0.5f;

    balance->moduleWiring()->combineFeedbackInputs(balance);
    const BodyBalanceFeedbackInputs& fb = *balance->block<kBlockFeedbackInputs>();
    EXPECT_FLOAT_EQ(fb.stepLengths[1], 0.4f);
    EXPECT_FLOAT_EQ(fb.stepLengthsImportance[1], 1.0f);
    EXPECT_TRUE(fb.isStepping[1]);
    // Only leg 1 reported a step, so entry 0 has to stay false; a merge that spread the flag over
    // all limbs would fail here.
    EXPECT_FALSE(fb.isStepping[0]);
    EXPECT_TRUE(fb.anyStepLimited);
    EXPECT_FALSE(fb.anyStepToTarget);
    // 0.05 x 1 beats 0.08 x 0.5.
    EXPECT_FLOAT_EQ(fb.pelvisDrop, 0.05f);

    balance->moduleWiring()->combineFeedbackOutputs(balance);
    // One stepping leg is enough to set the flag for the body.
    EXPECT_TRUE(balance->block<kBlockFeedbackOutputs>()->someLimbStepping);
}

TEST(JoinedWirings, BalanceManagementGathersTheBodyAndTheReachRequests)
{
    auto network = makeNetwork();
    BalanceManagement* management = network->balanceManagement();
    BodyFrameFeedbackInputs& frameIn = *network->bodyFrame()->block<kBlockFeedbackInputs>();
    frameIn.pelvisTM.translation = Vector3(0.0f, 1.0f, 0.0f);
    frameIn.pelvisTMImportance = 1.0f;
    BodyFrameFeedbackOutputs& frameOut = *network->bodyFrame()->block<kBlockFeedbackOutputs>();
    frameOut.supportAmount = 0.7f;
    frameOut.supportAmountImportance = 1.0f;
    network->bodyFrame()->bodyBalance()->block<kBlockFeedbackOutputs>()->someLimbStepping = true;
    network->bodyFrame()->bodyBalance()->block<kBlockFeedbackOutputs>()->someLimbSteppingImportance = 1.0f;

    // Equally important reach-for-body and reach-for-world pelvis
    // translations: the reach for the body comes later and wins the tie.
    ArmReachForBodyPartFeedbackOutputs& body = *network->arms(0)->reachForBodyPart()->block<kBlockFeedbackOutputs>();
    ArmReachForWorldFeedbackOutputs& world = *network->arms(1)->reachForWorld()->block<kBlockFeedbackOutputs>();
    body.pelvisTranslationRequest.request = Vector3(0.0f, 1.0f, 0.0f);
    body.pelvisTranslationRequestImportance = 1.0f;
    world.pelvisTranslationRequest.request = Vector3(1.0f, 0.0f, 0.0f);
    world.pelvisTranslationRequestImportance = 1.0f;

    management->moduleWiring()->combineFeedbackInputs(management);
    // This refers to the block itself, so the checks after the second merge below see the new
    // values without fetching it again.
    const BalanceManagementFeedbackInputs& fb = *management->block<kBlockFeedbackInputs>();
    EXPECT_FLOAT_EQ(fb.pelvisTM.translation.y, 1.0f);
    EXPECT_FLOAT_EQ(fb.supportAmount, 0.7f);
    EXPECT_TRUE(fb.someLimbStepping);
    // The reach into the world also keeps a field of its own, which holds its request even when
    // the body reach wins the combined one.
    EXPECT_FLOAT_EQ(fb.reachForWorldPelvisTranslation.request.x, 1.0f);
    EXPECT_FLOAT_EQ(fb.pelvisTranslationRequest.request.y, 1.0f);
    EXPECT_FLOAT_EQ(fb.pelvisTranslationRequestImportance, 1.0f);

    // A more important reach into the world wins.
    body.pelvisTranslationRequestImportance = 0.5f;
    management->moduleWiring()->combineFeedbackInputs(management);
    // 1 against 0.5: the order of the edges decides only between equal importances.
    EXPECT_FLOAT_EQ(fb.pelvisTranslationRequest.request.x, 1.0f);
}

TEST(JoinedWirings, StaticAndSteppingBalanceReadTheBodyBalanceAndTheSteps)
{
    auto network = makeNetwork();
    BalanceManagement* management = network->balanceManagement();
    BodyBalanceFeedbackOutputs& balanceOut = *network->bodyFrame()->bodyBalance()->block<kBlockFeedbackOutputs>();
    balanceOut.supportTM.translation = Vector3(0.2f, 0.0f, 0.0f);
    balanceOut.supportTMImportance = 1.0f;
    HeadFeedbackOutputs& head = *network->heads(0)->block<kBlockFeedbackOutputs>();
    head.headPosition = Vector3(0.0f, 1.7f, 0.0f);
    head.headPositionImportance = 1.0f;
    // Static balance gets its support frame from the body balance and its head vector from the
    // head, two different source modules, so both are filled before its merge.
    StaticBalance* still = management->staticBalance();
    still->moduleWiring()->combineFeedbackInputs(still);
    EXPECT_FLOAT_EQ(still->block<kBlockFeedbackInputs>()->supportTM.translation.x, 0.2f);
    EXPECT_FLOAT_EQ(still->block<kBlockFeedbackInputs>()->headVector.y, 1.7f);

    // Only leg 1 is set, so the checks on entries 1 and 0 show that each leg writes to its own
    // index.
    LimbStepFeedbackOutputs& step = *network->legs(1)->step()->block<kBlockFeedbackOutputs>();
    step.isStepping = true;
    step.isSteppingImportance = 1.0f;
    step.stepDirection = Vector3(0.0f, 0.0f, 1.0f);
    step.stepDirectionImportance = 1.0f;
    BodyFrameFeedbackOutputs& frameOut = *network->bodyFrame()->block<kBlockFeedbackOutputs>();
    frameOut.bodyMotion.mass = 70.0f;
    frameOut.bodyMotionImportance = 1.0f;
    // This merge draws on the limb steps for the per-leg arrays and on the body frame for the
    // motion of the whole body.
    SteppingBalance* stepping = management->steppingBalance();
    stepping->moduleWiring()->combineFeedbackInputs(stepping);
    const SteppingBalanceFeedbackInputs& fb = *stepping->block<kBlockFeedbackInputs>();
    EXPECT_TRUE(fb.legIsStepping[1]);
    EXPECT_FALSE(fb.legIsStepping[0]);
    EXPECT_FLOAT_EQ(fb.legStepDirections[1].z, 1.0f);
    EXPECT_FLOAT_EQ(fb.bodyMotion.mass, 70.0f);
    EXPECT_FLOAT_EQ(fb.bodyMotionImportance, 1.0f);
}

TEST(JoinedWirings, SpineTakesTheSectionsRequestsAndTheBodySupport)
{
    auto network = makeNetwork();
    Spine* spine = network->spines(0);
    // The upper section's spine request ends at the chest and the lower section's at the pelvis.
    // One is a rotation and the other a translation, so neither can stand in for the other in the
    // checks.
    BodySectionOutputs& upper = *network->upperBody()->block<kBlockOutputs>();
    BodySectionOutputs& lower = *network->lowerBody()->block<kBlockOutputs>();
    upper.spineRotationRequest.request = Vector3(0.1f, 0.0f, 0.0f);
    upper.spineRotationRequestImportance = 1.0f;
    lower.spineTranslationRequest.request = Vector3(0.0f, -0.2f, 0.0f);
    lower.spineTranslationRequestImportance = 0.5f;
    network->lowerBody()->block<kBlockFeedbackInputs>()->limbSupportAmount = 0.8f;
    network->lowerBody()->block<kBlockFeedbackInputs>()->limbSupportAmountImportance = 1.0f;
    // The body frame's support amount outweighs the idle interface's.
    IdleAwakeBehaviourInterfaceOutputs& idle = *network->idleAwakeBehaviourInterface()->block<kBlockOutputs>();
    idle.supportAmount = 0.2f;
    idle.supportAmountImportance = 0.5f;
    BodyFrameFeedbackOutputs& frameOut = *network->bodyFrame()->block<kBlockFeedbackOutputs>();
    frameOut.supportAmount = 0.9f;
    frameOut.supportAmountImportance = 1.0f;

    spine->moduleWiring()->combineInputs(spine);
    const SpineInputs& in = *spine->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(in.chestRotationRequest.request.x, 0.1f);
    EXPECT_FLOAT_EQ(in.chestRotationRequestImportance, 1.0f);
    EXPECT_FLOAT_EQ(in.pelvisTranslationRequest.request.y, -0.2f);
    EXPECT_FLOAT_EQ(in.pelvisTranslationRequestImportance, 0.5f);
    // The limb support amount of the lower section arrives in the spine as its pelvis control
    // amount.
    EXPECT_FLOAT_EQ(in.pelvisControlAmount, 0.8f);
    // The more important value is taken whole: 0.9, with nothing of the idle 0.2 blended in.
    EXPECT_FLOAT_EQ(in.supportAmount, 0.9f);
    EXPECT_FLOAT_EQ(in.supportAmountImportance, 1.0f);
    // An equally important idle request loses the tie to the later edge.
    idle.supportAmountImportance = 1.0f;
    spine->moduleWiring()->combineInputs(spine);
    EXPECT_FLOAT_EQ(in.supportAmount, 0.9f);

    // The body balance's spine strength scale over the reach into the world.
    BodyBalanceOutputs& balance = *network->bodyFrame()->bodyBalance()->block<kBlockOutputs>();
    balance.spineStrengthScale = 1.0f;
    balance.spineStrengthScaleImportance = 1.0f;
    ReachForWorldBehaviourInterfaceOutputs& world =
        *network->reachForWorldBehaviourInterface()->block<kBlockOutputs>();
    world.spineStrengthScale = 3.0f;
    world.spineStrengthScaleImportance = 1.0f;
    // The strength scale belongs to the spine's control module, so that module's merge has to run;
    // merging the spine itself again would not fill this input. Both sources have importance 1,
    // and the balance's 1 wins although 3 is larger, so the edge order decides and not the size.
    spine->control()->moduleWiring()->combineInputs(spine->control());
    EXPECT_FLOAT_EQ(spine->control()->block<kBlockInputs>()->spineStrengthScale, 1.0f);
}

TEST(JoinedWirings, SpineControlMergeLetsTheReachReactionOverrideTheControl)
{
    auto network = makeNetwork();
    Spine* spine = network->spines(0);
    // Both sources have full importance, and the stiffnesses 2 and 5 tell them apart. The result
    // must be 5 from the reaction alone, neither the control's 2 nor a mix of the two.
    SpineControlOutputs& control = *spine->control()->block<kBlockOutputs>();
    control.limbControl.reinit(2.0f, 1.0f, 0.0f);
    control.limbControlImportance = 1.0f;
    SpineReachReactionOutputs& reaction = *spine->reachReaction()->block<kBlockOutputs>();
    reaction.limbControl.reinit(5.0f, 1.0f, 0.0f);
    reaction.limbControlImportance = 1.0f;
    spine->moduleWiring()->combineOutputs(spine);
    EXPECT_FLOAT_EQ(spine->block<kBlockOutputs>()->limbControl.getStiffness(), 5.0f);
    EXPECT_FLOAT_EQ(spine->block<kBlockOutputs>()->limbControlImportance, 1.0f);
}

TEST(JoinedWirings, LimbsTakeTheSectionsRequestsAndTheBraceChoice)
{
    auto network = makeNetwork();
    BodySectionOutputs& upper = *network->upperBody()->block<kBlockOutputs>();
    upper.translationRequest.request = Vector3(0.0f, 0.0f, 0.3f);
    upper.translationRequestImportance = 0.6f;
    Arm* arm = network->arms(1);
    arm->support()->moduleWiring()->combineInputs(arm->support());
    // The block is cast to the limb support type to reach its fields, so the cast relies on an
    // arm's support using that type for its inputs.
    const LimbSupportInputs& support =
        *static_cast<LimbSupportInputs*>(arm->support()->block<kBlockInputs>());
    EXPECT_FLOAT_EQ(support.translationRequest.request.z, 0.3f);
    EXPECT_FLOAT_EQ(support.translationRequestImportance, 0.6f);

    // Each limb reads its own entry of its section's chooser.
    BraceChooserOutputs& upperChooser = *network->upperBody()->braceChooser()->block<kBlockOutputs>();
    // The upper chooser selects entry 1 and the lower one entry 0. With opposite entries, a limb
    // that read the other section or the other index would get the wrong answer.
    upperChooser.braceSelected[1] = true;
    upperChooser.braceSelectedImportance[1] = 1.0f;
    BraceChooserOutputs& lowerChooser = *network->lowerBody()->braceChooser()->block<kBlockOutputs>();
    lowerChooser.braceSelected[0] = true;
    lowerChooser.braceSelectedImportance[0] = 1.0f;
    for (int32_t i = 0; i < 2; ++i)
    {
        network->arms(i)->moduleWiring()->combineInputs(network->arms(i));
        network->legs(i)->moduleWiring()->combineInputs(network->legs(i));
    }
    EXPECT_FALSE(network->arms(0)->block<kBlockInputs>()->braceSelected);
    EXPECT_TRUE(network->arms(1)->block<kBlockInputs>()->braceSelected);
    EXPECT_TRUE(network->legs(0)->block<kBlockInputs>()->braceSelected);
    EXPECT_FALSE(network->legs(1)->block<kBlockInputs>()->braceSelected);
}

TEST(JoinedWirings, ArmBraceSettingsFromProtectOverrideTheBraceBehaviour)
{
    auto network = makeNetwork();
    ArmsBraceBehaviourInterfaceOutputs& brace = *network->armsBraceBehaviourInterface()->block<kBlockOutputs>();
    brace.braceParam1 = 0.5f;
    brace.braceParam1Importance = 1.0f;
    ProtectBehaviourInterfaceOutputs& protect = *network->protectBehaviourInterface()->block<kBlockOutputs>();
    protect.protectBraceParam1 = 0.9f;
    // Entry 3 is the importance that goes with this setting; without it the 0.9 would not count.
    protect.singleValuesImportance[3] = 1.0f;
    network->upperBody()->block<kBlockFeedbackInputs>()->braceEndCentre = Vector3(0.0f, 1.2f, 0.0f);
    network->upperBody()->block<kBlockFeedbackInputs>()->braceEndCentreImportance = 1.0f;
    Arm* arm = network->arms(0);
    arm->brace()->moduleWiring()->combineInputs(arm->brace());
    const ArmBraceInputs& in = *static_cast<ArmBrace*>(arm->brace())->block<kBlockInputs>();
    // The first brace parameter arrives as the reach scale. Both sources have importance 1, so 0.9
    // wins by the order of the edges.
    EXPECT_FLOAT_EQ(in.reachScale, 0.9f);
    EXPECT_FLOAT_EQ(in.braceEndCentre.y, 1.2f);
    // Without the protect behaviour the brace behaviour's value holds.
    protect.singleValuesImportance[3] = 0.0f;
    // The 0.9 is still in the block, but with importance 0 it must no longer be taken.
    arm->brace()->moduleWiring()->combineInputs(arm->brace());
    EXPECT_FLOAT_EQ(in.reachScale, 0.5f);
}

TEST(JoinedWirings, SectionsAndCoresPassTheRequestsAround)
{
    auto network = makeNetwork();
    BodySection* lower = network->lowerBody();

    // The section's own input request outranks the limbs' in the core.
    BodySectionFeedbackInputs& fb = *lower->block<kBlockFeedbackInputs>();
    fb.limbRotationRequest.request = Vector3(1.0f, 0.0f, 0.0f);
    fb.limbRotationRequestImportance = 1.0f;
    BodySectionInputs& in = *lower->block<kBlockInputs>();
    in.rotationRequest.request = Vector3(0.0f, 1.0f, 0.0f);
    in.rotationRequestImportance = 1.0f;
    lower->rotate()->moduleWiring()->combineInputs(lower->rotate());
    // The request along y replaces the one along x; the check for x = 0 rules out a sum of two
    // equally important requests.
    EXPECT_FLOAT_EQ(lower->rotate()->block<kBlockInputs>()->rotationRequest.request.y, 1.0f);
    EXPECT_FLOAT_EQ(lower->rotate()->block<kBlockInputs>()->rotationRequest.request.x, 0.0f);

    // The legs' body support adds up, at most 1.
    for (int32_t i = 0; i < 2; ++i)
    {
        LimbSupportFeedbackOutputs& support = *network->legs(i)->support()->block<kBlockFeedbackOutputs>();
        support.bodySupportAmount = 0.7f;
        support.bodySupportAmountImportance = 1.0f;
    }
    SpineFeedbackOutputs& spine = *network->spines(0)->block<kBlockFeedbackOutputs>();
    spine.pelvisRotationRequest.request = Vector3(0.0f, 0.0f, 0.4f);
    spine.pelvisRotationRequestImportance = 0.8f;
    lower->moduleWiring()->combineFeedbackInputs(lower);
    // 0.7 + 0.7 = 1.4, held at 1.
    EXPECT_FLOAT_EQ(fb.limbSupportAmount, 1.0f);
    EXPECT_FLOAT_EQ(fb.spineRotationRequest.request.z, 0.4f);
    // The importance of 0.8 arrives unchanged with the request, so later merges can still weigh it
    // against others.
    EXPECT_FLOAT_EQ(fb.spineRotationRequestImportance, 0.8f);

    // The body frame's balance rotation outranks the core's for the spine.
    RotateCoreOutputs& core = *lower->rotate()->block<kBlockOutputs>();
    core.rotationRequestForSpine.request = Vector3(0.3f, 0.0f, 0.0f);
    core.rotationRequestForSpineImportance = 1.0f;
    BodyFrameOutputs& frame = *network->bodyFrame()->block<kBlockOutputs>();
    frame.balanceRotationRequest.request = Vector3(0.0f, 0.0f, 0.5f);
    frame.balanceRotationRequestImportance = 1.0f;
    lower->moduleWiring()->combineOutputs(lower);
    const BodySectionOutputs& out = *lower->block<kBlockOutputs>();
    EXPECT_FLOAT_EQ(out.spineRotationRequest.request.z, 0.5f);
    // The core's 0.3 along x must be gone, since the frame's request replaces it and is not added
    // to it.
    EXPECT_FLOAT_EQ(out.spineRotationRequest.request.x, 0.0f);
    // The upper body's is the core's alone.
    BodySection* upper = network->upperBody();
    upper->rotate()->block<kBlockOutputs>()->rotationRequestForSpine.request = Vector3(0.3f, 0.0f, 0.0f);
    upper->rotate()->block<kBlockOutputs>()->rotationRequestForSpineImportance = 1.0f;
    // The body frame's request still has full importance here, so getting 0.3 along x shows that
    // it does not reach the upper body.
    upper->moduleWiring()->combineOutputs(upper);
    EXPECT_FLOAT_EQ(upper->block<kBlockOutputs>()->spineRotationRequest.request.x, 0.3f);
}

TEST(JoinedWirings, EachStepReadsItsOwnEntryOfTheBodyBalance)
{
    auto network = makeNetwork();
    BodyBalanceOutputs& balance = *network->bodyFrame()->bodyBalance()->block<kBlockOutputs>();
    for (int32_t limb = 0; limb < 4; ++limb)
    {
        // Entries 0 and 1 are the legs, 2 and 3 the arms. Choosing 1 and 3 gives each pair one
        // limb that steps and one that does not, and the false entries have full importance too,
        // so they are read as real answers.
        balance.stepNow[limb] = limb == 1 || limb == 3;
        balance.stepNowImportance[limb] = 1.0f;
        // The x of each target is its own index, so a step that reads a neighbour's entry is
        // caught by the number it gets.
        balance.stepTargets[limb] = Vector3(float(limb), 0.0f, 0.0f);
        balance.stepTargetsImportance[limb] = 1.0f;
    }
    // Legs hang from the pelvis and arms from the chest, so the root height must be 0.9 for the
    // leg steps and 1.3 for the arm steps.
    StaticBalanceOutputs& pose = *network->balanceManagement()->staticBalance()->block<kBlockOutputs>();
    pose.chestPoseTM.translation = Vector3(0.0f, 1.3f, 0.0f);
    pose.chestPoseTMImportance = 1.0f;
    pose.pelvisPoseTM.translation = Vector3(0.0f, 0.9f, 0.0f);
    pose.pelvisPoseTMImportance = 1.0f;

    struct Case
    {
        SR::Module* step;
        bool stepNow;
        float targetX, rootY;
    };
    const Case cases[] = {{network->legs(0)->step(), false, 0.0f, 0.9f},
                          {network->legs(1)->step(), true, 1.0f, 0.9f},
                          {network->arms(0)->step(), false, 2.0f, 1.3f},
                          {network->arms(1)->step(), true, 3.0f, 1.3f}};
    for (const Case& c : cases)
    {
        // Leg and arm steps share one table as plain modules, so the wiring and the input block
        // are fetched through the general interfaces and cast back. The casts rely on every module
        // in the table being a limb step.
        static_cast<ModuleWiring*>(c.step->getWiring())->combineInputs(c.step);
        const LimbStepInputs& in = *static_cast<LimbStepInputs*>(blocksOf(c.step)->getBlock(kBlockInputs));
        EXPECT_EQ(in.stepNow, c.stepNow);
        EXPECT_FLOAT_EQ(in.requestedTarget.x, c.targetX);
        EXPECT_FLOAT_EQ(in.requestedTargetImportance, 1.0f);
        EXPECT_FLOAT_EQ(in.poseRootTM.translation.y, c.rootY);
    }
}

TEST(JoinedWirings, BalanceAssistantReadsThePelvisAndTheSteppingLegs)
{
    auto network = makeNetwork();
    // The two heights differ, so 0.95 at the assistant shows that it reads the spine's root and
    // not its end.
    putSpineState(*network->spines(0)->block<kBlockFeedbackInputs>(), 20.0f, Vector3(), 1.4f, 0.95f);
    LimbStepFeedbackOutputs& step = *network->legs(0)->step()->block<kBlockFeedbackOutputs>();
    step.isStepping = true;
    step.isSteppingImportance = 1.0f;
    BalanceAssistant* assistant = network->bodyFrame()->balanceAssistant();
    assistant->moduleWiring()->combineFeedbackInputs(assistant);
    const BalanceAssistantFeedbackInputs& fb = *assistant->block<kBlockFeedbackInputs>();
    EXPECT_FLOAT_EQ(fb.pelvisTM.translation.y, 0.95f);
    EXPECT_FLOAT_EQ(fb.pelvisTMImportance, 1.0f);
    EXPECT_TRUE(fb.legIsStepping[0]);
    // Only leg 0 steps, so entry 1 has to stay false.
    EXPECT_FALSE(fb.legIsStepping[1]);
}

TEST(JoinedWirings, ArmPoseTakesTheSteppingPoseOverTheBalancePoseUnderTheIdlePose)
{
    auto network = makeNetwork();
    // The three sources get full importance and the x values 0.1, 0.4 and 0.7, so the edge order
    // alone picks the winner and the number names it. The idle pose is added only after the first
    // merge, because it would otherwise hide the choice between the other two.
    BalanceBehaviourInterfaceOutputs& balance = *network->balanceBehaviourInterface()->block<kBlockOutputs>();
    balance.armPoses[1].poseTransform.translation = Vector3(0.1f, 0.0f, 0.0f);
    balance.armPosesImportance[1] = 1.0f;
    SteppingBalanceOutputs& stepping = *network->balanceManagement()->steppingBalance()->block<kBlockOutputs>();
    stepping.armPoses[1].poseTransform.translation = Vector3(0.4f, 0.0f, 0.0f);
    stepping.armPosesImportance[1] = 1.0f;
    Arm* arm = network->arms(1);
    arm->pose()->moduleWiring()->combineInputs(arm->pose());
    const LimbPoseInputs& in = *static_cast<ArmPose*>(arm->pose())->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(in.pose.poseTransform.translation.x, 0.4f);
    // A full idle pose outranks it.
    IdleAwakeBehaviourInterfaceOutputs& idle = *network->idleAwakeBehaviourInterface()->block<kBlockOutputs>();
    idle.poses[1].poseTransform.translation = Vector3(0.7f, 0.0f, 0.0f);
    idle.posesImportance[1] = 1.0f;
    arm->pose()->moduleWiring()->combineInputs(arm->pose());
    EXPECT_FLOAT_EQ(in.pose.poseTransform.translation.x, 0.7f);
}

// The windmill turns its spin into the chest's frame and the pedal into the
// pelvis's: each takes its end of the spine.
TEST(JoinedWirings, WindmillAndPedalTakeTheChestAndThePelvisFrames)
{
    auto network = makeNetwork();
    putSpineState(*network->spines(0)->block<kBlockFeedbackInputs>(), 20.0f, Vector3(), 1.4f, 0.95f);
    ArmsWindmillBehaviourInterface* windmill = network->armsWindmillBehaviourInterface();
    LegsPedalBehaviourInterface* pedal = network->legsPedalBehaviourInterface();
    // Both merges read the same spine state but must take different ends: 1.4 for the windmill and
    // 0.95 for the pedal.
    windmill->moduleWiring()->combineFeedbackInputs(windmill);
    pedal->moduleWiring()->combineFeedbackInputs(pedal);
    const ArmsWindmillBehaviourInterfaceFeedbackInputs& chest = *windmill->block<kBlockFeedbackInputs>();
    const LegsPedalBehaviourInterfaceFeedbackInputs& pelvis = *pedal->block<kBlockFeedbackInputs>();
    EXPECT_FLOAT_EQ(chest.chestTM.translation.y, 1.4f);
    EXPECT_EQ(chest.chestTMImportance, 1.0f);
    EXPECT_FLOAT_EQ(pelvis.pelvisTM.translation.y, 0.95f);
    EXPECT_EQ(pelvis.pelvisTMImportance, 1.0f);
}

// The arm brace takes the more important hazard of the hazard response and
// the arms-brace interface, the interface's on a tie, with its target's
// velocity and normal in the brace hazard's places; the legs take the
// response's alone.
TEST(JoinedWirings, ArmBraceHazardComesFromTheResponseOrTheBraceInterface)
{
    auto network = makeNetwork();
    HazardResponseOutputs& response = *network->hazardManagement()->hazardResponse()->block<kBlockOutputs>();
    // The response sits at x = 1 and the interface at x = 2, so the position alone tells which
    // hazard was taken.
    response.braceHazard.hazardPosition = Vector3(1.0f, 0.0f, 0.0f);
    response.braceHazardImportance = 0.6f;
    ArmsBraceBehaviourInterfaceOutputs& brace = *network->armsBraceBehaviourInterface()->block<kBlockOutputs>();
    brace.hazard.position = Vector3(2.0f, 0.0f, 0.0f);
    brace.hazard.velocity = Vector3(0.0f, 3.0f, 0.0f);
    brace.hazard.normal = Vector3(0.0f, 0.0f, 1.0f);
    brace.hazardImportance = 0.4f;

    Arm* arm = network->arms(1);
    // Taken before any merge; it refers to the input block, so it follows both merges below.
    const ArmBraceInputs& in = *static_cast<ArmBrace*>(arm->brace())->block<kBlockInputs>();
    arm->brace()->moduleWiring()->combineInputs(arm->brace());
    // 0.6 against 0.4 picks the response together with its importance.
    EXPECT_EQ(in.braceHazard.hazardPosition.x, 1.0f);
    EXPECT_EQ(in.braceHazardImportance, 0.6f);

    brace.hazardImportance = 0.6f;
    arm->brace()->moduleWiring()->combineInputs(arm->brace());
    EXPECT_EQ(in.braceHazard.hazardPosition.x, 2.0f);
    // The velocity and the normal sit in differently named fields on the two sides. Checking both
    // shows that the whole hazard is converted, not just its position.
    EXPECT_EQ(in.braceHazard.patchVelocity.y, 3.0f);
    EXPECT_EQ(in.braceHazard.hazardNormal.z, 1.0f);

    Leg* leg = network->legs(0);
    // The interface's hazard still ties at 0.6, which would win for an arm, so x = 1 here shows
    // that it does not reach the legs.
    leg->brace()->moduleWiring()->combineInputs(leg->brace());
    EXPECT_EQ(static_cast<LegBrace*>(leg->brace())->block<kBlockInputs>()->braceHazard.hazardPosition.x, 1.0f);
}
