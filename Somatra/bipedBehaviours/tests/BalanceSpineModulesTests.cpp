#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QMBipedBehaviours;
using somatratest::makeNetwork;

namespace {

} // namespace

// The writhe's generator is seeded from the root's counter, which moves on
// by one for the next module.
TEST(BalanceSpineModules, WritheStartSeedsFromTheRoot)
{
    auto network = makeNetwork(0x70DCB7DCu);
    SpineWrithe* writhe = network->spines(0)->writhe();
    writhe->setStartValues();
    const SpineWritheData& data = *writhe->block<kBlockData>();
    EXPECT_EQ(data.random.getStream(0).state, 1u);
    EXPECT_EQ(data.timeSinceTarget, 100000.0f);
    EXPECT_EQ(data.relativeTarget.xAxis.x, 1.0f);
    EXPECT_EQ(network->getSeed(), 0x70DCB7DDu);
}

TEST(BalanceSpineModules, SteppingStartHasNoRecentStep)
{
    auto network = makeNetwork(1u);
    SteppingBalance* stepping = network->balanceManagement()->steppingBalance();
    stepping->clearBlocks();
    stepping->setStartValues();
    const SteppingBalanceData& data = *stepping->block<kBlockData>();
    EXPECT_EQ(data.timeSinceStep, 1000000.0f);
    EXPECT_EQ(data.steppingLegIndex, -1);
    stepping->feedback(0.1f, nullptr);
    EXPECT_EQ(stepping->block<kBlockFeedbackOutputs>()->steppingTimerA, 1000000.0f);
}

// The entry points find their blocks through the owner chain: a static
// balance with one leg pose and the network's leg count writes its root.
TEST(BalanceSpineModules, StaticBalanceUpdateReachesItsBlocks)
{
    auto network = makeNetwork(1u);
    network->data()->numLegs = 2;
    StaticBalance* still = network->balanceManagement()->staticBalance();
    StaticBalanceInputs& in = *still->block<kBlockInputs>();
    in.legPoseTMsImportance[0] = 1.0f;
    in.legPoseTMs[0].yAxis = QMP::Vector3(1.0f, 0.0f, 0.0f);
    in.legPoseTMs[0].xAxis = QMP::Vector3(0.0f, -1.0f, 0.0f);
    in.legPoseTMs[1] = in.legPoseTMs[0];
    still->update(0.1f, nullptr);
    EXPECT_EQ(still->block<kBlockOutputs>()->balancePoseTMImportance, 1.0f);
}
