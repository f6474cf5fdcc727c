/*
 * Runs TavEventSystem frame by frame on a faked clock and a faked key table and checks which
 * bindings are called, in what order and with what state. A test sets s_pressed, calls Update, and
 * its callbacks append to the log in Calls, which is then compared with the expected sequence.
 * Clock, key table and log are shared by the tests, so SetUp resets them before each one. The
 * timer is started before the event system and given two updates, which leaves a frame time of
 * 0.02 s.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TavAppCallback.h"
#include "TavEventSystem.h"
#include "TavTimer.h"

namespace {

// Every test frame lasts 20 ms on the injected clock.
uint64_t s_microseconds = 0;
// Stands still unless s_microseconds is changed, and only SetUp changes it. The tests therefore
// keep the 0.02 s frame time without updating the timer again.
uint64_t FakeClock()
{
    return s_microseconds;
}

// The pressed keys, by key number (source ignored).
bool s_pressed[8] = {};
int32_t FakeButtons(int32_t, int32_t key)
{
    // The range test comes before the index, so a key outside 0 to 7 reads as not pressed instead
    // of reading past the array.
    return key >= 0 && key < 8 && s_pressed[key] ? 1 : 0;
}

// A copy of the binding's values at the moment of the call, because a callback may free the
// binding before the test looks at the log.
struct Call {
    std::string name;
    int32_t state;
    float value;
    float time;
};

// Returns a reference to one static log, so callbacks append to the same vector that the tests
// read and clear.
std::vector<Call>& Calls()
{
    static std::vector<Call> calls;
    return calls;
}

void Record(TavEventBinding* binding)
{
    // The user data must be a C string, since a std::string is built from it. Tests that pass null
    // user data expect no call at all.
    Calls().push_back({static_cast<const char*>(binding->userData), binding->state, binding->value, binding->time});
}

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (const Call& c : Calls())
        names.push_back(c.name);
    return names;
}

class TavEventSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_microseconds = 1000000;
        std::memset(s_pressed, 0, sizeof(s_pressed));
        TavTimer::SetClock(FakeClock);
        TavTimer::Initialise();
        TavTimer::Update();
        // The first update saw 1.00 s and the second sees 1.02 s; the difference is the frame time
        // the tests count with.
        s_microseconds += 20000;
        TavTimer::Update(); // frame time 0.02 from here on
        TavEventSystem::Initialise();
        // Installed again for each test, because NothingIsPressedByDefault replaces it with null.
        TavEventSystem::SetButtonQuery(FakeButtons);
        Calls().clear();
    }
    void TearDown() override
    {
        TavEventSystem::Deinitialise();
        // FakeClock is taken out before the timer is initialised again, so the timer does not
        // restart on faked time.
        TavTimer::SetClock(nullptr);
        TavTimer::Initialise();
    }
};

TEST_F(TavEventSystemTest, PopWithNoLayerChangesNothing)
{
    TavEventSystem::PopEvents();
    EXPECT_EQ(TavEventSystem::GetLayerCount(), 0);
    ASSERT_EQ(TavEventSystem::PushEvents("Game Events", 0), 1);
    EXPECT_STREQ(TavEventSystem::GetLayerName(0), "Game Events");
    EXPECT_EQ(TavEventSystem::GetLayerInherit(0), 0);
    TavEventSystem::PopEvents();
    // The second pop meets an empty stack; the count must stay at 0 and not become negative.
    TavEventSystem::PopEvents();
    EXPECT_EQ(TavEventSystem::GetLayerCount(), 0);
    EXPECT_EQ(TavEventSystem::GetLayerName(0), nullptr);
}

TEST_F(TavEventSystemTest, LayerKeepsItsOwnCopyOfTheName)
{
    char name[] = "Menu";
    TavEventSystem::PushEvents(name, 1);
    // Changes the caller's buffer after the push. A layer that had kept the pointer would now read
    // "Xenu".
    name[0] = 'X';
    EXPECT_STREQ(TavEventSystem::GetLayerName(0), "Menu");
    EXPECT_EQ(TavEventSystem::GetLayerInherit(0), 1);
}

TEST_F(TavEventSystemTest, PushBeyondCapacityIsRefused)
{
    for (int32_t i = 0; i < TavEventSystem::kMaxLayers; ++i)
        ASSERT_EQ(TavEventSystem::PushEvents("layer", 0), 1);
    // A refused push answers 0 and leaves the count at kMaxLayers.
    EXPECT_EQ(TavEventSystem::PushEvents("one too many", 0), 0);
    EXPECT_EQ(TavEventSystem::GetLayerCount(), TavEventSystem::kMaxLayers);
}

TEST_F(TavEventSystemTest, ButtonStatesOverFrames)
{
    static char name[] = "button";
    TavEventBinding* binding =
        TavEventSystem::AddBinding(0, kTavEventButton, 3, kTavEventAny, Record, name, false);
    ASSERT_NE(binding, nullptr);
    // The state comes from the pair of the previous and the current frame: up then down is
    // pressed, down twice is held, down then up is released. The value is still 1 in the released
    // frame and falls to 0 in the next one.
    const bool pressed[] = {false, true, true, false, false};
    const Call expected[] = {
        {"button", kTavEventUp, 0.0f, 0.02f},     // up before and now: time runs on
        {"button", kTavEventPressed, 1.0f, 0.0f}, // changed: time restarts
        {"button", kTavEventHeld, 1.0f, 0.02f},
        {"button", kTavEventReleased, 1.0f, 0.0f},
        {"button", kTavEventUp, 0.0f, 0.02f},
    };
    for (bool p : pressed) {
        s_pressed[3] = p;
        TavEventSystem::Update();
    }
    // Stops the test on a wrong count, because the loop below indexes five entries.
    ASSERT_EQ(Calls().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Calls()[i].state, expected[i].state) << i;
        EXPECT_EQ(Calls()[i].value, expected[i].value) << i;
        EXPECT_NEAR(Calls()[i].time, expected[i].time, 1e-6) << i;
    }
}

TEST_F(TavEventSystemTest, CallbackOnlyOnItsTrigger)
{
    static char name[] = "press";
    TavEventSystem::AddBinding(0, kTavEventButton, 1, kTavEventPressed, Record, name, true);
    // The key goes from up to down in the second and the fifth frame, so a binding that waits for
    // pressed is called twice.
    const bool pressed[] = {false, true, true, false, true};
    for (bool p : pressed) {
        s_pressed[1] = p;
        TavEventSystem::Update();
    }
    EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(TavEventSystemTest, TimedFlagFiresOnceAsReleased)
{
    static char name[] = "flag";
    TavEventBinding* binding =
        TavEventSystem::AddBinding(0, kTavEventTimedFlag, 0, kTavEventReleased, Record, name, true);
    TavEventSystem::Update();
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(binding->state, kTavEventUp);
    // The flag is raised by hand. The next update reports it once as released, with value and time
    // 0, and clears it; the update after that makes no call and lets the time run to 0.02.
    binding->pressed = 1;
    TavEventSystem::Update();
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].value, 0.0f);
    EXPECT_EQ(Calls()[0].time, 0.0f);
    EXPECT_EQ(binding->pressed, 0);
    TavEventSystem::Update();
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_NEAR(binding->time, 0.02f, 1e-6);
}

// The global binding comes first, then the layers from the lowest visible one upwards. B inherits,
// so A below it is walked too: global, a, b. C does not inherit and hides both: global, c. Popping
// C brings a and b back.
TEST_F(TavEventSystemTest, WalkOrderFollowsInheritFlags)
{
    static char g[] = "global", a[] = "a", b[] = "b", c[] = "c";
    TavEventSystem::AddBinding(0, kTavEventButton, 0, kTavEventAny, Record, g, true);
    TavEventSystem::PushEvents("A", 0);
    TavEventSystem::AddBinding(0, kTavEventButton, 0, kTavEventAny, Record, a, false);
    TavEventSystem::PushEvents("B", 1);
    TavEventSystem::AddBinding(0, kTavEventButton, 0, kTavEventAny, Record, b, false);
    TavEventSystem::Update();
    EXPECT_EQ(Names(), (std::vector<std::string>{"global", "a", "b"}));

    TavEventSystem::PushEvents("C", 0);
    TavEventSystem::AddBinding(0, kTavEventButton, 0, kTavEventAny, Record, c, false);
    Calls().clear();
    TavEventSystem::Update();
    EXPECT_EQ(Names(), (std::vector<std::string>{"global", "c"}));

    TavEventSystem::PopEvents();
    Calls().clear();
    TavEventSystem::Update();
    EXPECT_EQ(Names(), (std::vector<std::string>{"global", "a", "b"}));
}

void PopAndRecord(TavEventBinding* binding)
{
    // Recorded before the pop, because popping the layer frees the binding passed in.
    Record(binding);
    TavEventSystem::PopEvents();
}

TEST_F(TavEventSystemTest, PopFromACallbackStopsTheWalk)
{
    static char first[] = "first", second[] = "second";
    TavEventSystem::PushEvents("A", 0);
    TavEventSystem::AddBinding(0, kTavEventButton, 0, kTavEventAny, PopAndRecord, first, false);
    TavEventSystem::AddBinding(0, kTavEventButton, 0, kTavEventAny, Record, second, false);
    TavEventSystem::Update(); // the second binding is freed with its layer and never called
    EXPECT_EQ(Names(), (std::vector<std::string>{"first"}));
    EXPECT_EQ(TavEventSystem::GetLayerCount(), 0);
}

// The binding that RemoveAndRecord takes out along with its own; set by the test before the first
// update.
TavEventBinding* s_victim = nullptr;

void RemoveAndRecord(TavEventBinding* binding)
{
    // The binding is read before it is removed, and s_victim is cleared at the end so that it does
    // not keep a dangling pointer.
    Record(binding);
    TavEventSystem::RemoveBinding(s_victim);
    TavEventSystem::RemoveBinding(binding);
    s_victim = nullptr;
}

// In the first update "first" records itself and removes "second" and itself, and the walk still
// goes on to "third". The second update finds "third" alone, which gives first, third, third.
TEST_F(TavEventSystemTest, RemovingBindingsFromACallbackIsSafe)
{
    static char first[] = "first", second[] = "second", third[] = "third";
    TavEventSystem::PushEvents("A", 0);
    TavEventSystem::AddBinding(0, kTavEventButton, 0, kTavEventAny, RemoveAndRecord, first, false);
    s_victim = TavEventSystem::AddBinding(0, kTavEventButton, 0, kTavEventAny, Record, second, false);
    TavEventSystem::AddBinding(0, kTavEventButton, 0, kTavEventAny, Record, third, false);
    TavEventSystem::Update(); // the second one was removed before its turn
    TavEventSystem::Update();
    EXPECT_EQ(Names(), (std::vector<std::string>{"first", "third", "third"}));
}

TEST_F(TavEventSystemTest, ButtonHeldAcrossAPushDoesNotFireAPress)
{
    static char name[] = "fire";
    TavEventSystem::PushEvents("A", 0);
    TavEventBinding* binding =
        TavEventSystem::AddBinding(0, kTavEventButton, 2, kTavEventAny, Record, name, false);
    // The key goes down with no update in between. Pushing B stores it as pressed in A's binding
    // without a call, so after the pop the update finds it down before and now and reports held,
    // not pressed.
    s_pressed[2] = true;
    TavEventSystem::PushEvents("B", 0); // refreshes A quietly
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(binding->pressed, 1);
    TavEventSystem::PopEvents();
    TavEventSystem::Update();
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].state, kTavEventHeld);
}

TEST_F(TavEventSystemTest, RefreshClearsTimedFlags)
{
    TavEventSystem::PushEvents("A", 0);
    TavEventBinding* binding = TavEventSystem::AddBinding(0, kTavEventTimedFlag, 0, kTavEventReleased, Record,
                                                          nullptr, false);
    // A flag still waiting when another layer is pushed is dropped, so it does not fire later when
    // A is on top again.
    binding->pressed = 1;
    TavEventSystem::PushEvents("B", 0);
    EXPECT_EQ(binding->pressed, 0);
}

TEST_F(TavEventSystemTest, SystemNotificationRefreshesLayers)
{
    // The one registration for notification 0 is there as soon as SetUp has run. Calling it
    // refreshes the bindings without callbacks, and Deinitialise takes it off again.
    EXPECT_EQ(TavSystemNotify::GetCount(0), 1);
    TavEventSystem::PushEvents("A", 0);
    TavEventBinding* binding =
        TavEventSystem::AddBinding(0, kTavEventButton, 4, kTavEventAny, Record, nullptr, false);
    s_pressed[4] = true;
    TavSystemNotify::Call(0, nullptr);
    EXPECT_EQ(binding->pressed, 1);
    EXPECT_TRUE(Calls().empty());
    TavEventSystem::Deinitialise();
    EXPECT_EQ(TavSystemNotify::GetCount(0), 0);
}

TEST_F(TavEventSystemTest, NothingIsPressedByDefault)
{
    // With no button query a key counts as up, so the binding is still called, with state up.
    TavEventSystem::SetButtonQuery(nullptr);
    static char name[] = "b";
    TavEventSystem::AddBinding(0, kTavEventButton, 0, kTavEventAny, Record, name, true);
    TavEventSystem::Update();
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].state, kTavEventUp);
}

} // namespace
