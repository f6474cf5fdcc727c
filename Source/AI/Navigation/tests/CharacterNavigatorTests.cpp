#include "CharacterNavigator.h"
#include "FakeNavCharacter.h"
#include "NavController.h"

#include "InputGeom.h"
#include "Pathfinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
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
    EXPECT_TRUE(navigator.HasArrived());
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

// A routine that moves the destination every frame replans the walk as it
// comes in: the walk is not reported over while the locomotion controller
// still walks it (it would be left walking with no one to stop it); a
// fighting shuffle, which never ends by itself, is.
TEST_F(Navigator, AReplannedWalkIsNotOverBeforeItsStopButAShuffleIs)
{
    Build(false);
    for (const uint32_t flags : {0u, uint32_t(CharacterNavigator::kFightingStance)}) {
        character.ClearFlags();
        character.Flag(NavCharacter::kMain, IdleFlag());
        character.position = Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        const Vector3 destination(0.0f, 0.0f, 2.0f, 0.0f);
        navigator.GoTo(destination, ahead, flags);
        navigator.Update(0.02f);
        ASSERT_NE(navigator.GetActiveController(), nullptr) << flags;
        // Walking, a few centimetres short of the end.
        character.ClearFlags();
        character.Flag(NavCharacter::kMain, 4); // LOCOMOTION
        character.Flag(NavCharacter::kMain, 3); // WALKING
        character.position = Vector3(0.0f, 0.0f, 1.93f, 0.0f);
        navigator.SetDestination(destination, ahead);
        navigator.Update(0.02f);
        EXPECT_EQ(navigator.GetState(), flags ? CharacterNavigator::kMoveOver : CharacterNavigator::kMoving) << flags;
        EXPECT_NE(navigator.GetActiveController(), nullptr) << flags;
        EXPECT_EQ(navigator.Stop(), CharacterNavigator::kIdle);
    }
}

// A walk whose character comes no nearer and turns no nearer (blocked, or
// lying where it fell) is over after the stall time, not arrived, and the
// walk it was in is asked to stop; it stays over until it is stopped, and
// the next move starts afresh.
TEST_F(Navigator, AMoveWithNoHeadwayIsOverShortOfItsSpotAfterTheStallTime)
{
    Build(false);
    navigator.GoTo({0.0f, 0.0f, 3.0f}, ahead, 0);
    navigator.Update(0.02f);
    ASSERT_NE(navigator.GetActiveController(), nullptr);
    ASSERT_EQ(navigator.GetActiveController()->GetKind(), NavController::kLocomotion);
    character.ClearFlags();
    character.Flag(NavCharacter::kMain, 4); // LOCOMOTION
    character.Flag(NavCharacter::kMain, 3); // WALKING
    character.requests.clear();
    const float dt = 0.1f;
    float elapsed = 0.0f;
    while (navigator.GetState() == CharacterNavigator::kMoving && elapsed < 2.0f * CharacterNavigator::kStallTime) {
        navigator.Update(dt);
        elapsed += dt;
    }
    EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoveOver);
    EXPECT_GE(elapsed, CharacterNavigator::kStallTime - dt);
    EXPECT_LE(elapsed, CharacterNavigator::kStallTime + 2.0f * dt);
    EXPECT_FALSE(navigator.HasArrived());
    EXPECT_EQ(navigator.GetActiveController(), nullptr);
    EXPECT_TRUE(character.Requested(NavCharacter::Request::Stop));
    // Over for good: nothing is planned or started again.
    navigator.Update(dt);
    EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoveOver);
    EXPECT_EQ(navigator.GetActiveController(), nullptr);
    EXPECT_EQ(navigator.Stop(), CharacterNavigator::kIdle);
    character.ClearFlags();
    character.Flag(NavCharacter::kMain, IdleFlag());
    navigator.GoTo({0.0f, 0.0f, 3.0f}, ahead, 0);
    navigator.Update(dt);
    EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoving);
    EXPECT_NE(navigator.GetActiveController(), nullptr);
}

