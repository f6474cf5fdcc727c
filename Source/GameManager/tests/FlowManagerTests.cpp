#include "FlowManager.h"
#include "FakePlayer.h"

#include "FlowEvents.h"
#include "GameFlags.h"
#include "GameManager.h"
#include "GameStates.h"
#include "MentorScene/MentorSceneManager.h"
#include "Quests/ResourceSources.h"
#include "RecordingLevelUpScreen.h"
#include "StandInLog.h"
#include "StandInRecord.h"
#include "UICanvas.h"

#include "TavDictionary.h"
#include "TavString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int g_releases = 0;

// Ignores its argument: the payload is the address of the static counter itself, so there is
// nothing to free and only the call matters.
void CountRelease(void*)
{
    ++g_releases;
}

// An event with a payload whose release is counted.
FlowEvent* Event(const char* name, int32_t priority, uint8_t flags = 0, float startDelay = 0.0f,
                 float interruptionDelay = 0.0f)
{
    FlowEvent* event = new FlowEvent(name, priority);
    event->SetFlags(flags);
    // SetDelays takes the interruption delay first and the start delay second, the reverse of this
    // helper's own parameters. Swapping them here would compile silently, as both are floats.
    event->SetDelays(interruptionDelay, startDelay);
    event->SetUserData(&g_releases, CountRelease);
    return event;
}

bool g_finished = false;
// Installed as the fifth callback of SetCallbacks. An event that has it keeps running until the
// test sets g_finished, while an event without it is done on the first update after its start.
bool IsFinishedFlag(FlowEvent*, void*)
{
    return g_finished;
}

// Lists the queue from front to back, copying each name into a std::string so that the result
// stays valid after the events are freed.
std::vector<std::string> QueueNames()
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < FlowManager::GetQueueCount(); ++i)
        names.emplace_back(FlowManager::GetQueuedEvent(i)->GetName().CStr());
    return names;
}

// The level-up chain's scenes drive the player's Tumbo: the fake's.
void HandInThePlayer()
{
    // Only the player source is filled in; the other hooks keep their default values. Both
    // TearDown methods hand in an empty Hooks again, so the fake does not stay installed for the
    // next test.
    ResourceSources::Hooks hooks;
    hooks.player = &standins::GetFakePlayerSource();
    ResourceSources::SetHooks(hooks);
}

// Each test starts with an empty log, zeroed counters and the recording level-up screen. Events
// still queued when a test body ends are left to Deinitialise in TearDown, so the tests need not
// drain the queue.
class FlowManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standins::Reset();
        HandInThePlayer();
        levelupscreen::Install();
        GameManager::Reset();
        g_releases = 0;
        g_finished = false;
        // The canvas's input blocks go into the call log beside the stand-ins'.
        UICanvas::SetDisableInputObserver(
            [](int32_t ms) { standins::RecordF("UICanvas::DisableInputFor", "%d", ms); });
    }
    // The hooks, the screen and the input observer are static and outlive the fixture object, so
    // each one installed by SetUp is taken out here. A forgotten one would go on acting in
    // whichever test runs next in the process.
    void TearDown() override
    {
        ResourceSources::SetHooks({});
        levelupscreen::Uninstall();
        UICanvas::SetDisableInputObserver(nullptr);
        FlowManager::Deinitialise();
        GameManager::Reset();
        standins::Reset();
    }
    // Makes the first queued event current and starts it.
    static void StartFront()
    {
        // Two updates are needed because becoming current and starting happen in separate calls.
        // No time passes in either, so this suits events without a start delay; one that has to
        // wait, such as hi5 with its delay of 1.0, would only become current.
        FlowManager::Update(0.0f); // becomes current
        FlowManager::Update(0.0f); // starts
    }
};

} // namespace

