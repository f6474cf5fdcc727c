/*
 * Runs single modules and their wirings by hand, without simulating a body. The wiring tests write
 * values into one module's output block, call combineInputs or combineOutputs, and read what
 * arrives in the target block. The interface tests set a behaviour's data or a module's feedback
 * inputs, call setStartValues and then update or feedback, and check both the module's blocks and
 * what was written back to the behaviour. Block references are taken once and stay bound to the
 * module's own storage, so later calls show through them.
 */
#include "BodilessCharacter.h"

#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "QMBipedBehaviours/Behaviours/InterfaceLogic.h"
#include "QMBipedBehaviours/Network/Library.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "SR/Character.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QMBipedBehaviours;
using somatratest::makeNetwork;

namespace {

} // namespace

// Arms 0 and 1 read slots 1 and 2, legs 0 and 1 read slots 4 and 5, and the balance interface
// reads the same four slots for its own limbs. A wiring that is off by one slot gives a different
// number.
TEST(Wirings, LimbsAndBalanceReadTheirCharacteristicsSlots)
{
    auto network = makeNetwork();
    CharacteristicsBehaviourInterfaceOutputs& c =
        *network->characteristicsBehaviourInterface()->block<kBlockOutputs>();
    for (int slot = 0; slot < 7; ++slot)
    {
        // The three reductions use steps of 0.1, 0.01 and 0.001, so a mix-up between them shows as
        // well as a wrong slot: arm 1 must read 0.2, 0.02 and 0.002.
        c.strengthReduction[slot] = 0.1f * float(slot);
        c.compensationReduction[slot] = 0.01f * float(slot);
        c.dampingRatioReduction[slot] = 0.001f * float(slot);
        c.strengthReductionImportance[slot] = 1.0f;
    }
    for (int i = 0; i < 2; ++i)
    {
        Arm* arm = network->arms(i);
        // Inputs change only when the wiring is run, so each module needs its own combineInputs
        // call before its input block is read.
        arm->moduleWiring()->combineInputs(arm);
        const ArmInputs& in = *arm->block<kBlockInputs>();
        EXPECT_FLOAT_EQ(in.strengthReduction, 0.1f * float(1 + i));
        EXPECT_FLOAT_EQ(in.compensationReduction, 0.01f * float(1 + i));
        EXPECT_FLOAT_EQ(in.dampingRatioReduction, 0.001f * float(1 + i));
        EXPECT_EQ(in.strengthReductionImportance, 1.0f);

        Leg* leg = network->legs(i);
        leg->moduleWiring()->combineInputs(leg);
        EXPECT_FLOAT_EQ(leg->block<kBlockInputs>()->strengthReduction, 0.1f * float(4 + i));
    }
    BalanceBehaviourInterface* balance = network->balanceBehaviourInterface();
    balance->moduleWiring()->combineInputs(balance);
    const BalanceBehaviourInterfaceInputs& in = *balance->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(in.legStrengthReduction[0], 0.4f);
    EXPECT_FLOAT_EQ(in.legStrengthReduction[1], 0.5f);
    EXPECT_FLOAT_EQ(in.armStrengthReduction[0], 0.1f);
    EXPECT_FLOAT_EQ(in.armStrengthReduction[1], 0.2f);
}

// The averages land in the same output block as the transforms they are made from. With both legs
// at importance 1, the translation is (1 + 3) / 2 = 2.
TEST(Wirings, BalanceAveragesItsArmAndLegPoseTransforms)
{
    auto network = makeNetwork();
    BalanceBehaviourInterface* balance = network->balanceBehaviourInterface();
    BalanceBehaviourInterfaceOutputs& out = *balance->block<kBlockOutputs>();
    out.legPoseTMs[0].translation = QMP::Vector3(1.0f, 0.0f, 0.0f);
    out.legPoseTMs[1].translation = QMP::Vector3(3.0f, 0.0f, 0.0f);
    out.legPoseTMsImportance[0] = 1.0f;
    out.legPoseTMsImportance[1] = 1.0f;
    // Two axes scaled apart: the average comes back orthonormal.
    out.legPoseTMs[1].xAxis = QMP::Vector3(2.0f, 0.0f, 0.0f);
    balance->moduleWiring()->combineOutputs(balance);
    EXPECT_FLOAT_EQ(out.averageLegPoseTM.translation.x, 2.0f);
    // A plain mean of the x axes would have length (1 + 2) / 2 = 1.5.
    EXPECT_NEAR(out.averageLegPoseTM.xAxis.magnitude(), 1.0f, 1e-5f);
    EXPECT_GT(out.averageLegPoseTMImportance, 0.0f);
    // The arm importances were never raised, so the arm average carries no weight.
    EXPECT_EQ(out.averageArmPoseTMImportance, 0.0f); // no arm transform this step
}

namespace {

// A character with limbs and gravity set before any module runs. The tests take the behaviours
// from its character and the matching interface modules from its network.
struct InterfaceCharacter : somatratest::BodilessCharacter
{
    InterfaceCharacter()
    {
        setBipedLimbs();
        network->data()->gravityMagnitude = 9.81f;
    }
};

} // namespace

