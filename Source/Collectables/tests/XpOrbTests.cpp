/*
 * Runs the XP orbs through launch, homing, collection and the group's wind-down without a physics
 * step. The fixture builds a temporary resource directory, the object factories and two small
 * worlds, one giving the player entity and the other its target points, both steered by file-level
 * globals. Time moves by the Update calls on an orb and the UpdateOrbGroup calls on the group, and
 * Touch delivers the contacts. The orb code keeps its state in statics, so SetUp and TearDown both
 * reset them.
 */
#include "XP/XpOrb.h"
#include "DynamicObject/DynamicObjectWorld.h"
#include "DynamicObject/DynamicObjectTypeFactory.h"

#include "PhysicsContact.h"
#include "ProfileManager.h"
#include "StandInLog.h"
#include "TestObjects.h"
#include "WorldFixtures.h"

#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

worldtest::TestEntity* g_orbPlayer = nullptr;
bool g_hasTargets = true;

// The systems above the world: only the test's player.
class OrbPlayerWorld final : public DynamicObjectWorld {
public:
    Entity* GetPlayerEntity() const override { return static_cast<Entity*>(g_orbPlayer); }
};

// The player's hip and cowl, while the test gives them.
class TargetsWorld final : public XpOrbWorld {
public:
    // Places the player 10 units along plus x, the cowl one unit above the hip. Both outputs are
    // written even when the answer is false, so only the result says whether there is a target.
    bool GetPlayerTargets(float hip[3], float cowl[3]) const override
    {
        const float h[3] = {10.0f, 0.5f, 0.0f};
        const float c[3] = {10.0f, 1.5f, 0.0f};
        for (int i = 0; i < 3; ++i) {
            hip[i] = h[i];
            cowl[i] = c[i];
        }
        return g_hasTargets;
    }
};

class XpOrbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standins::Reset();
        TavFile::SetResourceDirectory(m_resources.Str().c_str());
        TavFile::InitialiseFileSystem();
        ProfileManager::Initialise();
        m_objects = std::make_unique<worldtest::TestObjects>(m_resources.Path());
        Collectable::RegisterTypes();
        worldtest::TestSpec spec;
        spec.name = "ST_XpOrb";
        spec.factoryType = "XpOrb";
        m_objects->WriteSpec(XpOrb::kSpecPath, spec);
        XpOrb::ResetStatics();
        m_player = std::make_unique<worldtest::TestEntity>();
        g_orbPlayer = m_player.get();
        // The time-out test leaves this false, so each test sets it again.
        g_hasTargets = true;
        m_plainFactory.Register();
        XpOrb::SetWorld(&m_targets);
    }
    void TearDown() override
    {
        XpOrb::SetWorld(nullptr);
        m_plainFactory.Unregister();
        for (DynamicObject::Type type : {DynamicObject::Type::kCoins, DynamicObject::Type::kGems,
                                         DynamicObject::Type::kCrafting, DynamicObject::Type::kXpOrb})
            DynamicObject::SetTypeCreator(type, nullptr);
        // The objects go while the player still exists; the global pointer is borrowed from
        // m_player and is cleared with it.
        m_objects.reset();
        m_player.reset();
        g_orbPlayer = nullptr;
        XpOrb::ResetStatics();
        ProfileManager::Deinitialise();
        TavFile::ShutdownFileSystem();
        standins::Reset();
    }
    static void Spawn(int32_t amount)
    {
        const float centre[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        const float size[4] = {0.5f, 0.5f, 0.5f, 0.0f};
        XpOrb::SpawnOrbsAtPosition(centre, amount, size);
    }
    // Hands the orb a default contact record with the test's player as the other entity; the orb
    // itself decides whether the contact counts.
    void Touch(XpOrb* orb)
    {
        PhysicsContact contact;
        orb->OnContact(&contact, g_orbPlayer, 0);
    }

    // Members are destroyed in reverse order, so the directory outlasts everything below it.
    tavtest::TempDir m_resources;
    OrbPlayerWorld m_world;
    // Built from m_world, which must stay declared above it.
    PlainObjectFactory m_plainFactory{m_world};
    TargetsWorld m_targets;
    std::unique_ptr<worldtest::TestObjects> m_objects;
    std::unique_ptr<worldtest::TestEntity> m_player;
};