// A walk asked for while one of the idle variants plays (a yawn, the
// shoelace, a tired or bored idle) is asked of the network at once, as from
// the plain idle: the walk's start leaves the whole idle, the variant with
// it. (It once waited for the variant's clip to end, seconds after the tap.)
// A move that then makes no headway is over after the stall time as any.
TEST_F(Navigator, AWalkAskedForDuringAnIdleVariantIsAskedForAtOnce)
{
    Build(false);
    const struct {
        const char* name;
        uint32_t flag;
    } variants[] = {{"idle variant", 14}, {"tired idle", 15}, {"bored idle", 16}};
    for (const auto& v : variants) {
        character.ClearFlags();
        character.Flag(NavCharacter::kMain, 11); // IDLE
        character.Flag(NavCharacter::kMain, v.flag);
        character.requests.clear();
        navigator.GoTo({0.0f, 0.0f, 3.0f}, ahead, 0);
        navigator.Update(0.02f);
        ASSERT_NE(navigator.GetActiveController(), nullptr) << v.name;
        ASSERT_EQ(navigator.GetActiveController()->GetKind(), NavController::kLocomotion) << v.name;
        const float dt = 0.1f;
        navigator.Update(dt);
        EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoving) << v.name;
        EXPECT_TRUE(character.Requested(NavCharacter::Request::Walk)) << v.name;
        float elapsed = dt;
        while (navigator.GetState() == CharacterNavigator::kMoving && elapsed < 2.0f * CharacterNavigator::kStallTime) {
            navigator.Update(dt);
            elapsed += dt;
        }
        EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoveOver) << v.name;
        EXPECT_LE(elapsed, CharacterNavigator::kStallTime + 2.0f * dt) << v.name;
        EXPECT_EQ(navigator.Stop(), CharacterNavigator::kIdle);
    }
}

// Boxed in by four objects, the character has no way out: the move is over
// at once, not arrived, with nothing started, and it stays where it is. With
// the objects gone the same move is walked; standing on an object (inside
// its footprint) it walks off it.
TEST_F(Navigator, AMoveBoxedInByObjectsIsOverAtOnceWhereTheCharacterStands)
{
    Build(false);
    const float walls[4][6] = {
        // centre x, y, z, size x, y, z
        {0.0f, 0.5f, 0.5f, 1.2f, 1.0f, 0.2f},
        {0.0f, 0.5f, -0.5f, 1.2f, 1.0f, 0.2f},
        {0.5f, 0.5f, 0.0f, 0.2f, 1.0f, 1.2f},
        {-0.5f, 0.5f, 0.0f, 0.2f, 1.0f, 1.2f},
    };
    uint32_t refs[4] = {};
    for (int i = 0; i < 4; ++i) {
        refs[i] = pathfinder.AddBoxObstacle(walls[i], walls[i][3], walls[i][4], walls[i][5], 1);
        ASSERT_NE(refs[i], 0u) << i;
    }
    character.position = Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    navigator.GoTo({0.0f, 0.0f, 3.0f}, ahead, 0);
    navigator.Update(0.02f);
    EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoveOver);
    EXPECT_FALSE(navigator.HasArrived());
    EXPECT_EQ(navigator.GetActiveController(), nullptr);
    EXPECT_EQ(navigator.Stop(), CharacterNavigator::kIdle);

    // Standing on the wall before it, the character walks off.
    character.position = Vector3(0.0f, 0.0f, 0.5f, 0.0f);
    navigator.GoTo({0.0f, 0.0f, 3.0f}, ahead, 0);
    navigator.Update(0.02f);
    EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoving);
    EXPECT_NE(navigator.GetActiveController(), nullptr);
    EXPECT_EQ(navigator.Stop(), CharacterNavigator::kIdle);

    for (const uint32_t ref : refs)
        ASSERT_EQ(pathfinder.RemoveObstacle(ref, 1), 1);
    character.position = Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    navigator.GoTo({0.0f, 0.0f, 3.0f}, ahead, 0);
    navigator.Update(0.02f);
    EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoving);
    ASSERT_NE(navigator.GetActiveController(), nullptr);
    EXPECT_EQ(navigator.GetActiveController()->GetKind(), NavController::kLocomotion);
}

