// The game's data files in content/Media, read back by their own loaders.

#include "Breadcrumbs.h"
#include "ComparisonScene/Kardavo.h"
#include "Currency/CurrencyManager.h"
#include "Currency/SleepRewards.h"
#include "Progression.h"
#include "StartScenarios.h"
#include "MentorScene/MentorSceneManager.h"
#include "Resource/ResourceData.h"
#include "StandInLog.h"
#include "Timer/GameTime.h"
#include "Timer/TimerManager.h"

#include "TavFile.h"

#include <gtest/gtest.h>

namespace {

class GameContentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
        TavFile::InitialiseFileSystem();
        standins::Reset();
        TimerManager::ResetWaitPrices();
    }
    void TearDown() override
    {
        ResourceData::Deinitialise();
        TimerManager::ResetWaitPrices();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }
};

} // namespace

TEST_F(GameContentTest, TheWaitsTableIsTheBuiltInOne)
{
    TimerManager::RegisterWaitsListener();
    const auto& table = TimerManager::GetWaitPrices();
    ASSERT_EQ(table.size(), 3u);
    const double waits[] = {60, 3600, 86400};
    const int32_t costs[] = {1, 10, 100};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(table[i].waitTime, waits[i]);
        EXPECT_EQ(table[i].gemCost, costs[i]);
    }
}

TEST_F(GameContentTest, TheResourceNamesAndTheirSounds)
{
    ResourceData::LoadMetadata();
    ASSERT_EQ(ResourceData::GetTableCount(0), 1);
    EXPECT_STREQ(ResourceData::GetTableName(0, 0)->CStr(), "coin");
    ASSERT_EQ(ResourceData::GetTableCount(1), 1);
    EXPECT_STREQ(ResourceData::GetTableName(1, 0)->CStr(), "egg");

    ResourceData::Initialise();
    EXPECT_EQ(ResourceData::GetDefaultAudioEvents().events, (std::vector<std::string>{"Produce", "Collected"}));
    ASSERT_NE(ResourceData::GetAudioEventList("coin"), nullptr);
    ASSERT_NE(ResourceData::GetAudioEventList("egg"), nullptr);
}

TEST_F(GameContentTest, TheDefaultSpawnTimes)
{
    TimerManager timers;
    ASSERT_EQ(timers.GetDefaultSpawnTimes().size(), 3u);
    EXPECT_STREQ(timers.GetDefaultSpawnTimes()[0].name.CStr(), "coin");
    EXPECT_EQ(timers.GetDefaultSpawnTimes()[0].seconds, 3600);
}

TEST_F(GameContentTest, TheBeltAnimationsAndTheBots)
{
    int32_t start = -1;
    int32_t end = -1;
    MentorSceneManager::ChooseAnimations(2, 1, &start, &end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 4);

    Kardavo::LoadBots();
    ASSERT_EQ(Kardavo::GetBotNames().size(), 3u);
    EXPECT_STREQ(Kardavo::GetBotNames()[0].CStr(), "Ember");
    ASSERT_EQ(Kardavo::GetBotColours().size(), 3u);
    EXPECT_FLOAT_EQ(Kardavo::GetBotColours()[1].rgba[1], 0.5f);
    GameTime::SetClock([]() -> int64_t { return 0; });
    Kardavo::Exit();
    GameTime::SetClock(nullptr);
}

TEST_F(GameContentTest, TheLevelSleepAndCrumbSectionsAndTheStartScenarios)
{
    Progression::LevelTable() = std::vector<int32_t>(10, 100);
    CurrencyManager::RegisterMetadata();
    const auto& rewards = CurrencyManager::LevelRewards();
    ASSERT_EQ(rewards.size(), 10u);
    EXPECT_EQ(rewards[0].type, "soft_cash");
    EXPECT_EQ(rewards[2].type, "gems");
    EXPECT_EQ(rewards[3].unitValue, CurrencyManager::GetEggValue());
    EXPECT_GT(CurrencyManager::GetEggValue(), 0);
    CurrencyManager::LevelRewards().clear();

    SleepRewards::Initialise();
    EXPECT_GE(SleepRewards::GetRewardTable().size(), 3u);
    EXPECT_EQ(SleepRewards::GetRewardTypeForDay(1), SleepRewards::kRewardCoins);
    SleepRewards::LoadRewardTable(nullptr);

    Breadcrumbs::Initialise();
    EXPECT_EQ(Breadcrumbs::GetTunables().gemCrumbLife, 3600);
    EXPECT_EQ(Breadcrumbs::GetTunables().maxLevelForGems, 49);
    Breadcrumbs::ResetAll();

    StartScenarios::Load();
    const auto& scenarios = StartScenarios::GetScenarios();
    ASSERT_GE(scenarios.size(), 3u);
    bool skips = false;
    for (const auto& scenario : scenarios)
        skips = skips || scenario.skipSeconds > 0.0f;
    EXPECT_TRUE(skips);
    EXPECT_NE(StartScenarios::ChooseStartScenario(), -1);
    StartScenarios::Reset();
}
