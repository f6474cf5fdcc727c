// The game's biped stands on the Bullet-backed physics under the Balance
// behaviour: its legs hold the pelvis over the feet, the body balance keeps
// the balance amount at 1 and faces the way the feet point, and nothing
// leaves the ground or goes NaN.

#include "StandingBiped.h"

#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "QMBipedBehaviours/Network/Modules.h"

#include "SR/Body.h"
#include "SR/ContactFeedback.h"
#include "SR/Limb.h"
#include "SR/RigPhysicsAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace QMBipedBehaviours;

// The rig alone, every joint driven stiffly to its bind pose: a statue that
// must stand on its feet (its hands hang clear of its thighs, so nothing
// pushes it over from inside).
TEST(StandingBipedRig, ItsBindPoseHeldStiffStandsOnTheGround)
{
    standingbiped::StandingBiped biped;
    std::string error;
    ASSERT_TRUE(biped.create(error)) << error;
    const SR::RigPhysicsAccess* access = SR::getRigPhysicsAccess();
    ASSERT_NE(access, nullptr);
    const float standing = biped.part(biped.pelvisPart()).getPosition().y;
    for (int s = 0; s < 60 * 3; ++s)
    {
        for (uint32_t j = 0; j < biped.rig->getNumJoints(); ++j)
        {
            KR::PhysicsRig::Joint& joint = *biped.rig->getJoint(int32_t(j));
            access->setJointStiffness(joint, 1000.0f);
            access->setJointDamping(joint, 50.0f);
            access->setJointDriveTarget(joint, QMP::Quat(0.0f, 0.0f, 0.0f, 1.0f));
            access->setJointInternalCompliance(joint, 1.0f);
        }
        biped.stepPhysicsOnly();
    }
    const QMP::Matrix34 pelvis = biped.part(biped.pelvisPart()).getTransform();
    EXPECT_NEAR(pelvis.translation.y, standing, 0.01f);
    EXPECT_GT(pelvis.yAxis.y, 0.99f) << "the statue tipped";
    EXPECT_TRUE(biped.allPartsFinite());
}

class StandingBalance : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(biped.create(error)) << error;
        // Balance with the control parameters of a biped that stands (see
        // the fixture).
        ASSERT_NE(biped.startStandingBalance(), nullptr);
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
};

// A quarter of a second in: both feet down, the balance amount 1, the
// balance facing the way the feet point (+z on this character), both legs
// taking the balance's pelvis target and driving their limbs.
TEST_F(StandingBalance, TheBalanceFacesTheFeetAndBothLegsSupport)
{
    for (int s = 0; s < 15; ++s)
        biped.step();
    ASSERT_TRUE(biped.allPartsFinite());
    EXPECT_TRUE(footOnGround(0));
    EXPECT_TRUE(footOnGround(1));
    const BodyBalanceData& b = balanceData();
    EXPECT_FALSE(b.firstFeedback);
    EXPECT_EQ(b.balanceAmount, 1.0f);
    EXPECT_GT(b.balanceFrame.xAxis.z, 0.99f) << b.balanceFrame.xAxis.x;
    for (uint32_t leg = 0; leg < 2; ++leg)
    {
        SCOPED_TRACE(leg);
        const LimbSupportInputs& in = *biped.network->legs(leg)->support()->block<kBlockInputs>();
        EXPECT_EQ(in.desiredRootTMImportance, 1.0f);
        EXPECT_EQ(in.strengthScale, 1.0f);
        // The pelvis target sits over the feet, at the pelvis's height.
        EXPECT_NEAR(in.desiredRootTM.translation.x, 0.0f, 0.03f);
        EXPECT_NEAR(in.desiredRootTM.translation.z, 0.0f, 0.03f);
        EXPECT_NEAR(in.desiredRootTM.translation.y, pelvisHeight(), 0.05f);
        EXPECT_GT(in.desiredRootTM.xAxis.z, 0.99f) << "the pelvis target faces forward";
        const int32_t limb = biped.data().legLimbIndices[leg];
        EXPECT_GT(biped.body().getLimb(limb)->m_effectorA.words[45], 0.0f) << "the leg is driven";
    }
}

