/*
 * Exercises a minigame's zone: when it relocates, where it goes, how it glides and pulses, how it
 * scales with the level and how active zones are listed. The tests activate a zone and feed it
 * frame times by hand, so its timer and centre can be worked out in advance; the spot picker is
 * called directly. What it reads through global state comes from the fixture: a camera, the
 * current navigation and the level bounds. That state is set up before each test and cleared
 * afterwards, because the current navigation is a bare pointer into the fixture.
 */
#include "Minigames/MinigameZone.h"
#include "FakePlayer.h"

#include "RegisteredMainCamera.h"
#include "GameWorld.h"
#include "InputGeom.h"
#include "Pathfinder.h"
#include "ProfileManager.h"
#include "Progression.h"
#include "StandInLog.h"
#include "PlayerSource.h"

#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr float kZoneOrigin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
// The floor's walkable top.
constexpr float kFloorTop = 0.25f;

// Cells this small keep the navigation's error below the tolerances used here, 0.05 m sideways and
// 0.1 m in height. The radius is three cells, so the walkable area stops 0.3 m short of the
// floor's edge.
NavBuildSettings FineSettings()
{
    NavBuildSettings s;
    s.cellSize = 0.1f;
    s.cellHeight = 0.05f;
    s.tileSize = 32.0f;
    s.agentHeight = 2.0f;
    s.agentClimb = 0.5f;
    s.agentRadius = 0.3f;
    return s;
}

class MinigameZoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standins::Reset();
        BuildFloor(10.0f);
        // Looking down +z from the origin with a 90 degree view.
        GameWorld::ClearLevelBounds();
    }
    void TearDown() override
    {
        Pathfinder::SetCurrent(nullptr);
        GameWorld::ClearLevelBounds();
        standins::Reset();
    }
    // The level's navigation, made current as the level's loading makes
    // it: a floor from x -10 to maxX and z -2 to 14 (the character's radius
    // keeps it 0.3 m from the edges).
    void BuildFloor(float maxX)
    {
        // The current pointer is dropped before the assignment below destroys the old navigation,
        // or it would dangle when the floor is rebuilt in the middle of a test.
        Pathfinder::SetCurrent(nullptr);
        m_pathfinder = std::make_unique<Pathfinder>();
        InputGeom floor;
        // The last row is the box's centre, so the 0.2 m thick slab sits 0.1 m below its top. With
        // maxX 4.5 the centre is x -2.75 and the width 14.5, which spans -10 to 4.5.
        const float matrix[4][4] = {
            {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {(maxX - 10.0f) * 0.5f, kFloorTop - 0.1f, 6.0f, 1}};
        const float size[3] = {maxX + 10.0f, 0.2f, 16.0f};
        ASSERT_EQ(floor.createFromBoundingBox(matrix, size), 1);
        ASSERT_EQ(m_pathfinder->InitialiseFromGeometry(floor, FineSettings()), 1);
        Pathfinder::SetCurrent(m_pathfinder.get());
    }

    // With a 90 degree view the half width equals the depth, so at z 6 the view runs from x -6 to
    // 6. The expected spots rest on this.
    RegisteredMainCamera m_camera{0.0f, 1.5f, 0.0f};
    std::unique_ptr<Pathfinder> m_pathfinder;
};

// Ten seconds pass against an interval of 2 s without a relocation, yet an explicit MoveTo still
// works on a fixed zone. The glide lasts 1.5 s, here taken in two halves.
TEST_F(MinigameZoneTest, FixedZoneNeverRelocatesButGlidesWhenMoved)
{
    MinigameZone zone;
    zone.Activate(kZoneOrigin, 1.0f, 2.0f, true, false);
    for (int i = 0; i < 20; ++i)
        zone.Update(0.5f, standins::GetFakePlayerSource());
    EXPECT_FALSE(zone.IsMoving());
    EXPECT_EQ(zone.GetCentre()[0], 0.0f);
    EXPECT_EQ(zone.GetCentre()[2], 0.0f);

    const float target[4] = {3.0f, 0.0f, 0.0f, 1.0f};
    zone.MoveTo(target);
    zone.Update(0.75f, standins::GetFakePlayerSource()); // half the glide: the ease is exactly halfway
    EXPECT_NEAR(zone.GetCentre()[0], 1.5f, 1e-5f);
    zone.Update(0.75f, standins::GetFakePlayerSource());
    EXPECT_FLOAT_EQ(zone.GetCentre()[0], 3.0f);
    EXPECT_FALSE(zone.IsMoving());
}

