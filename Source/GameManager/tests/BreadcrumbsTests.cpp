/*
 * Drives Breadcrumbs by direct calls, game events, timed updates and loaded JSON, and compares the
 * crumbs it then holds with the text Describe gives. The fixture supplies a temporary folder, a
 * profile, a settable clock, level 5 and three shop items. Session counts and quest answers come
 * from globals that SetUp resets, because they outlive a single test. Events and the quest rebuild
 * have no effect until OnWorldCreated or a loaded profile has come first, so the tests that rely
 * on them begin with one of the two.
 */
#include "Breadcrumbs.h"

#include "HudLink.h"
#include "QuietDisplay.h"

#include "InventoryManager.h"
#include "ProfileManager.h"
#include "Progression.h"
#include "ShoppingInventory.h"
#include "StandInLog.h"
#include "StandInRecord.h"
#include "Timer/GameTime.h"
#include "UserProfile.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The clock's reading in seconds. It sits at namespace scope because the clock lambda in SetUp
// captures nothing.
int64_t g_now = 100000;
int32_t g_sessions = 0;
std::vector<std::string> g_questIds;
bool g_questDone = false;

// The sessions, the active quests' highlights and whether a quest is done are
// the test's; everything else answers nothing.
class TestFacts final : public Breadcrumbs::Facts {
public:
    int32_t GetSessionCount() override { return g_sessions; }
    int64_t GetLastTrainingSeconds() override { return 0; }
    int64_t GetLastQuestCompletionTime() override { return 0; }
    int64_t GetQuestPauseRemaining() override { return 0; }
    bool WasQuestsScreenViewed() override { return false; }
    // Ignores the id, so one flag answers for each quest asked about.
    bool IsQuestCompleteOrResolved(const char*) override { return g_questDone; }
    // Appends to the list without clearing it, and passes empty ids on, which lets a test check
    // that they are skipped.
    void GetQuestHighlightIds(std::vector<TavStringT>* out) override
    {
        for (const std::string& id : g_questIds)
            out->emplace_back(id.c_str());
    }
    bool IsMinigameActive() override { return false; }
    bool IsCartUpgradeBetter(const char*) override { return false; }
    // The real profile source, so a test that adds an item to the profile's inventory changes what
    // counts as owned.
    const ProfileSource& GetProfileSource() override { return ProfileManager::Source(); }
};

