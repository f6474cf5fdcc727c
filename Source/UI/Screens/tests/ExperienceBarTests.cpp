// The experience bar on the shipped canvas with a recording movie: the bar
// following the profile, the reward flag, the two boost groups, the training
// icon and the boost calls from other threads.

#include "ScreenTestKit.h"

#include "IconForFlash.h"
#include "Progression.h"
#include "SubScreenXP.h"

#include "TavDictionary.h"

#include <map>
#include <string>
#include <thread>
#include <vector>

// Named: the test files are built as one unit.
namespace xptest {

using namespace screentest;

// The fake game answers from these globals and logs into one of them. They outlive a test, so
// SetUp has to restore each of them.
std::map<std::string, int32_t> g_effects;
std::map<int32_t, float> g_timeLeft;
std::vector<std::string> g_log;
const char* g_minigameItem = nullptr;
bool g_mainThread = true;

// The game over the globals above: no player, no shop, nothing hidden.
class FakeGame final : public SubScreenXP::Game {
public:
    int32_t EffectOf(const char* name) const override
    {
        auto it = g_effects.find(name);
        return it == g_effects.end() ? int32_t(SubScreenXP::kEffectNone) : it->second;
    }
    const char* ConsumableByEffect(int32_t) const override { return nullptr; }
    // An effect the test gave no time for is added by operator[] and answers 0.
    float TimeLeft(int32_t effect) const override { return g_timeLeft[effect]; }
    void EndEffect(int32_t effect, int32_t a, int32_t b, int32_t c) override
    {
        // The last three arguments are written without separators: end(4,110) is effect 4 with a =
        // 1, b = 1 and c = 0.
        g_log.push_back("end(" + std::to_string(effect) + "," + std::to_string(a) + std::to_string(b) +
                        std::to_string(c) + ")");
    }
    bool PlayerExists() const override { return false; }
    bool ShopXpYield(const char*, int32_t*) const override { return false; }
    const char* ActiveMinigameItemId() const override { return g_minigameItem; }
    void AbortActiveMinigame() override {}
    void SetRandomDelayForFactoryType(const char*) override {}
    bool Hidden() const override { return false; }
    bool IsMainThread() const override { return g_mainThread; }
    void PlayAudio(const char* event) override { g_log.push_back(std::string("audio(") + event + ")"); }
    bool TutorialRunning() const override { return false; }
    int32_t CountFlowEvents(const char*) const override { return 0; }
};

class ExperienceBarTest : public ScreensTest {
protected:
    // The recording movie logs the listed functions with the movie's name in front. The three
    // boost functions append to the log themselves, so their entries have no xp_menu prefix. In
    // that script silentHide has to stay the last operand: Lua's "or" returns its last operand
    // even when it is false, so HideBoost logs false and not nil.
    void SetUp() override
    {
        ScreensTest::SetUp();
        // Boost notices logged with their group.
        Movie("common/xp_menu.gfx", {"SetXP", "SessionEnd", "ShowMe", "HideMe", "DamageShow"},
              "for _, n in ipairs({'ShowBoost', 'UpdateBoost', 'HideBoost'}) do\n"
              "  self[n] = function(o)\n"
              "    _root.calls = (_root.calls or '') .. n .. '(' .. fmt(o.bGroup) .. ','"
              " .. tostring(o.bImage or o.bProgress or o.silentHide) .. ');'\n"
              "  end\n"
              "end\n");
        g_effects = {{"potion_dizzy", 5},  {"potion_freeze", 4}, {"potion_angry", 7},
                     {"potion_float", 6},  {"xp_boost", 0}};
        g_timeLeft.clear();
        g_log.clear();
        g_minigameItem = nullptr;
        g_mainThread = true;
        // This is the address of a member of the fixture, and GoogleTest builds a new fixture for
        // each test, so it has to be set again every time.
        ScreenServices().experienceBar = &m_game;
        // The boost groups, the level table and the icon map are static and would carry over into
        // the next test, which is why TearDown clears them as well.
        SubScreenXP::ResetBoosts();
        // The level works as a zero-based index into this table: level 1 aims at 200, level 2 at
        // 300, and from level 3 on there is no next threshold.
        Progression::SetLevelTable({100, 200, 300});
        TavDictionary& icons = IconForFlash::GetDictionary();
        icons.AddStringUtf8(icons.GetRoot(), "bag_a", "images/bag_a.tga");
        icons.AddStringUtf8(icons.GetRoot(), "potion_dizzy", "images/dizzy.tga");
    }
    void TearDown() override
    {
        SubScreenXP::ResetBoosts();
        IconForFlash::Deinitialise();
        Progression::SetLevelTable({});
        ScreensTest::TearDown();
    }
    void Player(int32_t level, int32_t xp)
    {
        Progression::SetLevel(level);
        Progression::SetXp(xp);
    }
    FakeGame m_game;
};

// Every case differs from the one before in level or XP, so each must produce exactly one SetXP.
// At level 1, 250 XP is past the threshold of 200 and goes out as 200 of 200.
TEST_F(ExperienceBarTest, TheBarShowsProgressToTheNextLevelAndTheTotalPastTheLastThreshold)
{
    struct Case {
        int32_t level;
        int32_t xp;
        const char* expected;
    };
    const Case cases[] = {
        {1, 150, "xp_menu.SetXP(1,150,200,false);"},
        {1, 250, "xp_menu.SetXP(1,200,200,false);"},  // not levelled yet: the bar is full
        {2, 260, "xp_menu.SetXP(2,260,300,false);"},
        {3, 700, "xp_menu.SetXP(3,700,700,false);"},  // past the table: the total both times
        {9, 900, "xp_menu.SetXP(9,900,900,false);"},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Player(c.level, c.xp);
        ClearCalls();
        // Advancing by 2 still gives a single call, because a profile that has not changed since
        // the last send is not sent again.
        Advance(2);
        EXPECT_EQ(Calls(), c.expected);
    }
}

TEST_F(ExperienceBarTest, TheRewardFlagWaitsForAChangeAndAForcedRefreshSendsWithoutOne)
{
    // Set before Start, so the bar already knows this value. Set afterwards, it would be a change
    // in itself and would use up the reward flag in the first Advance.
    Player(1, 10);
    Start();
    SubScreenXP::MarkDirty();
    Advance();
    EXPECT_EQ(Calls(), "");  // the flag alone sends nothing
    // The first change after MarkDirty carries the flag and spends it: 40 goes out with true, 50
    // with false.
    Player(1, 40);
    Advance();
    Player(1, 50);
    Advance();
    EXPECT_EQ(Calls(), "xp_menu.SetXP(1,40,200,true);xp_menu.SetXP(1,50,200,false);");
    ClearCalls();
    SubScreenXP::ForceRefresh(true);
    Advance();
    EXPECT_EQ(Calls(), "xp_menu.SetXP(1,50,200,true);");
}

// Takes ShowBoost through the rules for its two groups: a consumable that already has a group
// keeps it, a new one takes a free group, and when both are taken the one with less time left
// gives way. Freeze and angry have rules of their own. GetBoostGroup counts from 0, so its index 0
// is the movie's group 1.
TEST_F(ExperienceBarTest, BoostGroups)
{
    struct Step {
        const char* consumable;
        int32_t applying;
        // The expected return value of ShowBoost. It is true only for the repeated freeze; a step
        // that hands a group to another consumable expects false.
        bool replaced;
        std::vector<std::string> groups;
        std::vector<std::string> log;
    };
    struct Case {
        const char* name;
        std::map<int32_t, float> timeLeft;
        std::vector<Step> steps;
    };
    // With 3.0 left for dizzy and 1.0 for float, xp_boost takes float's group and effect 6 is
    // ended. With 2.0 each, the first group yields; that step passes 0 for applying and expects no
    // effect to be ended.
    const Case cases[] = {
        {"a held consumable keeps its group",
         {},
         {{"potion_dizzy", 1, false, {"potion_dizzy", ""}, {}},
          {"potion_dizzy", 1, false, {"potion_dizzy", ""}, {}}}},
        {"freeze conflicts with itself",
         {},
         {{"potion_float", 1, false, {"potion_float", ""}, {}},
          {"potion_freeze", 1, false, {"potion_float", "potion_freeze"}, {}},
          {"potion_freeze", 1, true, {"potion_float", "potion_freeze"}, {"end(4,100)"}}}},
        {"angry frees freeze",
         {},
         {{"potion_freeze", 1, false, {"potion_freeze", ""}, {}},
          {"potion_angry", 1, false, {"potion_angry", ""}, {"end(4,110)"}}}},
        {"a third replaces the one with less time left",
         {{5, 3.0f}, {6, 1.0f}},
         {{"potion_dizzy", 1, false, {"potion_dizzy", ""}, {}},
          {"potion_float", 1, false, {"potion_dizzy", "potion_float"}, {}},
          {"xp_boost", 1, false, {"potion_dizzy", "xp_boost"}, {"end(6,111)"}}}},
        {"a tie replaces group 1",
         {{5, 2.0f}, {6, 2.0f}},
         {{"potion_dizzy", 1, false, {"potion_dizzy", ""}, {}},
          {"potion_float", 1, false, {"potion_dizzy", "potion_float"}, {}},
          {"xp_boost", 0, false, {"xp_boost", "potion_float"}, {}}}},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One started movie serves all cases, so the groups left by the previous case have to be
        // emptied first.
        SubScreenXP::ResetBoosts();
        g_timeLeft = c.timeLeft;
        for (const Step& step : c.steps) {
            g_log.clear();
            EXPECT_EQ(SubScreenXP::ShowBoost(TavStringT(step.consumable), step.applying), step.replaced)
                << step.consumable;
            EXPECT_EQ((std::vector<std::string>{SubScreenXP::GetBoostGroup(0).CStr(),
                                                SubScreenXP::GetBoostGroup(1).CStr()}),
                      step.groups)
                << step.consumable;
            EXPECT_EQ(g_log, step.log) << step.consumable;
        }
    }
}

// The "1i" shows that the group reaches the movie as an integer counted from 1. Hiding through
// HideBoost with 0 is silent (true) and empties the group.
TEST_F(ExperienceBarTest, TheMovieSeesEachBoostInItsGroup)
{
    Start();
    ClearCalls();
    SubScreenXP::ShowBoost(TavStringT("potion_dizzy"), 1);
    SubScreenXP::UpdateBoost(TavStringT("potion_dizzy"), 40);
    SubScreenXP::UpdateBoost(TavStringT("potion_freeze"), 40);  // no group: nothing
    SubScreenXP::HideBoost(TavStringT("potion_dizzy"), 0);
    EXPECT_EQ(Calls(), "ShowBoost(1i,images/dizzy.tga);UpdateBoost(1i,40);HideBoost(1i,true);");
    EXPECT_EQ(SubScreenXP::GetBoostGroup(0), "");
}

TEST_F(ExperienceBarTest, OnlyGroupsOneAndTwoCanBeCancelled)
{
    Start();
    SubScreenXP::ShowBoost(TavStringT("potion_dizzy"), 1);
    SubScreenXP::ShowBoost(TavStringT("potion_float"), 1);
    g_log.clear();
    ClearCalls();
    // Values on both sides of the valid pair, and 2.5e9, which does not fit a 32-bit integer, so
    // the range has to hold for the number as the movie sent it.
    for (double group : {0.0, 3.0, -1.0, 2.5e9}) {
        const Value arg(group);
        Call("xp_menu", "CancelBoost", std::span<const Value>(&arg, 1));
    }
    EXPECT_EQ(g_log, std::vector<std::string>{});
    EXPECT_EQ(Calls(), "");
    // Group 2 holds potion_float, so effect 6 is ended before the sound plays, the movie gets a
    // hide that is not silent (false), and group 1 keeps its potion.
    const Value two(2.0);
    Call("xp_menu", "CancelBoost", std::span<const Value>(&two, 1));
    EXPECT_EQ(g_log, (std::vector<std::string>{"end(6,110)", "audio(POTIONCANCEL)"}));
    EXPECT_EQ(Calls(), "HideBoost(2i,false);");
    EXPECT_EQ(SubScreenXP::GetBoostGroup(0), "potion_dizzy");
    EXPECT_EQ(SubScreenXP::GetBoostGroup(1), "");
}

// The answer is an empty object until an icon has been found once. After that, an item missing
// from the icon map, or no active item at all, leaves the previous picture in place.
TEST_F(ExperienceBarTest, TheTrainingIconRepeatsTheLastOneFound)
{
    Start();
    EXPECT_EQ(Data("xp_menu", "GetTrainingIcon"), "{}");
    g_minigameItem = "bag_a";
    EXPECT_EQ(Data("xp_menu", "GetTrainingIcon"), "{iconImage:\"images/bag_a.tga\"}");
    g_minigameItem = "rope_without_icon";
    EXPECT_EQ(Data("xp_menu", "GetTrainingIcon"), "{iconImage:\"images/bag_a.tga\"}");
    g_minigameItem = nullptr;
    EXPECT_EQ(Data("xp_menu", "GetTrainingIcon"), "{iconImage:\"images/bag_a.tga\"}");
}

TEST_F(ExperienceBarTest, BoostCallsFromAnotherThreadWaitForTheMainThread)
{
    Start();
    ClearCalls();
    // A plain bool is enough here: it is written before the thread starts and again after the
    // join, so no write overlaps a read by the worker.
    g_mainThread = false;
    std::thread worker([] {
        // The call is only queued, so its result cannot tell what will happen to the groups and is
        // false.
        EXPECT_FALSE(SubScreenXP::ShowBoost(TavStringT("potion_dizzy"), 1));
        SubScreenXP::UpdateBoost(TavStringT("potion_dizzy"), 70);
    });
    worker.join();
    // Nothing changed yet, not even the groups.
    EXPECT_EQ(SubScreenXP::GetBoostGroup(0), "");
    EXPECT_EQ(Calls(), "");
    g_mainThread = true;
    // The queued calls run in the order they were made. The update depends on that: ahead of the
    // show, no group would hold potion_dizzy and it would be dropped.
    Advance(1);
    EXPECT_EQ(SubScreenXP::GetBoostGroup(0), "potion_dizzy");
    EXPECT_EQ(Calls(), "ShowBoost(1i,images/dizzy.tga);UpdateBoost(1i,70);");
}

} // namespace xptest
