/*
 * Drives the main camera machine one fixed frame at a time and checks which state it lands in. A
 * test sets fields of the fake game, holds an interaction, lays down a finger or forces a state,
 * then calls Step, which runs CameraManager::Update, and compares the state index. Most tests open
 * with Step(2), since the machine needs one frame for Begin and one to reach Frame. Times are
 * counted in frames of 1/30 s.
 */
#include "AI/MainCameraFsm.h"

#include "AI/CameraFsmStates.h"
#include "CountingNew.h"
#include "MainCameraFixture.h"

namespace {

using View = CameraGameView;
using M = MainCameraFsm::State;

// The array order is the index order, so it also pins the enumerators of M that the other tests
// use as indices.
TEST_F(MainCameraTest, BuildsFourteenStatesInIndexOrderAndBeginsInFrame)
{
    const char* names[] = {"Begin",         "Frame",  "Interaction", "Interaction",  "Pan",
                           "Pause",         "StaticRequest", "StaticRoutine", "Customise", "Object Focus",
                           "Object Placement", "PhotoBomb", "NULL", "End"};
    // This has to be an ASSERT: the loop below reads indices 0 to 13 and must not run on a shorter
    // table.
    ASSERT_EQ(Main().GetStateCount(), 14u);
    for (uint32_t i = 0; i < 14; ++i)
        EXPECT_STREQ(Main().GetState(i)->GetName(), names[i]) << i;
    // Both states are called "Interaction", so the name check can't tell them apart. That is also
    // why the tests compare indices and not names.
    EXPECT_NE(Main().GetState(M::kInteractionCharacter), Main().GetState(M::kInteractionObject));
    // Begin finishes at once and its only transition takes the machine on.
    Step();
    Step();
    EXPECT_EQ(CurrentIndex(), M::kFrame);
    EXPECT_EQ(CurrentChild(), "Frame Default");
    // Every Camera::Start queues Begin again.
    MainCamera().Start();
    Step(2);
    EXPECT_EQ(CurrentIndex(), M::kFrame);
}

TEST_F(MainCameraTest, ACharacterInteractionGoesToTheFirstInteractionStateNeverTheSecond)
{
    Step(2);
    int part = 0;
    // One address serves as both actor and object, so both interaction states could claim the
    // hold; the character's must win.
    HoldInteraction* hold = Hold(&part, &part);
    Step();
    EXPECT_EQ(CurrentIndex(), M::kInteractionCharacter);
    // Let go: straight back to Frame, never through Pause.
    Release(hold);
    Step();
    EXPECT_EQ(CurrentIndex(), M::kFrame);
}

TEST_F(MainCameraTest, AnObjectInteractionDuringThePunchbagMinigameStaysInFrame)
{
    Step(2);
    DynamicObject* object = game.Add("Crate", Vector4(1, 0, 0, 1));
    game.minigameType = MinigameType::kMinigamePunchbag;
    HoldInteraction* hold = Hold(nullptr, object);
    // Three frames, not one, so that a transition that came late would show as well.
    Step(3);
    EXPECT_EQ(CurrentIndex(), M::kFrame);
    Release(hold);

    // Already in Interaction 3 when the Punchbag minigame starts: back to
    // Frame.
    game.minigameType = MinigameType::kMinigameNone;
    hold = Hold(nullptr, object);
    Step();
    EXPECT_EQ(CurrentIndex(), M::kInteractionObject);
    // The object is still held here, so the minigame alone causes the exit. It leads straight to
    // Frame, whereas letting go of an object leads to Pause.
    game.minigameType = MinigameType::kMinigamePunchbag;
    Step();
    EXPECT_EQ(CurrentIndex(), M::kFrame);
    Release(hold);
}

TEST_F(MainCameraTest, TheSecondInteractionEndsInPauseWhichReturnsToFrameWhenItsTimerRunsOut)
{
    Step(2);
    DynamicObject* object = game.Add("Crate", Vector4(1, 0, 0, 1));
    HoldInteraction* hold = Hold(nullptr, object);
    Step();
    ASSERT_EQ(CurrentIndex(), M::kInteractionObject);
    Release(hold);
    Step();
    ASSERT_EQ(CurrentIndex(), M::kPause);
    // The character (0 to 1.2 m at the origin) is in view: 1.0 s.
    Step(27);
    // 27 frames are 0.9 s, just short of the 1.0 s pause.
    EXPECT_EQ(CurrentIndex(), M::kPause);
    // Six more make 33 frames or 1.1 s. Checking a few frames either side of 30 keeps rounding of
    // the summed frame times from deciding the result.
    Step(6);
    EXPECT_EQ(CurrentIndex(), M::kFrame);
}

TEST_F(MainCameraTest, APanDuringPauseGoesToPanAtOnce)
{
    Step(2);
    CameraInteraction* finger = PanFinger();
    Step();
    ASSERT_EQ(CurrentIndex(), M::kPan);
    TouchManager::RemoveExtendedTouchEvent(finger);
    Step();
    ASSERT_EQ(CurrentIndex(), M::kPause);
    // The new finger arrives one frame into the pause, long before its timer could run out, so
    // only the pan can end it.
    PanFinger();
    Step();
    EXPECT_EQ(CurrentIndex(), M::kPan);
}

TEST_F(MainCameraTest, TheTapScreenRoutineHoldsTheCameraStill)
{
    Step(2);
    game.routineKind = RoutineKind::kTapScreen;
    Step();
    EXPECT_EQ(CurrentIndex(), M::kStaticRoutine);
    Step(5);
    EXPECT_EQ(CurrentIndex(), M::kStaticRoutine);
    game.routineKind = 0;
    Step();
    EXPECT_EQ(CurrentIndex(), M::kFrame);
}

TEST_F(MainCameraTest, ForcedStaticRequestLeavesTheMachineIdleAndBeginBringsFrameBack)
{
    Step(2);
    CameraManager::SetMainState(M::kStaticRequest);
    Step();
    // An idle machine has no current state, so the pointer is compared with null; CurrentIndex
    // would give -1.
    EXPECT_EQ(Main().GetCurrentState(), nullptr);
    Step(3);
    EXPECT_EQ(Main().GetCurrentState(), nullptr);
    CameraManager::SetMainState(M::kBegin);
    Step(2);
    EXPECT_EQ(CurrentIndex(), M::kFrame);
}

TEST_F(MainCameraTest, ThePhotoBombForceIdlesTheMachineAndTheForcedPauseReturnsToFrame)
{
    Step(2);
    MainCamera().velocity = Vector4(0, 0, 0, 0);
    CameraManager::SetMainState(M::kPhotoBomb);
    Step();
    EXPECT_EQ(Main().GetCurrentState(), nullptr);
    // The animation ends: Pause is forced, then Frame once its second is up.
    CameraManager::SetMainState(M::kPause);
    Step();
    EXPECT_EQ(CurrentIndex(), M::kPause);
    // One frame entered Pause; 31 more add 1.03 s, past the full second even if the entry frame
    // doesn't count.
    Step(31);
    EXPECT_EQ(CurrentIndex(), M::kFrame);
}

TEST_F(MainCameraTest, CustomiseEnteredWithCustomisationOffFinishesAtOnce)
{
    Step(2);
    game.customisation = true;
    CameraManager::SetMainState(M::kCustomise);
    Step(3);
    EXPECT_EQ(CurrentIndex(), M::kCustomise);
    game.customisation = false;
    // Forcing the state again enters it anew with customisation off: one frame to enter, one to
    // move on to Frame.
    CameraManager::SetMainState(M::kCustomise);
    Step();
    Step();
    EXPECT_EQ(CurrentIndex(), M::kFrame);
}

} // namespace

namespace {

using View = CameraGameView;
using M = MainCameraFsm::State;

TEST_F(MainCameraTest, WarmCameraFramesAllocateNothingThroughTheirStates)
{
    DynamicObject* crate = game.Add("Crate", Vector4(1, 0, 0, 1));
    // One round through the states warms every list and array.
    auto round = [&] {
        game.moveState = 1;
        game.markerActive = true;
        game.combinedFlags.set(View::kFlagLocomotion);
        Step(3);
        game.moveState = View::kMoveArrived;
        Step(3);
        game.minigameType = MinigameType::kMinigameDeflect;
        Step(3);
        game.minigameType = 0;
        game.routineKind = RoutineKind::kSkating;
        Step(3);
        game.routineKind = 0;
        CameraManager::SetMainState(M::kPause);
        Step(3);
        CameraManager::FocusOnObject(crate);
        Step(3);
        // Ending on Begin and three frames leaves the machine in Frame, so the next round starts
        // from a settled state.
        CameraManager::SetMainState(M::kBegin);
        Step(3);
    };
    round();
    // The count is read after the warming round, so only allocations of the second round enter the
    // difference.
    const uint64_t before = TavTest::newCalls();
    round();
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
}

} // namespace
