#include "CharacterNavigator.h"
#include "FakeNavCharacter.h"
#include "NavController.h"

#include "InputGeom.h"
#include "Pathfinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace navigation_tests {

using QMP::Vector3;

void AddBox(InputGeom& geometry, float x0, float y0, float z0, float x1, float y1, float z1)
{
    InputGeom box;
    const float matrix[4][4] = {
        {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, (z0 + z1) * 0.5f, 1}};
    const float size[3] = {x1 - x0, y1 - y0, z1 - z0};
    box.createFromBoundingBox(matrix, size);
    const float zero[3] = {};
    geometry.merge(box, zero, nullptr);
}

NavBuildSettings FineSettings()
{
    NavBuildSettings s;
    s.cellSize = 0.1f;
    s.cellHeight = 0.1f;
    s.tileSize = 32.0f;
    s.agentHeight = 2.0f;
    s.agentClimb = 0.5f;
    s.agentRadius = 0.3f;
    return s;
}

class RecordingMarker final : public NavMarker {
public:
    void Activate(const Vector3& c, float radius, float, int32_t fixed, int32_t snap) override
    {
        active = true;
        centre = c;
        activations.push_back({radius, fixed, snap});
    }
    void Deactivate() override { active = false; }
    bool IsActive() const override { return active; }
    Vector3 GetCentre() const override { return centre; }
    void SetCentre(const Vector3& c) override { centre = c; }

    struct Activation {
        float radius;
        int32_t fixed;
        int32_t snap;
    };
    bool active = false;
    Vector3 centre;
    std::vector<Activation> activations;
};

class RecordingInterests final : public NavInterests {
public:
    uint32_t RegisterDestination(const Vector3&) override
    {
        ++live;
        return ++next;
    }
    void Unregister(uint32_t) override { --live; }
    uint32_t next = 0;
    int32_t live = 0;
};

// A 10 m floor (top at y = 0), optionally with a block filling x < 0,
// z > 0; the character at the origin facing +Z, idle.
class Navigator : public testing::Test {
protected:
    void Build(bool withBlock)
    {
        InputGeom geometry;
        AddBox(geometry, -5.0f, -0.2f, -5.0f, 5.0f, 0.0f, 5.0f);
        if (withBlock)
            AddBox(geometry, -5.0f, 0.0f, 0.0f, 0.0f, 2.0f, 5.0f);
        ASSERT_EQ(pathfinder.InitialiseFromGeometry(geometry, FineSettings()), 1);
        ASSERT_EQ(pathfinder.RebuildNavigation(), 1);
    }
    void SetUp() override
    {
        character.Flag(NavCharacter::kMain, IdleFlag());
        navigator.SetPathfinder(&pathfinder);
        navigator.SetMarker(&marker);
        navigator.SetInterests(&interests);
        navigator.InitialiseControllers(nullptr);
    }
    static uint32_t IdleFlag() { return 12; } // IDLE_IDLE

    Pathfinder pathfinder;
    FakeNavCharacter character;
    RecordingMarker marker;
    RecordingInterests interests;
    CharacterNavigator navigator{&character};
    const Vector3 ahead{0.0f, 0.0f, 1.0f, 0.0f};
};

TEST_F(Navigator, AMoveToWhereTheCharacterStandsFacingEndsAtOnce)
{
    Build(false);
    navigator.GoTo({0.0f, 0.0f, 0.0f}, ahead, 0);
    EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoving);
    navigator.Update(0.02f);
    EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoveOver);
    EXPECT_EQ(navigator.GetActiveController(), nullptr);
}

TEST_F(Navigator, TheControllerIsChosenByTheWayLeftAndTheStance)
{
    Build(false);
    const struct {
        float distance;
        uint32_t flags;
        int32_t kind;
    } cases[] = {
        {0.5f, 0u, NavController::kStrafe},
        {1.0f, 0u, NavController::kLocomotion},
        {3.0f, CharacterNavigator::kFightingStance, NavController::kShuffle},
        {0.5f, CharacterNavigator::kFightingStance, NavController::kShuffle},
    };
    for (const auto& c : cases) {
        navigator.GoTo({0.0f, 0.0f, c.distance}, ahead, c.flags);
        navigator.Update(0.02f);
        ASSERT_NE(navigator.GetActiveController(), nullptr) << c.distance;
        EXPECT_EQ(navigator.GetActiveController()->GetKind(), c.kind) << c.distance << " " << c.flags;
        EXPECT_EQ(navigator.GetActiveController(),
                  navigator.GetControllers().GetController(c.kind)); // the same object every move
        EXPECT_EQ(navigator.Stop(), CharacterNavigator::kIdle);
    }
}

TEST_F(Navigator, AWayRoundACornerIsMeasuredAsWalked)
{
    // Two legs of about 0.55 m round the block's corner: the straight-line
    // root of their squares would be under 0.9 m and pick a single step.
    Build(true);
    character.position = Vector3(-0.2f, 0.0f, -0.45f, 0.0f);
    navigator.GoTo({0.45f, 0.0f, 0.2f}, ahead, 0);
    navigator.Update(0.02f);
    ASSERT_NE(navigator.GetActiveController(), nullptr);
    const NavPath& path = navigator.GetPath();
    ASSERT_GE(path.pointCount, 3);
    float squares = 0.0f;
    for (int32_t i = 0; i + 1 < path.pointCount; ++i) {
        const Vector3 d = path.points[i + 1] - path.points[i];
        squares += d.dot(d);
    }
    ASSERT_LT(std::sqrt(squares), 0.9f);
    EXPECT_GE(path.length, 0.9f);
    EXPECT_EQ(navigator.GetActiveController()->GetKind(), NavController::kLocomotion);
}

