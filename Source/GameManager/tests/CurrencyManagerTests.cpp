#include "Currency/CurrencyManager.h"

#include "GameEvents.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "GameMetadata.h"
#include "Progression.h"
#include "StandInLog.h"
#include "UserProfile.h"
#include "UserStats.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Each event 28 with its amount and the balance the listener saw.
std::vector<std::pair<int32_t, int32_t>> g_coinEvents;

void HearEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (id != 28 || count != 1)
        return;
    g_coinEvents.emplace_back(static_cast<GameEventInt*>(values[0])->value, CurrencyManager::GetCoins());
}

const GameEvents::Listener kListeners[] = {{HearEvent, nullptr, false}};

class CurrencyManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        standins::SetRecording(true);
        ProfileManager::Initialise();
        GameEvents::SetListeners(kListeners);
        g_coinEvents.clear();
        Inventory().coins = 0;
        Inventory().gems = 0;
        Profile().balanceChanged = false;
        // The won counters start from the starting balances; count from 0.
        Stats().Reset();
    }
    void TearDown() override
    {
        GameEvents::SetListeners({});
        CurrencyManager::LevelRewards().clear();
        Progression::ResetModule();
        ProfileManager::Deinitialise();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }
    static UserProfile& Profile() { return *ProfileManager::GetProfile(); }
    static InventoryManager& Inventory() { return *ProfileManager::GetProfile()->inventory; }
    static UserStats& Stats() { return ProfileManager::GetProfile()->stats; }

    tavtest::TempDir m_temp;
};

TEST_F(CurrencyManagerTest, CoinAmountsOutsideOneToFiveMillionChangeAndBroadcastNothing)
{
    for (int32_t amount : {0, -1, -500, 5000001, kMax}) {
        standins::Clear();
        CurrencyManager::AddCoins(amount, 2);
        EXPECT_EQ(CurrencyManager::GetCoins(), 0) << amount;
        EXPECT_TRUE(g_coinEvents.empty()) << amount;
        EXPECT_TRUE(standins::Calls().empty()) << amount;
        EXPECT_EQ(Stats().softCurrencyWon, 0) << amount;
        EXPECT_FALSE(Profile().balanceChanged) << amount;
    }
    CurrencyManager::AddCoins(1, 2);
    CurrencyManager::AddCoins(5000000, 2);
    EXPECT_EQ(CurrencyManager::GetCoins(), 5000001);
    EXPECT_EQ(Stats().softCurrencyWon, 5000001);
}

TEST_F(CurrencyManagerTest, TheCoinEventGoesOutBeforeTheBalanceChangesThenSaveAndDisplay)
{
    Inventory().coins = 7;
    standins::Clear();
    CurrencyManager::AddCoins(5, 2);
    ASSERT_EQ(g_coinEvents.size(), 1u);
    EXPECT_EQ(g_coinEvents[0], std::make_pair(5, 7));
    EXPECT_EQ(CurrencyManager::GetCoins(), 12);
    EXPECT_TRUE(Profile().balanceChanged);
    EXPECT_EQ(standins::Calls(),
              (std::vector<std::string>{"ProfileSync::RequestSave", "SubScreenCurrency::SetCurrency(12, 0)"}));
}

