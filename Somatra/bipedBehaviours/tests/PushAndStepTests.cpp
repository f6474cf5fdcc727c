// The game's biped standing on the Bullet-backed physics under the Balance
// behaviour, stepping allowed at full strength, is pushed forward hard
// enough to leave its support polygon: it takes a step (a foot leaves the
// ground and comes down somewhere else, the balance counts the step and its
// leg reports stepping) and stands again, pelvis up and balance recovered,
// all within four seconds.
//
// Disabled: the biped steps but falls (pelvis 0.09 m, balance 0 at 4 s).
// Measured with a 6 N s push:
// - In the frame after the push the body balance's pelvis target swings to
//   y 0.12, z -0.37 (from 0.415, 0): the lean against the centre of mass's
//   forward offset hits its 60 degree limit, because that offset is divided
//   by the support polygon's forward extent, which is 0 for two ankle
//   points (normalised forward offset 1.9). The pelvis pitches (up axis
//   1.00 to 0.89 in 20 frames). With the lean limited to 5 degrees the
//   biped does step forward and stand again for about 0.7 s.
// - The first stepping foot is still fully loaded: its control wins over
//   the support (stiffness 51.5 against 25.7) and aims it 0.21 m up, but it
//   rises 3 mm in 19 frames and slides 2 cm along the ground; its support
//   amount stays 1, so the step never counts as lifted off. Nothing moves
//   the pelvis over the other foot before the step.
// - The step targets lie 0.41 of the pose's foot offset beside the centre
//   of mass, so the feet land 6 to 9 cm apart instead of 14. With the lean
//   limited, the centre of mass then stands over one foot (x 0.075, that
//   foot 0.088, the other -0.006); the next step wish (at 1.7 s) picks that
//   loaded foot, which drags outward instead of lifting, and the biped
//   falls at about 2.5 s, with or without the foot re-placement.

#include "StandingBiped.h"

#include "QMBipedBehaviours/Behaviours.h"
#include "QMBipedBehaviours/Modules.h"

#include "SR/Body.h"
#include "SR/ContactFeedback.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace QMBipedBehaviours;

class PushAndStep : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(biped.create(error)) << error;
        balance = static_cast<BalanceBehaviour*>(biped.startWithStandingPose(BalanceBehaviour::kID));
        ASSERT_NE(balance, nullptr);
        BalanceBehaviourData& d = balance->getData();
        d.legSupportStrength[0] = d.legSupportStrength[1] = 1.0f;
        d.armSupportStrength[0] = d.armSupportStrength[1] = 1.0f;
        d.legStepStrength[0] = d.legStepStrength[1] = 1.0f;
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
    bool legStepping(uint32_t leg) const
    {
        return biped.network->legs(int32_t(leg))->step()->block<kBlockData>()->isStepping;
    }

    standingbiped::StandingBiped biped;
    BalanceBehaviour* balance = nullptr;
};

TEST_F(PushAndStep, DISABLED_APushForwardOutOfTheSupportTakesAStepAndTheBipedStandsAgain)
{
    const float standing = pelvisHeight();
    ASSERT_GT(standing, 0.3f);
    // Half a second of standing first.
    for (int s = 0; s < 30; ++s)
        biped.step();
    ASSERT_EQ(balanceData().balanceAmount, 1.0f);
    const int32_t stepsBefore = balanceData().stepCount;
    const QMP::Vector3 feet[2] = {biped.part(biped.footPart(0)).getPosition(),
                                  biped.part(biped.footPart(1)).getPosition()};

    // Forward (+z, the way the feet point) on the pelvis: a smaller push
    // (3 N s) is taken without a step.
    ASSERT_TRUE(biped.push(biped.pelvisPart(), QMP::Vector3(0.0f, 0.0f, 6.0f)));
    float smallestBalance = 1.0f;
    float highestFoot[2] = {feet[0].y, feet[1].y};
    bool legReportedStepping[2] = {false, false};
    int32_t mostCountedSteps = 0;
    constexpr int kSteps = 60 * 3 + 30; // to 4 s of simulated time
    for (int s = 0; s < kSteps; ++s)
    {
        biped.step();
        ASSERT_TRUE(biped.allPartsFinite()) << "step " << s;
        smallestBalance = std::min(smallestBalance, balanceData().balanceAmount);
        mostCountedSteps = std::max(mostCountedSteps, balance->getData().steppingCounter);
        for (uint32_t leg = 0; leg < 2; ++leg)
        {
            highestFoot[leg] = std::max(highestFoot[leg], biped.part(biped.footPart(leg)).getPosition().y);
            legReportedStepping[leg] = legReportedStepping[leg] || legStepping(leg);
        }
    }

    // The push took the centre of mass out of the support: the balance
    // amount fell.
    EXPECT_LT(smallestBalance, 1.0f);
    // A step: counted by the body balance and the behaviour, reported by a
    // leg, and that foot lifted clear and came down elsewhere.
    EXPECT_GT(balanceData().stepCount, stepsBefore);
    EXPECT_GT(mostCountedSteps, 0);
    bool stepped = false;
    for (uint32_t leg = 0; leg < 2; ++leg)
    {
        const QMP::Vector3 now = biped.part(biped.footPart(leg)).getPosition();
        const QMP::Vector3 moved(now.x - feet[leg].x, 0.0f, now.z - feet[leg].z);
        stepped = stepped
                  || (legReportedStepping[leg] && highestFoot[leg] - feet[leg].y > 0.02f && moved.magnitude() > 0.05f);
    }
    EXPECT_TRUE(stepped) << "no foot lifted and landed elsewhere: lifts " << highestFoot[0] - feet[0].y << ", "
                         << highestFoot[1] - feet[1].y;
    // Standing again.
    EXPECT_GT(pelvisHeight(), standing - 0.05f);
    EXPECT_GT(biped.part(biped.pelvisPart()).getTransform().yAxis.y, 0.95f) << "the pelvis tipped";
    EXPECT_GT(balanceData().balanceAmount, 0.9f);
    EXPECT_TRUE(footOnGround(0));
    EXPECT_TRUE(footOnGround(1));
}

} // namespace
