// The quests panel on the shipped canvas with a recording movie and a
// scripted quest line: the term data, collecting and help, the
// notification rules, intros and the finished term's story.

#include "ScreenTestKit.h"

#include "GameEvents.h"
#include "IconForFlash.h"
#include "ScreenPopup.h"
#include "SubScreenQuests.h"

#include "TavDictionary.h"

#include <map>
#include <string>
#include <vector>

// Named: the test files are built as one unit.
namespace queststest {

using namespace screentest;
using QuestFacts = SubScreenQuests::QuestFacts;
using TermFacts = SubScreenQuests::TermFacts;
using Flow = SubScreenQuests::Flow;

// The scripted quest line: terms and quests are records here, handed to the
// panel as opaque pointers.
struct FakeQuest {
    // Tests edit this record directly between calls. The panel reads it again through
    // DescribeQuest, so a change shows in its next answer without any further step.
    QuestFacts facts;
};
// Stands for one term of the quest line. It points at its quests without owning them, so a test
// must keep each FakeQuest alive for as long as the panel may ask for the slots.
struct FakeTerm {
    TermFacts facts;
    // A null entry is an empty slot. Position in this vector is the slot number the panel uses,
    // and DescribeTerm takes the slot count from its size.
    std::vector<FakeQuest*> slots;
};

// The panel receives the record's address typed as a Quest. It must never be used as a real Quest:
// the address is only good for being handed back to FakeLine, where FromQuest turns it into the
// record again.
Quest* AsQuest(FakeQuest* q)
{
    return reinterpret_cast<Quest*>(q);
}
FakeQuest* FromQuest(const Quest* q)
{
    // The const is cast away because the record type has no const variant here; FakeLine's callers
    // only read facts through the result.
    return reinterpret_cast<FakeQuest*>(const_cast<Quest*>(q));
}
QuestTerm* AsTerm(FakeTerm* t)
{
    return reinterpret_cast<QuestTerm*>(t);
}
const FakeTerm* FromTerm(const QuestTerm* t)
{
    return reinterpret_cast<const FakeTerm*>(t);
}

// Everything FakeLine answers from and writes to. It is one global so that a test can change the
// answers between two panel calls and read afterwards what the panel asked for. SetUp replaces it
// with a fresh World, so nothing carries over from one test to the next. Its pointers refer to
// records owned by the tests or the fixture.
struct World {
    FakeTerm* active = nullptr;
    FakeTerm* next = nullptr;  // what advancing makes active
    // Handed out by EnsureActiveTerm when no term is active, which is how a test plays a new
    // player.
    FakeTerm* firstTerm = nullptr;
    bool newTerm = false;
    bool blocked = false;
    bool trainingProgress = false;
    bool forbidsProgress = false;
    // Counts as a running pause when above zero. StartTermPause fills it from the active term; no
    // time passes here by itself.
    float pause = 0.0f;
    int32_t gems = 0;
    FakeQuest* current = nullptr;
    // The panel's calls in the order they arrived. Tests compare the whole vector, so an extra,
    // missing or reordered call fails them. A method of FakeLine that writes no entry is invisible
    // to these checks.
    std::vector<std::string> log;
};
World g_world;

void Log(const std::string& entry)
{
    g_world.log.push_back(entry);
}

// The game events heard since the last clear, as text. They are kept apart from the World log, so
// the order between an event and a quest line call is not recorded.
std::vector<std::string> g_events;

// Writes an event as its id followed by its string values in brackets: id 76 with the value
// "term1" becomes "76(term1)", and an event without values is the bare id, such as "69". Values of
// other types are left out of the text.
void HearEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    std::string text = std::to_string(id);
    for (int32_t i = 0; i < count; ++i)
        if (auto* s = dynamic_cast<GameEventString*>(values[i]))
            text += std::string(i ? "," : "(") + s->value.CStr();
    g_events.push_back(count ? text + ")" : text);
}

// Installed by SetUp and replaced with an empty list by TearDown, so that events sent by tests
// outside this fixture do not reach g_events.
const GameEvents::Listener kListeners[] = {{HearEvent, nullptr, false}};