TEST_F(FlowManagerTest, PushGoesAheadOfEqualPrioritiesAndQueueGoesAfter)
{
    FlowManager::QueueEvent(Event("p3", 3));
    FlowManager::QueueEvent(Event("p2a", 2));
    FlowManager::QueueEvent(Event("p2b", 2));
    FlowManager::QueueEvent(Event("p1", 1));
    // Before this call the queue is p3, p2a, p2b, p1. The push at priority 2 goes in front of p2a,
    // and the queued event after it goes behind p2b but still ahead of p1. No update runs, so
    // nothing becomes current and the whole order can be read.
    FlowManager::PushEvent(Event("pushed", 2));
    FlowManager::QueueEvent(Event("queued", 2));
    const std::vector<std::string> expected = {"p3", "pushed", "p2a", "p2b", "queued", "p1"};
    EXPECT_EQ(QueueNames(), expected);
}

TEST_F(FlowManagerTest, PushPreemptsAnEqualPriorityAndQueueWaitsBehindIt)
{
    // With g_finished left false, this event cannot end by itself, so a change of its state in
    // this test comes from the pre-emption alone.
    FlowEvent* current = Event("current", 2);
    current->SetCallbacks(nullptr, nullptr, nullptr, nullptr, IsFinishedFlag);
    FlowManager::QueueEvent(current);
    StartFront();
    ASSERT_EQ(current->GetState(), FlowEvent::kStateRunning);

    FlowManager::QueueEvent(Event("queued", 2));
    EXPECT_EQ(FlowManager::GetCurrentEvent(), current);

    FlowManager::PushEvent(Event("pushed", 2));
    // The push only interrupts: it puts the running event back into the queue and leaves no event
    // current. The pushed event has to wait for the next update to take over.
    EXPECT_EQ(FlowManager::GetCurrentEvent(), nullptr);
    EXPECT_EQ(current->GetState(), FlowEvent::kStateInterrupted);
    // The pre-empting event lands ahead of the interrupted one.
    const std::vector<std::string> expected = {"pushed", "current", "queued"};
    EXPECT_EQ(QueueNames(), expected);
}

TEST_F(FlowManagerTest, QueuePreemptsOnlyAStrictlyLowerPriority)
{
    FlowEvent* current = Event("current", 2);
    current->SetCallbacks(nullptr, nullptr, nullptr, nullptr, IsFinishedFlag);
    FlowManager::QueueEvent(current);
    StartFront();
    // 3 is above 2, so queueing is enough to interrupt here, whereas the equal priority of the
    // previous test had to wait. The new event is at index 0 straight after the call.
    FlowManager::QueueEvent(Event("higher", 3));
    EXPECT_EQ(FlowManager::GetCurrentEvent(), nullptr);
    EXPECT_EQ(FlowManager::GetQueuedEvent(0)->GetPriority(), 3);
}

TEST_F(FlowManagerTest, ANotPreemptibleEventIsNeverInterrupted)
{
    FlowEvent* current = Event("fixed", 1, FlowEvent::kFlagNotPreemptible);
    current->SetCallbacks(nullptr, nullptr, nullptr, nullptr, IsFinishedFlag);
    FlowManager::QueueEvent(current);
    StartFront();
    // The gap of 100 against 1 shows that the flag overrides priority altogether; the pushed event
    // simply stays in the queue.
    FlowManager::PushEvent(Event("urgent", 100));
    EXPECT_EQ(FlowManager::GetCurrentEvent(), current);
    EXPECT_EQ(current->GetState(), FlowEvent::kStateRunning);
}