// The request for animation input passes between behaviour and module: setStartValues raises it,
// and an update with cachePose set clears it once the pose has been taken.
TEST(InterfaceModules, AnimateReadsItsBehaviourAndHandsBackTheInputRequest)
{
    InterfaceCharacter f;
    auto* animate = static_cast<AnimateBehaviour*>(f.character.getBehaviour(AnimateBehaviour::kID));
    ASSERT_NE(animate, nullptr);
    AnimateBehaviourInterface* module = f.network->animateBehaviourInterface();
    // Cleared first, so that the true seen after setStartValues must come from that call.
    animate->setAnimationInputWanted(0, false);
    module->setStartValues();
    EXPECT_TRUE(animate->isAnimationInputWanted(0));

    animate->getData().cachePose = true;
    // The limb's weight becomes the importance of its pose in layer 0, at the same index 2.
    animate->getData().limbWeight[2] = 0.75f;
    animate->getData().headsUseSecondLayer = false;
    animate->getData().pose.limbEndTransforms[2].translation = QMP::Vector3(0.0f, 1.5f, 0.0f);
    module->update(1.0f / 60.0f, nullptr);
    EXPECT_FALSE(animate->isAnimationInputWanted(0)) << "cached once, the input is no longer wanted";
    const AnimateBehaviourInterfaceOutputs& out = *module->block<kBlockOutputs>();
    EXPECT_EQ(out.posesLayer0Importance[2], 0.75f);
    EXPECT_EQ(out.posesLayer0[2].poseTransform.translation.y, 1.5f);
}

TEST(InterfaceModules, BalanceFeedbackRaisesTheBehavioursMessages)
{
    InterfaceCharacter f;
    auto* balance = static_cast<BalanceBehaviour*>(f.character.getBehaviour(BalanceBehaviour::kID));
    ASSERT_NE(balance, nullptr);
    BalanceBehaviourInterface* module = f.network->balanceBehaviourInterface();
    module->setStartValues();
    // With a message time of 0, a single feedback step of 0.1 s out of balance is enough to raise
    // the message.
    balance->getData().lostBalanceMessageTime = 0.0f;
    module->feedback(0.1f, nullptr); // balance amount 0: lost
    uint32_t messages = 0;
    balance->collectEmittedMessages(messages);
    // Equality, not a bit test: no other message may have been raised in that step.
    EXPECT_EQ(messages, kLostBalanceMessage);
    EXPECT_FLOAT_EQ(balance->getData().lostBalanceTime, 0.1f);

    module->update(0.1f, nullptr);
    EXPECT_EQ(module->block<kBlockOutputs>()->balanceParametersImportance, 1.0f);
    // Only the update advances this time. Had the feedback step before it counted too, it would
    // read 0.2.
    EXPECT_FLOAT_EQ(module->block<kBlockData>()->timeSinceStart, 0.1f);
}

// The predicted hazard reaches the behaviour's output values: an impact in
// 0.5 s at 4 m/s gives the level ts / (ts + 0.5) and the impact time and speed.
TEST(InterfaceModules, HazardAwarenessFeedbackReadsThePredictedHazard)
{
    InterfaceCharacter f;
    auto* awareness =
        static_cast<HazardAwarenessBehaviour*>(f.character.getBehaviour(HazardAwarenessBehaviour::kID));
    ASSERT_NE(awareness, nullptr);
    HazardAwarenessBehaviourInterface* module = f.network->hazardAwarenessBehaviourInterface();
    module->setStartValues();
    HazardAwarenessBehaviourInterfaceFeedbackInputs& in = *module->block<kBlockFeedbackInputs>();
    in.predictedHazard.timeToImpact = 0.5f;
    in.predictedHazard.approachSpeed = 4.0f;
    // With the 1 / 1.5 expected below, the level's ts is 1: 1 / (1 + 0.5), about 0.67.
    in.predictedHazard.hazardValue = 4.0f;
    in.predictedHazardImportance = 1.0f;
    module->feedback(0.1f, nullptr);
    const HazardAwarenessBehaviourInterfaceFeedbackOutputs& out = *module->block<kBlockFeedbackOutputs>();
    EXPECT_FLOAT_EQ(out.hazardLevel, 1.0f / 1.5f);
    // The time handed to the behaviour is the predicted one plus 1e-4.
    EXPECT_FLOAT_EQ(awareness->getData().impactTime, 0.5f + 1e-4f);
    EXPECT_FLOAT_EQ(awareness->getData().impactSpeed, 4.0f);

    // No hazard predicted: level 0, the hazard-free time grows.
    in.predictedHazardImportance = 0.0f;
    module->feedback(0.1f, nullptr);
    EXPECT_EQ(out.hazardLevel, 0.0f);
    EXPECT_EQ(awareness->getData().impactTime, 0.0f);
    // Just the second step counts. The first one, with a hazard predicted, added nothing.
    EXPECT_FLOAT_EQ(out.hazardFreeTime, 0.1f);
}