TEST_F(CurrencyManagerTest, EachSourceKindCountsInItsOwnStatistic)
{
    using Counter = int32_t UserStats::*;
    // The profile's currency counters and its purchase count, all compared.
    const Counter counters[] = {
        &UserStats::softCurrencyWon,    &UserStats::hardCurrencyWon,    &UserStats::softCurrencyEarned,
        &UserStats::hardCurrencyEarned, &UserStats::softCurrencyBought, &UserStats::hardCurrencyBought,
        &UserStats::softCurrencySpent,  &UserStats::hardCurrencySpent,  &UserStats::iapsMade,
    };
    struct Case {
        int32_t kind;
        Counter coins; // null: none
        Counter gems;
        int32_t purchases;
    };
    const Case cases[] = {
        {0, &UserStats::softCurrencyWon, &UserStats::hardCurrencyWon, 0},
        {1, nullptr, nullptr, 0},
        {2, &UserStats::softCurrencyWon, &UserStats::hardCurrencyWon, 0},
        {3, &UserStats::softCurrencyEarned, &UserStats::hardCurrencyEarned, 0},
        {4, &UserStats::softCurrencyBought, &UserStats::hardCurrencyBought, 2},
    };
    for (const Case& c : cases) {
        Stats().Reset();
        CurrencyManager::AddCoins(10, c.kind);
        CurrencyManager::AddGems(3, c.kind);
        for (Counter counter : counters) {
            int32_t expected = 0;
            if (counter == &UserStats::iapsMade)
                expected = c.purchases;
            else if (c.coins && counter == c.coins)
                expected = 10;
            else if (c.gems && counter == c.gems)
                expected = 3;
            EXPECT_EQ(Stats().*counter, expected) << "kind " << c.kind;
        }
    }
    // Every addition reached the balance, counted or not.
    EXPECT_EQ(CurrencyManager::GetCoins(), 50);
    EXPECT_EQ(CurrencyManager::GetGems(), 15);
}

TEST_F(CurrencyManagerTest, TheStatisticsSaturateLikeTheBalances)
{
    Stats().softCurrencyWon = kMax - 10;
    Stats().hardCurrencyBought = kMax - 10;
    Stats().iapsMade = kMax;
    Stats().softCurrencySpent = kMax - 1;
    Inventory().coins = 100;
    CurrencyManager::AddCoins(5000000, 2);
    CurrencyManager::AddGems(5000000, 4);
    EXPECT_TRUE(CurrencyManager::SpendCoins(100));
    EXPECT_EQ(Stats().softCurrencyWon, kMax);
    EXPECT_EQ(Stats().hardCurrencyBought, kMax);
    EXPECT_EQ(Stats().iapsMade, kMax);
    EXPECT_EQ(Stats().softCurrencySpent, kMax);
}

TEST_F(CurrencyManagerTest, GemsAreBoundedLikeCoinsAndBothBalancesSaturate)
{
    for (int32_t amount : {0, -3, 5000001}) {
        CurrencyManager::AddGems(amount, 2);
        EXPECT_EQ(CurrencyManager::GetGems(), 0) << amount;
    }
    EXPECT_FALSE(Profile().balanceChanged);
    Inventory().coins = kMax - 10;
    Inventory().gems = kMax - 10;
    CurrencyManager::AddCoins(5000000, 2);
    CurrencyManager::AddGems(5000000, 2);
    EXPECT_EQ(CurrencyManager::GetCoins(), kMax);
    EXPECT_EQ(CurrencyManager::GetGems(), kMax);
    // No event is sent for gems.
    EXPECT_EQ(g_coinEvents.size(), 1u);
}

TEST_F(CurrencyManagerTest, SpendingRefusesNonPositiveAmountsAndMoreThanTheBalance)
{
    Inventory().coins = 100;
    Inventory().gems = 10;
    struct Case {
        int32_t amount;
        bool spent;
    };
    const Case cases[] = {{0, false}, {-5, false}, {101, false}, {kMax, false}, {40, true}, {60, true}, {1, false}};
    int32_t coins = 100;
    for (const Case& c : cases) {
        standins::Clear();
        const bool spent = CurrencyManager::SpendCoins(c.amount);
        EXPECT_EQ(spent, c.spent) << c.amount;
        if (spent)
            coins -= c.amount;
        else
            EXPECT_TRUE(standins::Calls().empty()) << c.amount;
        EXPECT_EQ(CurrencyManager::GetCoins(), coins) << c.amount;
    }
    EXPECT_EQ(Stats().softCurrencySpent, 100);
    EXPECT_FALSE(CurrencyManager::SpendGems(-1));
    EXPECT_FALSE(CurrencyManager::SpendGems(11));
    EXPECT_EQ(Stats().hardCurrencySpent, 0);
    EXPECT_TRUE(CurrencyManager::SpendGems(10));
    EXPECT_EQ(CurrencyManager::GetGems(), 0);
    EXPECT_EQ(Stats().hardCurrencySpent, 10);
    EXPECT_TRUE(Profile().balanceChanged);
}