TEST_F(FlowManagerTest, InterruptedEventResumesAtOnceWithFlagFourElseAfterItsDelay)
{
    // Both passes follow the same steps, and only the flag differs. The waiting event has an
    // interruption delay of 0.5 and no start delay, so a late resume can only come from the
    // interruption.
    for (const bool noDelay : {true, false}) {
        SCOPED_TRACE(noDelay ? "flag 4" : "no flag 4");
        // The event of the first pass is still running when the second begins. Without this call
        // it would share the queue with the new one of the same name and priority.
        FlowManager::Clear();
        FlowEvent* event = Event("waiting", 1, noDelay ? FlowEvent::kFlagNoDelayAfterInterrupt : 0, 0.0f, 0.5f);
        event->SetCallbacks(nullptr, nullptr, nullptr, nullptr, IsFinishedFlag);
        FlowManager::QueueEvent(event);
        StartFront();
        FlowManager::PushEvent(Event("quick", 5)); // no is-finished: done once started
        FlowManager::Update(0.1f);                 // quick current
        FlowManager::Update(0.1f);                 // quick starts
        FlowManager::Update(0.1f);                 // quick finishes, waiting current
        ASSERT_EQ(FlowManager::GetCurrentEvent(), event);
        // First update with the waiting event current again. With the flag it runs at once;
        // without it only 0.1 of the 0.5 has passed, so it must not be running yet.
        FlowManager::Update(0.1f);
        EXPECT_EQ(event->GetState() == FlowEvent::kStateRunning, noDelay);
        // Five more steps bring the time since it became current to 0.6. That is past the 0.5
        // delay by a whole step, so rounding in the repeated 0.1 cannot leave the event waiting.
        for (int i = 0; i < 5; ++i)
            FlowManager::Update(0.1f);
        EXPECT_EQ(event->GetState(), FlowEvent::kStateRunning);
    }
}

TEST_F(FlowManagerTest, AStartDelayOfZeroStartsOnTheFrameAfterBecomingCurrent)
{
    FlowEvent* event = Event("e", 1);
    event->SetCallbacks(nullptr, nullptr, nullptr, nullptr, IsFinishedFlag);
    FlowManager::QueueEvent(event);
    // The time passed here does not count towards a start: the first update just takes the event
    // from the queue, and its state stays new until the second, even though there is no delay to
    // run down.
    FlowManager::Update(0.0333f);
    EXPECT_EQ(FlowManager::GetCurrentEvent(), event);
    EXPECT_EQ(event->GetState(), FlowEvent::kStateNew);
    FlowManager::Update(0.0333f);
    EXPECT_EQ(event->GetState(), FlowEvent::kStateRunning);
}

TEST_F(FlowManagerTest, PauseIsHandedOverToANextPausingEventWithoutAnUnpausedFrame)
{
    FlowEvent* first = Event("first", 2, FlowEvent::kFlagPausesWorld);
    first->SetCallbacks(nullptr, nullptr, nullptr, nullptr, IsFinishedFlag);
    FlowManager::QueueEvent(first);
    FlowManager::QueueEvent(Event("second", 2, FlowEvent::kFlagPausesWorld));
    FlowManager::QueueEvent(Event("third", 1));
    StartFront();
    EXPECT_TRUE(GameFlags::IsWorldPaused());
    EXPECT_TRUE(GameFlags::IsTouchBlocked());
    // From here each update ends one event. The first finishes while the event behind it also
    // pauses, so the pause is kept. The second has no is-finished callback and ends one update
    // after its start; the third in line does not pause, and both flags are cleared.
    g_finished = true;
    FlowManager::Update(0.0f); // first finishes; second pauses next
    EXPECT_TRUE(GameFlags::IsWorldPaused());
    FlowManager::Update(0.0f); // second starts
    EXPECT_TRUE(GameFlags::IsWorldPaused());
    FlowManager::Update(0.0f); // second finishes; third does not pause
    EXPECT_FALSE(GameFlags::IsWorldPaused());
    EXPECT_FALSE(GameFlags::IsTouchBlocked());
}

TEST_F(FlowManagerTest, TheLastPausingEventUnpausesWhenItFinishes)
{
    FlowManager::QueueEvent(Event("only", 2, FlowEvent::kFlagPausesWorld));
    StartFront();
    EXPECT_TRUE(GameFlags::IsWorldPaused());
    // The third update finishes the event. With the queue empty there is no successor to take over
    // the pause, so it is lifted in the same call.
    FlowManager::Update(0.0f);
    EXPECT_FALSE(GameFlags::IsWorldPaused());
    EXPECT_EQ(FlowManager::GetCurrentEvent(), nullptr);
}