// Steps of 0.5 s add up exactly in floating point, so the timer reads 1.5 after three frames and
// meets the 2 s interval on the fourth, not one frame later.
TEST_F(MinigameZoneTest, RelocatesOnTheFrameTheIntervalIsReachedAndRestartsTheTimer)
{
    MinigameZone zone;
    const float start[4] = {0.0f, 0.0f, 6.0f, 1.0f};
    zone.Activate(start, 1.0f, 2.0f, false, false);
    for (int frame = 1; frame <= 3; ++frame) {
        zone.Update(0.5f, standins::GetFakePlayerSource());
        EXPECT_FALSE(zone.IsMoving()) << "frame " << frame;
    }
    zone.Update(0.5f, standins::GetFakePlayerSource());
    EXPECT_TRUE(zone.IsMoving());
    EXPECT_FLOAT_EQ(zone.GetRelocateTimer(), 0.0f);
    // It glides to a spot across the view, on the floor (in 1.5 s, before
    // the next relocation).
    for (int frame = 0; frame < 3; ++frame)
        zone.Update(0.5f, standins::GetFakePlayerSource());
    EXPECT_FALSE(zone.IsMoving());
    // A zone in the middle of the view, at x 0, is sent to the left edge.
    EXPECT_NEAR(zone.GetCentre()[0], -6.0f, 0.05f);
    EXPECT_NEAR(zone.GetCentre()[1], kFloorTop, 0.1f);
}

TEST_F(MinigameZoneTest, WaitsWhileTheTumboIsFlungAbout)
{
    MinigameZone zone;
    zone.Activate(kZoneOrigin, 1.0f, 2.0f, false, false);
    // Another 0.5 s would take the timer to 2.3, past the interval, so without the wait this
    // update would start a move. Instead the timer drops to 1.0 and counts on from there once the
    // state is back to 0.
    zone.SetRelocateTimer(1.8f);
    standins::GetFakePlayer().driveState = 4;
    zone.Update(0.5f, standins::GetFakePlayerSource());
    EXPECT_FLOAT_EQ(zone.GetRelocateTimer(), 1.0f);
    EXPECT_FALSE(zone.IsMoving());
    standins::GetFakePlayer().driveState = 0;
    zone.Update(0.5f, standins::GetFakePlayerSource());
    EXPECT_FLOAT_EQ(zone.GetRelocateTimer(), 1.5f);
}

TEST_F(MinigameZoneTest, PulseSwellsByFivePercentAndSettlesExactly)
{
    MinigameZone zone;
    // The zone is fixed and its interval long, so the pulse is the only thing that changes between
    // updates.
    zone.Activate(kZoneOrigin, 2.0f, 100.0f, true, false);
    zone.StartPulse();
    // An update of no length shows that the pulse starts from the plain radius without a jump.
    zone.Update(0.0f, standins::GetFakePlayerSource());
    EXPECT_FLOAT_EQ(zone.GetShownRadius(), 2.0f);
    zone.Update(0.4f / 6.0f, standins::GetFakePlayerSource()); // the first crest of the sine
    EXPECT_NEAR(zone.GetShownRadius(), 2.1f, 1e-4f);
    zone.Update(1.0f, standins::GetFakePlayerSource());
    EXPECT_FALSE(zone.IsPulsing());
    // Compared exactly: after the pulse the radius must be the base value itself, not a sine that
    // has come close to zero.
    EXPECT_EQ(zone.GetShownRadius(), 2.0f);
}

// The radius loses up to a quarter and the interval up to a half, in proportion to the level, and
// both stop shrinking at level 50. Level 25 gives 3 x 0.875 = 2.625 and 16 x 0.75 = 12.
TEST_F(MinigameZoneTest, LevelScalingShrinksRadiusAndIntervalUpToLevelFifty)
{
    tavtest::TempDir temp;
    TavFile::SetResourceDirectory(temp.Str().c_str());
    TavFile::InitialiseFileSystem();
    ProfileManager::Initialise();
    // A hundred entries, so that level 80 lies inside the table and the cap at 50 is the zone's
    // own.
    std::vector<int32_t> thresholds(100, 10);
    Progression::SetLevelTable(thresholds);

    struct Case {
        int32_t level;
        float radius;
        float interval;
    };
    for (const Case& c : {Case{25, 2.625f, 12.0f}, Case{80, 2.25f, 8.0f}, Case{0, 3.0f, 16.0f}}) {
        Progression::SetLevel(c.level);
        MinigameZone zone;
        zone.SetLevelScaling(true);
        zone.SetScaleRadius(true);
        zone.SetScaleInterval(true);
        zone.SetBaseRadius(3.0f);
        zone.SetBaseInterval(16.0f);
        zone.ApplyLevelScaling();
        EXPECT_FLOAT_EQ(zone.GetRadius(), c.radius) << "level " << c.level;
        EXPECT_FLOAT_EQ(zone.GetShownRadius(), c.radius) << "level " << c.level;
        EXPECT_FLOAT_EQ(zone.GetRelocateInterval(), c.interval) << "level " << c.level;
    }
    // These modules are global and started by this test alone, so it shuts them down itself, in
    // the reverse order of their start.
    Progression::ResetModule();
    ProfileManager::Deinitialise();
    TavFile::ShutdownFileSystem();
}