TEST_F(Navigator, WithoutAPathTheMoveIsOverAtOnce)
{
    // No mesh at all.
    navigator.GoTo({0.0f, 0.0f, 3.0f}, ahead, 0);
    navigator.Update(0.02f);
    EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoveOver);
    EXPECT_EQ(navigator.GetActiveController(), nullptr);
}

TEST_F(Navigator, AHidingDirectMoveComesFromTheCharactersSide)
{
    character.position = Vector3(1.0f, 0.0f, 3.0f, 0.0f);
    navigator.GoTo({0.0f, 0.0f, 0.0f}, ahead, CharacterNavigator::kDirect | CharacterNavigator::kHide);
    ASSERT_EQ(navigator.FollowPath(), 1);
    const NavPath& path = navigator.GetPath();
    ASSERT_EQ(path.pointCount, 3);
    EXPECT_EQ(path.points[1].x, 2.5f);
    EXPECT_EQ(path.points[1].z, 0.0f);
    EXPECT_EQ(path.pointFlags[0], NavPath::kPointStart);
    EXPECT_EQ(path.pointFlags[1], 0);
    EXPECT_EQ(path.pointFlags[2], NavPath::kPointEnd);
    EXPECT_EQ(path.polygonFlags[1], 0xFFFF);
    EXPECT_NEAR(path.length, std::hypot(1.5f, 3.0f) + 2.5f, 1e-4f);
    EXPECT_NEAR(path.squaredLength, path.length * path.length, 1e-3f);
    // Towards a larger z no side point is added.
    navigator.Stop();
    navigator.GoTo({0.0f, 0.0f, 5.0f}, ahead, CharacterNavigator::kDirect | CharacterNavigator::kHide);
    ASSERT_EQ(navigator.FollowPath(), 1);
    EXPECT_EQ(navigator.GetPath().pointCount, 2);
}

TEST_F(Navigator, StopLeavesNothingBehindAndIsSafeToRepeat)
{
    Build(false);
    navigator.GoTo({0.0f, 0.0f, 3.0f}, ahead, CharacterNavigator::kShowMarker);
    navigator.Update(0.02f);
    EXPECT_TRUE(marker.active);
    EXPECT_EQ(interests.live, 1);
    EXPECT_EQ(navigator.Stop(), CharacterNavigator::kIdle);
    EXPECT_EQ(navigator.Stop(), CharacterNavigator::kIdle);
    EXPECT_EQ(navigator.GetState(), CharacterNavigator::kIdle);
    EXPECT_FALSE(marker.active);
    EXPECT_EQ(interests.live, 0);
    EXPECT_EQ(navigator.GetDestinationInterest(), 0u);
    EXPECT_EQ(navigator.GetActiveController(), nullptr);
    EXPECT_EQ(navigator.GetMoveFlags(), 0u);
    EXPECT_EQ(navigator.GetPath().pointCount, 0);
}

TEST_F(Navigator, TheMarkerShowsOnlyWhenAskedAndNotUnderfoot)
{
    Build(false);
    navigator.GoTo({0.0f, 0.0f, 3.0f}, ahead, 0);
    navigator.Update(0.02f);
    EXPECT_FALSE(marker.active);
    navigator.Stop();
    navigator.GoTo({0.0f, 0.0f, 0.5f}, ahead, CharacterNavigator::kShowMarker);
    navigator.Update(0.02f);
    EXPECT_FALSE(marker.active);
    navigator.Stop();
    navigator.GoTo({0.0f, 0.0f, 3.0f}, ahead, CharacterNavigator::kShowMarker);
    ASSERT_TRUE(marker.active);
    ASSERT_EQ(marker.activations.size(), 1u);
    EXPECT_EQ(marker.activations[0].radius, 0.3f);
    EXPECT_EQ(marker.activations[0].fixed, 1);
    EXPECT_EQ(marker.activations[0].snap, 0);
    // A small move of the destination leaves the ring; a larger one moves it.
    navigator.SetDestination({0.2f, 0.0f, 3.0f}, ahead);
    EXPECT_EQ(marker.centre.x, 0.0f);
    navigator.SetDestination({0.5f, 0.0f, 3.0f}, ahead);
    EXPECT_EQ(marker.centre.x, 0.5f);
    EXPECT_EQ(interests.live, 1);
}

TEST_F(Navigator, AnUnreachableDestinationBecomesTheNearestReachablePoint)
{
    Build(false);
    navigator.GoTo({8.0f, 0.0f, 0.0f}, ahead, 0);
    navigator.Update(0.02f);
    ASSERT_NE(navigator.GetActiveController(), nullptr);
    EXPECT_NEAR(navigator.GetDestination().x, 4.7f, 0.15f);
    EXPECT_EQ(navigator.GetPath().complete, 1);
}

} // namespace navigation_tests