TEST_F(XpOrbTest, ConsecutiveOrbsLeaveUpwardsAlongPlusXAndAlongMinusXInTurn)
{
    Spawn(100);
    const std::vector<XpOrb*>& group = XpOrb::GetGroup();
    ASSERT_EQ(group.size(), 6u);
    EXPECT_EQ(XpOrb::GetOrbCount(), 6);
    for (size_t n = 0; n < group.size(); ++n) {
        const float* d = group[n]->GetLaunchDirection();
        EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0f, 1e-5f) << n;
        // The index modulo 3 picks the direction: 0 mostly up, 1 towards plus x, 2 towards minus
        // x.
        switch (n % 3) {
        case 0:
            EXPECT_GT(d[1], std::fabs(d[0])) << n;
            break;
        case 1:
            EXPECT_GT(d[0], 0.0f) << n;
            EXPECT_GE(d[1], 0.0f) << n;
            EXPECT_GT(d[0], std::fabs(d[2])) << n;
            break;
        default:
            EXPECT_LT(d[0], 0.0f) << n;
            EXPECT_GT(-d[0], std::fabs(d[2])) << n;
        }
        // Five heights take turns independently of the three directions: orb 4 gets 0.8, and orb 5
        // gets 0 again while leaving towards minus x.
        EXPECT_FLOAT_EQ(group[n]->GetTargetHeightFraction(), static_cast<float>(n % 5) / 5.0f) << n;
        EXPECT_TRUE(group[n]->IsHoming());
        EXPECT_FALSE(group[n]->IsCollectable());
        EXPECT_EQ(group[n]->GetAmount(), 100);
    }
}

// A game ends (its orb world goes) with orbs made, and the next game in the
// same process begins: its orbs take their turns from the first again, as a
// new program's do; before, the count went on from the last game's orbs.
TEST_F(XpOrbTest, TheNextGamesOrbsTakeTheirTurnsFromTheFirstAgain)
{
    Spawn(100);
    Spawn(60);
    EXPECT_EQ(XpOrb::GetOrbCount(), 12);
    XpOrb::SetWorld(nullptr);
    XpOrb::SetWorld(&m_targets);
    EXPECT_EQ(XpOrb::GetOrbCount(), 0);
    EXPECT_EQ(XpOrb::GetSeekingTimer(), 0.0f);
    // Orbs of the ended game may still be listed although the count is 0, so the first new orb is
    // looked up at the list's former size.
    const size_t before = XpOrb::GetGroup().size();
    Spawn(20);
    const std::vector<XpOrb*>& group = XpOrb::GetGroup();
    ASSERT_GE(group.size(), before + 2);
    const float* d = group[before]->GetLaunchDirection();
    EXPECT_GT(d[1], std::fabs(d[0]));
    EXPECT_FLOAT_EQ(group[before]->GetTargetHeightFraction(), 0.0f);
    EXPECT_GT(group[before + 1]->GetLaunchDirection()[0], 0.0f);
    EXPECT_FLOAT_EQ(group[before + 1]->GetTargetHeightFraction(), 0.2f);
}

