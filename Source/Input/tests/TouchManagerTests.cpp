/*
 * Feeds TouchManager finger notifications and frame times and checks how it sorts them into taps,
 * holds and moves. A notification changes the finger's record at once, while Update ages the
 * records, turns still fingers into holds, tells held ones that they were updated and removes
 * those that have ended. Positions are fractions of the screen and times are seconds. The
 * manager's state is static, so teardown empties it after each test. The last test sends its
 * fingers through TavTouch's queue to cover the registration as well.
 */
#include "TouchManager.h"

#include "Interactions/InteractionList.h"
#include "TavTouch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the manager tells it.
class WatchedTouch : public ExtendedTouchEvent {
public:
    WatchedTouch(std::vector<std::string>* log, uintptr_t id) : m_log(log) { touchId = id; }
    void OnTouchUpdated() override { m_log->push_back("updated"); }
    void OnTouchEnded() override { m_log->push_back("ended"); }

private:
    std::vector<std::string>* m_log;
};

class TouchManagerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        TouchManager::Clear();
        // One test ends with input disabled, which would make the next test's fingers go
        // unnoticed.
        TouchManager::SetInputDisabled(false);
    }

    // An engine notification for finger `id` of kind `kind` at (x, y).
    static void Send(uintptr_t id, int32_t kind, float x = 0.0f, float y = 0.0f)
    {
        TavTouchRecord touch;
        // The identity serves only as a number here; the small ids are not addresses of anything.
        touch.identity = reinterpret_cast<void*>(id);
        touch.phase = kind;
        touch.x = x;
        touch.y = y;
        // The answer is 1 even for a finger the manager ignores, so it does not tell whether a
        // record exists.
        EXPECT_EQ(TouchManager::HandleTouchEvent(&touch, nullptr), 1);
    }
};

TEST_F(TouchManagerTest, MovesAreAcceptedByDistanceBeforeTheMoveStartTimeAndByAnyChangeAfter)
{
    // 0.01 of the screen is inside the 0.02 dead zone while young.
    Send(1, kTavTouchBegan, 0.5f, 0.5f);
    // 0.04 s keeps the finger younger than the move start time of 0.05 s, so the distance rule
    // still applies.
    TouchManager::Update(0.04f);
    Send(1, kTavTouchMoved, 0.51f, 0.5f);
    ExtendedTouchEvent* touch = TouchManager::Find(1);
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(touch->gestureState, ExtendedTouchEvent::kGestureUndecided);
    EXPECT_EQ(touch->phase, ExtendedTouchEvent::kPhaseTouching);
    EXPECT_FLOAT_EQ(touch->currentPosition.x, 0.5f);
    // Past 0.05 s the same movement is a move and makes a hold.
    TouchManager::Update(0.02f);
    // The refused move left the position at 0.5, so the same coordinates are still a change of
    // 0.01. The age is now 0.06 s.
    Send(1, kTavTouchMoved, 0.51f, 0.5f);
    EXPECT_EQ(touch->gestureState, ExtendedTouchEvent::kGestureHold);
    EXPECT_EQ(touch->phase, ExtendedTouchEvent::kPhaseMoved);
    EXPECT_FLOAT_EQ(touch->currentPosition.x, 0.51f);
    EXPECT_NEAR(touch->frameMovement.x, 0.01f, 1e-6f);
    // A second move in the same frame adds up; the next frame without a move
    // still shows it, the one after clears it.
    Send(1, kTavTouchMoved, 0.53f, 0.5f);
    // 0.01 from the first move and 0.02 from the second.
    EXPECT_NEAR(touch->frameMovement.x, 0.03f, 1e-6f);
    TouchManager::Update(0.02f);
    EXPECT_NEAR(touch->frameMovement.x, 0.03f, 1e-6f);
    TouchManager::Update(0.02f);
    EXPECT_EQ(touch->frameMovement.x, 0.0f);
    // A young finger moved farther than 0.02 is a hold at once.
    Send(2, kTavTouchBegan, 0.1f, 0.1f);
    // 0.03 from the start with no time passed, so the distance alone makes the hold.
    Send(2, kTavTouchMoved, 0.13f, 0.1f);
    EXPECT_EQ(TouchManager::Find(2)->gestureState, ExtendedTouchEvent::kGestureHold);
}

TEST_F(TouchManagerTest, StillFingerBecomesAHoldPastTheHoldTimeAndIsToldEveryFrame)
{
    std::vector<std::string> log;
    TouchManager::AddExtendedTouchEvent(new WatchedTouch(&log, 7));
    // 0.3 s is still short of the hold time of 0.35 s, and an undecided finger is told nothing.
    for (int i = 0; i < 3; ++i)
        TouchManager::Update(0.1f);
    EXPECT_EQ(TouchManager::Find(7)->gestureState, ExtendedTouchEvent::kGestureUndecided);
    EXPECT_TRUE(log.empty());
    TouchManager::Update(0.1f); // 0.4 s
    EXPECT_EQ(TouchManager::Find(7)->gestureState, ExtendedTouchEvent::kGestureHold);
    TouchManager::Update(0.1f);
    TouchManager::Update(0.1f);
    // The update that turns the finger into a hold already tells it, so the fourth, fifth and
    // sixth updates give three entries.
    EXPECT_EQ(log, (std::vector<std::string>{"updated", "updated", "updated"}));
}

struct LiftCase {
    const char* name;
    float heldFor;
    int32_t kind;
    int32_t gesture;
};

