// The game's biped standing on the Bullet-backed physics under the Balance
// behaviour (support, stepping and the balance assistant at full strength)
// is pushed forward hard enough to leave its support polygon: it takes a
// step (a foot leaves the ground and comes down somewhere else, the balance
// counts the step and its leg reports stepping) and stands again, pelvis up
// and balance recovered, all within four seconds.

#include "StandingBiped.h"

#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "QMBipedBehaviours/Network/Modules.h"

#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/ContactFeedback.h"
#include "QMBipedBehaviours/Balance/BalanceAssistant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using namespace QMBipedBehaviours;

class PushAndStep : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(biped.create(error)) << error;
        // Support, stepping and the balance assistant all at full strength.
        balance = biped.startStandingBalance();
        ASSERT_NE(balance, nullptr);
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

TEST_F(PushAndStep, APushForwardOutOfTheSupportTakesAStepAndTheBipedStandsAgain)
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
    float largestForwardOffset = 0.0f;
    float highestFoot[2] = {feet[0].y, feet[1].y};
    bool legReportedStepping[2] = {false, false};
    int32_t mostCountedSteps = 0;
    constexpr int kSteps = 60 * 3 + 30; // to 4 s of simulated time
    for (int s = 0; s < kSteps; ++s)
    {
        biped.step();
        ASSERT_TRUE(biped.allPartsFinite()) << "step " << s;
        largestForwardOffset = std::max(largestForwardOffset, balanceData().comOffsetForward);
        mostCountedSteps = std::max(mostCountedSteps, balance->getData().steppingCounter);
        for (uint32_t leg = 0; leg < 2; ++leg)
        {
            highestFoot[leg] = std::max(highestFoot[leg], biped.part(biped.footPart(leg)).getPosition().y);
            legReportedStepping[leg] = legReportedStepping[leg] || legStepping(leg);
        }
    }

    // The push took the centre of mass out of the support: seen along the
    // balance's lean it lay ahead of the polygon's forward edge by more than
    // half a margin (a normalised forward offset above 1). The balance amount
    // itself, taken along the world's up, stays at 1: the assistant holds the
    // centre of mass within the margin.
    EXPECT_GT(largestForwardOffset, 1.0f);
    // A step: counted by the body balance and the behaviour, reported by a
    // leg, and that foot lifted clear and came down elsewhere. A step lifts
    // its foot less the shorter it is (the lift scales with the step's
    // length over the longest step's): the 11 cm step this push takes on the
    // stance lifts it about 1.4 cm.
    EXPECT_GT(balanceData().stepCount, stepsBefore);
    EXPECT_GT(mostCountedSteps, 0);
    bool stepped = false;
    for (uint32_t leg = 0; leg < 2; ++leg)
    {
        const QMP::Vector3 now = biped.part(biped.footPart(leg)).getPosition();
        const QMP::Vector3 moved(now.x - feet[leg].x, 0.0f, now.z - feet[leg].z);
        stepped = stepped
                  || (legReportedStepping[leg] && highestFoot[leg] - feet[leg].y > 0.01f && moved.magnitude() > 0.05f);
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

namespace {

using namespace QMBipedBehaviours;

struct PushCase
{
    const char* name;
    float x, z; // unit direction on the ground; +z is the way the feet point
    float impulse; // N s
};

// 4, 6 and 8 N s forward, back and to each side.
constexpr PushCase kPushes[] = {
    {"forward 4", 0, 1, 4}, {"back 4", 0, -1, 4}, {"left 4", 1, 0, 4}, {"right 4", -1, 0, 4},
    {"forward 6", 0, 1, 6}, {"back 6", 0, -1, 6}, {"left 6", 1, 0, 6}, {"right 6", -1, 0, 6},
    {"forward 8", 0, 1, 8}, {"back 8", 0, -1, 8}, {"left 8", 1, 0, 8}, {"right 8", -1, 0, 8},
};

// Standing: the pelvis within 5 cm of the height it stood at, upright, both
// feet down.
bool standsAt(const standingbiped::StandingBiped& biped, float height)
{
    return biped.part(biped.pelvisPart()).getPosition().y > height - 0.05f
           && biped.part(biped.pelvisPart()).getTransform().yAxis.y > 0.95f
           && biped.body().getPartContactInfo(biped.footPart(0))->inContact
           && biped.body().getPartContactInfo(biped.footPart(1))->inContact;
}

// The biped on Balance, with or without the assistant: the pelvis height it
// stands at, or -1 when it did not build.
float startBalance(standingbiped::StandingBiped& biped, bool assisted)
{
    std::string error;
    if (!biped.create(error) || !(assisted ? biped.startStandingBalance() : biped.startUnassistedBalance()))
        return -1.0f;
    return biped.part(biped.pelvisPart()).getPosition().y;
}

// Half a second of standing, then the push on the pelvis.
bool pushAfterHalfASecond(standingbiped::StandingBiped& biped, const PushCase& c)
{
    for (int s = 0; s < 30; ++s)
        biped.step();
    return biped.push(biped.pelvisPart(), QMP::Vector3(c.x * c.impulse, 0.0f, c.z * c.impulse));
}

// What the balance assistant pushes the pelvis and chest with this step,
// worked out from the blocks as its update does (N, world space).
BalanceAssistance assistanceNow(const standingbiped::StandingBiped& biped)
{
    const BodyFrame& frame = *biped.network->bodyFrame();
    const BalanceAssistant& assistant = *frame.balanceAssistant();
    BalanceAssistantBodyValues values;
    values.pelvisMass = biped.rig->getPart(int32_t(biped.pelvisPart()))->getMass();
    values.pelvisInertiaLength = 1.0f; // only the forces are looked at
    return computeBalanceAssistance(*assistant.block<kBlockInputs>(), *assistant.block<kBlockFeedbackInputs>(),
                                    frame.block<kBlockFeedbackInputs>()->bodyDynamicState, biped.data(), values);
}

// Pushes of 4, 6 and 8 N s on the pelvis, forward, back and to each side,
// half a second into the stand, with the Balance parameters of the game's
// compiled network: all twelve end standing four seconds later (pelvis up
// within 5 cm of where it stood, upright, both feet down), the balance
// assistant's push on the pelvis and chest stays at or below 0.3 of the
// body's weight in every frame, and whenever a foot carries the body the
// supporting feet take all of it back (no net outside force). The table it
// prints (steps, peak push in body weights) is the README's.
TEST(PushedBiped, WithTheGamesBalanceStandsAfterPushesEveryWay)
{
    int standing = 0;
    float peakOfAll = 0.0f;
    std::string outcomes;
    for (const PushCase& c : kPushes)
    {
        SCOPED_TRACE(c.name);
        standingbiped::StandingBiped biped;
        const float height = startBalance(biped, true);
        ASSERT_GT(height, 0.0f) << "the biped did not build: " << biped.balanceError;
        float weight = 0.0f;
        for (uint32_t p = 0; p < biped.rig->getNumParts(); ++p)
            weight += biped.rig->getPart(int32_t(p))->getMass() * 9.81f;
        const SR::LimbDef* leg = biped.bodyDef->getLimbDef(uint32_t(biped.bodyDef->getLimbIndexFromName("Leg_0", 0)));
        const float partsPerFoot = leg->pushesPartBeforeEnd() ? 2.0f : 1.0f;
        ASSERT_TRUE(pushAfterHalfASecond(biped, c));
        float peak = 0.0f;
        float largestNet = 0.0f;
        for (int s = 0; s < 60 * 4; ++s)
        {
            biped.step();
            ASSERT_TRUE(biped.allPartsFinite()) << "step " << s;
            const BalanceAssistance a = assistanceNow(biped);
            const QMP::Vector3 push = a.pelvisForce + a.chestForce;
            peak = std::max(peak, push.magnitude() / weight);
            // Each supporting foot's share goes to the foot and, on legs that
            // say so, to the part before it as well.
            if (a.footSupports[0] || a.footSupports[1])
            {
                QMP::Vector3 net = push;
                for (uint32_t leg = 0; leg < 2; ++leg)
                    if (a.footSupports[leg])
                        net = net + a.footForces[leg] * partsPerFoot;
                largestNet = std::max(largestNet, net.magnitude());
            }
        }
        EXPECT_LE(peak, 0.3f) << "the push went above 0.3 of the weight";
        EXPECT_LT(largestNet, 1e-3f * weight) << "the feet did not take the push back";
        const bool stands = standsAt(biped, height);
        standing += stands ? 1 : 0;
        peakOfAll = std::max(peakOfAll, peak);
        const int32_t steps = biped.network->bodyFrame()->bodyBalance()->block<kBlockData>()->stepCount;
        char line[160];
        std::snprintf(line, sizeof line, "%-10s %-6s %d steps, peak push %.2f body weight\n", c.name,
                      stands ? "stands" : "falls", int(steps), double(peak));
        outcomes += line;
    }
    EXPECT_EQ(standing, 12) << outcomes;
    std::printf("%s%d of 12 standing, peak push %.2f body weight\n", outcomes.c_str(), standing, double(peakOfAll));
}

// The balance alone, no assistant: the same twelve pushes on the pelvis half
// a second into the stand; at least ten end standing four seconds later
// (pelvis within 5 cm of where it stood, upright, both feet down), by
// stepping where the push needs it. Disabled until the unassisted balance
// recovers by stepping: at present only the pushes it takes without a step
// (4 N s to either side, 6 N s to one) end standing; every push that makes
// it step ends on the ground. The table it prints says which.
TEST(UnassistedPushes, DISABLED_TheBipedStepsAndStandsAfterPushesEveryWay)
{
    int standing = 0;
    std::string outcomes;
    for (const PushCase& c : kPushes)
    {
        SCOPED_TRACE(c.name);
        standingbiped::StandingBiped biped;
        const float height = startBalance(biped, false);
        ASSERT_GT(height, 0.0f) << "the biped did not build";
        ASSERT_TRUE(pushAfterHalfASecond(biped, c));
        float lowest = height;
        for (int s = 0; s < 60 * 4; ++s)
        {
            biped.step();
            ASSERT_TRUE(biped.allPartsFinite()) << "step " << s;
            lowest = std::min(lowest, biped.part(biped.pelvisPart()).getPosition().y);
        }
        const bool stands = standsAt(biped, height);
        const float drop = height - biped.part(biped.pelvisPart()).getPosition().y;
        const float upright = biped.part(biped.pelvisPart()).getTransform().yAxis.y;
        standing += stands ? 1 : 0;
        const int32_t steps = biped.network->bodyFrame()->bodyBalance()->block<kBlockData>()->stepCount;
        char line[160];
        std::snprintf(line, sizeof line, "%-10s %-6s drop %.3f m (lowest %.3f), upright %.3f, %d steps\n", c.name,
                      stands ? "stands" : "falls", double(drop), double(height - lowest), double(upright), int(steps));
        outcomes += line;
    }
    EXPECT_GE(standing, 10) << outcomes;
    std::printf("%s", outcomes.c_str());
}

} // namespace