TEST_F(CurrencyManagerTest, WithoutAProfileNothingChanges)
{
    ProfileManager::Deinitialise();
    CurrencyManager::AddCoins(10, 2);
    CurrencyManager::AddGems(10, 2);
    EXPECT_FALSE(CurrencyManager::SpendCoins(1));
    EXPECT_EQ(CurrencyManager::GetCoins(), 0);
    EXPECT_TRUE(g_coinEvents.empty());
    ProfileManager::Initialise();
}

TEST_F(CurrencyManagerTest, TheLevelTableFollowsTheLevelSection)
{
    Progression::SetLevelTable({100, 200, 300, 400, 500});
    TavDictionary section;
    const char json[] = R"({"AcornValue": 2, "EggValue": 7.9, "Levels": [
        {"Gems": 4.6, "RewardType": "egg", "RewardQuantity": 9},
        {"RewardType": "egg", "RewardQuantity": 3},
        {"RewardType": "acorn", "RewardQuantity": 12.5},
        {"RewardQuantity": 1},
        {"Gems": 1}, {"Gems": 2}]})";
    ASSERT_EQ(section.LoadFromString(json, sizeof(json) - 1, nullptr), 1);
    CurrencyManager::LevelRewards() = {{"old", 1, 1}};
    CurrencyManager::ApplyLevelSection(section.GetRoot());
    const auto& rewards = CurrencyManager::LevelRewards();
    // As long as the progression's table: the sixth element is left out.
    ASSERT_EQ(rewards.size(), 5u);
    struct Expected {
        const char* type;
        int32_t quantity;
        int32_t value;
    };
    const Expected expected[] = {{"gems", 4, 0}, {"egg", 3, 7}, {"acorn", 12, 2}, {"", 1, 2}, {"gems", 1, 0}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(rewards[i].type, expected[i].type) << i;
        EXPECT_EQ(rewards[i].quantity, expected[i].quantity) << i;
        EXPECT_EQ(rewards[i].unitValue, expected[i].value) << i;
    }
    EXPECT_EQ(CurrencyManager::GetAcornValue(), 2);
    EXPECT_EQ(CurrencyManager::GetEggValue(), 7);

    // A section without levels leaves every entry empty.
    TavDictionary empty;
    CurrencyManager::ApplyLevelSection(empty.GetRoot());
    ASSERT_EQ(rewards.size(), 5u);
    EXPECT_EQ(rewards[0].type, "");
    EXPECT_EQ(CurrencyManager::GetAcornValue(), 0);
}

// Both read the Level section, the progression first as the game registers
// them: an update that changes the number of levels leaves one reward per
// level of the new table, with each level's threshold, cap and reward.
TEST_F(CurrencyManagerTest, AnUpdatedLevelSectionKeepsOneRewardPerLevel)
{
    Progression::Initialise();
    CurrencyManager::RegisterMetadata();
    const char json[] = R"({"FeatXpDivider": 4, "Levels": [
        {"XP": 10, "FeatCap": 8, "Gems": 2},
        {"XP": 20, "FeatCap": 12, "RewardType": "egg", "RewardQuantity": 3},
        {"XP": 30, "FeatCap": 16}]})";
    TavDictionary section;
    ASSERT_EQ(section.LoadFromString(json, sizeof(json) - 1, nullptr), 1);
    GameMetadata::NotifySection(1, section.GetRoot());
    EXPECT_EQ(Progression::LevelTable(), (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(Progression::FeatCaps(), (std::vector<int32_t>{8, 12, 16}));
    const auto& rewards = CurrencyManager::LevelRewards();
    ASSERT_EQ(rewards.size(), 3u);
    EXPECT_EQ(rewards[0].type, "gems");
    EXPECT_EQ(rewards[1].type, "egg");
    EXPECT_EQ(rewards[1].quantity, 3);
    EXPECT_EQ(rewards[2].type, "");
}

} // namespace
