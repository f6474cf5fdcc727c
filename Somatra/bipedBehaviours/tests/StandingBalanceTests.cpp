// The game's biped stands on the Bullet-backed physics under the Balance
// behaviour: its legs support the pelvis over the feet, the body balance
// keeps the balance amount up, and nothing leaves the ground or goes NaN.

#include "StandingBiped.h"

#include "QMBipedBehaviours/Behaviours.h"
#include "QMBipedBehaviours/Modules.h"

#include "SR/Body.h"
#include "SR/ContactFeedback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using namespace QMBipedBehaviours;

class StandingBalance : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(biped.create(error)) << error;
        auto* balance = static_cast<BalanceBehaviour*>(biped.startWithStandingPose(BalanceBehaviour::kID));
        ASSERT_NE(balance, nullptr);
        // The node's control parameters: both legs support at full
        // strength, no stepping; the message parameters keep their creation
        // values.
        BalanceBehaviourData& d = balance->getData();
        d.legSupportStrength[0] = d.legSupportStrength[1] = 1.0f;
        d.armSupportStrength[0] = d.armSupportStrength[1] = 1.0f;
        balanceBehaviour = balance;
    }

    float pelvisHeight() const { return biped.part(biped.pelvisPart()).getPosition().y; }
    bool footOnGround(uint32_t leg) const
    {
        return biped.body().getPartContactInfo(biped.footPart(leg))->inContact != 0;
    }
    const BodyBalanceData& balanceData() const
    {
        return *biped.network->bodyFrame()->bodyBalance()->block<kBlockData>();
    }

    standingbiped::StandingBiped biped;
    BalanceBehaviour* balanceBehaviour = nullptr;
};

TEST_F(StandingBalance, DISABLED_TheBipedStandsOnItsFeet)
{
    const float standing = pelvisHeight();
    ASSERT_GT(standing, 0.3f);
    constexpr int kSteps = 60 * 3;
    float lowest = standing;
    int framesBothFeetDown = 0;
    for (int s = 0; s < kSteps; ++s)
    {
        biped.step();
        ASSERT_TRUE(biped.allPartsFinite()) << "step " << s;
        const float h = pelvisHeight();
        lowest = std::min(lowest, h);
        if (footOnGround(0) && footOnGround(1))
            ++framesBothFeetDown;
        if (s % 10 == 0)
            std::printf("step %d pelvis %.3f feet %d %d balance %.3f first %d\n", s, h, footOnGround(0),
                        footOnGround(1), balanceData().balanceAmount, balanceData().firstFeedback);
    }
    EXPECT_GT(lowest, 0.8f * standing) << "the pelvis sank from " << standing;
    EXPECT_GT(framesBothFeetDown, kSteps * 9 / 10);
    EXPECT_GT(balanceData().balanceAmount, 0.9f);
}

} // namespace
