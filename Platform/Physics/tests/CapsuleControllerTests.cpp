#include "PhysicsTestWorld.h"

#include "platform/physics/CharacterController.h"
#include "TestMaths.h"

#include <cmath>

using tavtest::kPi;

namespace physicstest {
namespace {

constexpr float kRadius = 0.3f, kHeight = 1.0f, kSkin = 0.05f;
// The centre of a controller standing on a surface at y = 0.
constexpr float kStandY = kSkin + kRadius + 0.5f * kHeight;
struct ControllerWorld
{
    TestWorld w;
    ControllerManager* manager = nullptr;
    CapsuleController* controller = nullptr;
    ControllerFilters filters;

    explicit ControllerWorld(const Vec3& start, ControllerHitReport* report = nullptr)
    {
        manager = w.physics->createControllerManager(*w.scene);
        CapsuleControllerDesc desc;
        desc.position = start;
        desc.radius = kRadius;
        desc.height = kHeight;
        desc.contactOffset = kSkin;
        desc.stepOffset = 0.3f;
        desc.slopeLimit = std::cos(45.0f * kPi / 180.0f);
        desc.material = w.material;
        desc.reportCallback = report;
        controller = manager->createController(desc);
    }
    ~ControllerWorld() { manager->release(); }

    uint8_t moves(int count, const Vec3& each)
    {
        uint8_t flags = 0;
        for (int i = 0; i < count; ++i)
        {
            flags = controller->move(each, 1e-4f, 1.0f / 60.0f, filters);
            w.step();
        }
        return flags;
    }
};

struct Hits final : ControllerHitReport
{
    std::vector<Shape*> shapes;
    void onShapeHit(const ControllerShapeHit& hit) override { shapes.push_back(hit.shape); }
};

TEST(CapsuleControllerTest, FallsOntoGroundKeepsItsSkinAndWalks)
{
    Hits hits;
    ControllerWorld cw({0, 2, 0}, &hits);
    ASSERT_NE(cw.controller, nullptr);
    Shape* ground = nullptr;
    cw.w.ground()->getShapes({&ground, 1});
    EXPECT_EQ(cw.moves(20, {0, -0.2f, 0}), ControllerCollision::Down);
    EXPECT_NEAR(cw.controller->position().y, kStandY, 2e-3f);
    EXPECT_NEAR(cw.controller->footPosition().y, 0.0f, 2e-3f);
    ControllerState state;
    cw.controller->state(state);
    EXPECT_EQ(state.touchedShape, ground);
    ASSERT_FALSE(hits.shapes.empty());
    EXPECT_EQ(hits.shapes.back(), ground);

    EXPECT_EQ(cw.moves(20, {0.05f, -0.01f, 0}), ControllerCollision::Down);
    EXPECT_NEAR(cw.controller->position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(cw.controller->position().y, kStandY, 2e-3f);
    // The kinematic capsule follows.
    EXPECT_NEAR(cw.controller->actor()->globalPose().p.x, 1.0f, 1e-3f);
}

// A controller placed overlapping a wall is first pushed out the shortest
// way, then walks into the wall and is stopped by it.
TEST(CapsuleControllerTest, StartingInsideAWallIsPushedOutThenStoppedByIt)
{
    ControllerWorld cw({0.9f, kStandY, 0});
    cw.w.ground();
    cw.w.staticBox({1, 2, 0}, {0.5f, 2, 2});
    const uint8_t flags = cw.moves(40, {0.05f, -0.01f, 0});
    EXPECT_TRUE(flags & ControllerCollision::Sides);
    EXPECT_TRUE(flags & ControllerCollision::Down);
    EXPECT_LE(cw.controller->position().x, 0.5f - kRadius);
    EXPECT_GT(cw.controller->position().x, 0.5f - kRadius - 2.0f * kSkin);
    EXPECT_NEAR(cw.controller->position().y, kStandY, 2e-3f);
}

TEST(CapsuleControllerTest, ClimbsStepsBelowTheStepOffsetOnly)
{
    struct Case
    {
        float stepHeight;
        bool climbed;
    };
    for (const Case& c : {Case{0.2f, true}, Case{0.6f, false}})
    {
        SCOPED_TRACE(c.stepHeight);
        ControllerWorld cw({0, 2, 0});
        cw.w.ground();
        // The step's face is at x = 1.
        cw.w.staticBox({2.0f, 0.5f * c.stepHeight, 0}, {1.0f, 0.5f * c.stepHeight, 2.0f});
        cw.moves(20, {0, -0.2f, 0});
        const uint8_t flags = cw.moves(30, {0.05f, -0.02f, 0});
        if (c.climbed)
        {
            EXPECT_EQ(flags, ControllerCollision::Down);
            EXPECT_NEAR(cw.controller->position().y, c.stepHeight + kStandY, 3e-3f);
            EXPECT_NEAR(cw.controller->position().x, 1.5f, 1e-2f);
        }
        else
        {
            EXPECT_TRUE(flags & ControllerCollision::Sides);
            EXPECT_NEAR(cw.controller->position().y, kStandY, 3e-3f);
            EXPECT_NEAR(cw.controller->position().x, 1.0f - kRadius - kSkin, 3e-3f);
        }
    }
}

TEST(CapsuleControllerTest, WalksUpGentleSlopesAndSlidesOffSteepOnes)
{
    struct Case
    {
        float degrees;
        bool walkable;
    };
    for (const Case& c : {Case{30.0f, true}, Case{60.0f, false}})
    {
        SCOPED_TRACE(c.degrees);
        ControllerWorld cw({0, 3, 0});
        // A slab whose top face passes through the origin, rising towards +x.
        const float a = c.degrees * kPi / 180.0f;
        const Vec3 normal{-std::sin(a), std::cos(a), 0};
        RigidStatic* slope = cw.w.physics->createRigidStatic({normal * -0.5f, Quat::fromAxisAngle({0, 0, 1}, a)});
        slope->createShape(BoxGeometry{{6.0f, 0.5f, 2.0f}}, *cw.w.material);
        cw.w.scene->addActor(*slope);
        if (c.walkable)
        {
            cw.moves(30, {0, -0.2f, 0});
            const Vec3 before = cw.controller->position();
            const uint8_t flags = cw.moves(20, {0.05f, -0.05f, 0});
            const Vec3 after = cw.controller->position();
            EXPECT_EQ(flags, ControllerCollision::Down);
            EXPECT_NEAR(after.x - before.x, 1.0f, 0.05f);
            EXPECT_NEAR(after.y - before.y, std::tan(a) * (after.x - before.x), 0.05f);
        }
        else
        {
            const uint8_t flags = cw.moves(30, {0, -0.2f, 0});
            EXPECT_TRUE(flags & ControllerCollision::Sides);
            EXPECT_FALSE(flags & ControllerCollision::Down);
            // Downhill is −x; the capsule stays on the surface's side.
            EXPECT_LT(cw.controller->position().x, -0.5f);
            const Vec3 p = cw.controller->position();
            EXPECT_GT(p.dot(normal), kRadius);
        }
    }
}

TEST(CapsuleControllerTest, CeilingStopsAndSetsUp)
{
    ControllerWorld cw({0, 2, 0});
    cw.w.ground();
    cw.w.staticBox({0, 3.0f, 0}, {2, 0.5f, 2});  // underside at 2.5
    cw.moves(20, {0, -0.2f, 0});
    const uint8_t flags = cw.moves(5, {0, 0.5f, 0});
    EXPECT_TRUE(flags & ControllerCollision::Up);
    EXPECT_NEAR(cw.controller->position().y, 2.5f - (kStandY), 3e-3f);
}

TEST(CapsuleControllerTest, RidesAMovingPlatform)
{
    ControllerWorld cw({0, 2, 0});
    RigidDynamic* platform = cw.w.dynamicBox({0, 0.1f, 0}, {1.0f, 0.1f, 1.0f});
    platform->setKinematic(true);
    cw.moves(20, {0, -0.2f, 0});
    EXPECT_NEAR(cw.controller->position().y, 0.2f + kStandY, 3e-3f);
    for (int i = 1; i <= 30; ++i)
    {
        platform->setKinematicTarget(Transform{Vec3{0.02f * i, 0.1f, 0}});
        cw.w.step();
        cw.controller->move({0, -0.05f, 0}, 1e-4f, 1.0f / 60.0f, cw.filters);
    }
    EXPECT_NEAR(cw.controller->position().x, 0.6f, 1e-3f);
    EXPECT_NEAR(cw.controller->position().y, 0.2f + kStandY, 3e-3f);
}

struct IgnoreShape final : QueryFilterCallback
{
    const Shape* ignored = nullptr;
    HitType preFilter(const FilterData&, const Shape& shape, uint16_t) override
    {
        return &shape == ignored ? HitType::None : HitType::Block;
    }
};

TEST(CapsuleControllerTest, PreFilterLetsItPassThroughAShape)
{
    ControllerWorld cw({0, 2, 0});
    Shape* floor = nullptr;
    cw.w.staticBox({0, 1.0f, 0}, {2, 0.1f, 2})->getShapes({&floor, 1});
    cw.w.ground();
    IgnoreShape ignore;
    ignore.ignored = floor;
    cw.filters.filterCallback = &ignore;
    cw.moves(20, {0, -0.2f, 0});
    EXPECT_NEAR(cw.controller->position().y, kStandY, 3e-3f);
    cw.filters.filterFlags = QueryFlag::Static;  // the pre-filter is not asked
    cw.controller->setPosition({0, 2, 0});
    cw.moves(20, {0, -0.2f, 0});
    EXPECT_NEAR(cw.controller->position().y, 1.1f + kStandY, 3e-3f);
}

TEST(CapsuleControllerTest, ResizeKeepsTheFoot)
{
    ControllerWorld cw({0, 2, 0});
    cw.w.ground();
    cw.moves(20, {0, -0.2f, 0});
    cw.controller->resize(0.4f);
    EXPECT_NEAR(cw.controller->footPosition().y, 0.0f, 3e-3f);
    EXPECT_NEAR(cw.controller->position().y, kSkin + kRadius + 0.2f, 3e-3f);
    Shape* shape = nullptr;
    cw.controller->actor()->getShapes({&shape, 1});
    EXPECT_NEAR(std::get<CapsuleGeometry>(shape->geometry()).halfHeight, 0.2f * 0.8f, 1e-6f);
}

TEST(CapsuleControllerTest, BadDescriptionIsRefused)
{
    TestWorld w;
    ControllerManager* manager = w.physics->createControllerManager(*w.scene);
    CapsuleControllerDesc desc;
    EXPECT_EQ(manager->createController(desc), nullptr);  // no material
    desc.material = w.material;
    desc.radius = 0.0f;
    EXPECT_EQ(manager->createController(desc), nullptr);
    desc.radius = 0.5f;
    EXPECT_NE(manager->createController(desc), nullptr);
    EXPECT_EQ(manager->controllerCount(), 1u);
    manager->release();
}

} // namespace
} // namespace physicstest
