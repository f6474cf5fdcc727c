/*
 * Puts situations into a fake game view, advances the camera's state machine frame by frame, and
 * checks the numbers its stage, pause and interaction states produce. Tests write to `game`, call
 * Step so the machine picks a state, then read the framer, the stage's bounds or the published
 * frame target. Some then call a state's Update directly, so that one state runs with a chosen
 * time step. Cases in a loop share one machine, so each starts from what the previous one left.
 */
#include "AI/CameraFsmStateFrame.h"
#include "AI/CameraFsmStateStage.h"
#include "AI/CameraFsmStateStageMinigame.h"
#include "AI/CameraFsmStates.h"
#include "Controllers/CameraControllerAccelerate.h"

#include "MainCameraFixture.h"

#include <cmath>

namespace {

using View = CameraGameView;
using M = MainCameraFsm::State;
using F = CameraFsmStateFrame::ChildState;

class StageTest : public MainCameraTest {
protected:
    void SetUp() override
    {
        MainCameraTest::SetUp();
        // Two frames bring the machine to kFrame, the state these tests start from.
        Step(2);
    }
    template <typename T>
    T& Stage(uint32_t index)
    {
        // The cast is unchecked: T must be the class registered at that index of the child
        // machine, and the index must exist, because the pointer is dereferenced at once.
        return static_cast<T&>(*Child().GetState(index));
    }
};

TEST_F(StageTest, TheTumboStageClampsTheCharactersFractionsIntoZeroToOne)
{
    struct Case {
        // NaN fails every ordered comparison, so a clamp has to treat it deliberately; here it
        // must end as 0 and not pass through.
        float width, height, expectedWidth, expectedHeight;
    } cases[] = {{1.3f, -0.2f, 1.0f, 0.0f}, {0.4f, 0.6f, 0.4f, 0.6f}, {std::nanf(""), 2.0f, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        game.characterFraming.objectBounds.widthFraction = c.width;
        game.characterFraming.objectBounds.heightFraction = c.height;
        CameraFsmStateStageTumbo* stage = CameraFsmStateStageTumbo::Create("MinigameDeflect", &Child(), game);
        EXPECT_EQ(stage->stageBounds.widthFraction, c.expectedWidth);
        EXPECT_EQ(stage->stageBounds.heightFraction, c.expectedHeight);
        // The stage was created by hand and never given to the machine, so the loop releases it
        // itself: Deinitialise first, then delete.
        stage->Deinitialise();
        delete stage;
    }
}

TEST_F(StageTest, NavigationWithNoTimePassingKeepsTheFramersSpeeds)
{
    // A moving state, a shown marker and a walking flag are needed together before the machine
    // will enter navigation.
    game.moveState = 1;
    game.markerActive = true;
    game.combinedFlags.set(View::kFlagLocomotion);
    game.destination = Vector4(4, 0, -2, 1);
    game.characterPosition = Vector4(1, 0, 0, 1);
    game.characterVelocity = Vector4(-6, 0, 0, 0);
    // A frame of zero seconds still lets the machine change state, but gives the stage no time to
    // derive a speed from, so 3.0 and 1.5 must survive it.
    Step(1, 0.0f);
    ASSERT_EQ(CurrentChild(), "NavigationPlayer");
    EXPECT_EQ(Framer().acceleration, 3.0f);
    EXPECT_EQ(Framer().maxSpeed, 1.5f);
    EXPECT_EQ(Framer().fieldOfViewFraction, 0.99f);
    // With time passing the framer catches up with the sideways speed.
    auto& stage = Stage<CameraFsmStateStageTumboNavigation>(F::kNavigationPlayer);
    stage.Update(0.5f);
    EXPECT_GT(Framer().maxSpeed, 1.5f);
    // Acceleration is the speed divided by the elapsed time, so full speed is reachable within one
    // update: a speed of 3 over 0.5 s would give 6.
    EXPECT_NEAR(Framer().acceleration, Framer().maxSpeed / 0.5f, 1e-3f);
    // Arrived: the window is still centred on the destination's x.
    game.moveState = View::kMoveArrived;
    stage.Update(0.0f);
    Vector4 centre;
    stage.stageBounds.bounds.GetCentre(&centre);
    const Aabb& character = game.characterFraming.screenBounds.bounds;
    // The window has to cover the character's whole x range and also reach the destination at x =
    // 4, less a small rounding allowance.
    EXPECT_TRUE(stage.stageBounds.bounds.min.x <= character.min.x && stage.stageBounds.bounds.max.x >= character.max.x);
    EXPECT_GE(stage.stageBounds.bounds.max.x, 4.0f - 1e-3f);
}

// Starts with MinigameDummy current, a zone of radius 2 and the item at x = 1, which is exactly
// half a radius from the zone's plane.
class DummyStageTest : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        // A zone at the origin, radius 2: the view plane through it is x = 0.
        View::Zone zone;
        zone.centre = Vector4(0, 0, 0, 1);
        zone.radius = 2.0f;
        View::Zone marker;
        marker.centre = Vector4(0, 0, 0, 1);
        marker.marker = true;
        // The marker comes first and is given no radius, so the limit of 1 that the tests rely on
        // has to come from the second entry.
        game.zones = {marker, zone};
        item = game.Add("Dummy", Vector4(1.0f, 0, 0, 1));
        game.minigameItem = item;
        game.minigameType = MinigameType::kMinigameDummy;
        Step();
        ASSERT_EQ(CurrentChild(), "MinigameDummy");
    }
    DynamicObject* item = nullptr;
};

