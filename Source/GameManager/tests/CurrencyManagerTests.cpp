#include "Currency/CurrencyManager.h"

#include "GameEvents.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "Progression.h"
#include "StandInLog.h"
#include "UserProfile.h"
#include "UserStats.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Each event 28 with its amount and the balance the listener saw.
std::vector<std::pair<int32_t, int32_t>> g_coinEvents;

// Reads the balance while the event is being delivered, so the recorded pair tells whether it went
// out before or after the change. The cast relies on event 28 carrying a single GameEventInt.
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
        // Set directly rather than through AddCoins, so no event or statistic is left over for the
        // test to trip on.
        Inventory().coins = 0;
        Inventory().gems = 0;
        Profile().balanceChanged = false;
    }
    void TearDown() override
    {
        GameEvents::SetListeners({});
        // The reward table belongs to the manager, not the profile, and would otherwise carry over
        // into the next test.
        CurrencyManager::LevelRewards().clear();
        ProfileManager::Deinitialise();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }
    static UserProfile& Profile() { return *ProfileManager::GetProfile(); }
    static InventoryManager& Inventory() { return *ProfileManager::GetProfile()->inventory; }
    static UserStats::CurrencyStatistics& Stats() { return UserStats::GetCurrencyStatistics(); }

    tavtest::TempDir m_temp;
};

// Both edges are tested: 0 and 5000001 are refused, 1 and 5000000 accepted. The limit is for a
// single addition, as the final balance of 5000001 exceeds it.
TEST_F(CurrencyManagerTest, CoinAmountsOutsideOneToFiveMillionChangeAndBroadcastNothing)
{
    for (int32_t amount : {0, -1, -500, 5000001, kMax}) {
        standins::Clear();
        CurrencyManager::AddCoins(amount, 2);
        EXPECT_EQ(CurrencyManager::GetCoins(), 0) << amount;
        EXPECT_TRUE(g_coinEvents.empty()) << amount;
        EXPECT_TRUE(standins::Calls().empty()) << amount;
        EXPECT_EQ(Stats().coinsEarned, 0) << amount;
        EXPECT_FALSE(Profile().balanceChanged) << amount;
    }
    CurrencyManager::AddCoins(1, 2);
    CurrencyManager::AddCoins(5000000, 2);
    EXPECT_EQ(CurrencyManager::GetCoins(), 5000001);
    EXPECT_EQ(Stats().coinsEarned, 5000001);
}

TEST_F(CurrencyManagerTest, TheCoinEventGoesOutBeforeTheBalanceChangesThenSaveAndDisplay)
{
    Inventory().coins = 7;
    standins::Clear();
    CurrencyManager::AddCoins(5, 2);
    ASSERT_EQ(g_coinEvents.size(), 1u);
    // An amount of 5 with the balance still at 7; it becomes 12 only after the listener has run.
    EXPECT_EQ(g_coinEvents[0], std::make_pair(5, 7));
    EXPECT_EQ(CurrencyManager::GetCoins(), 12);
    EXPECT_TRUE(Profile().balanceChanged);
    EXPECT_EQ(standins::Calls(),
              (std::vector<std::string>{"ProfileSync::RequestSave", "SubScreenCurrency::SetCurrency(12, 0)"}));
}

// Kind 1 reaches the balance but no statistic. Kind 4 expects two purchases because the coins and
// the gems each count as one.
TEST_F(CurrencyManagerTest, EachSourceKindCountsInItsOwnStatistic)
{
    struct Case {
        int32_t kind;
        int32_t UserStats::CurrencyStatistics::*coins; // null: none
        int32_t UserStats::CurrencyStatistics::*gems;
        int32_t purchases;
    };
    using S = UserStats::CurrencyStatistics;
    const Case cases[] = {
        {0, &S::coinsEarned, &S::gemsEarned, 0},       {1, nullptr, nullptr, 0},
        {2, &S::coinsEarned, &S::gemsEarned, 0},       {3, &S::coinsFromSocial, &S::gemsFromSocial, 0},
        {4, &S::coinsBought, &S::gemsBought, 2},
    };
    for (const Case& c : cases) {
        Stats() = S{};
        CurrencyManager::AddCoins(10, c.kind);
        CurrencyManager::AddGems(3, c.kind);
        S expected{};
        // The table sets both pointers or neither, so testing one is enough before using the two.
        if (c.coins) {
            expected.*c.coins = 10;
            expected.*c.gems = 3;
        }
        expected.purchaseCount = c.purchases;
        // Comparing the whole structure also catches an amount counted in a field that should have
        // stayed 0.
        EXPECT_EQ(std::memcmp(&Stats(), &expected, sizeof(S)), 0) << "kind " << c.kind;
    }
    // Every addition reached the balance, counted or not.
    EXPECT_EQ(CurrencyManager::GetCoins(), 50);
    // Five kinds at 3 gems each; likewise 50 coins from five times 10.
    EXPECT_EQ(CurrencyManager::GetGems(), 15);
}

TEST_F(CurrencyManagerTest, GemsAreBoundedLikeCoinsAndBothBalancesSaturate)
{
    for (int32_t amount : {0, -3, 5000001}) {
        CurrencyManager::AddGems(amount, 2);
        EXPECT_EQ(CurrencyManager::GetGems(), 0) << amount;
    }
    EXPECT_FALSE(Profile().balanceChanged);
    // Both additions are within the limit for one call, but kMax - 10 + 5000000 would overflow an
    // int32_t, so the balance must stop at kMax.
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
    // The cases share one balance and their order counts: 101 is refused at 100, then 40 and 60
    // bring it to exactly 0, after which even 1 is refused.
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
    EXPECT_EQ(Stats().coinsSpent, 100);
    EXPECT_FALSE(CurrencyManager::SpendGems(-1));
    EXPECT_FALSE(CurrencyManager::SpendGems(11));
    EXPECT_EQ(Stats().gemsSpent, 0);
    EXPECT_TRUE(CurrencyManager::SpendGems(10));
    EXPECT_EQ(CurrencyManager::GetGems(), 0);
    EXPECT_EQ(Stats().gemsSpent, 10);
    EXPECT_TRUE(Profile().balanceChanged);
}

// The fixture's Profile and Inventory helpers dereference the profile, so they can't be used until
// it is initialised again. That happens at the end because TearDown deinitialises it once more.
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
    // Five levels here against six in the JSON: this table sets the length of the rewards.
    Progression::LevelTable() = {100, 200, 300, 400, 500};
    TavDictionary section;
    const char json[] = R"({"AcornValue": 2, "EggValue": 7.9, "Levels": [
        {"Gems": 4.6, "RewardType": "egg", "RewardQuantity": 9},
        {"RewardType": "egg", "RewardQuantity": 3},
        {"RewardType": "acorn", "RewardQuantity": 12.5},
        {"RewardQuantity": 1},
        {"Gems": 1}, {"Gems": 2}]})";
    ASSERT_EQ(section.LoadFromString(json, sizeof(json) - 1, nullptr), 1);
    // A leftover entry, to show that applying a section replaces the table instead of adding to
    // it.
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
    // Fractions are cut off, so 4.6 gems become 4 and an egg value of 7.9 becomes 7. "Gems" wins
    // over the egg reward in the same element and has no unit value. The element without a type
    // keeps an empty one but takes the acorn value, 2.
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
    // The reference taken earlier now shows the rebuilt table: still five entries long, because
    // the length doesn't come from the section.
    ASSERT_EQ(rewards.size(), 5u);
    EXPECT_EQ(rewards[0].type, "");
    EXPECT_EQ(CurrencyManager::GetAcornValue(), 0);
}

} // namespace
