/*
 * Checks which target a decided tap or hold goes to when several could claim it: placement, the
 * Tumbo, an object, a minigame, the ground, balloon mode or the camera. A test first sets the
 * world's replies in Answers, then passes a finger to the tap or hold entry point. The outcome is
 * read from the return value, from the ordered log in Heard and from the first record in
 * TouchManager. Since Heard is compared as a whole list, an extra or misplaced call fails the test
 * as well.
 */
#include "InteractionFixture.h"

#include "Interactions/CharacterGrabInteraction.h"
#include "Interactions/Interaction.h"
#include "Interactions/BalloonInteraction.h"
#include "Interactions/StrokeInteraction.h"
#include "Interactions/SwipeInteractions.h"
#include "Interactions/TickleInteraction.h"
#include "Interactions/ObjectDragInteraction.h"
#include "Interactions/TouchHitRecord.h"
#include "Routines/PlayerRoutines.h"

using inputtest::Answers;
using inputtest::Heard;

namespace {

class GestureDispatchTest : public inputtest::InteractionTest {
protected:
    // A plain record of a decided finger, owned by the touch manager.
    ExtendedTouchEvent* Finger(int32_t gesture)
    {
        // Ownership passes to TouchManager below, so tests pass the pointer on without deleting
        // it.
        auto* record = new ExtendedTouchEvent();
        record->touchId = 11;
        record->gestureState = gesture;
        record->currentPixelPosition = Vector4(500.0f, 500.0f, 0.0f, 0.0f);
        TouchManager::AddExtendedTouchEvent(record);
        return record;
    }
    static bool Contains(const char* entry)
    {
        // Matches a whole entry, not a part of one, and ignores its place in the log.
        return std::find(Heard().begin(), Heard().end(), entry) != Heard().end();
    }
    void TumboUnderFinger(float distance)
    {
        Answers().characterHit = true;
        Answers().limb.limbIndex = 0;
        Answers().limb.partIndex = 2;
        // Distance is counted back from z = 10, so a nearer Tumbo has the larger z: 2.0 gives 8.0
        // and 1.9 gives 8.1.
        Answers().limb.hitPoint = Vector4(0.0f, 0.0f, 10.0f - distance, 1.0f);
    }
};

TEST_F(GestureDispatchTest, DuringPlacementTapsAndHoldsReachOnlyThePlacementWithoutARipple)
{
    Answers().placing = true;
    // The Tumbo is put under the finger to show that placement comes before it.
    TumboUnderFinger(2.0f);
    for (int32_t gesture : {ExtendedTouchEvent::kGestureTap, ExtendedTouchEvent::kGestureHold}) {
        Heard().clear();
        ExtendedTouchEvent* finger = Finger(gesture);
        // Taps and holds have separate entry points, so the call has to agree with the gesture
        // stored in the record.
        const bool taken = gesture == ExtendedTouchEvent::kGestureTap
                               ? dispatch.CreateInteractionFromTapGesture(finger)
                               : dispatch.CreateInteractionFromHoldGesture(finger);
        // The placement is told of the gesture, yet the finger is reported as not taken.
        EXPECT_FALSE(taken);
        EXPECT_EQ(Heard(), std::vector<std::string>{"placementInteraction"});
    }
}

TEST_F(GestureDispatchTest, RoutinesThatOwnTheTumboSwallowItsHolds)
{
    // Under routines 17 and 25 the hold is not even offered to the gesture target; under 26 it is
    // offered once and refused. All three still report the hold as taken, with no interaction made
    // and no camera call.
    struct Case {
        int32_t routine;
        size_t offered;
    };
    // Counts the gestures offered to the routines, taking none.
    class CountingOffer final : public PlayerRoutines::GestureTarget {
    public:
        bool OfferGesture(AIDirector&, const void*) override
        {
            ++offered;
            return false;
        }
        size_t offered = 0;
    } offer;
    PlayerRoutines::SetGestureTarget(&offer);
    for (const Case& c : {Case{17, 0}, Case{25, 0}, Case{26, 1}}) {
        TumboUnderFinger(2.0f);
        director->Run(c.routine);
        // Reset after Run, so only offers made by the dispatch are counted.
        offer.offered = 0;
        Heard().clear();
        EXPECT_TRUE(dispatch.CreateInteractionFromHoldGesture(Finger(ExtendedTouchEvent::kGestureHold)));
        EXPECT_EQ(offer.offered, c.offered) << c.routine;
        EXPECT_TRUE(InteractionList::GetActiveList().IsEmpty()) << c.routine;
        EXPECT_FALSE(Contains("camera")) << c.routine;
    }
    // The target is global and points at a local object, so it must be cleared before offer goes
    // out of scope.
    PlayerRoutines::SetGestureTarget(nullptr);
}

TEST_F(GestureDispatchTest, AnObjectAndTheTumboAtTheSameDistanceGoToTheObject)
{
    DynamicObject* ball = AddObject("Fluff", "", 0.0f, 0.0f, 8.0f);
    Answers().pickedEntity = ball;
    Answers().pick.actorRecord = ball->GetPhysics()->GetRootActorRecord();
    Answers().pick.hitPoint = Vector4(0.0f, 0.0f, 8.0f, 1.0f);
    // At 2.0 both hits lie at z = 8 and the tie goes to the ball. At 1.9 the Tumbo's hit is at
    // 8.1, nearer, so no object is returned and the character flag is set.
    for (float tumboDistance : {2.0f, 1.9f}) {
        TumboUnderFinger(tumboDistance);
        TouchHitRecord record;
        bool character = false;
        DynamicObject* found =
            Interaction::FindTouchTarget(game.GetCamera(), Vector4(500.0f, 500.0f, 0.0f, 0.0f), &character, &record);
        const bool tumboNearer = tumboDistance < 2.0f;
        EXPECT_EQ(found, tumboNearer ? nullptr : ball) << tumboDistance;
        EXPECT_EQ(character, tumboNearer) << tumboDistance;
    }
}

TEST_F(GestureDispatchTest, AHoldOnAMovableObjectDragsItAndATapProdsIt)
{
    DynamicObject* ball = AddObject("Fluff", "", 0.0f, 0.0f, 0.0f);
    Answers().pickedEntity = ball;
    Answers().pick.actorRecord = ball->GetPhysics()->GetRootActorRecord();
    Answers().pick.hitPoint = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(dispatch.CreateInteractionFromHoldGesture(Finger(ExtendedTouchEvent::kGestureHold)));
    EXPECT_NE(dynamic_cast<ObjectDragInteraction*>(TouchManager::GetFirst()), nullptr);
    // Removes the drag and its finger, so the tap starts with no earlier touch on the ball.
    TouchManager::Deinitialise();
    Heard().clear();
    EXPECT_TRUE(dispatch.CreateInteractionFromTapGesture(Finger(ExtendedTouchEvent::kGestureTap)));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"ripple", "50,3"}));
}

