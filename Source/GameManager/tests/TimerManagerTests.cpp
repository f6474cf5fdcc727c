/*
 * Checks the gem price of waiting, the play and training statistics, the pace of display refreshes
 * and the default spawn times. Wait prices are static and shared between tests, so the fixture
 * resets them on both sides of each test, while the statistics belong to a TimerManager object and
 * travel through dictionaries by LoadPlayStats and SavePlayStats. Time stands still unless a test
 * advances the global clock value, which makes each duration exact. Bundled JSON files are written
 * to a temporary directory before the code that reads them runs.
 */
#include "Timer/TimerManager.h"

#include "GameMetadata.h"
#include "HudLink.h"
#include "QuietDisplay.h"
#include "StandInLog.h"
#include "Timer/GameTime.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Seconds returned by the installed clock. SetUp starts it at 5000, so a time taken from the clock
// can be told from a field left at 0.
int64_t g_timerManagerNow = 0;

// Gives each test an empty resource directory, a clock under its control and the default wait
// prices.
class TimerManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        standins::SetRecording(true);
        g_timerManagerNow = 5000;
        GameTime::SetClock([] { return g_timerManagerNow; });
        TimerManager::ResetWaitPrices();
    }
    // The file system is shut down here, before the temporary directory, a member, is destroyed.
    void TearDown() override
    {
        TimerManager::ResetWaitPrices();
        GameTime::SetClock(nullptr);
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }

    // Creates missing parent directories first, since opening a stream does not. The unnamed
    // stream closes at the end of its statement, so the file is complete when this returns.
    void WriteFile(const char* relative, const std::string& text)
    {
        const std::filesystem::path path = m_temp.Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    // A "Waits" section from (wait, cost) pairs.
    static void LoadWaits(std::initializer_list<std::pair<double, double>> entries)
    {
        // Built with a float wait time and an integer cost; the listener test swaps the two types,
        // so both spellings are covered. The root itself is passed as the section, with "Wait"
        // directly beneath it.
        TavDictionary section;
        TavDictionaryEntry* array = section.AddArray(section.GetRoot(), "Wait");
        for (const auto& [wait, cost] : entries) {
            TavDictionaryEntry* entry = section.AddObject(array, "");
            section.AddFloat(entry, "Wait Time", static_cast<float>(wait));
            section.AddInt(entry, "Gem Cost", static_cast<int32_t>(cost));
        }
        TimerManager::LoadEventsData(section.GetRoot());
    }

    tavtest::TempDir m_temp;
};

} // namespace

TEST_F(TimerManagerTest, WaitPricesFollowTheTableAndExtendItsLastSegment)
{
    LoadWaits({{60, 1}, {3600, 10}});
    ASSERT_EQ(TimerManager::GetWaitPrices().size(), 2u);
    // Between entries the price is interpolated and rounded to the nearest gem: 1830 is halfway
    // from 60 to 3600, giving 1 + 4.5 = 5.5, so 6. Beyond the table the last slope goes on: 7200
    // gives 10 + 9 * 3600 / 3540, about 19.15, so 19. Short waits cost the first entry's price,
    // zero and negative waits are free, and a huge wait stops at INT32_MAX.
    const std::pair<int64_t, int32_t> cases[] = {
        {0, 0}, {30, 1}, {60, 1}, {1830, 6}, {7200, 19}, {-5, 0}, {int64_t{1} << 40, INT32_MAX},
    };
    for (const auto& [wait, cost] : cases)
        EXPECT_EQ(TimerManager::GetGemCostForWait(wait), cost) << wait;
}

