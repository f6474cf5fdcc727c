/*
 * Checks how the balance and spine wirings merge source blocks into a module's inputs, feedback
 * inputs and outputs. A test builds a network, writes a value and its importance straight into the
 * source blocks, runs one combine by hand and reads the target block. An importance above zero
 * marks a source as present, so raising one between two combines shows which source takes over.
 * The block references stay bound to live data, so a combine must come after the writes it should
 * see.
 */
#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QMBipedBehaviours;
using QMP::Vector3;
using somatratest::combineInputs;
using somatratest::makeNetwork;

namespace {

} // namespace

TEST(BalanceWirings, StaticBalanceTakesTheBalancePoseAndTheIdleSway)
{
    auto network = makeNetwork();
    BalanceBehaviourInterfaceOutputs& balance = *network->balanceBehaviourInterface()->block<kBlockOutputs>();
    balance.chestPoseTM.translation = Vector3(0.0f, 0.6f, 0.0f);
    balance.chestPoseTMImportance = 0.9f;
    balance.legPoseTMs[1].translation = Vector3(0.1f, -1.0f, 0.0f);
    balance.legPoseTMsImportance[1] = 1.0f;
    IdleAwakeBehaviourInterfaceOutputs& idle = *network->idleAwakeBehaviourInterface()->block<kBlockOutputs>();
    idle.balanceOffsets[1] = -0.03f;
    idle.balanceOffsetsImportance[1] = 1.0f;

    StaticBalance* still = network->balanceManagement()->staticBalance();
    combineInputs(still);
    const StaticBalanceInputs& in = *still->block<kBlockInputs>();
    // The comparison is exact although the importance is 0.9: with one source present the value
    // passes through unscaled and the importance travels beside it.
    EXPECT_EQ(in.chestPoseTM.translation.y, 0.6f);
    EXPECT_EQ(in.chestPoseTMImportance, 0.9f);
    EXPECT_EQ(in.legPoseTMs[1].translation.x, 0.1f);
    EXPECT_EQ(in.idleAwakeValues[1], -0.03f);
    EXPECT_EQ(in.idleAwakeValuesImportance[0], 0.0f);

    // The pelvis target is the mean of the two leg targets.
    StaticBalanceOutputs& out = *still->block<kBlockOutputs>();
    out.legPoseEndTMs[0].translation = Vector3(-0.2f, 0.0f, 0.0f);
    out.legPoseEndTMs[1].translation = Vector3(0.4f, 0.0f, 0.0f);
    out.legPoseEndTMsImportance[0] = out.legPoseEndTMsImportance[1] = 1.0f;
    still->moduleWiring()->combineOutputs(still);
    // (-0.2 + 0.4) / 2 = 0.1, compared with a tolerance because of float rounding.
    EXPECT_FLOAT_EQ(out.pelvisPoseTM.translation.x, 0.1f);
    EXPECT_GT(out.pelvisPoseTMImportance, 0.0f);
}

// The balance poser's pose, when it has one, is what the body balance
// tracks; the head orientation comes back unit length.
TEST(BalanceWirings, PoserOverridesTheStaticPose)
{
    auto network = makeNetwork();
    BalanceManagement* management = network->balanceManagement();
    StaticBalanceOutputs& still = *management->staticBalance()->block<kBlockOutputs>();
    BalancePoserOutputs& poser = *management->balancePoser()->block<kBlockOutputs>();
    still.balancePoseTM.translation = Vector3(0.0f, 1.0f, 0.0f);
    still.balancePoseTMImportance = 1.0f;
    // Length 2 on purpose: after the combine w has to read 1, which a plain copy would miss.
    still.headOrientation = QMP::Quat(0.0f, 0.0f, 0.0f, 2.0f);
    still.headOrientationImportance = 1.0f;
    // The parent's outputs are built from its children's output blocks. The poser has been given
    // no importance yet, so the static pose with y = 1 comes through.
    management->moduleWiring()->combineOutputs(management);
    const BalanceManagementOutputs& out = *management->block<kBlockOutputs>();
    EXPECT_FLOAT_EQ(out.balancePoseTM.translation.y, 1.0f);
    EXPECT_FLOAT_EQ(out.headOrientation.w, 1.0f);

    // Both poses now have importance 1, yet the result has to be 0.75 rather than the mean of
    // 0.875: the poser replaces the static pose and is not blended with it.
    poser.balancePoseTM.translation = Vector3(0.0f, 0.75f, 0.0f);
    poser.balancePoseTMImportance = 1.0f;
    management->moduleWiring()->combineOutputs(management);
    EXPECT_FLOAT_EQ(out.balancePoseTM.translation.y, 0.75f);

    // The poser reads the static balance's results directly.
    BalancePoser* poserModule = management->balancePoser();
    combineInputs(poserModule);
    // The value is 1, not the 0.75 the parent now puts out, so the poser's input does not loop
    // back its own result through the parent.
    EXPECT_FLOAT_EQ(poserModule->block<kBlockInputs>()->balancePoseTM.translation.y, 1.0f);
}