// Headway, however slow, keeps a move going past the stall time.
TEST_F(Navigator, AMoveThatComesNearerGoesOnPastTheStallTime)
{
    Build(false);
    navigator.GoTo({0.0f, 0.0f, 3.0f}, ahead, 0);
    navigator.Update(0.02f);
    character.ClearFlags();
    character.Flag(NavCharacter::kMain, 4); // LOCOMOTION
    character.Flag(NavCharacter::kMain, 3); // WALKING
    for (int32_t i = 0; i < 40; ++i) {
        character.position.z = 0.05f * static_cast<float>(i);
        navigator.Update(0.25f);
        ASSERT_EQ(navigator.GetState(), CharacterNavigator::kMoving) << i;
    }
}

// The walk's authored start goes straight ahead whichever way the path
// leaves: sent behind itself, the character first walks away from its spot,
// then turns and comes back, slowly at the end of a walk, for longer than
// the stall time before it is as near as it set out. Coming nearer all that
// while is headway; the move goes on until the character is there.
// A character that comes and goes about one place is still over in the end.
TEST_F(Navigator, AWalkThatSetsOffAwayAndComesBackIsNotStalled)
{
    Build(false);
    const struct {
        const char* name;
        // The character's z at a time (s) since the walk began.
        float (*z)(float t);
        bool stalls;
    } cases[] = {
        {"away for 2 s, then back at 0.15 m/s",
         [](float t) { return t < 2.0f ? 0.25f * t : 0.5f - 0.15f * (t - 2.0f); }, false},
        {"to and fro by 0.2 m, a second each way",
         [](float t) {
             const float phase = std::fmod(t, 2.0f);
             return phase < 1.0f ? 0.2f * phase : 0.2f * (2.0f - phase);
         },
         true},
    };
    for (const auto& c : cases) {
        character.position = Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        character.Face(0.0f, 1.0f);
        character.ClearFlags();
        character.Flag(NavCharacter::kMain, IdleFlag());
        navigator.GoTo({0.0f, 0.0f, -2.0f}, ahead, 0);
        navigator.Update(0.02f);
        ASSERT_NE(navigator.GetActiveController(), nullptr) << c.name;
        ASSERT_EQ(navigator.GetActiveController()->GetKind(), NavController::kLocomotion) << c.name;
        character.ClearFlags();
        character.Flag(NavCharacter::kMain, 4); // LOCOMOTION
        character.Flag(NavCharacter::kMain, 3); // WALKING
        const float dt = 0.1f;
        float t = 0.0f;
        // Until the first case's character is 1 m from its spot.
        for (; t < 12.0f && navigator.GetState() == CharacterNavigator::kMoving; t += dt) {
            character.position.z = c.z(t);
            navigator.Update(dt);
        }
        if (c.stalls) {
            EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoveOver) << c.name;
            EXPECT_FALSE(navigator.HasArrived()) << c.name;
        } else {
            EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoving) << c.name << " at " << t << " s";
            EXPECT_NE(navigator.GetActiveController(), nullptr) << c.name;
        }
        EXPECT_EQ(navigator.Stop(), CharacterNavigator::kIdle);
    }
}

// The steps on the spot do not always set the last centimetres right:
// once a move has used them and the character stands within the settle
// tolerance, it is over and arrived; farther off it steps again.
TEST_F(Navigator, AfterItsStepsAMoveNearEnoughIsOverAndArrived)
{
    Build(false);
    const struct {
        float distance;
        bool settles;
    } cases[] = {{0.2f, true}, {0.5f, false}};
    for (const auto& c : cases) {
        character.position = Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        navigator.GoTo({0.0f, 0.0f, c.distance}, ahead, 0);
        for (int32_t step = 0; step < CharacterNavigator::kMaxTries; ++step) {
            character.ClearFlags();
            character.Flag(NavCharacter::kMain, 11); // IDLE
            navigator.Update(0.02f);
            ASSERT_NE(navigator.GetActiveController(), nullptr) << c.distance;
            ASSERT_EQ(navigator.GetActiveController()->GetKind(), NavController::kStrafe);
            navigator.Update(0.02f);
            // The step plays and ends back in the idle, where it began.
            character.ClearFlags();
            character.Flag(NavCharacter::kUnion, 10); // SHUFFLING
            navigator.Update(0.02f);
            character.ClearFlags();
            character.Flag(NavCharacter::kDestination, 11);
            navigator.Update(0.02f);
            character.ClearFlags();
            character.Flag(NavCharacter::kMain, 11);
            navigator.Update(0.02f);
            ASSERT_EQ(navigator.GetActiveController(), nullptr) << c.distance << " step " << step;
            ASSERT_EQ(navigator.GetState(), CharacterNavigator::kMoving);
        }
        navigator.Update(0.02f);
        if (c.settles) {
            EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoveOver);
            EXPECT_TRUE(navigator.HasArrived());
            EXPECT_EQ(navigator.GetActiveController(), nullptr);
        } else {
            EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoving);
            EXPECT_NE(navigator.GetActiveController(), nullptr);
        }
        EXPECT_EQ(navigator.Stop(), CharacterNavigator::kIdle);
        EXPECT_FALSE(navigator.HasArrived());
    }
}

