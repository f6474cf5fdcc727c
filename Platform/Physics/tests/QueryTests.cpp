/*
 * Checks raycasts, sweeps and overlaps against layouts small enough that each expected distance
 * can be worked out by hand. Most tests build a Row of three cubes on the x axis, adjust its
 * filter words, query flags, owner or user data, then ask the scene and compare shape, distance
 * and normal. Where touch and block matter, Row::types stores a HitType in each shape and
 * ByUserData hands it back during the query. The scene is not stepped, so the cubes stay where
 * they were put. The last test also runs the free geometry functions, which take shapes and poses
 * without a scene.
 */
#include "PhysicsTestWorld.h"

#include "platform/physics/GeometryQueries.h"

#include <cmath>

namespace physicstest {
namespace {

// The pre-filter answers what each shape's user data says.
struct ByUserData final : QueryFilterCallback
{
    int calls = 0;
    // The filter data and flags are ignored, so the answer depends on the shape alone; Row::types
    // has to run before a query that uses this filter.
    HitType preFilter(const FilterData&, const Shape& shape, uint16_t) override
    {
        ++calls;
        // The pointer is the enum value itself, stored by Row::types, and must not be
        // dereferenced.
        return static_cast<HitType>(reinterpret_cast<uintptr_t>(shape.userData));
    }
};

// Along +x from the origin: static A at x = 2 (query word0 1), dynamic B at
// x = 4 (word0 2), static C at x = 6 (word0 3); all 1 m cubes.
struct Row
{
    // The description is built by a lambda called on the spot because gravity has to be zero
    // before TestWorld is constructed from it.
    TestWorld w{[] {
        SceneDesc d;
        d.gravity = {0, 0, 0};
        return d;
    }()};
    Shape* a = nullptr;
    Shape* b = nullptr;
    Shape* c = nullptr;

