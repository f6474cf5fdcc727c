// Bodies of several shapes (a character's links, a crate with a lid) come
// near other bodies and go away again all the time: once each kind of
// meeting has happened, neither the meeting, the touching nor the parting
// allocates, through operator new or through Bullet's own allocator.

#include "BulletAllocationCount.h"
#include "PhysicsTestWorld.h"

#include "CountingNew.h"

#include <optional>

namespace contactallocation {

using namespace physicstest;

class ContactAllocation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Bullet frees through the function it allocated with: set before
        // the world makes anything.
        counter.emplace();
        world = std::make_unique<TestWorld>();
        world->ground();
    }
    void TearDown() override
    {
        world.reset();
        counter.reset();
    }

    // A dumbbell: two boxes on one body.
    RigidDynamic* TwoBoxes(const Vec3& at)
    {
        RigidDynamic* body = world->physics->createRigidDynamic(Transform{at});
        body->createShape(BoxGeometry{{0.1f, 0.1f, 0.1f}}, *world->material, Transform{Vec3{-0.2f, 0, 0}});
        body->createShape(BoxGeometry{{0.1f, 0.1f, 0.1f}}, *world->material, Transform{Vec3{0.2f, 0, 0}});
        const float density[] = {1000.0f, 1000.0f};
        body->updateMassAndInertia(density);
        world->scene->addActor(*body);
        return body;
    }

    std::optional<BulletAllocationCounter> counter;
    std::unique_ptr<TestWorld> world;
};

// A dumbbell dropped, turn by turn, onto a dumbbell and onto a bare box
// that lie on the ground, and taken away between the drops.
TEST_F(ContactAllocation, ADumbbellDroppedOnBodiesAgainAndAgainAllocatesNothing)
{
    RigidDynamic* lying = TwoBoxes(Vec3{0, 0.1f, 0});
    RigidDynamic* box = world->dynamicBox(Vec3{3, 0.1f, 0}, Vec3{0.3f, 0.1f, 0.3f});
    RigidDynamic* dropped = TwoBoxes(Vec3{0, 0.5f, 0});
    const Vec3 onto[] = {{0, 0.35f, 0.05f}, {3, 0.35f, 0.05f}, {-3, 0.35f, 0}};
    uint64_t news = 0, bullet = 0;
    for (int round = 0; round < 5; ++round) {
        const uint64_t news0 = TavTest::newCalls();
        const uint64_t bullet0 = g_bulletAllocations.load();
        for (const Vec3& at : onto) {
            dropped->setGlobalPose(Transform{at});
            dropped->setLinearVelocity(Vec3{});
            dropped->setAngularVelocity(Vec3{});
            world->step(30);
            // It came to lie on what it was dropped on, not through it.
            EXPECT_GT(dropped->globalPose().p.y, at.x == -3 ? 0.05f : 0.25f) << round << " " << at.x;
        }
        news = TavTest::newCalls() - news0;
        bullet = g_bulletAllocations.load() - bullet0;
        // The first rounds meet each kind of pair for the first time and
        // grow the solver's room to the largest island's.
        if (round < 2)
            continue;
        EXPECT_EQ(news, 0u) << round;
        EXPECT_EQ(bullet, 0u) << round;
    }
    EXPECT_LT(lying->globalPose().p.y, 0.15f);
    EXPECT_LT(box->globalPose().p.y, 0.15f);
}

// What a scene takes from Bullet as it is made, before any body: its pools
// are made whole with it, so this is memory the program keeps resident for
// the scene's life (its step records are some 0.8 MiB of it). Bullet's default
// pools alone came to over 4 MiB.
TEST(SceneMemory, AnEmptySceneTakesUnderTwoMebibytesFromBullet)
{
    BulletAllocationCounter counter;
    const uint64_t before = g_bulletBytes.load();
    {
        TestWorld world;
        EXPECT_LT(g_bulletBytes.load() - before, 2u << 20);
    }
}

} // namespace contactallocation
