// A warm game frame on the shipped courtyard (two world steps with the
// Tumbo, its network, behaviour character and rig, and the level's placed
// objects) allocates nothing in the Tumbo's steps before and after each
// physics step, nor in the world's step after the physics (waypoints,
// objects, projectiles, hotspots, sound triggers); over a longer run the
// whole step, the physics scene's included, allocates nothing either. The
// courtyard's Tumbo also shows which player host steps and releases it.

#include "CountingNew.h"
#include "CourtyardScene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

// Allocation counts by part, taken at the hooks' edges: inside the Tumbo's
// steps, and from the end of a step after the physics to the start of the
// next step before it.
struct Counts {
    uint64_t tumbo = 0;
    uint64_t worldAfterPhysics = 0;
    uint64_t lastAfterPhysicsEnd = 0;
    bool counting = false;
};
Counts g_counts;

// The Tumbo stepped as the program steps it, its allocations counted at the
// steps' edges; every call it takes counted too.
class CountingTumboHost final : public courtyardscene::TumboHost {
public:
    void DestroyPlayer(Character& player) override
    {
        ++destroyed;
        TumboHost::DestroyPlayer(player);
    }
    void BeforePhysics(Character& player, float step) override
    {
        ++steps;
        const uint64_t start = TavTest::newCalls();
        if (g_counts.counting && g_counts.lastAfterPhysicsEnd != 0)
            g_counts.worldAfterPhysics += start - g_counts.lastAfterPhysicsEnd;
        TumboHost::BeforePhysics(player, step);
        if (g_counts.counting)
            g_counts.tumbo += TavTest::newCalls() - start;
    }
    void AfterPhysics(Character& player, float step) override
    {
        ++steps;
        const uint64_t start = TavTest::newCalls();
        TumboHost::AfterPhysics(player, step);
        const uint64_t end = TavTest::newCalls();
        if (g_counts.counting)
            g_counts.tumbo += end - start;
        g_counts.lastAfterPhysicsEnd = end;
    }

    int steps = 0;
    int destroyed = 0;
};

// The courtyard as the program makes it, with the Tumbo stepped through the
// counting host.
class CourtyardFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_courtyard = std::make_unique<courtyardscene::Courtyard>(m_host);
        ASSERT_TRUE(m_courtyard->ready) << "the courtyard was not populated with the Tumbo";
    }
    void TearDown() override
    {
        m_courtyard.reset();
        g_counts = Counts{};
    }
    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            courtyardscene::Courtyard::Frame();
    }

    CountingTumboHost m_host;
    std::unique_ptr<courtyardscene::Courtyard> m_courtyard;
};

TEST_F(CourtyardFrame, AWarmFrameAllocatesNothingInTheTumboOrTheWorldAfterThePhysics)
{
    // Warm: one second, the Tumbo settled on the floor, every object's
    // first contacts made.
    Frames(30);
    g_counts.counting = true;
    Frames(30);
    g_counts.counting = false;
    EXPECT_EQ(g_counts.tumbo, 0u) << "the Tumbo's steps before and after the physics";
    EXPECT_EQ(g_counts.worldAfterPhysics, 0u)
        << "the world's step after the physics: waypoints, objects, projectiles, hotspots, sound triggers";
    EXPECT_GT(GameWorld::GetStepCount(), 119u);
}

// The whole frame, the physics scene's step included, over several seconds
// of the Tumbo standing among the level's objects: contacts come and go, and
// the scene's per-step records keep the room they were given.
TEST_F(CourtyardFrame, SeveralWarmSecondsAllocateNothingAtAll)
{
    Frames(60);
    const uint64_t before = TavTest::newCalls();
    Frames(240);
    EXPECT_EQ(TavTest::newCalls() - before, 0u) << "the world's whole step, physics included";
}

// Knocks during play (a stumble, a hit) queue impulses: once one has been
// spent, the next takes its record again.
TEST_F(CourtyardFrame, AnImpulseDuringPlayAllocatesNothingOnceOneWasSpent)
{
    auto& tumbo = static_cast<Tumbo&>(*GameWorld::GetPlayerCharacter());
    Frames(30);
    const QMP::Vector3 push(1.0f, 0.0f, 0.0f);
    tumbo.ApplyImpulseOverTime(push, 0.2f, 10.0f, Tumbo::kWholeBody);
    tumbo.ApplyImpulse(push, 0.1f, Tumbo::kWholeBody);
    Frames(10);
    ASSERT_EQ(tumbo.GetQueuedImpulseCount(), 0u);
    const uint64_t before = TavTest::newCalls();
    tumbo.ApplyImpulseOverTime(push, 0.2f, 10.0f, Tumbo::kWholeBody);
    tumbo.ApplyImpulse(push, 0.1f, Tumbo::kWholeBody);
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
    EXPECT_EQ(tumbo.GetQueuedImpulseCount(), 2u);
    g_counts.counting = true;
    Frames(10);
    g_counts.counting = false;
    EXPECT_EQ(tumbo.GetQueuedImpulseCount(), 0u);
    EXPECT_EQ(g_counts.tumbo, 0u) << "the Tumbo's steps while the impulses act";
    EXPECT_EQ(g_counts.worldAfterPhysics, 0u);
}

// The player is stepped and let go by the host that made it: a host
// installed while it lives (for the next world) is not asked about it.
TEST_F(CourtyardFrame, ThePlayerStaysWithTheHostThatMadeIt)
{
    CountingTumboHost next;
    GameWorld::SetPlayerHost(&next);
    const int stepsBefore = m_host.steps;
    Frames(2);
    EXPECT_EQ(m_host.steps - stepsBefore, 8) << "two frames of two steps, each before and after the physics";
    EXPECT_EQ(next.steps, 0);
    m_courtyard.reset();
    EXPECT_EQ(m_host.destroyed, 1);
    EXPECT_EQ(next.destroyed, 0);
}

} // namespace