// Gives the flow names used in the expected logs. The switch has no default, which lets a compiler
// warn when Flow gains a value that is not named here.
const char* FlowName(Flow kind)
{
    switch (kind) {
    case Flow::Term: return "term";
    case Flow::QuestPopup: return "questpopup";
    case Flow::QuestPause: return "questpause";
    case Flow::Cutscene: return "cutscene";
    case Flow::Picture: return "picture";
    case Flow::QuestIntro: return "questintro";
    }
    return "";
}

// The scripted line over g_world; what it does not script answers
// "nothing" and does nothing.
class FakeLine final : public SubScreenQuests::QuestLine {
public:
    QuestTerm* ActiveTerm() const override { return g_world.active ? AsTerm(g_world.active) : nullptr; }
    // Returns true only when this very call made a term active. With a term already active, or
    // with no firstTerm to offer, it changes nothing and returns false.
    bool EnsureActiveTerm() override
    {
        if (g_world.active || !g_world.firstTerm)
            return false;
        g_world.active = g_world.firstTerm;
        return true;
    }
    bool DescribeTerm(const QuestTerm* term, TermFacts* out) override
    {
        *out = FromTerm(term)->facts;
        // Overwrites whatever slotCount the test's facts hold, so the count always agrees with the
        // slots that TermSlot can serve.
        out->slotCount = static_cast<int32_t>(FromTerm(term)->slots.size());
        return true;
    }
    // The slot is not checked against the vector, so the caller must stay below the slotCount it
    // got from DescribeTerm. An empty slot inside the range comes back as null.
    Quest* TermSlot(const QuestTerm* term, int32_t slot) const override
    {
        FakeQuest* q = FromTerm(term)->slots[static_cast<size_t>(slot)];
        return q ? AsQuest(q) : nullptr;
    }
    bool DescribeQuest(const Quest* quest, QuestFacts* out) const override
    {
        *out = FromQuest(quest)->facts;
        return true;
    }
    // Only logs. The quest's facts stay as they were, so a test that needs a resolved quest sets
    // the flags itself.
    bool ResolveQuest(Quest* quest) override
    {
        Log(std::string("resolve(") + FromQuest(quest)->facts.id + ")");
        return true;
    }
    // Logs without marking the quest complete and without touching the gems. The price is taken
    // through SpendGems, which is why BuyingHelp checks the balance and the log separately.
    void CompleteBySkip(Quest* quest) override { Log(std::string("skip(") + FromQuest(quest)->facts.id + ")"); }
    Quest* CurrentQuest() const override { return g_world.current ? AsQuest(g_world.current) : nullptr; }
    bool NewTermFlag() const override { return g_world.newTerm; }
    void SetNewTermFlag(bool on) override { g_world.newTerm = on; }
    void SetListViewed(bool viewed) override { Log(viewed ? "viewed" : "unviewed"); }
    void FocusOnQuestObjects() override { Log("camera"); }
    void RefreshBreadcrumbs() override {}
    float PauseTime() const override { return g_world.pause; }
    // Needs an active term, whose pauseTime becomes the running pause. With 3600 in the facts,
    // PauseTime answers 3600 from here on.
    void StartTermPause() override
    {
        g_world.pause = g_world.active->facts.pauseTime;
        Log("pause");
    }
    void FinishCurrentTerm() override { Log("finish"); }
    // Without a next term the finished one stays active, which is how a test plays the last term.
    // The entry is logged in both cases.
    void AdvanceToNextTerm() override
    {
        if (g_world.next)
            g_world.active = g_world.next;
        Log("advance");
    }
    void ResetReminderClock() override {}
    bool NotificationsBlocked() const override { return g_world.blocked; }
    bool TrainingProgressExists() const override { return g_world.trainingProgress; }
    bool MinigameForbidsProgress() const override { return g_world.forbidsProgress; }
    // Null and empty arguments are dropped from the entry, so a flow with no arguments reads
    // "queue questpause" and an intro reads "queue questintro TXT_P1 mentor". The log therefore
    // cannot tell a null argument from an empty one.
    void QueueFlow(Flow kind, const char* a, const char* b, const char* c) override
    {
        std::string entry = std::string("queue ") + FlowName(kind);
        for (const char* s : {a, b, c})
            if (s && *s)
                entry += std::string(" ") + s;
        Log(entry);
    }
    void PushFlow(Flow kind) override { Log(std::string("push ") + FlowName(kind)); }
    int32_t CountFlowEvents(const char*) const override { return 0; }
    bool TutorialRunning() const override { return false; }
    int32_t Gems() const override { return g_world.gems; }
    // Takes the amount without comparing it with the balance. A purchase the panel should have
    // refused would show up as a negative number of gems.
    void SpendGems(int32_t amount) override { g_world.gems -= amount; }
    void PlayAudio(const char*) override {}
    void CloseCollectPanel() override {}
    void UpdateInventoryTutorialData() override {}
    int32_t RequestPushPermission(const char*) override { return 0; }
    void OfferSocialPost(const char*, const char*) override {}
    void RegisterSituation(const char*) override {}
    bool Hidden() const override { return false; }
};