TEST(BalanceWirings, SteppingBalanceTakesItsParametersAndTheLegEnds)
{
    auto network = makeNetwork();
    BalanceBehaviourInterfaceOutputs& balance = *network->balanceBehaviourInterface()->block<kBlockOutputs>();
    balance.steppingParameters.steppingParam1 = 3;
    balance.steppingParametersImportance = 1.0f;
    // The leg's end transform lives in its feedback input block and reaches the stepping balance
    // through combineFeedbackInputs, while the parameters come with the ordinary inputs.
    LegFeedbackInputs& leg = *network->legs(1)->block<kBlockFeedbackInputs>();
    leg.endTM.translation = Vector3(0.2f, 0.0f, 0.0f);
    leg.endTMImportance = 1.0f;
    SteppingBalance* stepping = network->balanceManagement()->steppingBalance();
    combineInputs(stepping);
    stepping->moduleWiring()->combineFeedbackInputs(stepping);
    EXPECT_EQ(stepping->block<kBlockInputs>()->steppingParameters.steppingParam1, 3);
    EXPECT_EQ(stepping->block<kBlockFeedbackInputs>()->legEndTMs[1].translation.x, 0.2f);
}

// The spine control takes the passed-on request over the support's own;
// the spine's control is the high-priority pose over everything else.
TEST(SpineWirings, ControlsMergeByPriority)
{
    auto network = makeNetwork();
    Spine* spine = network->spines(0);
    SpineSupportOutputs& support = *spine->support()->block<kBlockOutputs>();
    // The two chest requests point along different axes, so the result tells which one came
    // through: y = 2 means the second won outright, while an even blend would give y = 1.
    support.chestRotationRequest.request = Vector3(1.0f, 0.0f, 0.0f);
    support.chestRotationRequestImportance = 1.0f;
    support.secondChestRotationRequest.request = Vector3(0.0f, 2.0f, 0.0f);
    support.secondChestRotationRequestImportance = 1.0f;
    support.pelvisTranslationRequest.request = Vector3(0.0f, 0.0f, 3.0f);
    support.pelvisTranslationRequestImportance = 0.5f;
    combineInputs(spine->control());
    const SpineControlInputs& in = *spine->control()->block<kBlockInputs>();
    EXPECT_EQ(in.chestRotationRequest.request.y, 2.0f);
    EXPECT_EQ(in.chestRotationRequestImportance, 1.0f);
    EXPECT_EQ(in.pelvisTranslationRequest.request.z, 3.0f);
    EXPECT_EQ(in.pelvisTranslationRequestImportance, 0.5f);

    SpineControlOutputs& control = *spine->control()->block<kBlockOutputs>();
    control.limbControl.reinit(4.0f, 1.0f, 0.0f);
    control.limbControlImportance = 1.0f;
    spine->moduleWiring()->combineOutputs(spine);
    EXPECT_NEAR(spine->block<kBlockOutputs>()->limbControl.getStiffness(), 4.0f, 1e-4f);
    SpinePoseOutputs& pose = *spine->pose()->block<kBlockOutputs>();
    pose.highPriorityLimbControl.reinit(9.0f, 1.0f, 0.0f);
    pose.highPriorityLimbControlImportance = 1.0f;
    // Running the combine again picks up the new source: the stiffness goes from 4 to 9 and not to
    // 6.5, and the importance stays at 1 instead of adding up to 2.
    spine->moduleWiring()->combineOutputs(spine);
    EXPECT_NEAR(spine->block<kBlockOutputs>()->limbControl.getStiffness(), 9.0f, 1e-4f);
    EXPECT_EQ(spine->block<kBlockOutputs>()->limbControlImportance, 1.0f);
}