// The walk's stop ends with a short root-motion correction onto the spot:
// the arrival is tested once it has run, not while the character is still
// carried and turned (nor is a new walk planned meanwhile).
TEST_F(Navigator, TheArrivalWaitsForTheStopsCorrection)
{
    Build(false);
    navigator.GoTo({0.0f, 0.0f, 1.0f}, ahead, 0);
    navigator.Update(0.02f);
    ASSERT_NE(navigator.GetActiveController(), nullptr);
    ASSERT_EQ(navigator.GetActiveController()->GetKind(), NavController::kLocomotion);
    character.ClearFlags();
    character.Flag(NavCharacter::kMain, 4); // LOCOMOTION
    character.position = Vector3(0.0f, 0.0f, 1.0f, 0.0f);
    navigator.Update(0.02f); // the stop, with its correction
    ASSERT_TRUE(character.Requested(NavCharacter::Request::Stop));
    character.Face(1.0f, 0.0f); // turned a quarter off, for now
    character.rootMotionRunning = true;
    navigator.Update(0.02f); // the walk is done
    EXPECT_EQ(navigator.GetActiveController(), nullptr);
    for (int32_t i = 0; i < 10; ++i) {
        navigator.Update(0.02f);
        EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoving);
        EXPECT_EQ(navigator.GetActiveController(), nullptr);
    }
    // The correction has turned it to the facing.
    character.Face(0.0f, 1.0f);
    character.rootMotionRunning = false;
    navigator.Update(0.02f);
    EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoveOver);
    EXPECT_TRUE(navigator.HasArrived());
}

// Step after step that leaves the character where it was (lying where it
// fell, say): planning again is no headway, and the move is over, short of
// its spot, once the stall time has passed.
TEST_F(Navigator, StepsThatChangeNothingEndTheMoveAfterTheStallTime)
{
    Build(false);
    navigator.GoTo({0.0f, 0.0f, 0.5f}, ahead, 0);
    const float dt = 0.25f;
    float elapsed = 0.0f;
    int32_t steps = 0;
    while (navigator.GetState() == CharacterNavigator::kMoving && elapsed < 4.0f * CharacterNavigator::kStallTime) {
        for (const auto& [set, flag] : {std::pair{NavCharacter::kMain, 11u}, std::pair{NavCharacter::kMain, 11u},
                                        std::pair{NavCharacter::kUnion, 10u},
                                        std::pair{NavCharacter::kDestination, 11u},
                                        std::pair{NavCharacter::kMain, 11u}}) {
            character.ClearFlags();
            character.Flag(set, flag);
            navigator.Update(dt);
            elapsed += dt;
            if (navigator.GetState() != CharacterNavigator::kMoving)
                break;
        }
        ++steps;
    }
    EXPECT_EQ(navigator.GetState(), CharacterNavigator::kMoveOver);
    EXPECT_FALSE(navigator.HasArrived());
    EXPECT_GT(steps, CharacterNavigator::kMaxTries);
    EXPECT_LE(elapsed, CharacterNavigator::kStallTime + 2.0f);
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
    // Over, but not there: the routine must not take it for an arrival.
    EXPECT_FALSE(navigator.HasArrived());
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