// A table is taken whole or not at all. It needs at least two entries, strictly ascending wait
// times and no negative cost, which interpolation depends on.
TEST_F(TimerManagerTest, AnUnusableWaitsTableKeepsTheTableInUse)
{
    struct Case {
        const char* name;
        std::initializer_list<std::pair<double, double>> entries;
    };
    const Case cases[] = {
        {"empty", {}},
        {"one entry", {{600, 5}}},
        {"not ascending", {{600, 5}, {60, 1}}},
        {"equal wait times", {{60, 1}, {60, 2}}},
        {"negative cost", {{60, -1}, {600, 5}}},
    };
    for (const Case& c : cases) {
        LoadWaits(c.entries);
        // Three is the size of the default table. It is not reset between cases, so one wrongly
        // accepted table would also upset the cases after it.
        ASSERT_EQ(TimerManager::GetWaitPrices().size(), 3u) << c.name;
        EXPECT_EQ(TimerManager::GetGemCostForWait(3600), 10) << c.name;
    }
    // A section without the array and a null section are both ignored in the same way.
    TavDictionary noArray;
    TimerManager::LoadEventsData(noArray.GetRoot());
    TimerManager::LoadEventsData(nullptr);
    EXPECT_EQ(TimerManager::GetWaitPrices().size(), 3u);
}

TEST_F(TimerManagerTest, TheListenerReadsTheBundledWaitsAndHearsUpdates)
{
    // The file must exist before the listener is registered, because registering is what reads it.
    WriteFile("Media/Metadata/Waits.json",
              R"({"Wait": [{"Wait Time": 10, "Gem Cost": 2}, {"Wait Time": 20, "Gem Cost": 4}]})");
    TimerManager::RegisterWaitsListener();
    // 15 lies halfway between 10 and 20, so the price is halfway between 2 and 4.
    EXPECT_EQ(TimerManager::GetGemCostForWait(15), 3);
    TavDictionary update;
    TavDictionaryEntry* array = update.AddArray(update.GetRoot(), "Wait");
    for (int i = 1; i <= 2; ++i) {
        TavDictionaryEntry* entry = update.AddObject(array, "");
        update.AddInt(entry, "Wait Time", 100 * i);
        // The second cost is 21.8 and is read as 21: fractions of a gem are cut off, not rounded.
        update.AddFloat(entry, "Gem Cost", 10.9f * static_cast<float>(i));
    }
    // Section 2 is the number the listener answers to; the update replaces the bundled table
    // without another registration.
    GameMetadata::NotifySection(2, update.GetRoot());
    EXPECT_EQ(TimerManager::GetWaitPrices()[1].gemCost, 21);
}

TEST_F(TimerManagerTest, TrainingTimeAddsEachMinigameAndTheLevelUpRestartsTheLevelTotal)
{
    TimerManager timers;
    timers.BeginTrainingTime();
    g_timerManagerNow += 95;
    timers.EndTrainingTime();
    EXPECT_EQ(timers.GetLastTrainingDuration(), 95);
    EXPECT_EQ(timers.GetTrainingPlayTime(), 95);
    EXPECT_EQ(timers.GetTrainingTimeAtLevel(), 95);
    // Clears only the total for the level. The five seconds that follow bring the overall total to
    // 95 + 5 = 100 and the level total to 5.
    timers.ResetTrainingTimeAtLevel();
    timers.BeginTrainingTime();
    g_timerManagerNow += 5;
    timers.EndTrainingTime();
    EXPECT_EQ(timers.GetTrainingPlayTime(), 100);
    EXPECT_EQ(timers.GetTrainingTimeAtLevel(), 5);
}

// Saving adds the time since the last save, not since the session began. The totals are 30 and
// then 30 + 10 = 40; counting from the start again would give 70.
TEST_F(TimerManagerTest, TwoSavesCountThePlaySessionOnce)
{
    TimerManager timers;
    timers.StartPlaySession();
    g_timerManagerNow += 30;
    TavDictionary first;
    timers.SavePlayStats(first.GetRoot());
    EXPECT_EQ(timers.GetTotalPlayTime(), 30);
    g_timerManagerNow += 10;
    TavDictionary second;
    timers.SavePlayStats(second.GetRoot());
    EXPECT_EQ(timers.GetTotalPlayTime(), 40);
    EXPECT_EQ(TavDictionaryEntry::GetEntry(second.GetRoot(), "total_play_time", 1)->intValue, 40);
}