// An active quest whose title equals its id, so that expected texts can name quests by id. All
// other facts keep their defaults; tests rely on that, for instance for the help cost of 100.
FakeQuest MakeQuest(const char* id)
{
    FakeQuest q;
    q.facts.id = id;
    q.facts.title = id;
    q.facts.active = true;
    return q;
}

// Runs the panel against m_line and one active term, "term1". Tests reach the panel in two ways:
// through Call and Data, as the movie would, and through the static functions of SubScreenQuests,
// as the game would.
class QuestsPanelTest : public ScreensTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the movie, the services and the listeners below are
        // set on top of what it prepares.
        ScreensTest::SetUp();
        // The notices and intros the panel shows, member by member.
        Movie("quest/quests.gfx", {"UpdateTasks", "ShowMe", "HideMe", "ShowQuests", "ClearNotification", "HideIntro"},
              "self.ShowNotification = function(o)\n"
              "  local p = {}\n"
              "  for _, k in ipairs({'tWiggleCount','tFullNotification','tTitle','tProgress','tPrevProgress',"
              "'tTotal','tNew','tIconPause'}) do\n"
              "    if o[k] ~= nil then p[#p + 1] = k .. '=' .. fmt(o[k]) end\n"
              "  end\n"
              "  _root.calls = (_root.calls or '') .. 'Notice(' .. table.concat(p, ',') .. ');'\n"
              "end\n"
              "self.ShowIntro = function(o)\n"
              "  _root.calls = (_root.calls or '') .. 'Intro(' .. o.fTitle .. ',' .. o.fText .. ',' .. o.fHead .. ');'\n"
              "end\n");
        // State from an earlier test would otherwise leak in: the World, the events and the
        // panel's notification state all outlive a single fixture object.
        g_world = World();
        g_events.clear();
        GameEvents::SetListeners(kListeners);
        ScreenServices().questsPanel = &m_line;
        SubScreenQuests::ResetNotificationState();
        m_term.facts.name = "term1";
        m_term.facts.title = "TXT_T1";
        m_term.facts.description = "TXT_T1_DESC";
        // Most tests start with a term in progress. A test for a new player sets this back to null
        // before Start.
        g_world.active = &m_term;
    }
    void TearDown() override
    {
        // The steps here undo what SetUp and the tests left in static places: the notification
        // memory, the listeners and the icon dictionary, to which one test adds an entry. The base
        // fixture is taken down last.
        SubScreenQuests::ResetNotificationState();
        GameEvents::SetListeners({});
        IconForFlash::Deinitialise();
        ScreensTest::TearDown();
    }
    // Asking for the term data is not a pure read. For a term that is not new it also logs
    // "viewed" and "camera", so a test that compares the log has to count these entries in.
    std::string Tasks() { return Data("quests", "GetTermData"); }
    Value Slot(int32_t slot) { return Value(static_cast<double>(slot)); }
    FakeLine m_line;
    FakeTerm m_term;
};