TEST_F(MinigameZoneTest, ContainsIgnoresHeightAndScalesByFactor)
{
    MinigameZone zone;
    zone.Activate(kZoneOrigin, 2.0f, 2.0f, true, false);
    const float inside[4] = {1.6f, 50.0f, 0.0f, 1.0f};  // 0.8 x radius
    const float outside[4] = {0.0f, 0.0f, 1.8f, 1.0f}; // 0.9 x radius
    // The limit is 2 x 0.85 = 1.7: 1.6 is within it despite the height of 50, and 1.8 is not until
    // the margin of 0.2 widens it.
    EXPECT_TRUE(zone.Contains(inside, 0.0f, 0.85f));
    EXPECT_FALSE(zone.Contains(outside, 0.0f, 0.85f));
    EXPECT_TRUE(zone.Contains(outside, 0.2f, 0.85f));
}

TEST_F(MinigameZoneTest, ActiveListHoldsEachActiveZoneOnceInOrder)
{
    MinigameZone a;
    MinigameZone b;
    {
        MinigameZone c;
        a.Activate(kZoneOrigin, 1.0f, 2.0f, true, false);
        b.Activate(kZoneOrigin, 1.0f, 2.0f, true, false);
        c.Activate(kZoneOrigin, 1.0f, 2.0f, true, false);
        // Activating a listed zone again must not link it twice, so the count stays at 3.
        b.Activate(kZoneOrigin, 1.0f, 2.0f, true, false);
        EXPECT_EQ(MinigameZone::GetActiveCount(), 3);
        b.Deactivate();
        EXPECT_FALSE(b.IsActive());
        ASSERT_EQ(MinigameZone::GetFirstActive(), &a);
        EXPECT_EQ(a.GetNextActive(), &c);
    } // c's destructor leaves the list
    EXPECT_EQ(MinigameZone::GetActiveCount(), 1);
    EXPECT_EQ(a.GetNextActive(), nullptr);
    // The second call finds the zone already out of the list and must leave the count at 0 rather
    // than take it below.
    a.Deactivate();
    a.Deactivate();
    EXPECT_EQ(MinigameZone::GetActiveCount(), 0);
    EXPECT_EQ(MinigameZone::GetFirstActive(), nullptr);
}

// The new spot is scanned from the far edge of the view opposite the zone;
// the view's half width at the zone's depth is tan(fov / 2) x depth. The
// spot is the floor's point there.
TEST_F(MinigameZoneTest, PickPositionCrossesTheViewFromTheOppositeEdge)
{
    struct Case {
        float currentX;
        float expectedX;
    };
    for (const Case& c : {Case{2.0f, -6.0f}, Case{-2.0f, 6.0f}}) {
        // The fourth component is an unusual 7 to show that it is carried over from the current
        // position, not set to 1.
        const float current[4] = {c.currentX, 0.0f, 6.0f, 7.0f};
        float picked[4];
        MinigameZone::PickPosition(current, 1.0f, picked);
        EXPECT_NEAR(picked[0], c.expectedX, 0.05f) << "from x " << c.currentX;
        EXPECT_NEAR(picked[1], kFloorTop, 0.1f);
        EXPECT_NEAR(picked[2], 6.0f, 0.05f);
        EXPECT_EQ(picked[3], 7.0f);
    }
}

TEST_F(MinigameZoneTest, PickPositionKeepsToTheLevelAndNeedsRoomForTheRing)
{
    const float boundsMin[3] = {-4.0f, -10.0f, -50.0f};
    const float boundsMax[3] = {4.0f, 10.0f, 50.0f};
    GameWorld::SetLevelBounds(boundsMin, boundsMax);
    const float current[4] = {-2.0f, 0.0f, 6.0f, 1.0f};
    float picked[4];
    // The first candidate, x 6, is pulled in to the bound at 4. Were candidates outside merely
    // skipped, the first one inside would be 3.6.
    MinigameZone::PickPosition(current, 1.0f, picked);
    EXPECT_NEAR(picked[0], 4.0f, 0.05f);

    // No spot is 20 m from a wall: the zone stays.
    MinigameZone::PickPosition(current, 20.0f, picked);
    EXPECT_EQ(picked[0], -2.0f);
    EXPECT_EQ(picked[1], 0.0f);
    EXPECT_EQ(picked[2], 6.0f);

    // The floor ending at x 4.5: the candidates 6, 5.2, 4.4 and 3.6 are
    // off it or too near its edge for the ring; 2.8 has room.
    GameWorld::ClearLevelBounds();
    BuildFloor(4.5f);
    MinigameZone::PickPosition(current, 1.0f, picked);
    // Candidates lie 12 / 15 = 0.8 m apart, and this is the fifth: 6 - 3.2 = 2.8. The walkable
    // edge is at 4.2, so 3.6 has 0.6 m to spare, too little for a radius of 1, and 2.8 has 1.4 m.
    EXPECT_NEAR(picked[0], 6.0f - 12.0f * 4.0f / 15.0f, 0.05f);
    EXPECT_NEAR(picked[2], 6.0f, 0.05f);

    // No level navigation: the zone stays.
    Pathfinder::SetCurrent(nullptr);
    MinigameZone::PickPosition(current, 1.0f, picked);
    EXPECT_EQ(picked[0], -2.0f);
}

} // namespace