TEST_F(FlowManagerTest, ReleaseRunsOncePerDestructionWhetherRunDroppedOrCleared)
{
    // Ran and finished.
    FlowManager::QueueEvent(Event("ran", 1));
    StartFront();
    FlowManager::Update(0.0f);
    EXPECT_EQ(g_releases, 1);
    // Dropped as a duplicate of a queued unique event: freed at once.
    EXPECT_EQ(FlowManager::QueueEvent(Event("u", 1, FlowEvent::kFlagUnique)), 1);
    EXPECT_EQ(FlowManager::PushEvent(Event("u", 1, FlowEvent::kFlagUnique)), 0);
    EXPECT_EQ(g_releases, 2);
    EXPECT_EQ(FlowManager::CountEventsNamed("u"), 1);
    // Cleared.
    FlowManager::Clear();
    // The third release belongs to the first "u", which was still waiting in the queue and never
    // started. Clearing therefore frees unstarted events too.
    EXPECT_EQ(g_releases, 3);
    // A not-unique event of the same name is kept.
    FlowManager::QueueEvent(Event("m", 1));
    FlowManager::QueueEvent(Event("m", 1));
    EXPECT_EQ(FlowManager::CountEventsNamed("m"), 2);
}

TEST_F(FlowManagerTest, RemovingByNameFinishesOnlyStartedEvents)
{
    standins::SetRecording(true);
    FlowManager::QueueEvent(FlowEvents::CreateMasteredEvent(TavStringT("a")));
    FlowManager::QueueEvent(FlowEvents::CreateMasteredEvent(TavStringT("b")));
    FlowManager::QueueEvent(FlowEvents::CreateHi5Event());
    // Makes the recording screen report itself as shown, so the started "mastered" event does not
    // count as finished. Event "a" is then running and "b" still waiting when both are removed by
    // name.
    levelupscreen::g_shown = true;
    StartFront();
    EXPECT_TRUE(GameFlags::IsWorldPaused());
    FlowManager::RemoveEventsNamed("mastered");
    EXPECT_EQ(FlowManager::CountEventsNamed("mastered"), 0);
    EXPECT_EQ(FlowManager::GetQueueCount(), 1);
    EXPECT_TRUE(GameFlags::IsWorldPaused()); // the queue is not empty
    FlowManager::Update(0.0f);                 // hi5 becomes current
    // Unlike removal by name, which left the pause on for the remaining hi5, clearing leaves
    // nothing queued and so must lift it.
    FlowManager::Clear();
    EXPECT_FALSE(GameFlags::IsWorldPaused());
    // With no current event the name is an empty string and not null, so callers can compare it
    // without a check.
    EXPECT_STREQ(FlowManager::GetCurrentEventName(), "");
}