TEST_F(TouchManagerTest, LiftingDecidesTapsByHoldTimeAndCancelCountsAsEnd)
{
    // A tap needs less than the hold time, and a hold is not made by lifting. A finger lifted at
    // exactly 0.35 is therefore neither and stays undecided.
    const LiftCase cases[] = {
        {"quick lift", 0.1f, kTavTouchEnded, ExtendedTouchEvent::kGestureTap},
        {"quick cancel", 0.1f, kTavTouchCancelled, ExtendedTouchEvent::kGestureTap},
        {"lifted at exactly the hold time", 0.35f, kTavTouchEnded, ExtendedTouchEvent::kGestureUndecided},
        {"cancelled at exactly the hold time", 0.35f, kTavTouchCancelled, ExtendedTouchEvent::kGestureUndecided},
    };
    for (const LiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        Send(3, kTavTouchBegan, 0.2f, 0.2f);
        ExtendedTouchEvent* touch = TouchManager::Find(3);
        ASSERT_NE(touch, nullptr);
        // Set directly, because adding up frame times might miss 0.35 by a rounding error.
        touch->holdTime = c.heldFor;
        // The lift arrives at (0, 0), far from the start at 0.2, and still gives a tap: its
        // position is not judged as a move.
        Send(3, c.kind);
        EXPECT_EQ(touch->phase, ExtendedTouchEvent::kPhaseEnded);
        EXPECT_EQ(touch->gestureState, c.gesture);
        // Seen this frame, gone after the frame's update.
        EXPECT_EQ(TouchManager::GetCount(), 1u);
        // No time needs to pass for the removal; the update itself drops the ended record.
        TouchManager::Update(0.0f);
        EXPECT_EQ(TouchManager::GetCount(), 0u);
    }
}

TEST_F(TouchManagerTest, FingerBegunWhileInputIsDisabledIsIgnoredForItsWholeLife)
{
    Send(1, kTavTouchBegan, 0.5f, 0.5f);
    TouchManager::SetInputDisabled(true);
    Send(2, kTavTouchBegan, 0.6f, 0.6f);
    TouchManager::SetInputDisabled(false);
    // Input is enabled again, but only a began event creates a record, so the later events of this
    // finger find none.
    Send(2, kTavTouchMoved, 0.9f, 0.9f);
    Send(2, kTavTouchEnded);
    EXPECT_EQ(TouchManager::Find(2), nullptr);
    // The finger already down is still tracked and becomes a hold.
    TouchManager::SetInputDisabled(true);
    // The disabled flag blocks new fingers only. This move of 0.1 is well past the dead zone and
    // makes the hold at once.
    Send(1, kTavTouchMoved, 0.6f, 0.5f);
    EXPECT_EQ(TouchManager::Find(1)->gestureState, ExtendedTouchEvent::kGestureHold);
    EXPECT_EQ(TouchManager::GetCount(), 1u);
}

TEST_F(TouchManagerTest, ReplacedRecordIsEndedAndTheNewOneTakesItsPlaceAtTheTail)
{
    std::vector<std::string> first, second;
    EXPECT_EQ(TouchManager::AddExtendedTouchEvent(new WatchedTouch(&first, 1)), 1u);
    EXPECT_EQ(TouchManager::AddExtendedTouchEvent(new WatchedTouch(&second, 2)), 2u);
    std::vector<std::string> replacement;
    // The call returns the number of records: it stays at 2 because the old record for finger 1
    // leaves as the new one is added. Finger 2 thereby becomes the first.
    EXPECT_EQ(TouchManager::AddExtendedTouchEvent(new WatchedTouch(&replacement, 1)), 2u);
    EXPECT_EQ(first, (std::vector<std::string>{"ended"}));
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(TouchManager::GetFirst()->touchId, 2u);
    // A began event for a finger that has a record only tells the record.
    Send(1, kTavTouchBegan, 0.9f, 0.9f);
    // No "ended" appears, so the existing record was kept and not replaced by a fresh one.
    EXPECT_EQ(replacement, (std::vector<std::string>{"updated"}));
    EXPECT_EQ(TouchManager::GetCount(), 2u);
}

TEST_F(TouchManagerTest, EngineNotificationsReachTheManagerOnceItIsInitialised)
{
    // TavTouch comes first, since the manager registers with it for notifications; the shutdown
    // below runs in the opposite order.
    TavTouch::Initialise();
    TouchManager::Initialise();
    int token = 0;
    // The address of a local variable makes a unique identity. Queued events reach the manager
    // only when TavTouch::Update runs.
    TavTouch::QueueTouchBegan(&token, 0.25f, 0.75f, 0.0);
    TavTouch::Update();
    ASSERT_EQ(TouchManager::GetCount(), 1u);
    ExtendedTouchEvent* touch = TouchManager::GetFirst();
    EXPECT_EQ(touch->touchId, reinterpret_cast<uintptr_t>(&token));
    EXPECT_FLOAT_EQ(touch->startPosition.y, 0.75f);
    TavTouch::QueueTouchMoved(&token, 0.5f, 0.75f, 0.25f, 0.0f, 0.1);
    // The move of 0.25 makes the hold on delivery, without an update of the manager.
    TavTouch::Update();
    EXPECT_EQ(touch->gestureState, ExtendedTouchEvent::kGestureHold);
    // Leaving the main game clears the list and unregisters.
    TouchManager::Deinitialise();
    EXPECT_TRUE(TouchManager::IsEmpty());
    int other = 0;
    // A new finger after the manager has unregistered: TavTouch still delivers its queue, but no
    // record may appear.
    TavTouch::QueueTouchBegan(&other, 0.1f, 0.1f, 0.2);
    TavTouch::Update();
    EXPECT_TRUE(TouchManager::IsEmpty());
    TavTouch::Deinitialise();
}

} // namespace