TEST(SpineWirings, SpineAndChildrenReadTheirSources)
{
    auto network = makeNetwork();
    Spine* spine = network->spines(0);
    CharacteristicsBehaviourInterfaceOutputs& c =
        *network->characteristicsBehaviourInterface()->block<kBlockOutputs>();
    c.strengthReduction[6] = 0.25f;
    c.strengthReductionImportance[6] = 1.0f;
    combineInputs(spine);
    EXPECT_EQ(spine->block<kBlockInputs>()->strengthReduction, 0.25f);

    WritheBehaviourInterfaceOutputs& writhe = *network->writheBehaviourInterface()->block<kBlockOutputs>();
    writhe.spineWritheParameters[0].period = 0.5f;
    writhe.spineWritheParameters[0].useRelativeTarget = true;
    writhe.spineWritheParametersImportance[0] = 1.0f;
    combineInputs(spine->writhe());
    EXPECT_EQ(spine->writhe()->block<kBlockInputs>()->writheParameters.period, 0.5f);
    EXPECT_TRUE(spine->writhe()->block<kBlockInputs>()->writheParameters.useRelativeTarget);

    // Without the balance's spine targets the spine's reference pose holds.
    SpineFeedbackOutputs& reference = *spine->block<kBlockFeedbackOutputs>();
    // This has to be combined and checked before the static balance's spine offset is set further
    // down, because that offset then takes the place of 0.4.
    reference.referencePosition = Vector3(0.0f, 0.4f, 0.0f);
    reference.referencePositionImportance = 1.0f;
    combineInputs(spine->support());
    EXPECT_FLOAT_EQ(spine->support()->block<kBlockInputs>()->poseOffset.y, 0.4f);

    // The balance poser's chest orientation over the static balance's,
    // normalised.
    BalanceManagement* management = network->balanceManagement();
    StaticBalanceOutputs& still = *management->staticBalance()->block<kBlockOutputs>();
    // Length 3, so w = 1 after the combine proves the normalisation. The poser is left unset here,
    // so the static balance's values are the ones taken.
    still.spineOrientation = QMP::Quat(0.0f, 0.0f, 0.0f, 3.0f);
    still.spineOrientationImportance = 1.0f;
    still.spineOffset = Vector3(0.0f, 0.5f, 0.0f);
    still.spineOffsetImportance = 1.0f;
    // The reference position is still set with importance 1, yet the offset has to change from 0.4
    // to 0.5, without a blend to 0.45.
    combineInputs(spine->support());
    const SpineSupportInputs& in = *spine->support()->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(in.poseOrientation.w, 1.0f);
    EXPECT_FLOAT_EQ(in.poseOffset.y, 0.5f);

    // The spine's pose: the idle pose over the animation's first layer.
    AnimateBehaviourInterfaceOutputs& animate = *network->animateBehaviourInterface()->block<kBlockOutputs>();
    // The spine uses element 3 of both layers. Layer 0 feeds pose and layer 1 feeds
    // highPriorityPose, where 0.7 arrives unscaled beside its importance of 0.6.
    animate.posesLayer0[3].stiffnessScale = 0.5f;
    animate.posesLayer0Importance[3] = 1.0f;
    animate.posesLayer1[3].stiffnessScale = 0.7f;
    animate.posesLayer1Importance[3] = 0.6f;
    combineInputs(spine->pose());
    const SpinePoseInputs& poseIn = *spine->pose()->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(poseIn.pose.stiffnessScale, 0.5f);
    EXPECT_FLOAT_EQ(poseIn.highPriorityPose.stiffnessScale, 0.7f);
    EXPECT_FLOAT_EQ(poseIn.highPriorityPoseImportance, 0.6f);
}