TEST_F(XpOrbTest, TheAmountSetsTheScaleAndTheHeightShrinksTheGlow)
{
    // The scale climbs from the minimum at amount 0 to 1 at the full amount: 0.5 + 0.5 * 10000 /
    // 20000 = 0.75. Beyond that it stays at 1.
    EXPECT_FLOAT_EQ(XpOrb::ScaleFor(10000, 20000, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(XpOrb::ScaleFor(20000, 20000, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(XpOrb::ScaleFor(90000, 20000, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(XpOrb::ScaleFor(0, 20000, 0.5f), 0.5f);
    Spawn(10000);
    EXPECT_FLOAT_EQ(XpOrb::GetGroup()[0]->GetScale(), 0.75f);
    EXPECT_FLOAT_EQ(XpOrb::GlowScaleAt(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(XpOrb::GlowScaleAt(0.06f), 1.0f);
    // Halfway down the ramp from 0.06 to 0.6: (0.33 - 0.06) / 0.54 = 0.5, so 1 - 0.5 * 0.9 = 0.55.
    // Greater heights keep 0.1.
    EXPECT_NEAR(XpOrb::GlowScaleAt(0.33f), 0.55f, 1e-5f);
    EXPECT_NEAR(XpOrb::GlowScaleAt(0.6f), 0.1f, 1e-5f);
    EXPECT_NEAR(XpOrb::GlowScaleAt(3.0f), 0.1f, 1e-5f);
}

TEST_F(XpOrbTest, AnOrbIsCollectedOnlyAfterItsLaunchPhase)
{
    Spawn(5);
    XpOrb* orb = XpOrb::GetGroup()[0];
    orb->Update(0.2f);
    orb->Update(0.1f); // 0.3 s of flight
    Touch(orb);
    EXPECT_FALSE(orb->IsCollected());
    // At 0.4 s the launch phase is over; at 0.3 s the contact was still ignored.
    orb->Update(0.1f);
    EXPECT_TRUE(orb->IsCollectable());
    Touch(orb);
    EXPECT_TRUE(orb->IsCollected());
    EXPECT_TRUE(orb->IsDestroyed());
}

TEST_F(XpOrbTest, TheGroupWaitsForItsLastOrbThenWindsDown)
{
    Spawn(5);
    // A copy, since the list behind GetGroup loses its orbs later; these pointers must not be used
    // after DeleteFinished.
    std::vector<XpOrb*> group = XpOrb::GetGroup();
    for (XpOrb* orb : group)
        orb->Update(0.5f);
    for (size_t i = 0; i + 1 < group.size(); ++i)
        Touch(group[i]);
    // One orb still flies: the timer holds at 2 and the event waits.
    for (int i = 0; i < 10; ++i)
        XpOrb::UpdateOrbGroup(0.5f);
    EXPECT_FLOAT_EQ(XpOrb::GetSeekingTimer(), 2.0f);
    EXPECT_FALSE(XpOrb::IsXpFlowEventFinished());
    Touch(group.back());
    XpOrb::UpdateOrbGroup(0.5f);
    EXPECT_FLOAT_EQ(XpOrb::GetSeekingTimer(), 1.5f);
    // The world deletes the collected orbs.
    DynamicObject::DeleteFinished();
    EXPECT_TRUE(XpOrb::GetGroup().empty());
    // An empty group is not enough: the timer's remaining 1.5 s must run out too.
    EXPECT_FALSE(XpOrb::IsXpFlowEventFinished());
    XpOrb::UpdateOrbGroup(1.5f);
    EXPECT_TRUE(XpOrb::IsXpFlowEventFinished());
}

TEST_F(XpOrbTest, AnOrbThatNeverArrivesIsCollectedAfterItsTimeOut)
{
    Spawn(5);
    XpOrb* orb = XpOrb::GetGroup()[0];
    float flown = 0.0f;
    // The last step starts more than 0.1 s before the limit, so the loop ends just short of it and
    // the 0.2 s that follow are sure to cross it.
    while (flown < XpOrb::kHomingTimeout - 0.1f) {
        orb->Update(0.1f);
        flown += 0.1f;
    }
    EXPECT_FALSE(orb->IsCollected());
    orb->Update(0.2f);
    EXPECT_TRUE(orb->IsCollected());
    // Without a character to reach, the next orb goes once it may.
    g_hasTargets = false;
    XpOrb* next = XpOrb::GetGroup()[1];
    next->Update(0.3f);
    EXPECT_FALSE(next->IsCollected());
    next->Update(0.1f);
    EXPECT_TRUE(next->IsCollected());
}

TEST_F(XpOrbTest, AnOrbMadeByTheFactoryIsNeitherLaunchedNorListed)
{
    const float at[3] = {0.0f, 2.0f, 0.0f};
    DynamicObject* object = DynamicObject::CreateFromSpecification(XpOrb::kSpecPath, at, nullptr);
    ASSERT_EQ(object->GetType(), DynamicObject::Type::kXpOrb);
    auto* orb = static_cast<XpOrb*>(object);
    EXPECT_FALSE(orb->IsHoming());
    EXPECT_TRUE(XpOrb::GetGroup().empty());
    // Two seconds pass, well beyond the 0.4 s after which a launched orb can be collected.
    for (int i = 0; i < 20; ++i)
        orb->Update(0.1f);
    EXPECT_FALSE(orb->IsCollectable());
}

} // namespace