// Each case edits one fresh quest and compares five members of its task entry. The cases pin down
// three ways of counting: whole units out of progressSum, per cent out of 100, and a plain 0 or 1
// for a quest without a progress display.
TEST_F(QuestsPanelTest, TaskProgressAndState)
{
    struct Case {
        const char* name;
        // Receives the facts made by MakeQuest, so a case states only what differs from an active
        // quest with no progress.
        void (*edit)(QuestFacts&);
        const char* expected;  // tProgress, tTotal, tActive, tCompleted, tHelpCost
    };
    // Worked values: 0.4 of 5 gives 2 of 5, and 0.256 as per cent gives 25 of 100 because the
    // fraction is cut off, not rounded. A sum of 0 is shown with a total of 1 and keeps progress 0
    // even when the quest is done. Help is free only for a quest that is active as well as past
    // its free-skip time; otherwise the cost stays 100.
    const Case cases[] = {
        {"integers at 0.4 of 5",
         [](QuestFacts& q) {
             q.progressInIntegers = true;
             q.progressSum = 5.0f;
             q.progress = 0.4f;
         },
         "2 5 true false 100"},
        {"integers done",
         [](QuestFacts& q) {
             q.progressInIntegers = true;
             q.progressSum = 5.0f;
             q.completeOrResolved = true;
         },
         "5 5 true false 100"},
        {"no display", [](QuestFacts& q) { q.progress = 0.7f; }, "0 1 true false 100"},
        {"no display done", [](QuestFacts& q) { q.completeOrResolved = true; }, "1 1 true false 100"},
        {"integers summing to 0",
         [](QuestFacts& q) {
             q.progressInIntegers = true;
             q.progress = 0.5f;
         },
         "0 1 true false 100"},
        {"integers summing to 0, done",
         [](QuestFacts& q) {
             q.progressInIntegers = true;
             q.completeOrResolved = true;
         },
         "0 1 true false 100"},
        {"percent", [](QuestFacts& q) { q.hasProgressDisplay = true; q.progress = 0.256f; }, "25 100 true false 100"},
        {"active past the free-skip time", [](QuestFacts& q) { q.skipFree = true; }, "0 1 true false 0"},
        {"not active, past the free-skip time",
         [](QuestFacts& q) {
             q.active = false;
             q.skipFree = true;
         },
         "0 1 false false 100"},
        {"resolved",
         [](QuestFacts& q) {
             q.active = false;
             q.completeOrResolved = true;
             q.resolved = true;
         },
         "1 1 false true 100"},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeQuest q = MakeQuest("q");
        c.edit(q.facts);
        // Replaces the pointer of the previous case, whose quest no longer exists, before the
        // panel is called again.
        m_term.slots = {&q};
        Value term = Call("quests", "GetTermData");
        Value tasks, task;
        ASSERT_TRUE(term.GetMember("termTasks", &tasks));
        ASSERT_TRUE(tasks.GetElement(0, &task));
        std::string got;
        for (const char* member : {"tProgress", "tTotal", "tActive", "tCompleted", "tHelpCost"}) {
            Value v;
            ASSERT_TRUE(task.GetMember(member, &v)) << member;
            // Numbers are cut to int before they are compared, so this test does not notice
            // whether a member came as an int or a double. The exact types are checked by the test
            // of the whole term data.
            got += (got.empty() ? "" : " ") + (v.IsBool() ? std::string(v.GetBool() ? "true" : "false")
                                                           : std::to_string(static_cast<int>(v.GetNumber())));
        }
        EXPECT_EQ(got, c.expected);
    }
}