class BreadcrumbsTest : public ::testing::Test {
protected:
    // The order matters: the resource folder and file system stand before the profile is
    // initialised, and the clock, facts and tunables are in place before a test sends its first
    // event or update.
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        ProfileManager::Initialise();
        Breadcrumbs::ResetAll();
        g_now = 100000;
        g_sessions = 0;
        g_questIds.clear();
        g_questDone = false;
        // Reads g_now at each call, so a test moves time just by assigning to it.
        GameTime::SetClock([] { return g_now; });
        Breadcrumbs::SetFacts(&m_facts);
        // Open gates: the tick's triggers decide.
        SetTunables(R"({"timeGame": 100, "timeReal": 0, "numSessions": 1000, "levelProgress": 0, "minLevel": 0,
            "minPlayTime": 0, "minSessions": 0, "maxPerLevel": 10, "gemCrumbLife": 3600})");
        // Level 5 is above the minimum of 0 and well under 50, the level where gem crumbs stop.
        Progression::SetLevel(5);
        // A gem-only lamp, a gem-only rug that ranks lower, and a coin chair.
        AddItem("Decorations", "lamp", 9, -1, 0);
        // The lamp's highlight of 9 beats the rug's 3, so the lamp is awarded first. The chair has
        // the highest, 20, yet the tests never expect it, so picking by highlight alone would fail
        // them.
        AddItem("Decorations", "rug", 3, -1, 0);
        AddItem("Furniture", "chair", 20, 0, 0);
        standins::SetRecording(true);
    }
    // Takes things down in roughly the reverse order, with the file system last, after the profile
    // that was initialised on top of it.
    void TearDown() override
    {
        Breadcrumbs::ResetAll();
        GameTime::SetClock(nullptr);
        ProfileManager::Deinitialise();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with the
    // previous tunables.
    static void SetTunables(const char* json)
    {
        TavDictionary section;
        ASSERT_EQ(section.LoadFromString(json, std::char_traits<char>::length(json), nullptr), 1);
        Breadcrumbs::LoadMetadata(section.GetRoot());
    }
    // A level of 0 still creates a price; only negative levels leave it out. The lamp (-1, 0) gets
    // a gem price alone, the chair (0, 0) gets both.
    static void AddItem(const char* category, const char* id, int32_t highlight, int32_t coinLevel,
                        int32_t gemLevel)
    {
        // A coin price (the main entry) and a gem price (an alternative that
        // never hides) at their levels; -1 for none.
        ShoppingItem& item = standins::AddShopItem(category, id, 0, 0);
        item.highlight = static_cast<float>(highlight);
        item.prices.clear();
        if (coinLevel >= 0) {
            auto coins = std::make_unique<ShoppingItemPrice>();
            coins->currencyKind = ShoppingItemPrice::kSoft;
            coins->softPrice = 100;
            coins->unlockLevel = coinLevel;
            item.prices.push_back(std::move(coins));
        }
        if (gemLevel >= 0) {
            auto gems = std::make_unique<ShoppingItemPrice>();
            gems->currencyKind = ShoppingItemPrice::kHard;
            gems->fullHardPrice = 10;
            // The gem price takes index 2 behind a coin price and index 1 when it stands alone.
            gems->index = coinLevel >= 0 ? 2 : 1;
            gems->hides = false;
            gems->unlockLevel = gemLevel;
            item.prices.push_back(std::move(gems));
        }
    }
    static void LoadProfile(const char* json)
    {
        TavDictionary document;
        ASSERT_EQ(document.LoadFromString(json, std::char_traits<char>::length(json), nullptr), 1);
        Breadcrumbs::Load(document.GetRoot());
    }
    // The whole state as compact JSON. Comparing all of it also catches a stray section or an
    // empty list that a single query would miss.
    static std::string Crumbs() { return Breadcrumbs::Describe().CStr(); }
    // One five-second tick of play.
    static void Tick() { Breadcrumbs::Update(5.5f); }

    tavtest::TempDir m_temp;
    TestFacts m_facts;
};

} // namespace

// The early events include 35, which sets the seen flag once a profile is loaded, and the quest
// ids offer the rebuild something to add; still neither may take effect. The same rebuild after
// OnWorldCreated does add the lamp, which shows that the world was the missing condition.
TEST_F(BreadcrumbsTest, WithoutAProfileOrAWorldEventsAndTheRebuildChangeNothing)
{
    g_questIds = {"lamp"};
    Breadcrumbs::AddCrumb(Breadcrumbs::kGems, "Decorations", "lamp");
    const std::string before = Crumbs();
    for (int32_t id : {7, 35, 62, 64, 87, 88, 89, 137})
        Breadcrumbs::OnGameEvent(id, nullptr, 0);
    Breadcrumbs::RefreshQuestCrumbs();
    EXPECT_EQ(Crumbs(), before);
    EXPECT_FALSE(Breadcrumbs::GetCounters().seen);

    Breadcrumbs::OnWorldCreated();
    Breadcrumbs::RefreshQuestCrumbs();
    EXPECT_TRUE(Breadcrumbs::HasQuestItemCrumb("Decorations", "lamp"));
}

// Adding an empty name creates the category's list with no items. A list disappears when its last
// item is removed, but a failed removal must not sweep away a list that was already empty, as
// "Cleanup" shows.
TEST_F(BreadcrumbsTest, CrumbListsHoldEachNameOnceAndGoWithTheirLastItem)
{
    Breadcrumbs::AddCrumb(Breadcrumbs::kQuest, "Belts", "belt_red");
    Breadcrumbs::AddCrumb(Breadcrumbs::kQuest, "Belts", "belt_red");
    EXPECT_EQ(Crumbs(), R"({"quest":{"Belts":["belt_red"]}})");
    Breadcrumbs::AddCrumb(Breadcrumbs::kQuest, "Cleanup", "");
    EXPECT_EQ(Crumbs(), R"({"quest":{"Belts":["belt_red"],"Cleanup":[]}})");
    Breadcrumbs::RemoveCrumb(Breadcrumbs::kQuest, "Belts", "belt_red");
    EXPECT_EQ(Crumbs(), R"({"quest":{"Cleanup":[]}})");
    // Missing section, list or name: nothing.
    Breadcrumbs::RemoveCrumb(Breadcrumbs::kGems, "Belts", "belt_red");
    Breadcrumbs::RemoveCrumb(Breadcrumbs::kQuest, "Cleanup", "mop");
    EXPECT_EQ(Crumbs(), R"({"quest":{"Cleanup":[]}})");
    // A customisation category alone is not a quest crumb for the button.
    Breadcrumbs::ClearSection(Breadcrumbs::kQuest);
    Breadcrumbs::AddCrumb(Breadcrumbs::kQuest, "Suit", "");
    EXPECT_TRUE(Breadcrumbs::HasQuestCrumb(false));
    // The same "Suit" crumb answers true or false depending on the argument: true leaves
    // customisation categories out.
    EXPECT_FALSE(Breadcrumbs::HasQuestCrumb(true));
}

