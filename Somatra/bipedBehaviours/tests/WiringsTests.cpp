#include "QMBipedBehaviours/Modules.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QMBipedBehaviours;

namespace {

std::unique_ptr<MyNetwork> makeNetwork()
{
    auto network = std::make_unique<MyNetwork>(3u);
    network->create(nullptr, -1);
    return network;
}

} // namespace

TEST(Wirings, LimbsAndBalanceReadTheirCharacteristicsSlots)
{
    auto network = makeNetwork();
    CharacteristicsBehaviourInterfaceOutputs& c =
        *network->characteristicsBehaviourInterface()->block<kBlockOutputs>();
    for (int slot = 0; slot < 7; ++slot)
    {
        c.strengthReduction[slot] = 0.1f * float(slot);
        c.compensationReduction[slot] = 0.01f * float(slot);
        c.dampingRatioReduction[slot] = 0.001f * float(slot);
        c.strengthReductionImportance[slot] = 1.0f;
    }
    for (int i = 0; i < 2; ++i)
    {
        Arm* arm = network->arms(i);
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
    EXPECT_NEAR(out.averageLegPoseTM.xAxis.magnitude(), 1.0f, 1e-5f);
    EXPECT_GT(out.averageLegPoseTMImportance, 0.0f);
    EXPECT_EQ(out.averageArmPoseTMImportance, 0.0f); // no arm transform this step
}