// Compares the complete text of the term data, so the order of the members, their number types and
// the defaults all count. The giver is "mentor" although the term names none, and the second
// reward icon is empty because only the first key is set.
TEST_F(QuestsPanelTest, TheTermDataInOrderWithItsIconsAndItsFilledSlots)
{
    TavDictionary& icons = IconForFlash::GetDictionary();
    // The panel turns the key "XP" from rewardIconKeys into this path. Without the entry,
    // reward_icon1 could not read "images/xp.tga".
    icons.AddStringUtf8(icons.GetRoot(), "XP", "images/xp.tga");
    m_term.facts.rewardIconKeys[0] = "XP";
    FakeQuest a = MakeQuest("qa");
    a.facts.rewardXp = 5;
    a.facts.rewardCoins = 7;
    a.facts.helpText = "TXT_HELP_A";
    a.facts.skipGems = 25;
    // The quest sits in slot 1 behind an empty slot. The task list skips the empty slot and has
    // one entry, yet collecting still has to name slot 1.
    m_term.slots = {nullptr, &a};
    Start();
    EXPECT_EQ(Tasks(), "{termTitle:\"TXT_T1\",termDesc:\"TXT_T1_DESC\",isNew:false,reward_icon1:\"images/xp.tga\","
                       "reward_icon2:\"\",termGiver:\"mentor\",termTasks:[{tTitle:\"qa\",tDesc:\"\",tProgress:0(int),"
                       "tTotal:1(int),tRewardCoins:7(int),tRewardGems:0(int),tRewardXP:5(int),tActive:true,"
                       "tCompleted:false,tHelp:\"TXT_HELP_A\",tHelpCost:25(int),tHelpLocked:false}]}");
    // The empty slot still counts in the slot numbers.
    g_events.clear();
    // Three collections: the filled slot 1, the empty slot 0 and slot 9, which lies beyond the two
    // slots.
    const Value one = Slot(1);
    Call("quests", "CollectTask", std::span<const Value>(&one, 1));
    const Value zero = Slot(0);
    Call("quests", "CollectTask", std::span<const Value>(&zero, 1));
    const Value far = Slot(9);
    Call("quests", "CollectTask", std::span<const Value>(&far, 1));
    // The first two entries come from the Tasks call above. Only slot 1 leads to a resolve, while
    // all three collections send event 93, with "undefined" where no quest was found.
    EXPECT_EQ(g_world.log, (std::vector<std::string>{"viewed", "camera", "resolve(qa)"}));
    EXPECT_EQ(g_events, (std::vector<std::string>{"93(qa)", "93(undefined)", "93(undefined)"}));
}

// Help completes a quest for gems. The cases cover the price being paid, being too high and being
// waived, and two quests that cannot be helped because they are not active.
TEST_F(QuestsPanelTest, BuyingHelp)
{
    struct Case {
        const char* name;
        int32_t gems;
        void (*edit)(QuestFacts&);
        bool answer;
        int32_t gemsAfter;
        std::vector<std::string> events;
        std::vector<std::string> log;
    };
    // With a price of 25, a balance of 30 falls to 5 and a balance of 20 is refused untouched.
    // Past the free-skip time the purchase works with 0 gems. A refusal sends no event and skips
    // nothing.
    const Case cases[] = {
        {"enough gems", 30, nullptr, true, 5, {"90(qa)"}, {"skip(qa)"}},
        {"too few gems", 20, nullptr, false, 20, {}, {}},
        {"free after its time", 0, [](QuestFacts& q) { q.skipFree = true; }, true, 0, {"90(qa)"}, {"skip(qa)"}},
        {"already complete", 30,
         [](QuestFacts& q) {
             q.active = false;
             q.completeOrResolved = true;
         },
         false, 30, {}, {}},
        {"not started", 30, [](QuestFacts& q) { q.active = false; }, false, 30, {}, {}},
    };
    RecordingStock stock;
    // A reference, not a copy, so that clearing it empties the stock's own list before each case.
    std::vector<std::string>& popups = stock.queued;
    ScreenServices().popupStock = &stock;
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeQuest q = MakeQuest("qa");
        // Set before the case's edit runs, so that an edit could still override the price.
        q.facts.skipGems = 25;
        if (c.edit)
            c.edit(q.facts);
        m_term.slots = {&q};
        g_world.gems = c.gems;
        g_world.log.clear();
        g_events.clear();
        popups.clear();
        const Value zero = Slot(0);
        Value answer = Call("quests", "BuyHelp", std::span<const Value>(&zero, 1));
        ASSERT_TRUE(answer.IsBool());
        EXPECT_EQ(answer.GetBool(), c.answer);
        EXPECT_EQ(g_world.gems, c.gemsAfter);
        EXPECT_EQ(g_events, c.events);
        EXPECT_EQ(g_world.log, c.log);
        // Only the case with 20 gems is refused for lack of gems, so it alone may queue a popup.
        // The refusals of the complete and the unstarted quest stay silent.
        EXPECT_EQ(popups.size(), c.gems == 20 ? 1u : 0u);
    }
}