TEST_F(FlowManagerTest, ClearingWhileAPopupIsShownHidesItAndAButtonReportsOnce)
{
    standins::SetRecording(true);
    // Static because the answer is a plain function pointer, and a lambda can only become one if
    // it captures nothing. The separate assignment sets it back when the test is repeated in one
    // process.
    static int s_answers = 0;
    s_answers = 0;
    const char* buttons[] = {"TXT_OK"};
    EXPECT_EQ(FlowManager::QueuePopupUnique("popup_x", "T", "B", buttons, 1,
                                            [](const char*, int32_t, void*) { ++s_answers; }, nullptr, false, nullptr, 0,
                                            nullptr, nullptr, false),
              1);
    // Refused on the name alone: the callback differs from that of the first call, yet the result
    // is 0 and the first popup keeps its own.
    EXPECT_EQ(FlowManager::QueuePopupUnique("popup_x", "T", "B", buttons, 1, nullptr, nullptr, false, nullptr, 0,
                                            nullptr, nullptr, false),
              0);
    StartFront();
    EXPECT_EQ(standins::Count("ScreenPopup::ShowPopup"), 1u);
    // The second press finds the popup already answered, so the callback is not called again. The
    // input block is still renewed on each press, hence one answer but two blocks of 250 ms in the
    // log.
    FlowManager::OnPopupButton("ok", 1);
    FlowManager::OnPopupButton("ok", 1);
    EXPECT_EQ(s_answers, 1);
    EXPECT_EQ(standins::Count("UICanvas::DisableInputFor(250)"), 2u);
    FlowManager::Update(0.0f); // not shown: finished
    EXPECT_EQ(FlowManager::GetCurrentEvent(), nullptr);

    FlowManager::QueuePopupUnique("popup_y", "T", "B", buttons, 1, nullptr, nullptr, false, nullptr, 0, nullptr,
                                  nullptr, false);
    StartFront();
    // Empties the call log, not the queue, so that the single HideMe counted below can only come
    // from the clearing on the next line.
    standins::Clear();
    FlowManager::Clear();
    EXPECT_EQ(standins::Count("ScreenPopup::HideMe"), 1u);
}

TEST_F(FlowManagerTest, AnInterruptedPopupIsHiddenWithoutAResult)
{
    standins::SetRecording(true);
    static int s_answers = 0;
    s_answers = 0;
    FlowManager::QueueEvent(FlowEvents::CreatePopupEvent("p", 1, "T", "B", nullptr, 0,
                                                         [](const char*, int32_t, void*) { ++s_answers; }, nullptr, false,
                                                         nullptr, 0, nullptr, nullptr, false));
    StartFront();
    // The hook runs while the entry is being recorded, so the button call re-enters the manager in
    // the middle of the interruption. That answer must not reach the callback, or an interrupted
    // popup would report a result nobody gave.
    standins::SetRecordHook([](const std::string& entry) {
        if (entry == "ScreenPopup::HideMe")
            FlowManager::OnPopupButton("closed", 0); // the screen answers while hiding
    });
    FlowManager::PushEvent(Event("urgent", 9));
    // Taken out before the fixture clears the queue, so that later log entries no longer call back
    // into the manager.
    standins::SetRecordHook(nullptr);
    EXPECT_EQ(s_answers, 0);
    // Index 0 holds the pushed "urgent" and index 1 the interrupted popup. The cast itself checks
    // nothing, so the assertion after it has to stop the test if another event is there.
    auto* popup = static_cast<PopupFlowEvent*>(FlowManager::GetQueuedEvent(1));
    ASSERT_TRUE(popup && popup->IsPopup());
    EXPECT_FALSE(popup->IsShown());
    EXPECT_EQ(popup->GetState(), FlowEvent::kStateInterrupted);
}

// Each popup answers to the context it was queued with: two popups of one
// answer function, answered in turn, each reach their own.
TEST_F(FlowManagerTest, APopupsAnswerIsCalledWithItsOwnContext)
{
    // The starting value of -1 differs from both answers sent, 7 and 3, so a context that was
    // never written to stands out.
    struct Answers {
        int32_t value = -1;
        int32_t calls = 0;
    };
    // The manager holds plain pointers to these locals. Both popups are answered before the body
    // ends, since an answer arriving during TearDown would write to objects that no longer exist.
    Answers first;
    Answers second;
    const PopupResultCallback answer = [](const char*, int32_t value, void* context) {
        auto* answers = static_cast<Answers*>(context);
        answers->value = value;
        ++answers->calls;
    };
    const char* buttons[] = {"TXT_OK"};
    FlowManager::QueuePopupUnique("popup_a", "T", "B", buttons, 1, answer, &first, false, nullptr, 0, nullptr, nullptr,
                                  false);
    FlowManager::QueuePopupUnique("popup_b", "T", "B", buttons, 1, answer, &second, false, nullptr, 0, nullptr, nullptr,
                                  false);
    // Pushed: the later one goes first.
    StartFront();
    ASSERT_STREQ(FlowManager::GetCurrentEventName(), "popup_b");
    FlowManager::OnPopupButton("ok", 7);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.value, 7);
    EXPECT_EQ(first.calls, 0);
    // Finishing one event also makes the next one current in the same update. StartFront then
    // starts popup_a with its first call, and the second leaves it up because it is still
    // unanswered.
    FlowManager::Update(0.0f); // the answered popup finishes
    StartFront();
    ASSERT_STREQ(FlowManager::GetCurrentEventName(), "popup_a");
    FlowManager::OnPopupButton("ok", 3);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.value, 3);
}

