// The observe interface's feedback edges and the protect interface's swing
// amounts: each test sets the sources, runs the destination's combine and
// reads the merged fields.

#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "QMBipedBehaviours/HeadSpine/LookBlocks.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace QMBipedBehaviours;
using somatratest::makeNetwork;

namespace {

// The observer's own motion comes from the body frame, the interesting object
// and its value from the environment awareness; the observe logic then looks
// at the object and names it by its shape id.
TEST(ObserveEdges, BodyMotionAndInterestingObjectReachTheObserveLogic)
{
    auto network = makeNetwork();
    BodyFrameFeedbackInputs& frame = *network->bodyFrame()->block<kBlockFeedbackInputs>();
    frame.bodyDynamicState = DynamicState(4.0f);
    frame.bodyDynamicState.setPosition(QMP::Vector3(1.0f, 2.0f, 3.0f));
    frame.bodyDynamicState.setVelocity(QMP::Vector3(0.5f, 0.0f, 0.0f));
    frame.bodyDynamicStateImportance = 1.0f;
    EnvironmentAwarenessFeedbackOutputs& awareness = *network->environmentAwareness()->block<kBlockFeedbackOutputs>();
    for (uint32_t i = 0; i < 28; ++i)
        awareness.interestingObjectState.words[i] = float(i);
    const int32_t shapeId[2] = {77, 0};
    std::memcpy(&awareness.interestingObjectState.words[24], shapeId, sizeof(shapeId));
    awareness.interestingObjectState.flag = true;
    awareness.interestingObjectStateImportance = 1.0f;
    awareness.interestingObjectValue = 2.5f;
    awareness.interestingObjectValueImportance = 1.0f;

    ObserveBehaviourInterface* observe = network->observeBehaviourInterface();
    ASSERT_NE(observe->moduleWiring(), nullptr);
    observe->moduleWiring()->combineFeedbackInputs(observe);
    const ObserveBehaviourInterfaceFeedbackInputs& fb = *observe->block<kBlockFeedbackInputs>();
    EXPECT_EQ(fb.bodyDynamicState.mass, 4.0f);
    EXPECT_EQ(fb.bodyDynamicState.getPosition().y, 2.0f);
    EXPECT_EQ(fb.bodyDynamicStateImportance, 1.0f);
    EXPECT_EQ(std::memcmp(&fb.interestingObjectState, &awareness.interestingObjectState, sizeof(Environment::State)), 0);
    EXPECT_EQ(fb.interestingObjectStateImportance, 1.0f);
    EXPECT_EQ(fb.interestingObjectValue, 2.5f);
    EXPECT_EQ(fb.interestingObjectValueImportance, 1.0f);

    // What the logic makes of them.
    ObserveBehaviourData behaviour;
    behaviour.controlFloat0 = 0.7f;
    ObserveBehaviourInterfaceData data;
    ObserveBehaviourInterfaceOutputs out;
    updateObserveInterface(behaviour, 1.0f, 1.0f, 1.0f, fb, data, out);
    EXPECT_EQ(data.observedPosition.z, 3.0f) << "the observer's own position";
    EXPECT_EQ(data.observedVelocity.x, 0.5f);
    EXPECT_EQ(data.observedIds[0], 77);
    EXPECT_EQ(data.observedIds[1], 0);
    EXPECT_EQ(out.lookRequest.target.x, 8.0f) << "the object's position, words 8 to 10";
    EXPECT_EQ(out.lookRequest.target.y, 9.0f);
    EXPECT_EQ(out.lookRequest.target.z, 10.0f);
    EXPECT_EQ(out.lookRequestImportance, 0.7f);

    // Nothing interesting sensed: the edges carry importance 0 and the
    // observer looks nowhere.
    ObserveBehaviourInterfaceFeedbackInputs& in = *observe->block<kBlockFeedbackInputs>();
    in = ObserveBehaviourInterfaceFeedbackInputs();
    awareness = EnvironmentAwarenessFeedbackOutputs();
    observe->moduleWiring()->combineFeedbackInputs(observe);
    EXPECT_EQ(in.interestingObjectValueImportance, 0.0f);
    ObserveBehaviourInterfaceOutputs quiet;
    updateObserveInterface(behaviour, 1.0f, 1.0f, 1.0f, in, data, quiet);
    EXPECT_EQ(data.observedIds[0], -1);
    EXPECT_EQ(quiet.lookRequestImportance, 0.0f);
}

// The protect interface's swing amounts lead the limbs' swing-amount
// junctions; the windmill's (arms) and the pedal's (legs) blend over them by
// their importance.
TEST(ProtectEdges, SwingAmountsLeadTheLimbsSwingJunctions)
{
    auto network = makeNetwork();
    ProtectBehaviourData behaviour;
    behaviour.messageFloat12 = 0.8f; // the arms' swing amount
    behaviour.messageFloat13 = 0.6f; // the legs'
    ProtectBehaviourInterfaceOutputs& protect = *network->protectBehaviourInterface()->block<kBlockOutputs>();
    updateProtectInterface(behaviour, 1.0f, 1.0f, protect);
    ASSERT_EQ(protect.armSwingAmount, 0.8f);
    ASSERT_EQ(protect.legSwingAmount, 0.6f);
    ArmsWindmillBehaviourInterfaceOutputs& windmill =
        *network->armsWindmillBehaviourInterface()->block<kBlockOutputs>();
    LegsPedalBehaviourInterfaceOutputs& pedal = *network->legsPedalBehaviourInterface()->block<kBlockOutputs>();

    struct Case
    {
        float laterImportance;
        float expectedArm;
        float expectedLeg;
    };
    const Case cases[] = {{0.0f, 0.8f, 0.6f}, {1.0f, 0.2f, 0.1f}};
    for (const Case& c : cases)
    {
        for (int i = 0; i < 2; ++i)
        {
            windmill.swingAmount[i] = 0.2f;
            windmill.swingAmountImportance[i] = c.laterImportance;
            pedal.swingAmount[i] = 0.1f;
            pedal.swingAmountImportance[i] = c.laterImportance;
        }
        for (int i = 0; i < 2; ++i)
        {
            ArmSwing* arm = network->arms(i)->swing();
            arm->moduleWiring()->combineInputs(arm);
            EXPECT_FLOAT_EQ(arm->block<kBlockInputs>()->swingAmount, c.expectedArm) << c.laterImportance << " arm " << i;
            EXPECT_GT(arm->block<kBlockInputs>()->swingAmountImportance, 0.0f);
            LegSwing* leg = network->legs(i)->swing();
            leg->moduleWiring()->combineInputs(leg);
            EXPECT_FLOAT_EQ(leg->block<kBlockInputs>()->swingAmount, c.expectedLeg) << c.laterImportance << " leg " << i;
        }
    }
}

} // namespace