// Follows the "new" mark of a term that the panel itself had to activate, from the first data
// request to the opening of the quest menu.
TEST_F(QuestsPanelTest, ANewPlayersFirstTermIsNewUntilTheMenuOpens)
{
    FakeQuest q = MakeQuest("qa");
    m_term.slots = {&q};
    // No active term but a first one on offer: asking for the data makes the panel go through
    // EnsureActiveTerm.
    g_world.active = nullptr;
    g_world.firstTerm = &m_term;
    Start();
    EXPECT_NE(Tasks().find("isNew:true"), std::string::npos);
    EXPECT_EQ(g_world.log, std::vector<std::string>{});  // no camera, not viewed
    Call("quests", "QuestMenuOpening");
    EXPECT_EQ(g_events, std::vector<std::string>{"69"});
    // Opening the menu has ended the "new" state, so this second request reports false. It is also
    // the request that logs "viewed" and "camera", which the first one held back.
    EXPECT_NE(Tasks().find("isNew:false"), std::string::npos);
    EXPECT_EQ(g_world.log, (std::vector<std::string>{"viewed", "camera"}));
}

TEST_F(QuestsPanelTest, NotificationRules)
{
    FakeQuest a = MakeQuest("qa");
    FakeQuest b = MakeQuest("qb");
    FakeQuest c = MakeQuest("qc");
    // All three are done and show per cent, so each notice reads 100 of 100 and only the title
    // tells which quest it is about.
    for (FakeQuest* q : {&a, &b, &c}) {
        q->facts.hasProgressDisplay = true;
        q->facts.completeOrResolved = true;
    }
    Start();
    const float dt = 1.0f / 30.0f;
    // A completion during placement: cleared while blocked, shown on the
    // first free frame with a 10 s hold; of two, the later.
    g_world.blocked = true;
    // The last argument reports a completion, the one before it a progress step. Both completions
    // arrive while notices are blocked, so each only clears the movie and is remembered.
    SubScreenQuests::UpdateNotification(dt, AsQuest(&a), false, true);
    SubScreenQuests::UpdateNotification(dt, AsQuest(&b), false, true);
    EXPECT_EQ(Calls(), "quests.ClearNotification();quests.ClearNotification();");
    ClearCalls();
    g_world.blocked = false;
    // The call names qa and reports nothing new, yet the notice is for qb: the remembered
    // completion decides, and the later one has replaced the earlier.
    SubScreenQuests::UpdateNotification(dt, AsQuest(&a), false, false);
    EXPECT_EQ(Calls(), "Notice(tFullNotification=true,tTitle=qb,tProgress=100i,tPrevProgress=0i,tTotal=100i,"
                       "tNew=true);");
    // The first quest changes during the hold: nothing for 10 s of frames,
    // then the new quest (its term announces new quests).
    m_term.facts.showNewQuestNotifications = true;
    ClearCalls();
    int frames = 0;
    // The limit of 1000 frames, about 33 s, ends the loop when the notice never comes, so the test
    // fails instead of hanging.
    while (Calls().empty() && frames < 1000) {
        SubScreenQuests::UpdateNotification(dt, AsQuest(&c), false, false);
        ++frames;
    }
    // 10 s at 30 frames a second is 300 frames. Two frames of tolerance allow for the rounding
    // that builds up when 1/30 is added again and again.
    EXPECT_NEAR(frames * dt, 10.0f, 2 * dt);
    EXPECT_EQ(Calls(), "Notice(tFullNotification=true,tTitle=qc,tProgress=100i,tPrevProgress=0i,tTotal=100i,"
                       "tNew=true);");
}

// Measures the hold after a completion frame by frame: a different quest is first during the hold,
// and it must be announced neither early nor late.
TEST_F(QuestsPanelTest, AHoldOfFourSecondsWaitsFourSecondsOfFrames)
{
    FakeQuest a = MakeQuest("qa");
    FakeQuest b = MakeQuest("qb");
    m_term.facts.showNewQuestNotifications = true;
    Start();
    // Half a second is exact in binary, so the frames add up without rounding and the count below
    // can be compared exactly.
    const float dt = 0.5f;
    SubScreenQuests::UpdateNotification(dt, AsQuest(&a), false, false);  // a becomes the notified quest
    SubScreenQuests::UpdateNotification(dt, AsQuest(&a), false, true);   // completion: 10 s hold
    ClearCalls();
    // 12 frames of 0.5 s use 6 s of the 10 s hold and leave the 4 s that the next loop measures.
    for (int i = 0; i < 12; ++i)  // b is first now; 6 s of the hold pass unannounced
        SubScreenQuests::UpdateNotification(dt, AsQuest(&b), false, false);
    EXPECT_EQ(Calls(), "");
    int frames = 0;
    while (Calls().empty() && frames < 100) {
        SubScreenQuests::UpdateNotification(dt, AsQuest(&b), false, false);
        ++frames;
    }
    EXPECT_EQ(frames, 9);  // 8 frames use up the 4 s; the 9th announces
}