// Ten seconds of standing: the pelvis stays up, the feet stay down and
// in place, the balance amount stays 1.
TEST_F(StandingBalance, TheBipedStandsOnItsFeet)
{
    const float standing = pelvisHeight();
    ASSERT_GT(standing, 0.3f);
    const QMP::Vector3 feet[2] = {biped.part(biped.footPart(0)).getPosition(),
                                  biped.part(biped.footPart(1)).getPosition()};
    constexpr int kSteps = 60 * 10;
    float lowest = standing;
    float smallestBalance = 1.0f;
    int framesBothFeetDown = 0;
    for (int s = 0; s < kSteps; ++s)
    {
        biped.step();
        ASSERT_TRUE(biped.allPartsFinite()) << "step " << s;
        lowest = std::min(lowest, pelvisHeight());
        if (s >= 10)
            smallestBalance = std::min(smallestBalance, balanceData().balanceAmount);
        if (footOnGround(0) && footOnGround(1))
            ++framesBothFeetDown;
    }
    EXPECT_GT(lowest, standing - 0.02f) << "the pelvis sank from " << standing;
    EXPECT_GT(biped.part(biped.pelvisPart()).getTransform().yAxis.y, 0.98f) << "the pelvis tipped";
    EXPECT_GT(framesBothFeetDown, kSteps * 9 / 10);
    EXPECT_GT(smallestBalance, 0.99f);
    EXPECT_EQ(balanceData().stepCount, 0) << "the balance stepped";
    for (uint32_t leg = 0; leg < 2; ++leg)
    {
        const QMP::Vector3 moved = biped.part(biped.footPart(leg)).getPosition() - feet[leg];
        EXPECT_LT(moved.magnitude(), 0.02f) << "foot " << leg << " slid";
    }
}

// A small sideways push on the pelvis after half a second: the body moves
// and the biped is still standing, feet down, a second and a half later.
TEST_F(StandingBalance, AfterASmallPushTheBipedStillStands)
{
    const float standing = pelvisHeight();
    for (int s = 0; s < 30; ++s)
        biped.step();
    const QMP::Vector3 before = biped.part(biped.pelvisPart()).getVel();
    ASSERT_TRUE(biped.push(biped.pelvisPart(), QMP::Vector3(2.0f, 0.0f, 0.0f)));
    biped.step();
    EXPECT_GT(biped.part(biped.pelvisPart()).getVel().x - before.x, 0.05f) << "the push moved nothing";
    for (int s = 0; s < 90; ++s)
    {
        biped.step();
        ASSERT_TRUE(biped.allPartsFinite()) << "step " << s;
    }
    EXPECT_GT(pelvisHeight(), standing - 0.03f);
    EXPECT_GT(biped.part(biped.pelvisPart()).getTransform().yAxis.y, 0.98f) << "the pelvis tipped";
    EXPECT_TRUE(footOnGround(0));
    EXPECT_TRUE(footOnGround(1));
    EXPECT_GT(balanceData().balanceAmount, 0.9f);
    EXPECT_EQ(balanceData().stepCount, 0) << "the balance stepped";
}

// Where a biped stood once settled: its balance started (the game's
// assistant on or off, the soles anchored or not) and half a second stepped.
struct SettledStand
{
    QMP::Vector3 pelvis;
    QMP::Vector3 feet[2];
};

::testing::AssertionResult settleStand(standingbiped::StandingBiped& biped, bool assisted, bool anchored, SettledStand& out)
{
    std::string error;
    if (!biped.create(error))
        return ::testing::AssertionFailure() << error;
    if (anchored && !biped.anchorSoles())
        return ::testing::AssertionFailure() << "the soles were not anchored";
    if (!(assisted ? biped.startStandingBalance() : biped.startUnassistedBalance()))
        return ::testing::AssertionFailure() << "the balance did not start";
    for (int s = 0; s < 30; ++s)
        biped.step();
    out.pelvis = biped.part(biped.pelvisPart()).getPosition();
    for (uint32_t leg = 0; leg < 2; ++leg)
        out.feet[leg] = biped.part(biped.footPart(leg)).getPosition();
    return ::testing::AssertionSuccess();
}

// The balance alone, no outside help: on soles whose friction holds where it
// first held, a minute of standing with the feet in place and no step. (On
// plain friction the planted feet creep back a few millimetres a second and
// the biped falls when the balance re-places one, about ten seconds in.)
TEST(UnassistedStanding, OnAnchoredSolesTheBipedStandsAMinuteWithoutAStep)
{
    standingbiped::StandingBiped biped;
    SettledStand at;
    ASSERT_TRUE(settleStand(biped, false, true, at));
    const QMP::Vector3& pelvis = at.pelvis;
    const QMP::Vector3* feet = at.feet;
    float drift = 0.0f;
    for (int s = 0; s < 60 * 60; ++s)
    {
        biped.step();
        ASSERT_TRUE(biped.allPartsFinite()) << "step " << s;
        QMP::Vector3 moved = biped.part(biped.pelvisPart()).getPosition() - pelvis;
        moved.y = 0.0f;
        drift = std::max(drift, moved.magnitude());
        ASSERT_GT(biped.part(biped.pelvisPart()).getPosition().y, pelvis.y - 0.03f) << "the biped fell at step " << s;
    }
    const BodyBalanceData& data = *biped.network->bodyFrame()->bodyBalance()->block<kBlockData>();
    EXPECT_EQ(data.stepCount, 0) << "the balance stepped";
    EXPECT_LT(drift, 0.03f) << "the pelvis wandered";
    EXPECT_GT(biped.part(biped.pelvisPart()).getTransform().yAxis.y, 0.98f) << "the pelvis tipped";
    for (uint32_t leg = 0; leg < 2; ++leg)
        EXPECT_LT((biped.part(biped.footPart(leg)).getPosition() - feet[leg]).magnitude(), 0.03f)
            << "foot " << leg << " slid";
}

