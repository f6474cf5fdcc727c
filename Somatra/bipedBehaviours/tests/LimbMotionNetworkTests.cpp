// The limb spin, swing and writhe modules inside a running network over a
// generated six-limb body on the recording physics: their junctions, entry
// points and the limb state the root measures for them.

#include "BipedNetworkFixture.h"

#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Library.h"
#include "QMBipedBehaviours/Network/Modules.h"

#include "SR/Character.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace QMBipedBehaviours;
using somatratest::finite;

class LimbMotionNetworkTest : public somatratest::BipedNetworkFixture
{
protected:
    static constexpr float kDt = 1.0f / 60.0f;
};

TEST_F(LimbMotionNetworkTest, WindmillAndWritheDriveOnlyTheArmTheyAddress)
{
    for (int i = 0; i < 2; ++i)
        network->enableModuleAndDescendants(network->arms(i)->getNetworkIndex());
    // The windmill and writhe interfaces stay switched off, so that their own
    // update (which reads their behaviours) leaves the outputs set below.
    // The limbs' states are measured before the first update.
    character.feedbackModules(kDt, false);
    const float T = network->data()->timeScale;

    for (int step = 0; step < 4; ++step)
    {
        // Outputs are cleared after every feedback step: set them each step.
        ArmsWindmillBehaviourInterfaceOutputs& windmill =
            *network->armsWindmillBehaviourInterface()->block<kBlockOutputs>();
        windmill.spinRequest[1] = RotationRequest(QMP::Vector3(0.0f, 0.0f, 1.0f), T);
        windmill.spinRequestImportance[1] = 0.8f;
        WritheBehaviourInterfaceOutputs& writhe = *network->writheBehaviourInterface()->block<kBlockOutputs>();
        WritheParameters& wp = writhe.armWritheParameters[1];
        wp.period = 0.05f;
        wp.amplitude = 0.2f;
        wp.stiffnessScale = 0.5f;
        wp.compensationScale = 1.0f;
        writhe.armWritheParametersImportance[1] = 1.0f;

        character.updateModules(kDt);

        const LimbMotionOutputs& spin1 = *network->arms(1)->spin()->block<kBlockOutputs>();
        EXPECT_FLOAT_EQ(spin1.limbControlImportance, 0.99f * 0.8f) << step;
        EXPECT_TRUE(finite(spin1.limbControl.getEndTargetPosition())) << step;
        EXPECT_GT(spin1.limbControl.getStiffness(), 0.0f) << step;
        EXPECT_EQ(network->arms(0)->spin()->block<kBlockOutputs>()->limbControlImportance, 0.0f) << step;

        // The windmill's request reaches the swing too, but the swing's
        // amount is not given: it swings with full importance when the
        // request is urgent enough.
        const ArmSwingInputs& swingIn = *network->arms(1)->swing()->block<kBlockInputs>();
        EXPECT_EQ(swingIn.swingRequestImportance, 0.8f) << step;

        const ArmData& arm1 = *network->arms(1)->block<kBlockData>();
        const LimbMotionOutputs& writhe1 = *network->arms(1)->writhe()->block<kBlockOutputs>();
        EXPECT_EQ(writhe1.limbControlImportance, 1.0f) << step;
        EXPECT_NEAR(writhe1.limbControl.getStiffness(), 0.5f * arm1.limbStrength, 1e-4f) << step;
        EXPECT_EQ(network->arms(0)->writhe()->block<kBlockOutputs>()->limbControlImportance, 0.0f) << step;

        character.feedbackModules(kDt, false);
        const LimbSpinFeedbackOutputs& fb1 = *network->arms(1)->spin()->block<kBlockFeedbackOutputs>();
        EXPECT_FLOAT_EQ(fb1.spinDirectionImportance, 0.8f) << step;
        EXPECT_NEAR(fb1.spinDirection.magnitude(), 1.0f, 1e-4f) << step;
    }
    // A new writhe target every 0.05 s: the timer never passes it by more
    // than one step.
    EXPECT_LE(network->arms(1)->writhe()->block<kBlockData>()->timeSinceTarget, 0.05f + kDt);
}

} // namespace