// Each progress notice has to carry the value of the notice before it, so the movie can show the
// change. The three steps 0.3, 0.6 and 0.9 run under different training conditions.
TEST_F(QuestsPanelTest, ProgressNoticesCarryThePreviousProgressAndDeflectTrainingKeepsThemBack)
{
    FakeQuest a = MakeQuest("qa");
    a.facts.hasProgressDisplay = true;
    Start();
    const float dt = 0.1f;
    // Makes qa the notified quest first. Whatever this call shows is cleared, so the comparison
    // below starts with the notice for 30.
    SubScreenQuests::UpdateNotification(dt, AsQuest(&a), false, false);
    ClearCalls();
    a.facts.progress = 0.3f;
    SubScreenQuests::UpdateNotification(dt, AsQuest(&a), true, false);
    a.facts.progress = 0.6f;
    g_world.trainingProgress = true;  // not plain: the wiggle count goes too
    SubScreenQuests::UpdateNotification(dt, AsQuest(&a), true, false);
    // The step to 0.9 follows with progress forbidden. The expected text ends with the notice for
    // 60, so the third update showed nothing.
    g_world.forbidsProgress = true;
    a.facts.progress = 0.9f;
    SubScreenQuests::UpdateNotification(dt, AsQuest(&a), true, false);
    EXPECT_EQ(Calls(), "Notice(tFullNotification=true,tTitle=qa,tProgress=30i,tPrevProgress=0i,tTotal=100i,tNew=true);"
                       "Notice(tWiggleCount=0i,tFullNotification=true,tTitle=qa,tProgress=60i,tPrevProgress=30i,"
                       "tTotal=100i,tNew=false);");
    // Notices out of 100 for a quest without display; a 0 sum stays 0.
    FakeQuest plainQuest = MakeQuest("qp");
    // Counts in whole units with progressSum left at 0. Its notice says 0 of 0, unlike the task
    // list, which shows a total of 1 for such a quest.
    FakeQuest zero = MakeQuest("qz");
    zero.facts.progressInIntegers = true;
    ClearCalls();
    g_world.trainingProgress = false;
    // Called directly, without the rules of UpdateNotification. The first notice for a quest has
    // tNew=true; the second one for the same quest has tNew=false.
    SubScreenQuests::ShowTaskNotification(AsQuest(&plainQuest), true, 0);
    plainQuest.facts.completeOrResolved = true;
    SubScreenQuests::ShowTaskNotification(AsQuest(&plainQuest), true, 0);
    SubScreenQuests::ShowTaskNotification(AsQuest(&zero), true, 0);
    EXPECT_EQ(Calls(), "Notice(tFullNotification=true,tTitle=qp,tProgress=0i,tPrevProgress=0i,tTotal=100i,tNew=true);"
                       "Notice(tFullNotification=true,tTitle=qp,tProgress=100i,tPrevProgress=0i,tTotal=100i,"
                       "tNew=false);"
                       "Notice(tFullNotification=true,tTitle=qz,tProgress=0i,tPrevProgress=0i,tTotal=0i,tNew=true);");
}