TEST_F(GestureDispatchTest, ATapOnTheGroundFarFromEveryZoneAbortsThePunchBagMinigame)
{
    Answers().minigame = 1;
    Answers().groundHit = true;
    EXPECT_TRUE(dispatch.CreateInteractionFromTapGesture(Finger(ExtendedTouchEvent::kGestureTap)));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"ripple", "abortMinigame"}));
    // The abort uses up the tap: it is reported as taken although no interaction was made.
    EXPECT_TRUE(InteractionList::GetActiveList().IsEmpty());

    // In a zone the tap goes on to the ground: the Tumbo is sent there.
    Heard().clear();
    // The minigame is still running; only the zone answer changes, so that alone turns the abort
    // into a ground tap.
    Answers().inZone = true;
    EXPECT_TRUE(dispatch.CreateInteractionFromTapGesture(Finger(ExtendedTouchEvent::kGestureTap)));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"ripple", "51,2"}));
    EXPECT_NE(dynamic_cast<GroundTapInteraction*>(TouchManager::GetFirst()), nullptr);
}

TEST_F(GestureDispatchTest, APausedTapOnTheTumboFallsThroughToTheMinigameAndTheCamera)
{
    TumboUnderFinger(2.0f);
    GameFlags::SetWorldPaused(true);
    Answers().minigame = 1;
    Answers().groundHit = true;
    EXPECT_TRUE(dispatch.CreateInteractionFromTapGesture(Finger(ExtendedTouchEvent::kGestureTap)));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"ripple", "abortMinigame"}));
    Heard().clear();
    // The ground answer stays set, yet the paused tap now ends at the camera and is reported as
    // not taken.
    Answers().minigame = 0;
    EXPECT_FALSE(dispatch.CreateInteractionFromTapGesture(Finger(ExtendedTouchEvent::kGestureTap)));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"ripple", "camera"}));
}

TEST_F(GestureDispatchTest, InBalloonModeAHoldOnNothingPlacesABalloonOrEndsTheModeWithoutOne)
{
    Answers().balloonMode = 1;
    Answers().items = 0;
    EXPECT_FALSE(dispatch.CreateInteractionFromHoldGesture(Finger(ExtendedTouchEvent::kGestureHold)));
    // The order matters here: the camera is tried first, and the mode ends only after that.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"camera", "endInteractiveMode"}));
    // With a balloon left the balloon interaction takes the finger, and the
    // hold reports it.
    Heard().clear();
    Answers().items = 1;
    EXPECT_TRUE(dispatch.CreateInteractionFromHoldGesture(Finger(ExtendedTouchEvent::kGestureHold)));
    EXPECT_NE(dynamic_cast<BalloonInteraction*>(TouchManager::GetFirst()), nullptr);
}

} // namespace
