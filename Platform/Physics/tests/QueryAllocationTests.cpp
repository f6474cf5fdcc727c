// Scene queries run every step (the trampoline's swept mat, the controller's
// sweeps, the characters' rays): once warm they allocate nothing, neither
// through operator new nor through Bullet's own allocator.

#include "BulletAllocationCount.h"
#include "PhysicsTestWorld.h"

#include "CountingNew.h"

#include "platform/physics/GeometryQueries.h"
#include "platform/physics/Queries.h"

#include <optional>
#include <span>
#include <vector>

namespace {

using namespace physicstest;

// Counts both kinds of allocation between construction and Count.
class AllocationCount {
public:
    AllocationCount() : m_news(TavTest::newCalls()), m_bullet(g_bulletAllocations.load()) {}
    uint64_t News() const { return TavTest::newCalls() - m_news; }
    uint64_t Bullet() const { return g_bulletAllocations.load() - m_bullet; }

private:
    uint64_t m_news;
    uint64_t m_bullet;
};

// 32 small boxes resting under a wide flat box that is swept up through
// them, as the trampoline sweeps its mat.
class QueryAllocation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Bullet frees through the function it allocated with: set before
        // the world makes anything.
        counter.emplace();
        world = std::make_unique<TestWorld>();
        world->scene->setGravity(Vec3{});
        for (int i = 0; i < 32; ++i) {
            const Vec3 at{-0.5f + 0.15f * float(i % 8), 0.26f, -0.3f + 0.15f * float(i / 8)};
            RigidDynamic* box = world->dynamicBox(at, Vec3{0.05f, 0.05f, 0.05f});
            Shape* shape = nullptr;
            box->getShapes({&shape, 1});
            shape->setQueryFilterData(FilterData{0x2, 0, 0, 0x100000});
        }
    }
    void TearDown() override
    {
        world.reset();
        counter.reset();
    }

    int32_t Sweep(const Geometry& geometry, QueryHit (&hits)[64]) const
    {
        bool blocked = false;
        return world->scene->sweepMultiple(geometry, Transform{Vec3{0.0f, 0.21348f, 0.0f}}, Vec3{0.0f, 1.0f, 0.0f},
                                           0.3f, 0x37, hits, blocked);
    }

    std::optional<BulletAllocationCounter> counter;
    std::unique_ptr<TestWorld> world;
};