// Checks what is queued, and in which order, when a term ends: its movie, or else its popups
// around its picture, or a pause that comes before any of this.
TEST_F(QuestsPanelTest, AFinishedTermTellsItsStory)
{
    struct Case {
        const char* name;
        void (*edit)(TermFacts&);
        bool last;
        std::vector<std::string> log;
    };
    // A story movie suppresses the popups and the picture. Without one, the first popup comes
    // before the picture and the third after it, and a popup without a character is spoken by
    // "mentor". The last term ends with "picturecave" though it sets no picture. A term with a
    // pause time starts the pause and is not finished yet. Every case ends by marking the list
    // unviewed.
    const Case cases[] = {
        {"a story movie: only the cut-scene",
         [](TermFacts& t) {
             t.storyMovie = "movie_x";
             t.popupText[0] = "TXT_P1";
             t.storyPicture = "picturedoor";
         },
         false, {"finish", "advance", "queue cutscene storyintro", "unviewed"}},
        {"popups one and three and a picture",
         [](TermFacts& t) {
             t.popupText[0] = "TXT_P1";
             t.popupText[2] = "TXT_P3";
             t.popupCharacter[2] = "chef";
             t.storyPicture = "picturesuit";
         },
         false,
         {"finish", "advance", "queue questintro TXT_P1 mentor", "queue picture picturesuit",
          "queue questintro TXT_P3 chef", "unviewed"}},
        {"the last term", nullptr, true, {"finish", "advance", "queue picture picturecave", "unviewed"}},
        {"a pause", [](TermFacts& t) { t.pauseTime = 3600.0f; }, false, {"pause", "queue questpause", "unviewed"}},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTerm term;
        term.facts.name = "tdone";
        if (c.edit)
            c.edit(term.facts);
        // Has no story of its own, so the entries queued after "advance" can only come from the
        // term that was just finished.
        FakeTerm next;
        g_world.active = &term;
        g_world.next = c.last ? nullptr : &next;
        g_world.pause = 0.0f;
        g_world.log.clear();
        SubScreenQuests::StartTermEvent();
        EXPECT_EQ(g_world.log, c.log);
    }
    // A pause already running: the pause screen again, nothing finished.
    FakeTerm term;
    g_world.active = &term;
    // Above zero means the pause is still running. The log must then hold neither "pause", which
    // would start it anew, nor "finish".
    g_world.pause = 12.0f;
    g_world.log.clear();
    SubScreenQuests::StartTermEvent();
    EXPECT_EQ(g_world.log, (std::vector<std::string>{"queue questpause", "unviewed"}));
}

// Global because the callback below is a lambda without captures and has no other place to count
// in.
int g_introClosedCalls = 0;

// Closes the same intro twice, first as the game and then as the player, to show what depends on
// who closed it (the event) and what does not (the callback).
TEST_F(QuestsPanelTest, AnIntroClosedByTheGameSendsNoEventButCallsBack)
{
    Start();
    g_introClosedCalls = 0;
    SubScreenQuests::ShowIntro("", "TXT_HELLO", "mentor", [] { ++g_introClosedCalls; });
    EXPECT_EQ(Calls(), "Intro(,TXT_HELLO,mentor);");
    EXPECT_TRUE(SubScreenQuests::IsIntroOpen());
    EXPECT_FALSE(SubScreenQuests::IsQuestIntroFinished());
    // The argument of IntroClosed says whether the game closed the intro. With true, the callback
    // runs and the intro counts as finished, but no event is sent.
    const Value byGame(true);
    Call("quests", "IntroClosed", std::span<const Value>(&byGame, 1));
    EXPECT_EQ(g_events, std::vector<std::string>{});
    EXPECT_EQ(g_introClosedCalls, 1);
    EXPECT_EQ(g_world.log, (std::vector<std::string>{"viewed", "camera"}));
    EXPECT_TRUE(SubScreenQuests::IsQuestIntroFinished());
    // Closed by the player, the intro sends event 76 with the active term's name.
    const Value byPlayer(false);
    Call("quests", "IntroClosed", std::span<const Value>(&byPlayer, 1));
    EXPECT_EQ(g_events, std::vector<std::string>{"76(term1)"});
    EXPECT_EQ(g_introClosedCalls, 2);  // the callback stays stored
}

// An intro that cannot be shown must report itself finished, or a caller that waits for
// IsQuestIntroFinished would wait forever.
TEST_F(QuestsPanelTest, WithoutItsMovieNothingShowsAndTheIntroFinishesAtOnce)
{
    UICanvas::CreateScreens(); // the panel made, no canvas loaded
    SubScreenQuests::ShowIntro("", "TXT_HELLO", "mentor", nullptr);
    EXPECT_FALSE(SubScreenQuests::IsIntroOpen());
    EXPECT_TRUE(SubScreenQuests::IsQuestIntroFinished());
}

} // namespace queststest