TEST_F(DummyStageTest, AnItemExactlyHalfARadiusFromTheZonePlaneIsNotFramedApart)
{
    auto& stage = Stage<CameraFsmStateStageDummy>(F::kMinigameDummy);
    // The limit is strict and works on both sides of the plane: 1 and -1 stay unframed, 1.01 is
    // framed. The last case follows a framed one, so it also shows that the record is unlinked
    // again.
    struct Case {
        float x;
        bool framedApart;
    } cases[] = {{1.0f, false}, {-1.0f, false}, {1.01f, true}, {0.2f, false}};
    for (const Case& c : cases) {
        FakeCameraGameView::Slot(item)->root.x = c.x;
        Step();
        EXPECT_EQ(stage.dummyRecord.targetLink.IsLinked(), c.framedApart) << c.x;
        if (c.framedApart)
        {
            EXPECT_EQ(stage.dummyBounds.trackedPoint.x, c.x);
        }
    }
    // Without an item the nearest "Dummy" to the zone's plane is framed.
    game.minigameItem = nullptr;
    game.Add("Dummy", Vector4(5, 0, 0, 1));
    // At 0.5 the item is inside the limit that kept it unframed above, yet it is linked here,
    // because that limit does not hold back a dummy found by the search. The one at x = 5 loses on
    // distance.
    FakeCameraGameView::Slot(item)->root.x = 0.5f;
    Step();
    EXPECT_TRUE(stage.dummyRecord.targetLink.IsLinked());
    EXPECT_EQ(stage.dummyBounds.trackedPoint.x, 0.5f);
}

TEST_F(DummyStageTest, TheDummyPublishesOneDepthIntoBothZOfTheMinigamesBoxAndTheTrampolineOnlyIntoMinZ)
{
    auto& dummy = Stage<CameraFsmStateStageDummy>(F::kMinigameDummy);
    Step();
    // The framing depth is the level box's near z here (the zone is close):
    // both z of the published box take it, the far one included.
    const Aabb& published = game.minigameFrameTarget.box;
    EXPECT_EQ(published.min.z, 12.0f);
    EXPECT_EQ(published.max.z, 12.0f);
    // The stage's own box keeps its farther max z; only the published copy is flattened to a
    // single depth.
    EXPECT_GT(dummy.frameTarget.box.max.z, 12.5f);
    EXPECT_EQ(published.min.x, dummy.frameTarget.box.min.x);

    game.minigameType = MinigameType::kMinigameTrampoline;
    DynamicObject* trampoline = game.Add("Trampoline", Vector4(0.5f, 0, -1, 1));
    game.minigameItem = trampoline;
    Step(2);
    ASSERT_EQ(CurrentChild(), "MinigameTrampoline");
    auto& stage = Stage<CameraFsmStateStageTrampoline>(F::kMinigameTrampoline);
    // Clears what the dummy stage published, so the 12 expected next can only come from the
    // trampoline stage.
    game.minigameFrameTarget = CameraFrameTarget();
    Step();
    EXPECT_EQ(published.min.z, 12.0f);
    EXPECT_EQ(published.max.z, stage.frameTarget.box.max.z);
    EXPECT_GT(published.max.z, 12.5f);
    // A trampoline being touched is dropped from the framer's primaries.
    EXPECT_TRUE(stage.stageRecord.primaryLink.IsLinked());
    FakeCameraGameView::Slot(trampoline)->touched = true;
    Step();
    EXPECT_FALSE(stage.stageRecord.primaryLink.IsLinked());
}