// The name asked for has to be a prefix of the crumb's name: "lamp" matches "lamp_blue", but
// "lamp_bluer" is longer and doesn't. For "CartUpgrades" the last character is dropped first, so
// "cart_wheels2" and "cart_wheels3" both compare as "cart_wheels". The "lamp_blu2" case shows that
// no other category gets this allowance.
TEST_F(BreadcrumbsTest, GemCrumbNamesMatchByPrefixAndCartUpgradesIgnoreTheirLastCharacter)
{
    Breadcrumbs::AddCrumb(Breadcrumbs::kGems, "CartUpgrades", "cart_wheels3");
    Breadcrumbs::AddCrumb(Breadcrumbs::kGems, "Decorations", "lamp_blue");
    struct Case {
        const char* category;
        const char* item;
        bool expected;
    };
    const Case cases[] = {
        {"CartUpgrades", "cart_wheels2", true}, {"CartUpgrades", "cart_wheels3", true},
        {"CartUpgrades", "cart_axle2", false},  {"Decorations", "lamp", true},
        {"Decorations", "lamp_blue", true},     {"Decorations", "lamp_bluer", false},
        {"Decorations", "lamp_blu2", false},    {"Furniture", "lamp", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Breadcrumbs::HasGemCrumb(c.category, c.item), c.expected) << c.category << " " << c.item;
    // Gem and quest crumbs are separate sections; a gem crumb must not answer a quest query.
    EXPECT_FALSE(Breadcrumbs::HasQuestItemCrumb("Decorations", "lamp"));
}

TEST_F(BreadcrumbsTest, ConsecutiveQueriesOnOneCategorySearchTheDictionaryOnce)
{
    Breadcrumbs::AddCrumb(Breadcrumbs::kGems, "Decorations", "lamp");
    const int32_t before = Breadcrumbs::GetSearchCount();
    // Eight queries, gem and quest by turns, cost one search: both kinds share the cached
    // category, and items that aren't found don't drop it.
    for (const char* item : {"lamp", "rug", "vase", "lamp"}) {
        Breadcrumbs::HasGemCrumb("Decorations", item);
        Breadcrumbs::HasQuestItemCrumb("Decorations", item);
    }
    EXPECT_EQ(Breadcrumbs::GetSearchCount(), before + 1);
    Breadcrumbs::HasGemCrumb("Furniture", "chair");
    EXPECT_EQ(Breadcrumbs::GetSearchCount(), before + 2);
    // A change drops the cache: the new crumb is seen.
    Breadcrumbs::AddCrumb(Breadcrumbs::kGems, "Furniture", "chair");
    EXPECT_TRUE(Breadcrumbs::HasGemCrumb("Furniture", "chair"));
    // The three searches are Decorations, Furniture, and Furniture again after AddCrumb made the
    // cached answer stale. Adding the crumb isn't itself counted as a search.
    EXPECT_EQ(Breadcrumbs::GetSearchCount(), before + 3);
}

// Each id takes its own path. "lamp" is a shop item and lands under its category, the empty id is
// skipped, "Furniture" and "Cleanup" become categories with empty lists, and "camera" makes no
// crumb but turns the camera highlight on.
TEST_F(BreadcrumbsTest, QuestCrumbsFollowTheQuestsHighlights)
{
    Breadcrumbs::OnWorldCreated();
    g_questIds = {"lamp", "", "Furniture", "Cleanup", "camera"};
    standins::Clear();
    Breadcrumbs::Refresh();
    EXPECT_EQ(Crumbs(), R"({"quest":{"Decorations":["lamp"],"Furniture":[],"Cleanup":[]}})");
    EXPECT_EQ(standins::CallsStartingWith("SubScreenCamera::HighlightCamera").back(),
              "SubScreenCamera::HighlightCamera(1)");
    // Above "maxLevelForQuest" (50) there are none.
    Progression::SetLevel(51);
    // The bound is inclusive: at 51 the rebuild removes the crumbs, at 50 it brings them back.
    Breadcrumbs::Refresh();
    EXPECT_EQ(Crumbs(), "{}");
    Progression::SetLevel(50);
    Breadcrumbs::Refresh();
    EXPECT_TRUE(Breadcrumbs::HasQuestCrumbFor("Furniture"));
    // A quest completion clears them.
    Breadcrumbs::OnGameEvent(89, nullptr, 0);
    // The quests still list their highlights here, so the event itself must clear the crumbs
    // without rebuilding them from that list.
    EXPECT_EQ(Crumbs(), "{}");
}

TEST_F(BreadcrumbsTest, AGemCrumbGoesAtTheFirstTickAfterItsLife)
{
    Breadcrumbs::OnWorldCreated();
    g_now = 200000;
    Tick(); // play 5 s
    EXPECT_EQ(Crumbs(), "{}");
    // With the tick before, this makes 21 ticks of 5 counted seconds, 105 in all, which is past
    // the 100 that "timeGame" asks for.
    for (int i = 0; i < 20; ++i)
        Tick(); // past "timeGame" 100 s of play
    EXPECT_EQ(Crumbs(), R"({"gems":{"Decorations":["lamp"]}})");
    // The crumb's life is measured from this clock reading, not from play time, so it ends at
    // 200000 + 3600.
    EXPECT_EQ(Breadcrumbs::GetCounters().clockAtAward, 200000);
    EXPECT_TRUE(Breadcrumbs::HasNewItemCrumbs());

    // While it exists no second one comes, whatever the triggers say.
    Breadcrumbs::OnGameEvent(137, nullptr, 0);
    EXPECT_EQ(Crumbs(), R"({"gems":{"Decorations":["lamp"]}})");

    // One second short of its life. The 30 ticks add 150 seconds of play, enough for another award
    // by "timeGame", yet the existing crumb holds it back.
    g_now = 200000 + 3599;
    for (int i = 0; i < 30; ++i)
        Tick();
    EXPECT_EQ(Crumbs(), R"({"gems":{"Decorations":["lamp"]}})");
    g_now = 200000 + 3600;
    standins::Clear();
    // The life is over, but one second doesn't complete a five-second tick. The inventory display
    // is already told to update while the crumb itself stays.
    Breadcrumbs::Update(1.0f); // counted, not yet a tick
    EXPECT_EQ(standins::CallsStartingWith("SubScreenInventory::UpdatePurchaseData"),
              std::vector<std::string>{"SubScreenInventory::UpdatePurchaseData(0)"});
    EXPECT_EQ(Crumbs(), R"({"gems":{"Decorations":["lamp"]}})");
    Breadcrumbs::Update(5.0f);
    // Cleared, and a new one awarded at once by the same tick: the lamp is
    // in the level list, so the rug.
    EXPECT_EQ(Crumbs(), R"({"gems":{"Decorations":["rug"]}})");
}

// Two memories steer the choice: the level list bars items already awarded at this level, and the
// last item is passed over while another one qualifies. Event 7, the level-up, empties the list
// and removes the crumb but leaves the last item remembered.
TEST_F(BreadcrumbsTest, ALevelUpEmptiesTheLevelListAndTheLastItemComesBackOnlyAlone)
{
    Breadcrumbs::OnWorldCreated();
    Breadcrumbs::OnGameEvent(137, nullptr, 0);
    Breadcrumbs::OnGameEvent(7, nullptr, 0);
    // With the list empty the lamp is no longer barred by it, so only the last item can explain
    // why the rug comes next.
    EXPECT_TRUE(Breadcrumbs::GetCounters().levelList.empty());
    EXPECT_EQ(Crumbs(), "{}");
    // Not within "timeReal" (0) of the last award.
    Breadcrumbs::OnGameEvent(137, nullptr, 0);
    EXPECT_EQ(Crumbs(), "{}");
    // The lamp was last: the rug now, then the lamp again.
    g_now += 1;
    // One second has passed, which is more than the "timeReal" of 0; at the same clock reading the
    // elapsed time was 0 and the award was refused.
    Breadcrumbs::OnGameEvent(137, nullptr, 0);
    EXPECT_EQ(Crumbs(), R"({"gems":{"Decorations":["rug"]}})");
    Breadcrumbs::OnGameEvent(7, nullptr, 0);
    g_now += 1;
    Breadcrumbs::OnGameEvent(137, nullptr, 0);
    // Now the rug is the last item and the list is empty again, so the choice swings back to the
    // lamp.
    EXPECT_EQ(Crumbs(), R"({"gems":{"Decorations":["lamp"]}})");
    // Getting the item removes its crumb.
    Breadcrumbs::RemoveGemCrumb("Decorations", "lamp");
    // Removing the item deletes its list but leaves the empty "gems" section, which must not count
    // as a crumb in the query below.
    EXPECT_EQ(Crumbs(), R"({"gems":{}})");
    EXPECT_FALSE(Breadcrumbs::HasLevelOrGemCrumbs());
}

// The gem bound is exclusive: level 50 gives nothing and 49 does, whereas quest crumbs are still
// allowed at 50. The lamp would win on highlight, but the profile owns it, so the rug is awarded.
TEST_F(BreadcrumbsTest, NoGemCrumbsAboveTheirLevelBoundOrForOwnedItems)
{
    Breadcrumbs::OnWorldCreated();
    Progression::SetLevel(50);
    Breadcrumbs::OnGameEvent(137, nullptr, 0);
    EXPECT_EQ(Crumbs(), "{}");
    Progression::SetLevel(49);
    ProfileManager::GetProfile()->inventory->AddItemToInventory(TavStringT("lamp"), 1, 0);
    Breadcrumbs::OnGameEvent(137, nullptr, 0);
    EXPECT_EQ(Crumbs(), R"({"gems":{"Decorations":["rug"]}})");
}

// Level 5 selects the zero at index 5 of the table, where 50 XP divided by the level's value has
// no meaning. Level 4 selects an ordinary 100 with the same XP and passes, so the zero alone makes
// the difference. Level 9 lies beyond the seven entries.
TEST_F(BreadcrumbsTest, AZeroLevelValueCountsAsNoProgress)
{
    Breadcrumbs::OnWorldCreated();
    SetTunables(R"({"levelProgress": 1})");
    Progression::SetLevelTable({100, 100, 100, 100, 100, 0, 100});
    Progression::SetXp(50);
    EXPECT_FALSE(Breadcrumbs::ShouldAwardGemCrumb(true));
    Progression::SetLevel(4);
    EXPECT_TRUE(Breadcrumbs::ShouldAwardGemCrumb(true));
    // Past the table's end counts as done.
    Progression::SetLevel(9);
    EXPECT_TRUE(Breadcrumbs::ShouldAwardGemCrumb(true));
}

// Loading drops what it can't use: the unknown section "bogus" and the number 4 inside the level
// list. The level crumb that remains is enough to stop event 137 from awarding a gem crumb.
TEST_F(BreadcrumbsTest, ASavedLevelSectionSurvivesAndBlocksGemCrumbs)
{
    LoadProfile(R"({"crumbs": {"level": {"Belts": ["belt_red"]}, "bogus": 3},
        "crumbsState": {"lvl": ["lamp", 4, "rug"], "lst": "rug", "tot": 700, "tmr": 50, "tmg": 40,
                        "sss": 2, "inv": false}})");
    EXPECT_EQ(Crumbs(), R"({"level":{"Belts":["belt_red"]}})");
    EXPECT_TRUE(Breadcrumbs::HasNewItemCrumbs());
    Breadcrumbs::OnGameEvent(137, nullptr, 0);
    EXPECT_EQ(Crumbs(), R"({"level":{"Belts":["belt_red"]}})");
    // Marks the crumbs as seen without removing them, which is why "inv" is written as true below
    // though it was loaded as false.
    Breadcrumbs::OnGameEvent(35, nullptr, 0);
    EXPECT_FALSE(Breadcrumbs::HasNewItemCrumbs());

    TavDictionary document;
    Breadcrumbs::Save(document.GetRoot());
    TavStringT text;
    document.WriteToString(&text, nullptr, 1);
    EXPECT_STREQ(text.CStr(), R"({"crumbs":{"level":{"Belts":["belt_red"]}},)"
                              R"("crumbsState":{"lvl":["lamp","rug"],"lst":"rug","tot":700,"tmr":50,)"
                              R"("tmg":40,"sss":2,"inv":true}})");
    // Clears everything first, so the values checked next can only have come from the saved
    // document.
    Breadcrumbs::ResetAll();
    Breadcrumbs::Load(document.GetRoot());
    EXPECT_EQ(Crumbs(), R"({"level":{"Belts":["belt_red"]}})");
    EXPECT_EQ(Breadcrumbs::GetCounters().playSeconds, 700);
    EXPECT_EQ(Breadcrumbs::GetCounters().levelList.size(), 2u);
    EXPECT_TRUE(Breadcrumbs::GetCounters().seen);

    // Without crumbs only the state is written.
    Breadcrumbs::ResetAll();
    TavDictionary empty;
    Breadcrumbs::Save(empty.GetRoot());
    TavStringT stateOnly;
    empty.WriteToString(&stateOnly, nullptr, 1);
    // The state is written in full even at its defaults, while the "crumbs" key is left out
    // altogether.
    EXPECT_STREQ(stateOnly.CStr(), R"({"crumbsState":{"lvl":[],"lst":"","tot":0,"tmr":0,"tmg":0,"sss":0,"inv":false}})");
}