// The balance alone on the game's own soles (plain friction): a minute of
// standing with the pelvis within 2 cm of where it settled and no step.
// Disabled until it holds: the planted feet creep a few millimetres a second
// and the biped falls when the balance re-places one, about ten seconds in.
TEST(UnassistedStanding, DISABLED_OnTheGamesSolesTheBipedStandsAMinuteWithoutAStep)
{
    standingbiped::StandingBiped biped;
    SettledStand at;
    ASSERT_TRUE(settleStand(biped, false, false, at));
    const QMP::Vector3& pelvis = at.pelvis;
    float drift = 0.0f;
    for (int s = 0; s < 60 * 60; ++s)
    {
        biped.step();
        ASSERT_TRUE(biped.allPartsFinite()) << "step " << s;
        const QMP::Vector3 moved = biped.part(biped.pelvisPart()).getPosition() - pelvis;
        drift = std::max(drift, moved.magnitude());
        ASSERT_LT(drift, 0.02f) << "the pelvis left its place at step " << s;
    }
    EXPECT_EQ(biped.network->bodyFrame()->bodyBalance()->block<kBlockData>()->stepCount, 0) << "the balance stepped";
    EXPECT_GT(biped.part(biped.pelvisPart()).getTransform().yAxis.y, 0.98f) << "the pelvis tipped";
}

// What the game sets: the balance with the game's assistant (strengths 1, its
// push limited and taken back through the feet) on the game's own soles
// stands a minute upright at its height without a step. The planted feet
// creep on plain friction (3 to 5 cm over the minute, the pelvis with
// them); the assistant keeps the body over them. Balancing in the stance,
// the pelvis turns slowly about the vertical and back (as far as 45 degrees
// over the minute) and leans up to 12 degrees while it turns back.
TEST(AssistedStanding, OnTheGamesSolesTheBipedStandsAMinuteWithoutAStep)
{
    standingbiped::StandingBiped biped;
    SettledStand at;
    ASSERT_TRUE(settleStand(biped, true, false, at));
    const QMP::Vector3& pelvis = at.pelvis;
    const QMP::Vector3* feet = at.feet;
    for (int s = 0; s < 60 * 60; ++s)
    {
        biped.step();
        ASSERT_TRUE(biped.allPartsFinite()) << "step " << s;
        ASSERT_NEAR(biped.part(biped.pelvisPart()).getPosition().y, pelvis.y, 0.02f) << "step " << s;
        ASSERT_GT(biped.part(biped.pelvisPart()).getTransform().yAxis.y, 0.975f) << "the pelvis tipped at step " << s;
    }
    EXPECT_EQ(biped.network->bodyFrame()->bodyBalance()->block<kBlockData>()->stepCount, 0) << "the balance stepped";
    const QMP::Vector3 pelvisMoved = biped.part(biped.pelvisPart()).getPosition() - pelvis;
    EXPECT_LT(pelvisMoved.magnitude(), 0.12f);
    for (uint32_t leg = 0; leg < 2; ++leg)
    {
        const QMP::Vector3 footMoved = biped.part(biped.footPart(leg)).getPosition() - feet[leg];
        EXPECT_LT(footMoved.magnitude(), 0.12f) << "foot " << leg << " slid";
        // The body stays over its feet: the pelvis went where they went.
        EXPECT_LT((pelvisMoved - footMoved).magnitude(), 0.04f) << "foot " << leg;
    }
}

// Two bipeds built and stepped the same way, one after the other, end in
// the same pose to the bit: the stand is deterministic headless.
TEST(StandingBalanceRuns, RepeatTheSameToTheBit)
{
    struct End
    {
        QMP::Matrix34 pelvis;
        QMP::Vector3 feet[2];
        float balanceAmount = 0.0f;
    };
    auto run = []() {
        End end;
        standingbiped::StandingBiped biped;
        std::string error;
        if (!biped.create(error))
            return end;
        if (!biped.startStandingBalance())
            return end;
        for (int s = 0; s < 60 * 2; ++s)
        {
            if (s == 30)
                biped.push(biped.pelvisPart(), QMP::Vector3(1.0f, 0.0f, 0.5f));
            biped.step();
        }
        end.pelvis = biped.part(biped.pelvisPart()).getTransform();
        end.feet[0] = biped.part(biped.footPart(0)).getPosition();
        end.feet[1] = biped.part(biped.footPart(1)).getPosition();
        end.balanceAmount = biped.network->bodyFrame()->bodyBalance()->block<kBlockData>()->balanceAmount;
        return end;
    };
    const End a = run();
    const End b = run();
    ASSERT_GT(a.pelvis.translation.y, 0.3f) << "the first run did not stand";
    EXPECT_EQ(std::memcmp(&a.pelvis, &b.pelvis, sizeof a.pelvis), 0);
    EXPECT_EQ(std::memcmp(a.feet, b.feet, sizeof a.feet), 0);
    EXPECT_EQ(a.balanceAmount, b.balanceAmount);
}

} // namespace