// The kinds table: name, priority, flags, delays and which callbacks are set.
struct KindCase {
    const char* name;
    // A plain function pointer, so each run gets a fresh event that the test itself must delete.
    FlowEvent* (*make)();
    int32_t priority;
    // Several flag bits in one byte, compared as a whole. The 14 of sessionEnd is 8 + 4 + 2, so
    // one bit lost or added fails the row.
    uint8_t flags;
    float interruptionDelay;
    float startDelay;
    const char* callbacks; // s start, f finish, i interrupt, r resume, d is-finished
    // Kinds the level-up chain shows: null for a stand-in screen's kind; else
    // a call its start makes ("" when it makes none here).
    const char* realStart = nullptr;
};

class FlowEventKindTest : public ::testing::TestWithParam<KindCase> {
protected:
    void SetUp() override
    {
        standins::Reset();
        HandInThePlayer();
        levelupscreen::Install();
        standins::SetRecording(true);
    }
    void TearDown() override
    {
        ResourceSources::SetHooks({});
        levelupscreen::Uninstall();
        // A session end with every unlock done queues a "mastered" event.
        FlowManager::Deinitialise();
        MentorSceneManager::Exit(); // clears the ceremony mode
        GameStates::Reset();
        standins::Reset();
    }
};

// Built on first use and kept for the whole run. Its "t" is what appears in the expected calls of
// the table, such as ShowMastered(t,0).
const TavStringT& Text()
{
    static TavStringT text("t");
    return text;
}