TEST_F(StageTest, PauseHoldsOneSecondWithTheCharacterInViewAndSixtyOutOfView)
{
    struct Case {
        const char* name;
        Aabb box;
        float seconds;
    } cases[] = {
        {"in view", Aabb{Vector4(1, 0, 0, 0), Vector4(2, 1.2f, 0.5f, 0)}, 1.0f},
        {"far off to the side", Aabb{Vector4(100, 0, 0, 0), Vector4(101, 1.2f, 0.5f, 0)}, 60.0f},
    };
    for (const Case& c : cases) {
        game.characterBox = c.box;
        CameraManager::SetMainState(M::kPause);
        Step(1, 0.25f);
        ASSERT_EQ(CurrentIndex(), M::kPause) << c.name;
        // With one second there are 4 quarters: the entering frame plus 4 - 2 = 2 more makes 0.75
        // s, still paused; two further frames make 1.25 s, past the end. For sixty seconds the
        // same sum gives 59.75 s and 60.25 s.
        const int quarters = static_cast<int>(c.seconds * 4.0f);
        Step(quarters - 2, 0.25f);
        EXPECT_EQ(CurrentIndex(), M::kPause) << c.name;
        Step(2, 0.25f);
        EXPECT_EQ(CurrentIndex(), M::kFrame) << c.name;
    }
    // While the collect screen is open Pause has no end of its own.
    game.collectScreenOpen = true;
    game.characterBox = cases[1].box;
    CameraManager::SetMainState(M::kPause);
    // 300 seconds is five times the longer limit, so neither hold time can be what ends Pause
    // here.
    Step(300, 1.0f);
    EXPECT_EQ(CurrentIndex(), M::kPause);
}

TEST_F(StageTest, PausedCoastingLosesFifteenPercentOfItsSpeedEachFrameAndNothingWithoutTime)
{
    CameraManager::SetMainState(M::kPause);
    Step();
    ASSERT_EQ(CurrentIndex(), M::kPause);
    // This vector has length 1, so the expected speeds are plain powers of 0.85: 0.85, 0.7225 and
    // so on.
    MainCamera().velocity = Vector4(0.6f, 0.8f, 0, 0);
    float speed = 1.0f;
    for (int i = 0; i < 5; ++i) {
        Step();
        speed *= 0.85f;
        const Vector4& v = MainCamera().velocity;
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), speed, 1e-4f) << i;
        // The ratio 0.6 / 0.8 stays at 0.75 only if both components shrink by the same factor, so
        // coasting never changes direction.
        EXPECT_NEAR(v.x / v.y, 0.75f, 1e-4f);
    }
    auto& pause = static_cast<CameraFsmStatePause&>(*Main().GetState(M::kPause));
    const float acceleration = pause.decelerate->acceleration;
    MainCamera().velocity = Vector4(3, 0, 0, 0);
    // The velocity has just jumped to 3, but with no elapsed time there is nothing to divide by,
    // so the previous deceleration must be kept.
    pause.Update(0.0f);
    EXPECT_EQ(pause.decelerate->acceleration, acceleration);
}

TEST_F(StageTest, InteractionsFarZFollowsTheCameraDownNeverBackUpAndNeverBelowMinZ)
{
    DynamicObject* crate = game.Add("Crate", Vector4(0, 0, 0, 1));
    // The camera is set high before the state is entered, so the first move, to 15, is already a
    // descent.
    MainCamera().position.z = 20.0f;
    Hold(nullptr, crate);
    Step();
    ASSERT_EQ(CurrentIndex(), M::kInteractionObject);
    auto& state = static_cast<CameraFsmStateInteraction&>(*Main().GetState(M::kInteractionObject));
    const float minZ = state.frameTarget.box.min.z;
    ASSERT_EQ(minZ, 12.0f);
    EXPECT_EQ(CameraManager::GetNewestFrameTarget(), &state.frameTarget);
    struct Move {
        float cameraZ, maxZ;
    } moves[] = {{15.0f, 15.0f}, {18.0f, 15.0f}, {13.0f, 13.0f}, {5.0f, 12.0f}, {30.0f, 12.0f}};
    for (const Move& s : moves) {
        MainCamera().position.z = s.cameraZ;
        state.Update(kFrame);
        EXPECT_EQ(state.frameTarget.box.max.z, s.maxZ) << s.cameraZ;
    }
}

} // namespace