TEST_F(QueryAllocation, AWarmSweepThroughThirtyTwoShapesAllocatesNothing)
{
    struct Case {
        const char* name;
        Geometry geometry;
    };
    const Case cases[] = {
        {"box", BoxGeometry{Vec3{0.85f, 0.075f, 0.85f}}},
        {"sphere", SphereGeometry{0.9f}},
        {"capsule", CapsuleGeometry{0.3f, 0.9f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryHit hits[64];
        const int32_t warm = Sweep(c.geometry, hits);
        ASSERT_GT(warm, 0);
        const AllocationCount count;
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(Sweep(c.geometry, hits), warm);
        EXPECT_EQ(count.News(), 0u);
        EXPECT_EQ(count.Bullet(), 0u);
    }
}

// A probe whose size changes with every query (more sizes than the scene
// keeps shapes for) still allocates nothing once each kind has been swept
// once, and each sweep has the size it asked for: the small ones find only
// the box at the start, the large ones all of them.
TEST_F(QueryAllocation, SweepsOfEverChangingSizesAllocateNothingAndTakeTheirOwnSize)
{
    struct Case {
        const char* name;
        Geometry (*sized)(float);
    };
    const Case cases[] = {
        {"box", [](float s) -> Geometry { return BoxGeometry{Vec3{s, 0.075f, s}}; }},
        {"sphere", [](float s) -> Geometry { return SphereGeometry{s}; }},
        {"capsule", [](float s) -> Geometry { return CapsuleGeometry{s, 0.9f * s}; }},
    };
    QueryHit hits[64];
    int32_t all[3];
    int32_t few[3];
    for (size_t k = 0; k < std::size(cases); ++k) {
        all[k] = Sweep(cases[k].sized(0.9f), hits);
        few[k] = Sweep(cases[k].sized(0.01f), hits);
        ASSERT_EQ(all[k], 32) << cases[k].name;
        ASSERT_GT(few[k], 0) << cases[k].name;
        ASSERT_LT(few[k], all[k]) << cases[k].name;
    }
    const AllocationCount count;
    for (int i = 0; i < 40; ++i)
        for (size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(cases[k].name);
            const bool large = i % 2 == 0;
            const float size = large ? 0.9f + 0.002f * float(i) : 0.01f + 0.00005f * float(i);
            ASSERT_EQ(Sweep(cases[k].sized(size), hits), large ? all[k] : few[k]) << size;
        }
    EXPECT_EQ(count.News(), 0u);
    EXPECT_EQ(count.Bullet(), 0u);
}

// A query that meets more shapes than any query before it (a character's
// probe coming up to a heap of crates, a sweep over a crowd) allocates
// nothing either: warm on a query meeting one small box, a sphere over 300
// of them and a flat box swept down onto their tops each find them all.
TEST_F(QueryAllocation, AQueryMeetingMoreShapesThanAnyBeforeAllocatesNothing)
{
    constexpr int kColumns = 20;
    constexpr int kRows = 15;
    const Vec3 corner{10.0f, 0.26f, 0.0f};
    const Vec3 middle{corner.x + 0.075f * float(kColumns - 1), corner.y, corner.z + 0.075f * float(kRows - 1)};
    std::vector<QueryHit> hits(512);
    struct Case {
        const char* name;
        int32_t (*query)(const Scene&, const Vec3& at, float reach, std::span<QueryHit>);
    };
    const Case cases[] = {
        {"overlapping sphere",
         [](const Scene& scene, const Vec3& at, float reach, std::span<QueryHit> out) {
             return scene.overlapMultiple(SphereGeometry{reach}, Transform{at}, out);
         }},
        {"flat box swept down",
         [](const Scene& scene, const Vec3& at, float reach, std::span<QueryHit> out) {
             bool blocked = false;
             return scene.sweepMultiple(BoxGeometry{Vec3{reach, 0.01f, reach}}, Transform{Vec3{at.x, at.y + 0.5f, at.z}},
                                        Vec3{0.0f, -1.0f, 0.0f}, 0.5f, 0x37, out, blocked);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each in a scene of its own, whose queries have met one box at most.
        world.reset();
        world = std::make_unique<TestWorld>();
        world->scene->setGravity(Vec3{});
        for (int i = 0; i < kColumns * kRows; ++i)
            world->dynamicBox(
                Vec3{corner.x + 0.15f * float(i % kColumns), corner.y, corner.z + 0.15f * float(i / kColumns)},
                Vec3{0.05f, 0.05f, 0.05f});
        ASSERT_EQ(c.query(*world->scene, corner, 0.01f, hits), 1);
        const AllocationCount count;
        EXPECT_EQ(c.query(*world->scene, middle, 1.8f, hits), kColumns * kRows);
        EXPECT_EQ(count.News(), 0u);
        EXPECT_EQ(count.Bullet(), 0u);
    }
}

TEST_F(QueryAllocation, TheSweepsHitsComeNearestFirstAndTheSameEachTime)
{
    // The boxes the swept box starts in come first (at 0), then the rest by
    // distance; the order of equal distances is the scene's, every time.
    QueryHit first[64];
    QueryHit again[64];
    const int32_t count = Sweep(BoxGeometry{Vec3{0.85f, 0.075f, 0.85f}}, first);
    ASSERT_EQ(count, 32);
    ASSERT_EQ(Sweep(BoxGeometry{Vec3{0.85f, 0.075f, 0.85f}}, again), count);
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0)
        {
            EXPECT_LE(first[i - 1].distance, first[i].distance) << i;
        }
        EXPECT_EQ(first[i].actor, again[i].actor) << i;
    }
}

} // namespace

// A body's probe swept at one shape every step, and the ray that follows it
// when it starts inside: once each pair of kinds has been queried, the
// sphere at a box, at a capsule and at a scaled convex hull allocate
// nothing, whatever the sphere's size, and still hit where they hit warm.
TEST_F(QueryAllocation, WarmSweepsAndRaysAtOneShapeAllocateNothing)
{
    const Vec3 corners[] = {{-0.3f, -0.2f, -0.25f}, {0.3f, -0.2f, -0.25f}, {0.3f, 0.2f, -0.25f},
                            {-0.3f, 0.2f, -0.25f},  {-0.3f, -0.2f, 0.25f}, {0.3f, -0.2f, 0.25f},
                            {0.3f, 0.2f, 0.25f},    {-0.3f, 0.2f, 0.25f},  {0.0f, 0.35f, 0.0f}};
    ConvexMesh* hull = world->cookHull(corners);
    ASSERT_NE(hull, nullptr);
    struct Case {
        const char* name;
        Geometry target;
    };
    const Case cases[] = {
        {"box", BoxGeometry{Vec3{0.3f, 0.2f, 0.25f}}},
        {"capsule", CapsuleGeometry{0.2f, 0.3f}},
        {"hull", ConvexMeshGeometry{hull, MeshScale{Vec3{1.5f, 1.0f, 1.0f}, Quat{}}}},
    };
    const Transform at{Vec3{0.0f, 0.5f, 2.0f}};
    const auto sweepAt = [&](const Geometry& target, float radius, QueryHit& hit) {
        return geometry::sweep(Vec3{0.0f, 0.0f, -1.0f}, 3.0f, SphereGeometry{radius}, Transform{Vec3{0.0f, 0.5f, 4.0f}},
                               target, at, hit);
    };
    const auto rayAt = [&](const Geometry& target, QueryHit& hit) {
        return geometry::raycast(Vec3{0.0f, 0.5f, 4.0f}, Vec3{0.0f, 0.0f, -1.0f}, target, at, 3.0f, HitFlag::Default, hit);
    };
    float warmSweep[3];
    float warmRay[3];
    for (size_t k = 0; k < std::size(cases); ++k) {
        QueryHit hit;
        ASSERT_TRUE(sweepAt(cases[k].target, 0.1f, hit)) << cases[k].name;
        warmSweep[k] = hit.distance;
        ASSERT_TRUE(rayAt(cases[k].target, hit)) << cases[k].name;
        warmRay[k] = hit.distance;
        ASSERT_GT(warmSweep[k], 0.0f) << cases[k].name;
        ASSERT_LT(warmSweep[k], warmRay[k]) << cases[k].name;
    }
    const AllocationCount count;
    for (int i = 0; i < 20; ++i)
        for (size_t k = 0; k < std::size(cases); ++k) {
            QueryHit hit;
            ASSERT_TRUE(sweepAt(cases[k].target, i % 2 ? 0.1f : 0.2f, hit)) << cases[k].name;
            if (i % 2)
                EXPECT_FLOAT_EQ(hit.distance, warmSweep[k]) << cases[k].name;
            else
                EXPECT_LT(hit.distance, warmSweep[k]) << cases[k].name;
            ASSERT_TRUE(rayAt(cases[k].target, hit)) << cases[k].name;
            EXPECT_FLOAT_EQ(hit.distance, warmRay[k]) << cases[k].name;
        }
    EXPECT_EQ(count.News(), 0u);
    EXPECT_EQ(count.Bullet(), 0u);
}
