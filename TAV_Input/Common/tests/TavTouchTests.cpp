/*
 * Feeds scripted touches to TavTouch and checks the gestures it reports, the notifications it
 * sends, its queues and its registration lists. A script is a list of frames, each with a time and
 * the finger events of that frame; touchscript plays them and writes gesture reports as text into
 * Log. Touch notifications are collected separately in Notifications by the Listen functions. The
 * fixtures start TavTouch afresh and clear these logs for each test, and the gesture recorder has
 * to be registered after Initialise, because Deinitialise frees the registrations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavTimer.h"
#include "TavTouch.h"
#include "TouchScript.h"

using touchscript::Event;
using touchscript::Finger;
using touchscript::Frame;
using touchscript::Log;

namespace {

// Base fixture with the clock at 0 and the recorder registered for gestures. TearDown shuts
// TavTouch down while the scripted uptime source is still in place and removes the source last.
class TavTouchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        touchscript::Clock() = 0.0;
        TavTimer::SetUptimeSource(touchscript::ReadClock);
        TavTouch::Initialise();
        Log().clear();
        touchscript::RecordGestures();
    }
    void TearDown() override
    {
        TavTouch::Deinitialise();
        TavTimer::SetUptimeSource(nullptr);
    }
};

// ---------------------------------------------------------------------------
// Gesture scripts

struct GestureCase {
    // Also becomes the test's name through the generator at the end of the table, so it must be
    // unique and a valid identifier part.
    const char* name;
    std::vector<Frame> frames;
    // One line per report: the gesture, its TavGestureState, then its data. f is the finger count,
    // brackets or p the position, t the translation and c the change. For a pinch, c is the
    // closing flag, d the distance and ch the change. An ended report shows the state alone, as in
    // "press:3".
    std::vector<std::string> expected;
};

// GoogleTest finds this overload by argument lookup and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const GestureCase& c, std::ostream* os)
{
    *os << c.name;
}

// One finger down at `t` and up 0.1 s later at (x, y), with an idle frame
// between so the recogniser sees it down.
std::vector<Frame> Tap(double t, int32_t finger, float x, float y)
{
    // The finger is down for 0.1 s, well under the default hold time of 0.5 s, so it does not turn
    // into a long press.
    return {{t, {{'b', finger, x, y}}}, {t + 0.05, {}}, {t + 0.1, {{'e', finger}}}};
}

// Joins the parts in the order given and leaves their times alone, so the caller must pass parts
// whose times already run forward.
std::vector<Frame> Concat(std::vector<std::vector<Frame>> parts)
{
    std::vector<Frame> all;
    for (auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The cases sit on both sides of the recogniser's limits. A pan starts when the finger is more
// than 0.1 from its start: 0.25 - 0.20 = 0.05 is too little, 0.35 - 0.20 = 0.15 is enough. A drift
// of 0.03 still allows a long press, 0.07 does not. A second tap 0.02 away makes a double tap,
// 0.06 away it does not; the double tap is reported before the tap that completes it.
const std::vector<GestureCase>& GestureCases()
{
    // In PinchOpeningThenClosing the fingers start 0.20 apart. At 0.40 the pinch begins with
    // change 0; at 0.30 the change is -0.10 but closing stays 0, since 0.30 is still more than
    // 0.20; at 0.10 closing becomes 1. In FingerLeftAfterPinchPansFromWhereItWas the remaining
    // finger is measured from 0.30, where it was when the pinch ended: 0.35 is no pan yet, and
    // 0.45 starts one with translation 0.15.
    static const std::vector<GestureCase> cases = {
        {"Tap", Tap(0.0, 1, 0.5f, 0.5f), {"tap:1 f1 (0.50,0.50)"}},
        {"LongPressAfterHoldTimeNoTap",
         {{0.0, {{'b', 1, 0.5f, 0.5f}}}, {0.2, {}}, {0.4, {}}, {0.5, {}}, {0.6, {}}, {0.7, {}},
          {0.8, {{'e', 1}}}, {0.9, {}}},
         // 0.5 s is not longer than the hold time; 0.6 s is.
         {"press:1 f1 (0.50,0.50)", "press:2 f1 (0.50,0.50)", "press:3"}},
        {"LongPressFingerDriftingWithinTolerance",
         {{0.0, {{'b', 1, 0.5f, 0.5f}}}, {0.3, {{'m', 1, 0.53f, 0.5f}}}, {0.6, {}}, {0.7, {{'e', 1}}}},
         {"press:1 f1 (0.53,0.50)", "press:3"}},
        {"MovedFingerNeverLongPresses",
         {{0.0, {{'b', 1, 0.5f, 0.5f}}}, {0.3, {{'m', 1, 0.57f, 0.5f}}}, {0.6, {}}, {0.7, {}}},
         {}},
        {"PanAfterMoveThresholdNoTap",
         {{0.0, {{'b', 1, 0.2f, 0.5f}}},
          {0.05, {{'m', 1, 0.25f, 0.5f}}},
          {0.1, {{'m', 1, 0.35f, 0.5f}}},
          {0.15, {{'m', 1, 0.4f, 0.5f}}},
          {0.2, {}},
          {0.25, {{'e', 1}}},
          {0.3, {}}},
         {"pan:1 f1 p(0.35,0.50) t(0.15,0.00) c(0.15,0.00)", "pan:2 f1 p(0.40,0.50) t(0.20,0.00) c(0.05,0.00)",
          "pan:2 f1 p(0.40,0.50) t(0.20,0.00) c(0.00,0.00)", "pan:3"}},
        {"TwoFingerPan",
         {{0.0, {{'b', 1, 0.4f, 0.5f}, {'b', 2, 0.6f, 0.5f}}},
          {0.1, {{'m', 1, 0.4f, 0.65f}, {'m', 2, 0.6f, 0.65f}}},
          {0.2, {{'e', 1}, {'e', 2}}},
          {0.3, {}}},
         {"pan:1 f2 p(0.40,0.65) t(0.00,0.15) c(0.00,0.15)", "pan:3"}},
        {"TwoFingerLongPress",
         {{0.0, {{'b', 1, 0.4f, 0.5f}, {'b', 2, 0.6f, 0.5f}}}, {0.3, {}}, {0.6, {}}, {0.7, {{'e', 2}}},
          {0.8, {{'e', 1}}}},
         {"press:1 f2 (0.40,0.50)", "press:2 f2 (0.40,0.50)", "press:3"}},
        {"DoubleTapInsideWindow",
         Concat({Tap(0.0, 1, 0.5f, 0.5f), Tap(0.4, 2, 0.52f, 0.5f)}),
         {"tap:1 f1 (0.50,0.50)", "dtap:1 f1 (0.52,0.50)", "tap:1 f1 (0.52,0.50)"}},
        {"SecondTapTooFarAway",
         Concat({Tap(0.0, 1, 0.5f, 0.5f), Tap(0.4, 2, 0.56f, 0.5f)}),
         {"tap:1 f1 (0.50,0.50)", "tap:1 f1 (0.56,0.50)"}},
        {"SecondTapOutsideWindow",
         // The first tap ends at 0.1; 0.6 later is past the 0.5 s window.
         Concat({Tap(0.0, 1, 0.5f, 0.5f), Tap(0.7, 2, 0.52f, 0.5f)}),
         {"tap:1 f1 (0.50,0.50)", "tap:1 f1 (0.52,0.50)"}},
        {"TwoFingerDoubleTap",
         {{0.0, {{'b', 1, 0.4f, 0.5f}, {'b', 2, 0.6f, 0.5f}}},
          {0.05, {{'e', 1}, {'e', 2}}},
          {0.3, {{'b', 3, 0.45f, 0.5f}, {'b', 4, 0.65f, 0.5f}}},
          {0.35, {{'e', 3}, {'e', 4}}}},
         {"tap:1 f2 (0.40,0.50)", "dtap:1 f2 (0.45,0.50)", "tap:1 f2 (0.45,0.50)"}},
        {"FingersLiftingOneByOneStillTwoFingerTap",
         {{0.0, {{'b', 1, 0.4f, 0.5f}, {'b', 2, 0.6f, 0.5f}}},
          {0.04, {{'e', 1}}},
          {0.08, {{'e', 2}}}},
         // Two were down in the update at 0, less than 0.1 s before the
         // update in which the last finger lifted.
         {"tap:1 f2 (0.60,0.50)"}},
        {"PinchOpeningThenClosing",
         {{0.0, {{'b', 1, 0.4f, 0.5f}, {'b', 2, 0.6f, 0.5f}}},
          {0.1, {{'m', 1, 0.3f, 0.5f}, {'m', 2, 0.7f, 0.5f}}},
          {0.2, {{'m', 1, 0.35f, 0.5f}, {'m', 2, 0.65f, 0.5f}}},
          {0.3, {{'m', 1, 0.45f, 0.5f}, {'m', 2, 0.55f, 0.5f}}},
          {0.4, {{'e', 1}, {'e', 2}}},
          {0.5, {}}},
         {"pinch:1 c0 d0.40 ch0.00", "pinch:2 c0 d0.30 ch-0.10", "pinch:2 c1 d0.10 ch-0.20", "pinch:3"}},
        {"PinchClosing",
         {{0.0, {{'b', 1, 0.2f, 0.5f}, {'b', 2, 0.8f, 0.5f}}},
          {0.1, {{'m', 1, 0.3f, 0.5f}, {'m', 2, 0.7f, 0.5f}}},
          {0.2, {{'m', 1, 0.35f, 0.5f}, {'m', 2, 0.65f, 0.5f}}},
          {0.3, {{'e', 2}}},
          {0.4, {{'e', 1}}},
          {0.5, {}}},
         {"pinch:1 c1 d0.40 ch0.00", "pinch:2 c1 d0.30 ch-0.10", "pinch:3"}},
        {"FingerLeftAfterPinchPansFromWhereItWas",
         {{0.0, {{'b', 1, 0.2f, 0.5f}, {'b', 2, 0.8f, 0.5f}}},
          {0.1, {{'m', 1, 0.3f, 0.5f}, {'m', 2, 0.7f, 0.5f}}},
          {0.2, {{'e', 2}}},
          {0.3, {{'m', 1, 0.35f, 0.5f}}},
          {0.4, {{'m', 1, 0.45f, 0.5f}}},
          {0.5, {{'e', 1}}}},
         {"pinch:1 c1 d0.40 ch0.00", "pinch:3", "pan:1 f1 p(0.45,0.50) t(0.15,0.00) c(0.15,0.00)", "pan:3"}},
        {"ThirdFingerIgnored",
         {{0.0, {{'b', 1, 0.4f, 0.5f}, {'b', 2, 0.6f, 0.5f}, {'b', 3, 0.1f, 0.1f}}},
          {0.1, {{'m', 1, 0.4f, 0.5f}, {'m', 3, 0.5f, 0.5f}}},
          {0.2, {{'e', 1}, {'e', 2}, {'e', 3}}},
          {0.3, {}}},
         // Three fingers make no gesture, and lifting three is no tap.
         {}},
        {"TapDownAndUpBetweenTwoUpdates",
         {{0.0, {}}, {0.1, {{'b', 1, 0.3f, 0.7f}, {'e', 1}}}},
         {"tap:1 f1 (0.30,0.70)"}},
        {"CancelledTouchMakesNoTap",
         {{0.0, {{'b', 1, 0.5f, 0.5f}}}, {0.05, {}}, {0.1, {{'c', 1}}}},
         {}},
    };
    return cases;
}

// Combines the fixture with the parameter interface, so SetUp and TearDown run around each script
// and no gesture state passes from one case to the next.
class TavTouchGestureScript : public TavTouchTest, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(TavTouchGestureScript, ReportsExpectedGestures)
{
    touchscript::Run(GetParam().frames);
    // The whole log is compared, so an extra or repeated report fails as well as a missing one.
    EXPECT_EQ(Log(), GetParam().expected);
    // A script must therefore finish its gesture, or, like MovedFingerNeverLongPresses, leave a
    // finger down that has started none.
    EXPECT_EQ(TavTouch::GetGestureState(), kTavGestureIdle);
}

INSTANTIATE_TEST_SUITE_P(Scripts, TavTouchGestureScript, ::testing::ValuesIn(GestureCases()),
                         [](const ::testing::TestParamInfo<GestureCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Queues

TEST_F(TavTouchTest, SixtyFifthRawEventIsDropped)
{
    // Each event has its own identity, so the identity in the last slot shows that the newest
    // event was dropped and not an older one.
    for (int32_t i = 0; i < 65; ++i)
        TavTouch::QueueTouchMoved(Finger(i), 0.5f, 0.5f, 0.01f, 0.0f, i);
    ASSERT_EQ(TavTouch::GetQueuedTouchEventCount(), 64);
    EXPECT_EQ(TavTouch::GetQueuedTouchEvent(63)->identity, Finger(63));
    EXPECT_EQ(TavTouch::GetQueuedTouchEvent(64), nullptr);
    TavTouch::Update();
    EXPECT_EQ(TavTouch::GetQueuedTouchEventCount(), 0);
}

TEST_F(TavTouchTest, SixtyFifthMotionEntryIsDropped)
{
    for (int32_t i = 0; i < 30; ++i)
        TavTouch::QueueMotionBegan();
    for (int32_t i = 0; i < 30; ++i)
        TavTouch::QueueMotionEnded();
    // 30 began and 30 ended entries fill slots 0 to 59, and four of the five cancelled ones fill
    // 60 to 63. The fifth is the 65th entry and is dropped.
    for (int32_t i = 0; i < 5; ++i)
        TavTouch::QueueMotionCancelled();
    ASSERT_EQ(TavTouch::GetQueuedMotionEventCount(), 64);
    EXPECT_EQ(TavTouch::GetQueuedMotionEvent(0)->phase, 1);
    EXPECT_EQ(TavTouch::GetQueuedMotionEvent(59)->phase, 3);
    EXPECT_EQ(TavTouch::GetQueuedMotionEvent(60)->phase, 4);
    EXPECT_EQ(TavTouch::GetQueuedMotionEvent(63)->kind, TavTouch::kMotionShake);
    TavTouch::Update();
    EXPECT_EQ(TavTouch::GetQueuedMotionEventCount(), 0);
}

TEST_F(TavTouchTest, FullQueueDropsTheBeganOfANewFinger)
{
    // Moves of a finger that never went down fill the queue, so the began event that follows has
    // no room. No active touch afterwards shows both that the began event was lost and that a move
    // alone does not create a touch.
    for (int32_t i = 0; i < 64; ++i)
        TavTouch::QueueTouchMoved(Finger(99), 0.5f, 0.5f, 0.0f, 0.0f, 0.0);
    TavTouch::QueueTouchBegan(Finger(1), 0.5f, 0.5f, 0.0);
    TavTouch::Update();
    EXPECT_EQ(TavTouch::GetActiveTouchCount(), 0);
}

// ---------------------------------------------------------------------------
// Touch records and notifications

struct Notification {
    void* identity;
    int32_t phase;
    float x, y, dx, dy;
    double heldTime;
    const char* who;
};

// Shared by the notify tests; the fixture below clears it, and some tests clear it again to look
// at later frames alone.
std::vector<Notification>& Notifications()
{
    static std::vector<Notification> notifications;
    return notifications;
}

// The user data is a small record: the answer to give and a name to log.
struct Listener {
    int32_t answer = 1;
    const char* name = "";
};

// Logs the touch and returns the listener's current answer, so a test can change the answer
// between frames. The registration holds just the listener's address, so the listener must outlive
// the last frame that is run.
int32_t Listen(TavTouchRecord* touch, void* userData)
{
    auto* listener = static_cast<Listener*>(userData);
    Notifications().push_back(
        {touch->identity, touch->phase, touch->x, touch->y, touch->dx, touch->dy, touch->heldTime, listener->name});
    return listener->answer;
}

// A second function with the same behaviour, so a touch can own one of them.
int32_t ListenOwn(TavTouchRecord* touch, void* userData)
{
    // The system finds a touch's own function among the registrations by its pointer, so the own
    // and the general listener need different functions.
    return Listen(touch, userData);
}

// Reduces the notifications to the listener names, for tests that care about who was called and in
// what order.
std::vector<std::string> Who()
{
    std::vector<std::string> who;
    for (const auto& n : Notifications())
        who.push_back(n.who);
    return who;
}

class TavTouchNotifyTest : public TavTouchTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it initialises TavTouch, which the registrations in
        // the tests need.
        TavTouchTest::SetUp();
        Notifications().clear();
    }
};

// The finger goes down at 1.0 and gets no further event, yet the frames at 1.1 and 1.2 each give
// one moved notification with no change in position and a held time of 0.1 and 0.2 s.
TEST_F(TavTouchNotifyTest, RestingFingerGetsOneMovedEachFrame)
{
    Listener listener{1, "a"};
    TavTouch::AddTouchNotifyFunction(Listen, 0, 0, &listener);
    touchscript::Run({{1.0, {{'b', 1, 0.5f, 0.25f}}}, {1.1, {}}, {1.2, {}}});
    ASSERT_EQ(Notifications().size(), 3u);
    EXPECT_EQ(Notifications()[0].phase, kTavTouchBegan);
    for (int32_t i = 1; i < 3; ++i) {
        EXPECT_EQ(Notifications()[i].phase, kTavTouchMoved);
        EXPECT_EQ(Notifications()[i].identity, Finger(1));
        EXPECT_FLOAT_EQ(Notifications()[i].x, 0.5f);
        EXPECT_FLOAT_EQ(Notifications()[i].y, 0.25f);
        EXPECT_EQ(Notifications()[i].dx, 0.0f);
        EXPECT_NEAR(Notifications()[i].heldTime, 0.1 * i, 1e-9);
    }
    // Nothing is left waiting: the platform queued nothing for the still finger.
    EXPECT_EQ(TavTouch::GetQueuedTouchEventCount(), 0);
}

TEST_F(TavTouchNotifyTest, MovingFingerIsNotReportedTwiceInAFrame)
{
    Listener listener{1, "a"};
    TavTouch::AddTouchNotifyFunction(Listen, 0, 0, &listener);
    touchscript::Run({{0.0, {{'b', 1, 0.5f, 0.5f}}}, {0.1, {{'m', 1, 0.52f, 0.49f}}}});
    // One began and one moved: a finger whose move came from the queue does not also get the moved
    // notification of a resting finger.
    ASSERT_EQ(Notifications().size(), 2u);
    EXPECT_EQ(Notifications()[1].phase, kTavTouchMoved);
    // The change is measured from the previous event's position: 0.52 - 0.50 = 0.02 and 0.49 -
    // 0.50 = -0.01.
    EXPECT_NEAR(Notifications()[1].dx, 0.02f, 1e-6);
    EXPECT_NEAR(Notifications()[1].dy, -0.01f, 1e-6);
}

TEST_F(TavTouchNotifyTest, EndedAndCancelledFreeTheRecord)
{
    Listener listener{1, "a"};
    TavTouch::AddTouchNotifyFunction(Listen, 0, 0, &listener);
    // Finger 3 never went down, so its ended event is ignored. That leaves two began, one ended
    // and one cancelled notification.
    touchscript::Run({{0.0, {{'b', 1, 0.5f, 0.5f}, {'b', 2, 0.1f, 0.1f}}},
                      {0.25, {{'e', 1}, {'c', 2}, {'e', 3}}}});
    EXPECT_EQ(TavTouch::GetActiveTouchCount(), 0);
    ASSERT_EQ(Notifications().size(), 4u);
    EXPECT_EQ(Notifications()[2].phase, kTavTouchEnded);
    EXPECT_NEAR(Notifications()[2].heldTime, 0.25, 1e-9);
    EXPECT_EQ(Notifications()[3].phase, kTavTouchCancelled);
    EXPECT_EQ(Notifications()[3].identity, Finger(2));
}

TEST_F(TavTouchNotifyTest, ResignCancelsEveryTouchInOrder)
{
    Listener listener{1, "a"};
    TavTouch::AddTouchNotifyFunction(Listen, 0, 0, &listener);
    // Finger 2 goes down before finger 1, so the order of the cancelled events shows that they
    // follow the time of touching and not the identity.
    touchscript::Run({{0.0, {{'b', 2, 0.5f, 0.5f}, {'b', 1, 0.1f, 0.1f}}}});
    Notifications().clear();
    // This only queues the events. The touches stay active until the next frame consumes them.
    TavTouch::CancelAllTouches(0.0);
    ASSERT_EQ(TavTouch::GetQueuedTouchEventCount(), 2);
    EXPECT_EQ(TavTouch::GetQueuedTouchEvent(0)->identity, Finger(2));
    EXPECT_EQ(TavTouch::GetQueuedTouchEvent(0)->kind, kTavTouchCancelled);
    EXPECT_EQ(TavTouch::GetQueuedTouchEvent(1)->identity, Finger(1));
    touchscript::RunFrame({0.05, {}});
    EXPECT_EQ(TavTouch::GetActiveTouchCount(), 0);
    ASSERT_EQ(Notifications().size(), 2u);
    EXPECT_EQ(Notifications()[0].phase, kTavTouchCancelled);
    EXPECT_EQ(Notifications()[1].phase, kTavTouchCancelled);
    EXPECT_TRUE(Log().empty()); // no tap from fingers the system took away
}

TEST_F(TavTouchNotifyTest, ThirdFingerDuringPinchIsNeverNotified)
{
    Listener listener{1, "a"};
    TavTouch::AddTouchNotifyFunction(Listen, 0, 0, &listener);
    // Finger 3 goes down while fingers 1 and 2 are pinching. It stays without notifications even
    // after the pinch has ended, and its own lift at 0.6 leaves no active touch behind. The pinch
    // goes on with distance 0.40 and change 0 in the frames at 0.2 and 0.3.
    touchscript::Run({{0.0, {{'b', 1, 0.4f, 0.5f}, {'b', 2, 0.6f, 0.5f}}},
                      {0.1, {{'m', 1, 0.3f, 0.5f}, {'m', 2, 0.7f, 0.5f}}},
                      {0.2, {{'b', 3, 0.1f, 0.1f}}},
                      {0.3, {{'m', 3, 0.2f, 0.2f}}},
                      {0.4, {{'e', 1}, {'e', 2}}},
                      {0.5, {}},
                      {0.6, {{'e', 3}}}});
    for (const auto& n : Notifications())
        EXPECT_NE(n.identity, Finger(3));
    EXPECT_EQ(TavTouch::GetActiveTouchCount(), 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"pinch:1 c0 d0.40 ch0.00", "pinch:2 c0 d0.40 ch0.00",
                                               "pinch:2 c0 d0.40 ch0.00", "pinch:3"}));
}

TEST_F(TavTouchNotifyTest, SeventeenthFingerIsIgnored)
{
    // Fingers 0 to 16 go down in one frame. The pool has 16 records, so finger 15 takes the last
    // one and finger 16 gets none.
    Frame frame{0.0, {}};
    for (int32_t i = 0; i < 17; ++i)
        frame.events.push_back({'b', i, 0.01f * i, 0.5f});
    touchscript::RunFrame(frame);
    EXPECT_EQ(TavTouch::GetActiveTouchCount(), TavTouch::kTouchCount);
    EXPECT_EQ(TavTouch::FindActiveTouch(Finger(16)), nullptr);
    EXPECT_NE(TavTouch::FindActiveTouch(Finger(15)), nullptr);
    EXPECT_EQ(TavTouch::GetActiveTouch(0)->identity, Finger(0));
}

TEST_F(TavTouchNotifyTest, BeganForAnActiveIdentityCancelsTheStaleFinger)
{
    Listener listener{1, "a"};
    TavTouch::AddTouchNotifyFunction(Listen, 0, 0, &listener);
    // The second began event for finger 1 arrives without an ended event. The old touch is
    // cancelled before the new one begins, so listeners see a closed sequence and the identity
    // stays active once, at the new position.
    touchscript::Run({{0.0, {{'b', 1, 0.5f, 0.5f}}}, {0.1, {{'b', 1, 0.2f, 0.2f}}}});
    ASSERT_EQ(TavTouch::GetActiveTouchCount(), 1);
    EXPECT_FLOAT_EQ(TavTouch::GetActiveTouch(0)->x, 0.2f);
    ASSERT_EQ(Notifications().size(), 3u);
    EXPECT_EQ(Notifications()[1].phase, kTavTouchCancelled);
    EXPECT_EQ(Notifications()[2].phase, kTavTouchBegan);
}

// Handled flag and receive-handled registrations. Three registrations in list
// order; each case gives their answers and receive-handled flags and lists who
// is called and what the touch's notify result becomes.
struct HandledCase {
    const char* name;
    int32_t answers[3];
    uint8_t receiveHandled[3];
    std::vector<std::string> called;
    int32_t result;
    // Stays 1 once some function has answered 0, whereas the result follows the last function
    // called; the two can therefore differ.
    uint8_t handled;
};

void PrintTo(const HandledCase& c, std::ostream* os)
{
    *os << c.name;
}

class TavTouchHandled : public TavTouchNotifyTest, public ::testing::WithParamInterface<HandledCase> {};

TEST_P(TavTouchHandled, CallsAndResult)
{
    const HandledCase& c = GetParam();
    Listener listeners[3] = {{c.answers[0], "a"}, {c.answers[1], "b"}, {c.answers[2], "c"}};
    // Position 0 appends, so the list order is a, b, c as the cases expect.
    for (int32_t i = 0; i < 3; ++i)
        TavTouch::AddTouchNotifyFunction(Listen, c.receiveHandled[i], 0, &listeners[i]);
    touchscript::RunFrame({0.0, {{'b', 1, 0.5f, 0.5f}}});
    EXPECT_EQ(Who(), c.called);
    const TavTouchRecord* touch = TavTouch::FindActiveTouch(Finger(1));
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(touch->notifyResult, c.result);
    EXPECT_EQ(touch->handled, c.handled);
}

// In ReceiveHandledStillCalled, a answers 0 and marks the touch handled, b has no receive-handled
// flag and is skipped, and c has it and answers 1. The result is 1 while handled stays 1. In
// MiddleHandles the last function called is b, so the result is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TavTouchHandled,
    ::testing::Values(HandledCase{"AllAnswerOne", {1, 1, 1}, {0, 0, 0}, {"a", "b", "c"}, 1, 0},
                      HandledCase{"FirstHandlesOthersSkipped", {0, 1, 1}, {0, 0, 0}, {"a"}, 0, 1},
                      HandledCase{"ReceiveHandledStillCalled", {0, 1, 1}, {0, 0, 1}, {"a", "c"}, 1, 1},
                      HandledCase{"MiddleHandles", {1, 0, 1}, {0, 0, 0}, {"a", "b"}, 0, 1},
                      HandledCase{"LastAnswerIsTheResult", {1, 0, 0}, {0, 0, 1}, {"a", "b", "c"}, 0, 1}),
    [](const ::testing::TestParamInfo<HandledCase>& info) { return info.param.name; });

// Finger 1 moves 0.3, far enough for a pan, and finger 2 rests and lifts after 0.2 s, as a tap
// would. Neither is reported, because the listener's answer is 0 throughout.
TEST_F(TavTouchNotifyTest, HandledTouchTakesNoPartInGestures)
{
    Listener listener{0, "ui"};
    TavTouch::AddTouchNotifyFunction(Listen, 0, 0, &listener);
    touchscript::Run({{0.0, {{'b', 1, 0.2f, 0.5f}}}, {0.1, {{'m', 1, 0.5f, 0.5f}}}, {0.2, {{'e', 1}}},
                      {0.3, {{'b', 2, 0.5f, 0.5f}}}, {0.4, {}}, {0.5, {{'e', 2}}}});
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(TavTouch::GetActiveTouch(0), nullptr);
    EXPECT_EQ(TavTouch::FindActiveTouch(Finger(1)), nullptr);
}

TEST_F(TavTouchNotifyTest, FrontAndBackRegistration)
{
    Listener a{1, "a"}, b{1, "b"}, c{1, "c"};
    TavTouch::AddTouchNotifyFunction(Listen, 0, 0, &a);
    TavTouch::AddTouchNotifyFunction(Listen, 0, 1, &b); // front
    TavTouch::AddTouchNotifyFunction(Listen, 0, 2, &c); // anything but 1: back
    touchscript::RunFrame({0.0, {{'b', 1, 0.5f, 0.5f}}});
    // b was added second but at the front; c, with position 2, goes to the back like a
    // registration with 0.
    EXPECT_EQ(Who(), (std::vector<std::string>{"b", "a", "c"}));
}

TEST_F(TavTouchNotifyTest, RemovedRegistrationIsNotCalled)
{
    Listener a{1, "a"}, b{1, "b"};
    TavTouchNotifyRegistration* ra = TavTouch::AddTouchNotifyFunction(Listen, 0, 0, &a);
    TavTouch::AddTouchNotifyFunction(Listen, 0, 0, &b);
    TavTouch::RemoveTouchNotifyFunction(ra);
    // Null is accepted and must not disturb the list.
    TavTouch::RemoveTouchNotifyFunction(nullptr);
    touchscript::RunFrame({0.0, {{'b', 1, 0.5f, 0.5f}}});
    EXPECT_EQ(Who(), (std::vector<std::string>{"b"}));
}

TEST_F(TavTouchNotifyTest, OwnNotifyFunctionIsCalledFirstWithItsUserData)
{
    Listener general{1, "general"}, own{1, "own"};
    // Registered first, so by list order it would come before the own function.
    TavTouch::AddTouchNotifyFunction(Listen, 0, 0, &general);
    TavTouch::AddTouchNotifyFunction(ListenOwn, 0, 0, &own);
    touchscript::RunFrame({0.0, {{'b', 1, 0.5f, 0.5f}}});
    EXPECT_EQ(TavTouch::SetTouchNotifyFunction(Finger(1), ListenOwn), 1);
    // Finger 2 is not down, so there is no touch to give the function to.
    EXPECT_EQ(TavTouch::SetTouchNotifyFunction(Finger(2), ListenOwn), 0);
    Notifications().clear();
    touchscript::RunFrame({0.1, {}});
    // The own function is moved to the front and not called a second time at its place in the
    // list.
    EXPECT_EQ(Who(), (std::vector<std::string>{"own", "general"}));

    // Answering 0 from the own function hides the touch from the others.
    own.answer = 0;
    Notifications().clear();
    touchscript::RunFrame({0.2, {}});
    EXPECT_EQ(Who(), (std::vector<std::string>{"own"}));
    EXPECT_EQ(TavTouch::FindActiveTouch(Finger(1))->notifyResult, 0);
    EXPECT_EQ(TavTouch::FindActiveTouch(Finger(1))->handled, 1);
}

TEST_F(TavTouchNotifyTest, OwnFunctionWithoutRegistrationIsSkipped)
{
    Listener general{1, "general"};
    TavTouch::AddTouchNotifyFunction(Listen, 0, 0, &general);
    touchscript::RunFrame({0.0, {{'b', 1, 0.5f, 0.5f}}});
    // The setting is stored, but ListenOwn has no registration to supply user data, so the
    // notification goes on to the general listener alone.
    TavTouch::SetTouchNotifyFunction(Finger(1), ListenOwn);
    Notifications().clear();
    touchscript::RunFrame({0.1, {}});
    EXPECT_EQ(Who(), (std::vector<std::string>{"general"}));
}

TEST_F(TavTouchNotifyTest, NeverUsedRecordsCarryIdentity255)
{
    touchscript::RunFrame({0.0, {{'b', 1, 0.5f, 0.5f}}});
    // A finger with the never-used identity would match a free record if the
    // search looked at free records; it must not.
    EXPECT_EQ(TavTouch::FindActiveTouch(reinterpret_cast<void*>(uintptr_t{255})), nullptr);
}

// ---------------------------------------------------------------------------
// Gesture lists

int32_t StopHere(int32_t, TavGestureData*, void* calls)
{
    // The counter is reached through the user data, so it belongs to the test that registered it.
    ++*static_cast<int32_t*>(calls);
    return 0;
}

TEST_F(TavTouchTest, GestureCallbackAnsweringZeroStopsTheRestOfItsList)
{
    int32_t calls = 0;
    // SetUp has already put the recorder into the lists. Starting afresh empties them, so that
    // StopHere can stand before the recorder in the tap list.
    TavTouch::Deinitialise();
    TavTouch::Initialise();
    Log().clear();
    TavTouch::AddGestureTapNotifyFunction(StopHere, &calls);
    touchscript::RecordGestures(); // after the stopper: never reached for taps
    touchscript::Run(Tap(0.0, 1, 0.5f, 0.5f));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Log().empty());
}

TEST_F(TavTouchTest, RemovedGestureCallbackIsNotCalled)
{
    int32_t calls = 0;
    // Added behind the recorder from SetUp. After the removal the recorder must still report the
    // tap.
    TavGestureRegistration* r = TavTouch::AddGestureTapNotifyFunction(StopHere, &calls);
    TavTouch::RemoveGestureTapNotifyFunction(r);
    TavTouch::RemoveGestureTapNotifyFunction(nullptr);
    touchscript::Run(Tap(0.0, 1, 0.5f, 0.5f));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"tap:1 f1 (0.50,0.50)"}));
}

TEST_F(TavTouchTest, ShakeAbandonsTheGestureInProgress)
{
    // Resting for 0.6 s exceeds the 0.5 s hold time, so a long press is in progress when the shake
    // arrives.
    touchscript::Run({{0.0, {{'b', 1, 0.5f, 0.5f}}}, {0.6, {}}});
    ASSERT_EQ(TavTouch::GetGestureState(), kTavGestureLongPress);
    TavTouch::QueueMotionBegan();
    touchscript::RunFrame({0.7, {}});
    // Back to idle without an ended report, and the resting finger is
    // recognised again in the same update.
    EXPECT_EQ(Log(), (std::vector<std::string>{"press:1 f1 (0.50,0.50)", "press:1 f1 (0.50,0.50)"}));
    // A cancelled motion does not reset the gesture, so the long press continues with a changed
    // report.
    TavTouch::QueueMotionCancelled();
    touchscript::RunFrame({0.8, {}});
    EXPECT_EQ(Log().back(), "press:2 f1 (0.50,0.50)");
}

TEST_F(TavTouchTest, TapRecordsEndTime)
{
    touchscript::Run(Tap(2.0, 1, 0.5f, 0.5f));
    // The tap starts at 2.0 and the finger lifts 0.1 s later; the stored time is that of the lift.
    EXPECT_NEAR(TavTouch::GetLastTapEndTime(), 2.1, 1e-9);
    EXPECT_EQ(TavTouch::GetTapData().fingers, 1);
}

// With TavTouch shut down, a queued began event and an update must neither create a touch nor
// initialise anything.
TEST_F(TavTouchTest, UpdateBeforeInitialiseDoesNothing)
{
    TavTouch::Deinitialise();
    TavTouch::QueueTouchBegan(Finger(1), 0.5f, 0.5f, 0.0);
    TavTouch::Update();
    EXPECT_EQ(TavTouch::GetActiveTouchCount(), 0);
    EXPECT_FALSE(TavTouch::IsInitialised());
}

// A notify function may remove any registration, its own or one the walk has
// not reached yet: the removed one is never called again and nothing freed is
// read.
struct Remover {
    const char* name;
    // Both pointers are filled in by the test after registering, since the registrations do not
    // exist when the Remover is built.
    TavTouchNotifyRegistration* victim = nullptr;
    TavTouchNotifyRegistration* self = nullptr;
};

int32_t ListenAndRemove(TavTouchRecord* touch, void* userData)
{
    auto* remover = static_cast<Remover*>(userData);
    Notifications().push_back({touch->identity, touch->phase, 0, 0, 0, 0, 0, remover->name});
    // Removes a registration the walk has not reached and then the one being called. Both pointers
    // are then cleared, so a later call would pass null, which is ignored.
    TavTouch::RemoveTouchNotifyFunction(remover->victim);
    TavTouch::RemoveTouchNotifyFunction(remover->self);
    remover->victim = nullptr;
    remover->self = nullptr;
    return 1;
}

TEST_F(TavTouchNotifyTest, RemovingRegistrationsDuringTheWalkIsSafe)
{
    Remover first{"a"};
    Listener second{1, "b"};
    Listener third{1, "c"};
    first.self = TavTouch::AddTouchNotifyFunction(ListenAndRemove, 0, 0, &first);
    first.victim = TavTouch::AddTouchNotifyFunction(Listen, 0, 0, &second);
    TavTouch::AddTouchNotifyFunction(Listen, 0, 0, &third);
    // In the first frame a is called and removes b and itself, and the walk goes on to c. In the
    // second frame c is the only one left, which gives a, c, c.
    touchscript::Run({{0.0, {{'b', 1, 0.5f, 0.5f}}}, {0.1, {}}});
    EXPECT_EQ(Who(), (std::vector<std::string>{"a", "c", "c"}));
}

// Kept apart from Log, because the recorder from SetUp also writes these taps there.
std::vector<std::string>& GestureCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

struct GestureRemover {
    const char* name;
    TavGestureRegistration* victim = nullptr;
};

int32_t OnTapAndRemove(int32_t, TavGestureData*, void* userData)
{
    auto* remover = static_cast<GestureRemover*>(userData);
    // Logs the name before removing anything, and answers 1 below so that the report continues to
    // the rest of the list.
    GestureCalls().push_back(remover->name);
    TavTouch::RemoveGestureTapNotifyFunction(remover->victim);
    remover->victim = nullptr;
    return 1;
}

TEST_F(TavTouchTest, RemovingAGestureRegistrationDuringTheReportIsSafe)
{
    // The fixture does not clear this log, so the test does it.
    GestureCalls().clear();
    GestureRemover first{"first"};
    GestureRemover second{"second"};
    GestureRemover third{"third"};
    TavTouch::AddGestureTapNotifyFunction(OnTapAndRemove, &first);
    // Unlike the touch test above, the first callback removes its neighbour but stays registered
    // itself.
    first.victim = TavTouch::AddGestureTapNotifyFunction(OnTapAndRemove, &second);
    TavTouch::AddGestureTapNotifyFunction(OnTapAndRemove, &third);
    // On the first tap "first" removes "second" before its turn and "third" is still called. On
    // the second tap the victim pointer is null, and the same two are called again.
    touchscript::Run(Concat({Tap(0.0, 1, 0.5f, 0.5f), Tap(1.0, 1, 0.5f, 0.5f)}));
    EXPECT_EQ(GestureCalls(), (std::vector<std::string>{"first", "third", "first", "third"}));
}

} // namespace