TEST_F(TimerManagerTest, EveryStatisticRoundTripsUnderItsOwnKey)
{
    TavDictionary source;
    TavDictionaryEntry* root = source.GetRoot();
    // Both timestamps are above the 32-bit range, so a narrowing anywhere on the way would change
    // them.
    source.AddInt64(root, "play_start_time", (int64_t{1} << 31) + 7);
    source.AddInt(root, "total_play_time", 11);
    source.AddInt(root, "training_play_time", 12);
    source.AddInt(root, "total_play_sessions", 13);
    // The level total is kept in whole seconds, so 14.8 comes back as 14.
    source.AddFloat(root, "training_time_at_level", 14.8f);
    source.AddBool(root, "training_ended_tired", true);
    source.AddBool(root, "training_ended_bored", true);
    source.AddInt64(root, "quest_last_complete_time", (int64_t{1} << 32) + 15);
    source.AddFloat(root, "avg_no_dl_frametime", 0.25f);
    source.AddInt(root, "avg_dl_frametime", 2);
    source.AddInt(root, "no_dl_frames_avgd", 17);
    source.AddInt(root, "dl_frames_avgd", 18);
    TimerManager timers;
    timers.LoadPlayStats(root);
    // Starting a session raises the count from 13 to 14. The clock does not move before the save,
    // so the total play time stays at 11.
    timers.StartPlaySession();
    TavDictionary saved;
    timers.SavePlayStats(saved.GetRoot());

    TimerManager reread;
    reread.LoadPlayStats(saved.GetRoot());
    EXPECT_EQ(reread.GetPlayStartTime(), (int64_t{1} << 31) + 7);
    EXPECT_EQ(reread.GetTotalPlayTime(), 11);
    EXPECT_EQ(reread.GetTrainingPlayTime(), 12);
    EXPECT_EQ(reread.GetTotalPlaySessions(), 14);
    EXPECT_EQ(reread.GetTrainingTimeAtLevel(), 14);
    EXPECT_TRUE(reread.GetTrainingEndedTired());
    EXPECT_TRUE(reread.GetTrainingEndedBored());
    EXPECT_EQ(reread.GetQuestLastCompleteTime(), (int64_t{1} << 32) + 15);
    EXPECT_EQ(reread.GetAvgNoDlFrameTime(), 0.25f);
    EXPECT_EQ(reread.GetAvgDlFrameTime(), 2.0f);
    EXPECT_EQ(reread.GetNoDlFramesAveraged(), 17);
    EXPECT_EQ(reread.GetDlFramesAveraged(), 18);

    // Compares names and order together, so a renamed, moved, missing or extra key fails even if
    // the values still round-trip.
    std::vector<std::string> keys;
    for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(saved.GetRoot(), 0); e;
         e = TavDictionaryEntry::GetNext(e))
        keys.emplace_back(e->name.CStr());
    EXPECT_EQ(keys, (std::vector<std::string>{"play_start_time", "total_play_time", "training_play_time",
                                              "total_play_sessions", "training_time_at_level", "training_ended_tired",
                                              "training_ended_bored", "quest_last_complete_time", "avg_no_dl_frametime",
                                              "avg_dl_frametime", "no_dl_frames_avgd", "dl_frames_avgd"}));
}

TEST_F(TimerManagerTest, MissingOrMistypedStatisticsKeepTheirFieldsExceptTheTwoTimes)
{
    TimerManager timers;
    TavDictionary first;
    first.AddInt(first.GetRoot(), "total_play_sessions", 4);
    first.AddInt(first.GetRoot(), "quest_last_complete_time", 99);
    timers.LoadPlayStats(first.GetRoot());
    // With no stored start time, the current clock value is taken.
    EXPECT_EQ(timers.GetPlayStartTime(), g_timerManagerNow);
    EXPECT_EQ(timers.GetQuestLastCompleteTime(), 99);

    // Loaded over the same object to show what survives. The mistyped session count leaves the 4
    // in place, but the quest time falls back to 0 instead of keeping 99, and the integer 1 does
    // not set the flag.
    TavDictionary second;
    second.AddStringUtf8(second.GetRoot(), "total_play_sessions", "many");
    second.AddFloat(second.GetRoot(), "quest_last_complete_time", 5.0f); // integers only
    second.AddInt(second.GetRoot(), "training_ended_tired", 1);          // booleans only
    timers.LoadPlayStats(second.GetRoot());
    EXPECT_EQ(timers.GetTotalPlaySessions(), 4);
    EXPECT_EQ(timers.GetQuestLastCompleteTime(), 0);
    EXPECT_FALSE(timers.GetTrainingEndedTired());
}