    Row()
    {
        // Half extents of 0.5 put the near faces at x = 1.5, 3.5 and 5.5, the distances the tests
        // expect. getShapes writes the body's shape into the one-element span over the member.
        w.staticBox({2, 0, 0}, {0.5f, 0.5f, 0.5f})->getShapes({&a, 1});
        w.dynamicBox({4, 0, 0}, {0.5f, 0.5f, 0.5f})->getShapes({&b, 1});
        w.staticBox({6, 0, 0}, {0.5f, 0.5f, 0.5f})->getShapes({&c, 1});
        // In bits the words are 01, 10 and 11, so C shares a bit with both others: a query for 2
        // matches B and C but not A.
        a->setQueryFilterData({1, 0, 0, 0});
        b->setQueryFilterData({2, 0, 0, 0});
        c->setQueryFilterData({3, 0, 0, 0});
    }
    // Sets what ByUserData answers for A, B and C. It overwrites all three, so one Row can serve a
    // whole table of cases.
    void types(HitType ta, HitType tb, HitType tc)
    {
        a->userData = reinterpret_cast<void*>(static_cast<uintptr_t>(ta));
        b->userData = reinterpret_cast<void*>(static_cast<uintptr_t>(tb));
        c->userData = reinterpret_cast<void*>(static_cast<uintptr_t>(tc));
    }
};

TEST(QueryTest, RaycastSingleFollowsFlagsAndWordTest)
{
    Row row;
    struct Case
    {
        const char* name;
        QueryFilter filter;
        // A pointer to member lets the table name a shape of any Row; null means the ray should
        // miss.
        Shape* Row::*expected;
        float distance;
    };
    // All-zero query words accept any shape, as the first two cases show. In "static, word 2" A
    // fails because 1 & 2 = 0 and B fails for being dynamic, which leaves C at 5.5. The last case
    // misses because words are compared place by place and the shapes have 0 in the second.
    const Case cases[] = {
        {"everything", {}, &Row::a, 1.5f},
        {"dynamic only", {{}, QueryFlag::Dynamic}, &Row::b, 3.5f},
        {"word 2", {{2, 0, 0, 0}, QueryFlag::Static | QueryFlag::Dynamic}, &Row::b, 3.5f},
        {"static, word 2", {{2, 0, 0, 0}, QueryFlag::Static}, &Row::c, 5.5f},
        {"word 1 in word 1 only", {{0, 1, 0, 0}, QueryFlag::Static | QueryFlag::Dynamic}, nullptr, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QueryHit hit;
        const bool found = row.w.scene->raycastSingle({0, 0, 0}, {1, 0, 0}, 10.0f, HitFlag::Default, hit, c.filter);
        ASSERT_EQ(found, c.expected != nullptr);
        if (!found)
            continue;
        EXPECT_EQ(hit.shape, row.*c.expected);
        EXPECT_EQ(hit.actor, (row.*c.expected)->actor());
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        // The ray starts at the origin along x, so the hit's x equals its distance.
        EXPECT_NEAR(hit.position.x, c.distance, 1e-4f);
        EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
    }
    // A shape without the query flag is not seen.
    row.a->setFlag(ShapeFlag::SceneQuery, false);
    QueryHit hit;
    ASSERT_TRUE(row.w.scene->raycastSingle({0, 0, 0}, {1, 0, 0}, 10.0f, HitFlag::Default, hit));
    EXPECT_EQ(hit.shape, row.b);
    // Nor beyond the ray's length.
    EXPECT_FALSE(row.w.scene->raycastSingle({0, 0, 0}, {1, 0, 0}, 3.0f, HitFlag::Default, hit));
}

// Each case gives the cubes hit types, casts one ray through all three and checks count, blocking
// flag and order.
TEST(QueryTest, RaycastMultipleOrdersTouchesAndEndsAtTheBlock)
{
    Row row;
    ByUserData filter;
    // The PreFilter flag is what brings the callback into play: the callback is passed in all
    // cases, but those without the flag get plain touches.
    const QueryFilter withPre{{}, QueryFlag::Static | QueryFlag::Dynamic | QueryFlag::PreFilter};
    struct Case
    {
        const char* name;
        HitType ta, tb, tc;
        bool usePre;
        size_t capacity;
        // The count includes the block; −1 means there were more hits than room.
        int32_t count;
        bool blocking;
        std::vector<Shape* Row::*> order;
    };
    const auto T = HitType::Touch, B = HitType::Block, N = HitType::None;
    // With touch, block, touch the ray ends at B's face at 3.5, so C at 5.5 is dropped and the
    // count is 2. In "block does not fit" A and B fill the buffer and C is left out, yet blocking
    // is still reported as true.
    const Case cases[] = {
        {"no pre-filter: all touches", T, T, T, false, 8, 3, false, {&Row::a, &Row::b, &Row::c}},
        {"touch, block, touch", T, B, T, true, 8, 2, true, {&Row::a, &Row::b}},
        {"none, touch, block", N, T, B, true, 8, 2, true, {&Row::b, &Row::c}},
        {"all block: the nearest", B, B, B, true, 8, 1, true, {&Row::a}},
        // A buffer too small holds the nearest that fit.
        {"overflow", T, T, T, false, 2, -1, false, {&Row::a, &Row::b}},
        {"block does not fit", T, T, B, true, 2, -1, true, {&Row::a, &Row::b}},
        {"one room", T, B, T, true, 1, -1, true, {&Row::a}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        row.types(c.ta, c.tb, c.tc);
        std::vector<QueryHit> hits(c.capacity);
        // Starts as the opposite of the expected value, so a query that fails to write it is
        // caught.
        bool blocking = !c.blocking;
        const int32_t n = row.w.scene->raycastMultiple({0, 0, 0}, {1, 0, 0}, 10.0f, HitFlag::Default, hits, blocking,
                                                       c.usePre ? withPre : QueryFilter{}, &filter);
        ASSERT_EQ(n, c.count);
        EXPECT_EQ(blocking, c.blocking);
        // Runs over the expected shapes and not n, which is −1 on overflow while the buffer still
        // holds the nearest hits.
        for (size_t i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(hits[i].shape, row.*c.order[i]) << i;
    }
}

TEST(QueryTest, SweepsReportOrSkipInitialOverlaps)
{
    Row row;
    const SphereGeometry ball{0.25f};
    QueryHit hit;
    // From the origin the ball meets A's face at 1.5 − 0.25.
    ASSERT_TRUE(row.w.scene->sweepSingle(ball, Transform{}, {1, 0, 0}, 10.0f, HitFlag::Default, hit));
    EXPECT_EQ(hit.shape, row.a);
    EXPECT_NEAR(hit.distance, 1.25f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    // The position is the contact point on the face, not the ball's centre, which stops at 1.25.
    EXPECT_NEAR(hit.position.x, 1.5f, 1e-3f);

    // Starting inside A: skipped without the flag, a hit at 0 with it.
    const Transform inside{Vec3{2, 0, 0}};
    ASSERT_TRUE(row.w.scene->sweepSingle(ball, inside, {1, 0, 0}, 10.0f, HitFlag::Default, hit));
    EXPECT_EQ(hit.shape, row.b);
    // From x = 2 to B's face at 3.5, less the radius: 1.5 − 0.25.
    EXPECT_NEAR(hit.distance, 1.25f, 1e-3f);
    ASSERT_TRUE(row.w.scene->sweepSingle(ball, inside, {1, 0, 0}, 10.0f,
                                         HitFlag::Default | HitFlag::InitialOverlap, hit));
    EXPECT_EQ(hit.shape, row.a);
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_TRUE(hit.flags & HitFlag::InitialOverlap);
    // An overlap at the start has no face to take a normal from, so the normal is the sweep
    // direction reversed.
    EXPECT_EQ(hit.normal, (Vec3{-1, 0, 0}));

    // Multiple box sweep from inside A with touches: the start overlap is
    // kept only with the keep flag.
    ByUserData filter;
    row.types(HitType::Touch, HitType::Touch, HitType::Touch);
    const QueryFilter withPre{{}, QueryFlag::Static | QueryFlag::Dynamic | QueryFlag::PreFilter};
    const BoxGeometry box{{0.2f, 0.2f, 0.2f}};
    for (bool keep : {false, true})
    {
        SCOPED_TRACE(keep);
        std::vector<QueryHit> hits(8);
        bool blocking = true;
        // InitialOverlap is set in both runs, so the difference between them comes from the keep
        // flag alone.
        const uint16_t flags = HitFlag::Default | HitFlag::InitialOverlap | (keep ? HitFlag::InitialOverlapKeep : 0);
        const int32_t n = row.w.scene->sweepMultiple(box, inside, {1, 0, 0}, 10.0f, flags, hits, blocking, withPre,
                                                     &filter);
        EXPECT_FALSE(blocking);
        // Has to stop the test on a wrong count, as the lines below index from n.
        ASSERT_EQ(n, keep ? 3 : 2);
        if (keep)
        {
            EXPECT_EQ(hits[0].shape, row.a);
        }
        // Counting from the end finds B and C in both runs: at 0 and 1 without A, at 1 and 2 with
        // it.
        EXPECT_EQ(hits[n - 2].shape, row.b);
        EXPECT_NEAR(hits[n - 2].distance, 2.0f - 0.5f - 0.2f, 1e-3f);
        EXPECT_EQ(hits[n - 1].shape, row.c);
    }
}

TEST(QueryTest, CapsuleSweepDownOntoGroundAndOverlaps)
{
    TestWorld w;
    w.ground();
    // A capsule along x (radius 0.3) 2 m up sweeps down to touch at 1.7.
    QueryHit hit;
    // The capsule lies along its local x, so only the radius shortens the drop: 2 − 0.3. The half
    // height of 0.5 plays no part.
    ASSERT_TRUE(w.scene->sweepSingle(CapsuleGeometry{0.3f, 0.5f}, Transform{Vec3{0, 2, 0}}, {0, -1, 0}, 5.0f,
                                     HitFlag::Default, hit));
    EXPECT_NEAR(hit.distance, 1.7f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
}

TEST(QueryTest, OverlapsListEveryShapeOrOverflow)
{
    Row row;
    std::vector<QueryHit> hits(4);
    const SphereGeometry ball{1.2f};
    // The ball spans x = 1.8 to 4.2, which reaches A (up to 2.5) and B (from 3.5) but not C (from
    // 5.5).
    const int32_t n = row.w.scene->overlapMultiple(ball, Transform{Vec3{3, 0, 0}}, hits);
    ASSERT_EQ(n, 2);
    // Overlaps have no distance to sort by, so either order is accepted.
    EXPECT_TRUE((hits[0].shape == row.a && hits[1].shape == row.b) ||
                (hits[0].shape == row.b && hits[1].shape == row.a));
    std::vector<QueryHit> one(1);
    // Two shapes for one place: overflow gives −1, as with raycasts.
    EXPECT_EQ(row.w.scene->overlapMultiple(ball, Transform{Vec3{3, 0, 0}}, one), -1);
    EXPECT_EQ(row.w.scene->overlapMultiple(ball, Transform{Vec3{3, 0, 0}}, hits, {{}, QueryFlag::Dynamic}), 1);
    // A radius of 0.2 spans 2.8 to 3.2 and fits in the gap between A and B.
    EXPECT_EQ(row.w.scene->overlapMultiple(SphereGeometry{0.2f}, Transform{Vec3{3, 0, 0}}, hits), 0);
}

TEST(QueryTest, ClientsSeeOnlyTheirOwnActorsUnlessShared)
{
    Row row;
    // Ownership sits on the actor, not the shape. A query that names no client then passes through
    // A and reaches B.
    row.a->actor()->setOwnerClient(1);
    QueryHit hit;
    ASSERT_TRUE(row.w.scene->raycastSingle({0, 0, 0}, {1, 0, 0}, 10.0f, HitFlag::Default, hit));
    EXPECT_EQ(hit.shape, row.b);
    // The last argument is the asking client; as client 1 the same ray stops at A.
    ASSERT_TRUE(row.w.scene->raycastSingle({0, 0, 0}, {1, 0, 0}, 10.0f, HitFlag::Default, hit, {}, nullptr, 1));
    EXPECT_EQ(hit.shape, row.a);
    // The bit is set for the owning client and opens its actors to queries made by others.
    row.w.scene->setClientBehaviorBits(1, ClientBehavior::VisibleToForeignClients);
    ASSERT_TRUE(row.w.scene->raycastSingle({0, 0, 0}, {1, 0, 0}, 10.0f, HitFlag::Default, hit));
    EXPECT_EQ(hit.shape, row.a);
}

TEST(QueryTest, MeshRaysReportTheTriangleAndGeometryQueriesWork)
{
    TestWorld w;
    const Vec3 quad[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    // The order 0, 2, 1 gives the normal (1,0,1) × (1,0,0) = (0,1,0); swapping two indices would
    // turn the triangle face down and make the rays from above miss.
    const uint16_t idx[] = {0, 2, 1, 0, 3, 2};  // both facing up
    TriangleMesh* mesh = w.cookMesh(quad, idx);
    ASSERT_NE(mesh, nullptr);
    RigidStatic* floor = w.physics->createRigidStatic(Transform{});
    // The scale stretches the unit quad to 4 by 4 m, so the point (3, 1) is (0.75, 0.25) in the
    // mesh's own units.
    const TriangleMeshGeometry g{mesh, {{4, 1, 4}, {}}};
    floor->createShape(g, *w.material);
    w.scene->addActor(*floor);
    QueryHit hit;
    // (3, 1) lies under the x > z half: triangle 0.
    ASSERT_TRUE(w.scene->raycastSingle({3, 2, 1}, {0, -1, 0}, 5.0f, HitFlag::Default, hit));
    EXPECT_EQ(hit.faceIndex, 0);
    EXPECT_NEAR(hit.distance, 2.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    ASSERT_TRUE(w.scene->raycastSingle({1, 2, 3}, {0, -1, 0}, 5.0f, HitFlag::Default, hit));
    EXPECT_EQ(hit.faceIndex, 1);
    // Back faces are not hit.
    EXPECT_FALSE(w.scene->raycastSingle({1, -2, 3}, {0, 1, 0}, 5.0f, HitFlag::Default, hit));

    // The same ray as above without a scene: geometry and pose are passed in directly and the face
    // index must agree.
    ASSERT_TRUE(geometry::raycast({1, 2, 3}, {0, -1, 0}, g, Transform{}, 5.0f, HitFlag::Default, hit));
    EXPECT_EQ(hit.faceIndex, 1);
    ASSERT_TRUE(geometry::sweep({0, -1, 0}, 5.0f, SphereGeometry{0.5f}, Transform{Vec3{2, 2, 2}}, g, Transform{}, hit));
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
    // The centre is 0.2 above the mesh, less than the radius of 0.5, so the sweep starts in
    // overlap. Unlike the scene sweep, this one reports it without being given a flag.
    ASSERT_TRUE(geometry::sweep({0, -1, 0}, 5.0f, SphereGeometry{0.5f}, Transform{Vec3{2, 0.2f, 2}}, g, Transform{},
                                hit));
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_TRUE(hit.flags & HitFlag::InitialOverlap);
    // A sphere geometry misses from inside, hits from outside.
    ASSERT_TRUE(geometry::raycast({-3, 0, 0}, {1, 0, 0}, SphereGeometry{1.0f}, Transform{}, 5.0f, HitFlag::Default,
                                  hit));
    // From x = −3 to the sphere's near side at x = −1.
    EXPECT_NEAR(hit.distance, 2.0f, 1e-4f);
}

} // namespace
} // namespace physicstest