const KindCase kKinds[] = {
    // The variation tracker's own callbacks: without a tracker no high five
    // is pending, so the event is finished once started.
    {"hi5", [] { return FlowEvents::CreateHi5Event(); }, 0, 2, 1.0f, 1.0f, "sfr", ""},
    {"xpOrbs",
     [] {
         const float p[4] = {1, 2, 3, 9};
         return FlowEvents::CreateXpEvent(p, p, 5);
     },
     3, 2, 0, 0, "sd", ""},
    {"sessionEnd", [] { return FlowEvents::CreateSessionEndEvent(Text(), 2.5f); }, 2, 14, 2.5f, 2.5f, "sfird",
     "SubScreenInventory::CountUnlocksForItem(t,0)"},
    {"smoke", [] { return FlowEvents::CreateSmokeEvent(); }, 2, 3, 0, 0, "s", ""},
    {"mentor", [] { return FlowEvents::CreateMentorEvent(1.5f); }, 2, 3, 1.5f, 1.5f, "s",
     "Tumbo::BroadcastRequest(DustOff)"},
    {"levelup", [] { return FlowEvents::CreateLevelUpEvent(4, Text(), 2); }, 2, 10, 0, 0, "sfird",
     "ScreenLevelUp::ShowLevelUp(t,2,1,4,0)"},
    {"mastered", [] { return FlowEvents::CreateMasteredEvent(Text()); }, 2, 8, 0, 0, "sfird",
     "ScreenLevelUp::ShowMastered(t,0)"},
    {"term", [] { return FlowEvents::CreateTermEvent(); }, 1, 3, 0, 0, "s", ""},
    {"questpopup", [] { return FlowEvents::CreateQuestPopupEvent(); }, 1, 3, 0, 0, "s", ""},
    {"env", [] { return FlowEvents::CreateEnvironmentEvent(Text()); }, 2, 10, 0, 0, "sfird",
     "ScreenLevelUp::ShowEnvironment(t,0)"},
    // The screens' own kinds: with no screen to show them (no canvas here)
    // they finish at once instead of waiting.
    {"photo", [] { return FlowEvents::CreatePhotoEvent(); }, 3, 10, 0, 0, "sr", ""},
    {"beltscreen", [] { return FlowEvents::CreateBeltScreenEvent(); }, 2, 10, 0, 0, "s", ""},
    {"questpause", [] { return FlowEvents::CreateQuestPauseEvent(); }, 2, 3, 0, 0, "s", ""},
    {"sleeppopup", [] { return FlowEvents::CreateSleepPopupEvent(); }, 2, 11, 0, 0, "s", ""},
    {"cutscene", [] { return FlowEvents::CreateCutsceneEvent(Text()); }, 2, 3, 0, 0, "s", ""},
    {"picture", [] { return FlowEvents::CreatePictureEvent(Text()); }, 2, 3, 0, 0, "s", ""},
    {"questintro", [] { return FlowEvents::CreateQuestIntroEvent(Text(), Text(), Text()); }, 2, 1, 0, 0, "s", ""},
    {"postinitialisationchecklevelup", [] { return FlowEvents::CreatePostInitialisationLevelUpCheckEvent(); }, 2,
     1, 0, 0, "s", ""},
    {"ultimatesuit", [] { return FlowEvents::CreateUltimateSuitEvent(); }, 2, 1, 0, 0, "s", ""},
    {"postlevelupchecklevelup", [] { return FlowEvents::CreatePostLevelUpLevelUpCheckEvent(); }, 2, 1, 0, 0, "s", ""},
    {"specialoffer",
     [] { return FlowEvents::CreateSpecialOfferEvent(Text(), Text(), Text(), Text(), Text(), Text(), true, Text()); },
     1, 10, 0, 0, "sfr", ""},
    {"gotocoinshop", [] { return FlowEvents::CreateGoToCoinShopEvent(77); }, 2, 10, 0, 0, "sf", ""},
};

TEST_P(FlowEventKindTest, KindHasItsNamePriorityFlagsDelaysAndCallbacks)
{
    const KindCase& kind = GetParam();
    FlowEvent* event = kind.make();
    EXPECT_STREQ(event->GetName().CStr(), kind.name);
    EXPECT_EQ(event->GetPriority(), kind.priority);
    EXPECT_EQ(event->GetFlags(), kind.flags);
    EXPECT_EQ(event->GetInterruptionDelay(), kind.interruptionDelay);
    EXPECT_EQ(event->GetRemainingDelay(), kind.startDelay);
    EXPECT_EQ(event->GetState(), FlowEvent::kStateNew);

    // Drive every callback and see which ones the showing system got.
    const std::string callbacks = kind.callbacks;
    const std::string n = kind.name;
    levelupscreen::g_shown = true;
    event->Start();
    // Read straight after the start, before the interrupt, resume and finish below can change the
    // answer. No manager is involved, so the delays play no part.
    const bool finished = event->IsFinished();
    event->Interrupt();
    event->Resume();
    event->Finish();
    if (kind.realStart) {
        // The chain's own handlers: no stand-in screen hears it.
        EXPECT_TRUE(standins::CallsStartingWith("FlowScreen::").empty());
        // An empty string is still a non-null pointer: such a row takes this branch but names no
        // call to look for.
        if (*kind.realStart) {
            EXPECT_GE(standins::Count(kind.realStart), 1u);
        }
        // Of the callback letters this branch reads only d. "sfird" contains it, so levelup must
        // still be running, while "sr" does not, so photo must be finished.
        EXPECT_EQ(finished, callbacks.find('d') == std::string::npos);
        delete event;
        return;
    }
    EXPECT_EQ(standins::Count(("FlowScreen::Start(" + n + ")").c_str()), callbacks.find('s') != std::string::npos);
    EXPECT_EQ(standins::Count(("FlowScreen::Finish(" + n + ")").c_str()), callbacks.find('f') != std::string::npos);
    EXPECT_EQ(standins::Count(("FlowScreen::Interrupt(" + n + ")").c_str()), callbacks.find('i') != std::string::npos);
    EXPECT_EQ(standins::Count(("FlowScreen::Resume(" + n + ")").c_str()), callbacks.find('r') != std::string::npos);
    // Without an is-finished callback a kind is finished once started.
    EXPECT_EQ(finished, callbacks.find('d') == std::string::npos);
    delete event;
}