// A profile without counters, loaded after one with them (a reset, a new
// player's), starts them from nothing.
TEST_F(BreadcrumbsTest, AProfileWithoutCountersStartsThemAfreshAfterOneWithThem)
{
    LoadProfile(R"({"crumbsState": {"lvl": ["lamp"], "lst": "lamp", "tot": 700, "tmr": 50, "tmg": 40,
                                    "sss": 2, "inv": true}})");
    Tick();
    // Shows that the old counters were loaded and running, 700 plus one tick of 5; otherwise the
    // zeros below would prove nothing.
    ASSERT_EQ(Breadcrumbs::GetCounters().playSeconds, 705);
    // A document with no "crumbsState" has to reset each counter rather than leave the earlier
    // profile's values standing.
    LoadProfile("{}");
    EXPECT_EQ(Breadcrumbs::GetCounters().playSeconds, 0);
    EXPECT_EQ(Breadcrumbs::GetCounters().playSecondsAtAward, 0);
    EXPECT_EQ(Breadcrumbs::GetCounters().clockAtAward, 0);
    EXPECT_EQ(Breadcrumbs::GetCounters().sessionsAtAward, 0);
    EXPECT_TRUE(Breadcrumbs::GetCounters().levelList.empty());
    EXPECT_STREQ(Breadcrumbs::GetCounters().lastItem.CStr(), "");
}