// Each refresh of the displays lists the running repairs first; the display
// counts the lists and has no repairs.
class CountingDisplay final : public gametest::QuietDisplay {
public:
    // Returning 0 rows means the output pointer need not be filled in.
    int32_t InventoryRepairRows(const HudLink::RepairRow**) override
    {
        ++refreshes;
        return 0;
    }
    int refreshes = 0;
};

TEST_F(TimerManagerTest, TheDisplaysRefreshOncePerClockSecondOrWhenForced)
{
    CountingDisplay display;
    HudLink::Install(&display);
    const int& refreshes = display.refreshes;
    TimerManager timers;
    // Five updates within one clock second cause one refresh, the first.
    for (int i = 0; i < 5; ++i)
        timers.Update();
    EXPECT_EQ(refreshes, 1);
    // A forced refresh waits for the next Update and is used up by it, even though the second has
    // not changed.
    timers.ForceRefresh();
    timers.Update();
    EXPECT_EQ(refreshes, 2);
    g_timerManagerNow += 1;
    timers.Update();
    timers.Update();
    EXPECT_EQ(refreshes, 3);
    // The display is a local, so it is uninstalled before it goes out of scope.
    HudLink::Install(nullptr);
}

TEST_F(TimerManagerTest, DefaultSpawnTimesComeFromTheBundleInFileOrder)
{
    // The string value "soon" is skipped without stopping the read, so honey still follows. The
    // 90.7 is cut to 90, and the order is that of the file, not of the names or times.
    WriteFile("Media/Objects/DefaultTimers.json",
              R"({"Default spawn times": {"apple": 600, "egg": 90.7, "bad": "soon", "honey": 30}})");
    TimerManager timers;
    const auto& spawns = timers.GetDefaultSpawnTimes();
    ASSERT_EQ(spawns.size(), 3u);
    EXPECT_STREQ(spawns[0].name.CStr(), "apple");
    EXPECT_EQ(spawns[0].seconds, 600);
    EXPECT_STREQ(spawns[1].name.CStr(), "egg");
    EXPECT_EQ(spawns[1].seconds, 90);
    EXPECT_STREQ(spawns[2].name.CStr(), "honey");

    // A missing file gives an empty list and not an error. A new manager is needed to see it, as
    // the first has its list already.
    std::filesystem::remove(m_temp.Path() / "Media/Objects/DefaultTimers.json");
    TimerManager none;
    EXPECT_TRUE(none.GetDefaultSpawnTimes().empty());
}

// Totals loaded at the top of the 64-bit range stay there as play and
// training time are added, instead of wrapping negative.
TEST_F(TimerManagerTest, TotalsAtTheTopOfTheRangeStayThere)
{
    TavDictionary saved;
    saved.AddInt64(saved.GetRoot(), "total_play_time", INT64_MAX);
    // Five below the top, so the ten seconds of training would pass it by five; the sum stops at
    // INT64_MAX. The duration of the last training is separate and still reads 10.
    saved.AddInt64(saved.GetRoot(), "training_play_time", INT64_MAX - 5);
    saved.AddInt64(saved.GetRoot(), "training_time_at_level", INT64_MAX);
    TimerManager timers;
    timers.LoadPlayStats(saved.GetRoot());
    timers.BeginTrainingTime();
    g_timerManagerNow += 10;
    timers.EndTrainingTime();
    EXPECT_EQ(timers.GetLastTrainingDuration(), 10);
    EXPECT_EQ(timers.GetTrainingPlayTime(), INT64_MAX);
    EXPECT_EQ(timers.GetTrainingTimeAtLevel(), INT64_MAX);
    TavDictionary document;
    timers.SavePlayStats(document.GetRoot());
    EXPECT_EQ(timers.GetTotalPlayTime(), INT64_MAX);
    EXPECT_EQ(TavDictionaryEntry::GetEntry(document.GetRoot(), "total_play_time", 1)->intValue, INT64_MAX);
}