// The row's name becomes the suffix of the test's name. GoogleTest accepts only letters, digits
// and underscores there and wants each suffix unique, which binds new rows as well.
INSTANTIATE_TEST_SUITE_P(AllKinds, FlowEventKindTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FlowEventPayloadTest, PayloadsCarryTheirValues)
{
    const float position[4] = {1.0f, 2.0f, 3.0f, 7.0f};
    const float bounds[4] = {4.0f, 5.0f, 6.0f, 0.0f};
    FlowEvent* xp = FlowEvents::CreateXpEvent(position, bounds, 25);
    // The dictionary belongs to the event and goes with it, so everything is read before the
    // delete.
    auto* payload = static_cast<TavDictionary*>(xp->GetUserData());
    float pos[4] = {};
    ASSERT_EQ(TavDictionaryEntry::GetVector4(TavDictionaryEntry::GetEntry(payload->GetRoot(), "pos", 1), pos), 1);
    EXPECT_EQ(pos[2], 3.0f);
    EXPECT_EQ(pos[3], 1.0f); // w is always 1
    EXPECT_EQ(TavDictionaryEntry::GetEntry(payload->GetRoot(), "XP", 1)->intValue, 25);
    delete xp;

    FlowEvent* shop = FlowEvents::CreateGoToCoinShopEvent(-12);
    // The number is stored in the pointer itself and not behind it, so it must be cast back and
    // never dereferenced. A negative value comes through the conversion unchanged.
    EXPECT_EQ(reinterpret_cast<intptr_t>(shop->GetUserData()), -12);
    delete shop; // no release for an integer payload

    // The string passed in is a temporary that is gone after this statement, so the text read on
    // the next line must be the event's own copy.
    FlowEvent* cut = FlowEvents::CreateCutsceneEvent(TavStringT("intro_movie"));
    EXPECT_STREQ(static_cast<TavStringT*>(cut->GetUserData())->CStr(), "intro_movie");
    delete cut;
}

TEST(FlowEventPayloadTest, TwoLevelUpsCannotBeQueuedButTwoMasteredCan)
{
    // There is no fixture here, so the test resets the game state itself and has to empty the
    // queue at its end.
    GameManager::Reset();
    EXPECT_EQ(FlowManager::QueueEvent(FlowEvents::CreateLevelUpEvent(2, TavStringT("belt"), 1)), 1);
    // Level 3 differs from the queued level 2, but uniqueness goes by the event's name and not by
    // its payload, so the second is dropped. "mastered" lacks the unique flag, and both of its
    // events stay.
    EXPECT_EQ(FlowManager::QueueEvent(FlowEvents::CreateLevelUpEvent(3, TavStringT("belt"), 1)), 0);
    EXPECT_EQ(FlowManager::QueueEvent(FlowEvents::CreateMasteredEvent(TavStringT("a"))), 1);
    EXPECT_EQ(FlowManager::QueueEvent(FlowEvents::CreateMasteredEvent(TavStringT("b"))), 1);
    // "hi5" has priority 0 and yields to every other kind.
    FlowManager::QueueEvent(FlowEvents::CreateHi5Event());
    EXPECT_STREQ(FlowManager::GetQueuedEvent(FlowManager::GetQueueCount() - 1)->GetName().CStr(), "hi5");
    FlowManager::Deinitialise();
}