// A display whose inventory lists one category, "Decorations", and which
// does nothing else.
class OneCategoryDisplay final : public gametest::QuietDisplay {
public:
    // Null for other indices stands for a category that doesn't exist, as index 3 does in the test
    // below.
    const char* InventoryCategory(int32_t index) const override { return index == 0 ? "Decorations" : nullptr; }
};

// The query has a side effect: on finding the category's gem list empty it answers false and
// deletes it, leaving "gems" as an empty section.
TEST_F(BreadcrumbsTest, AnEmptyGemListOfACategoryIsDeletedWhenAskedFor)
{
    OneCategoryDisplay inventory;
    HudLink::Install(&inventory);
    Breadcrumbs::AddCrumb(Breadcrumbs::kGems, "Decorations", "");
    EXPECT_FALSE(Breadcrumbs::HasGemCrumbForCategory(0));
    EXPECT_EQ(Crumbs(), R"({"gems":{}})");
    Breadcrumbs::AddCrumb(Breadcrumbs::kGems, "Decorations", "lamp");
    EXPECT_TRUE(Breadcrumbs::HasGemCrumbForCategory(0));
    Breadcrumbs::AddCrumb(Breadcrumbs::kQuest, "Decorations", "");
    // The lamp's gem crumb is still there, but a quest list for the same category, even an empty
    // one, takes precedence and turns the gem answer to false.
    EXPECT_FALSE(Breadcrumbs::HasGemCrumbForCategory(0));
    EXPECT_TRUE(Breadcrumbs::HasQuestCrumbForCategory(0));
    EXPECT_FALSE(Breadcrumbs::HasQuestCrumbForCategory(3));
    // Uninstalls the display before the local object it points to goes out of scope.
    HudLink::Install(nullptr);
}
