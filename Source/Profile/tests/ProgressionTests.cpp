#include "GameEventLog.h"
#include "FakePlayer.h"
#include "PlayerSource.h"
#include "ProfileFixture.h"

#include "InventoryManager.h"
#include "Progression.h"
#include "UserProfile.h"

#include "StandInLog.h"
#include "StandInRecord.h"

#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using profiletest::GameEventLog;
using profiletest::ProfileFixture;

// The level-up checks' reasons, in order.
std::vector<int32_t> s_checks;

// The game above the progression: the level-up checks noted, each grant
// recorded as the currency's call, a training and a coin value a test sets.
class RecordingGame final : public Progression::Game {
public:
    void CheckForLevelUp(int32_t reason) override { s_checks.push_back(reason); }
    bool IsMinigameRunning() override { return minigameRunning; }
    int32_t CoinValue(const char*) override { return coinValue; }
    void GrantCoins(int32_t amount, int32_t kind) override
    {
        standins::RecordF("CurrencyManager::AddCoins", "%d,%d", amount, kind);
    }
    void GrantGems(int32_t amount, int32_t kind) override
    {
        standins::RecordF("CurrencyManager::AddGems", "%d,%d", amount, kind);
    }

    bool minigameRunning = false;
    // Becomes the COLLECT_VALUE of a spawned item whose pending entry carries a value of 0.
    int32_t coinValue = 0;
};

class ProgressionTest : public ProfileFixture {
protected:
    // The module's state is static and s_checks has file scope, so both outlive a test and are
    // emptied before the next one. The profile comes first because Record() reads through it.
    void SetUp() override
    {
        ProfileFixture::SetUp();
        Progression::ResetModule();
        Progression::SetGame(&m_game);
        s_checks.clear();
    }
    void TearDown() override
    {
        Progression::ResetModule();
        ProfileFixture::TearDown();
    }

    // The section lives just as long as this call, yet the tests read the tables afterwards, so
    // SetMetadata must not keep pointers into it. A failed ASSERT here leaves this helper alone:
    // the calling test runs on with the earlier tables.
    static void ApplyLevels(const std::string& json)
    {
        TavDictionary section(nullptr, kTavDictionaryObject);
        ASSERT_TRUE(section.LoadFromString(json.c_str(), json.size(), section.GetRoot())) << json;
        Progression::SetMetadata(section.GetRoot());
    }
    Progression& Record() { return *Profile().progression; }
    RecordingGame m_game;
    // The pending list as "name amount value" lines.
    std::vector<std::string> Pending()
    {
        std::vector<std::string> out;
        for (const PendingReward& entry : Record().pendingRewards)
            out.push_back(std::string(entry.name.CStr()) + " " + std::to_string(entry.amount) + " " +
                          std::to_string(entry.value));
        return out;
    }

};

// The threshold at index n - 1 is the experience that level n needs. From level 1 with 250, level
// 2 (200) is reached and level 3 (300) is not. The record's level is the starting point and is not
// lowered, so level 3 with 0 experience stays 3, while level 4, beyond the three entries, answers
// -1.
TEST_F(ProgressionTest, ComputeLevelOverTheThresholds)
{
    ApplyLevels(R"({"Levels":[{"XP":100},{"XP":200},{"XP":300}]})");
    struct Row {
        int32_t level;
        int32_t xp;
        int32_t expected;
    };
    const Row rows[] = {{1, 250, 2}, {1, 150, 1}, {1, 1000, 3}, {3, 0, 3}, {3, 99999, 3}, {4, 0, -1}, {0, 100, 1}, {0, 200, 2}};
    for (const Row& row : rows) {
        Record().level = row.level;
        Record().xp = row.xp;
        EXPECT_EQ(Progression::ComputeLevel(), row.expected) << row.level << " " << row.xp;
    }
}

TEST_F(ProgressionTest, LevelSectionReadsThresholdsCapsAndDivider)
{
    // Both tables keep one entry per level, so an absent member has to leave a filler: -1 for
    // "XP", 0 for "FeatCap". The divider is cut to a whole number, 12.7 to 12.
    ApplyLevels(R"({"FeatXpDivider":12.7,"Levels":[{"XP":100,"FeatCap":5},{"FeatCap":7},{"XP":300}]})");
    EXPECT_EQ(Progression::LevelTable(), (std::vector<int32_t>{100, -1, 300}));
    EXPECT_EQ(Progression::FeatCaps(), (std::vector<int32_t>{5, 7, 0}));
    EXPECT_EQ(Progression::GetFeatXpDivider(), 12);
    // A threshold of -1 is reached by any experience.
    Record().level = 1;
    Record().xp = 0;
    EXPECT_EQ(Progression::ComputeLevel(), 2);

    // A divider that is not a number leaves the earlier 12 in force, while the tables are replaced
    // as a whole: three entries become one.
    ApplyLevels(R"({"FeatXpDivider":"x","Levels":[{"XP":50,"FeatCap":1}]})");
    EXPECT_EQ(Progression::LevelTable(), (std::vector<int32_t>{50}));
    EXPECT_EQ(Progression::FeatCaps(), (std::vector<int32_t>{1}));
    EXPECT_EQ(Progression::GetFeatXpDivider(), 12);
    // Without "Levels" the table stays.
    ApplyLevels(R"({"FeatXpDivider":3})");
    EXPECT_EQ(Progression::LevelTable(), (std::vector<int32_t>{50}));
    EXPECT_EQ(Progression::GetFeatXpDivider(), 3);
}

TEST_F(ProgressionTest, AddXpAppliesTheBoostAndSkipsTheCheckDuringAMinigame)
{
    standins::GetFakePlayer().xpBoostPercent = 50;
    GameEventLog events;
    // A boost of 50 percent makes 7 into 10.5, which is stored as 10. The second argument asks for
    // the boost; the next call passes 0 and adds a plain 7. The third argument comes back as the
    // reason of the level-up check.
    Progression::AddXp(7, 1, 4, standins::GetFakePlayerSource());
    EXPECT_EQ(Record().xp, 10);
    Progression::AddXp(7, 0, 5);
    EXPECT_EQ(Record().xp, 17);
    // Event 2 carries the experience before and after the change, so the second event starts where
    // the first ended.
    EXPECT_EQ(events.Events(), (std::vector<std::string>{"2(0,10)", "2(10,17)"}));
    EXPECT_EQ(s_checks, (std::vector<int32_t>{4, 5}));

    // Without a player character there is no boost.
    Progression::AddXp(7, 1, 4, PlayerSource::None());
    EXPECT_EQ(Record().xp, 24);

    m_game.minigameRunning = true;
    events.Clear();
    s_checks.clear();
    // During a minigame the experience and its event go through as usual; just the level-up check
    // is left out.
    Progression::AddXp(6, 0, 1);
    m_game.minigameRunning = false;
    EXPECT_EQ(Record().xp, 30);
    EXPECT_EQ(events.Events(), (std::vector<std::string>{"2(24,30)"}));
    EXPECT_TRUE(s_checks.empty());
}

TEST_F(ProgressionTest, PendingRewardsMergeAndGrantWhatWasAsked)
{
    // Entries of the same name and value merge, 50 + 50 giving one entry of 100. Amounts of 0 and
    // -3 are turned away before they reach the list.
    Progression::AddPendingReward("coins", 50, 0);
    Progression::AddPendingReward("coins", 50, 0);
    Progression::AddPendingReward("coins", 0, 0);
    Progression::AddPendingReward("gems", -3, 0);
    EXPECT_EQ(Pending(), (std::vector<std::string>{"coins 100 0"}));

    Progression::GrantPendingReward(TavStringT("coins"), 30);
    EXPECT_EQ(Pending(), (std::vector<std::string>{"coins 70 0"}));
    // Asking for more than is pending grants what is there: 100 - 30 leaves 70, so 500 pays out 70
    // and the emptied entry leaves the list.
    Progression::GrantPendingReward(TavStringT("coins"), 500);
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(standins::CallsStartingWith("CurrencyManager::AddCoins"),
              (std::vector<std::string>{"CurrencyManager::AddCoins(30,2)", "CurrencyManager::AddCoins(70,2)"}));

    // An amount the currency would refuse in one call is granted in parts.
    Progression::AddPendingReward("coins", 12000000, 0);
    standins::Clear();
    // One call carries at most 5000000 here, so 12000000 goes out as 5000000, 5000000 and 2000000,
    // and the sum still matches the entry that is removed.
    Progression::GrantPendingReward(TavStringT("coins"), 12000000);
    EXPECT_EQ(standins::CallsStartingWith("CurrencyManager::AddCoins"),
              (std::vector<std::string>{"CurrencyManager::AddCoins(5000000,2)",
                                        "CurrencyManager::AddCoins(5000000,2)",
                                        "CurrencyManager::AddCoins(2000000,2)"}));
    EXPECT_TRUE(Pending().empty());

    // xp goes to the record with its event and the level-up check.
    GameEventLog events;
    Progression::AddPendingReward("xp", 40, 0);
    Progression::AddPendingReward("sword", 2, 0);
    // A name that is no currency and no world item, such as "sword", goes into the inventory. No
    // player means no boost, so the 40 experience arrives unchanged.
    Progression::GrantAllPendingRewards(PlayerSource::None());
    EXPECT_EQ(Record().xp, 40);
    EXPECT_EQ(events.Events(), (std::vector<std::string>{"2(0,40)"}));
    EXPECT_EQ(s_checks, (std::vector<int32_t>{3}));
    EXPECT_EQ(Profile().inventory->GetItemCount(TavStringT("sword"), true), 2);
    EXPECT_TRUE(Pending().empty());
}

// Parses the recorded creation "spec,x,y,z,settings".
struct Spawn {
    std::string spec;
    float position[3] = {};
    std::string settings;
};
// The settings are JSON with commas of their own, so the text cannot simply be split at commas.
// sscanf reads the three coordinates and %n stores how many characters that took. For
// "egg,2,7,4.5,{...}" the first comma is at 3 and 8 characters are consumed, so the settings start
// at 3 + 1 + 8 = 12.
Spawn ParseSpawn(const std::string& call)
{
    Spawn spawn;
    const std::string prefix = "DynamicObject::CreateFromSpecification(";
    std::string rest = call.substr(prefix.size(), call.size() - prefix.size() - 1);
    const size_t comma = rest.find(',');
    spawn.spec = rest.substr(0, comma);
    int consumed = 0;
    std::sscanf(rest.c_str() + comma + 1, "%g,%g,%g,%n", &spawn.position[0], &spawn.position[1], &spawn.position[2],
                &consumed);
    spawn.settings = rest.substr(comma + 1 + static_cast<size_t>(consumed));
    return spawn;
}

TEST_F(ProgressionTest, EggsWaitThenSpawnOnePerFrameAboveTheCharacter)
{
    m_game.coinValue = 9;
    Progression::AddPendingReward("egg", 3, 0);
    // Granting a world item takes nothing off the list. It raises the wish to spawn, and an entry
    // shrinks as its items really appear.
    Progression::GrantPendingReward(TavStringT("egg"), 3);
    EXPECT_EQ(Pending(), (std::vector<std::string>{"egg 3 0"}));
    EXPECT_TRUE(Progression::IsItemSpawnPending());

    // No character yet: nothing spawns and the eggs wait.
    for (int i = 0; i < 5; ++i)
        Progression::UpdatePendingItemRewards(0.02f, PlayerSource::None());
    EXPECT_TRUE(standins::CallsStartingWith("DynamicObject::CreateFromSpecification").empty());

    const float at[3] = {2.0f, 1.0f, 10.0f};
    for (int i = 0; i < 3; ++i)
        standins::GetFakePlayer().position[i] = at[i];
    // Zeroed so that the updates made without a character cannot count towards the wait measured
    // below.
    Record().itemSpawnTimer = 0.0f;
    // The wait is checked against the time gathered before the update: three calls of 0.005 bring
    // it to 0.015, and the fourth finds it above 0.01 and spawns.
    Progression::UpdatePendingItemRewards(0.005f, standins::GetFakePlayerSource()); // 0.005 gathered
    Progression::UpdatePendingItemRewards(0.005f, standins::GetFakePlayerSource()); // 0.010: not above 0.01
    EXPECT_TRUE(standins::CallsStartingWith("DynamicObject::CreateFromSpecification").empty());
    Progression::UpdatePendingItemRewards(0.005f, standins::GetFakePlayerSource()); // 0.015
    Progression::UpdatePendingItemRewards(0.005f, standins::GetFakePlayerSource()); // spawns one
    std::vector<std::string> spawns = standins::CallsStartingWith("DynamicObject::CreateFromSpecification");
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(Pending(), (std::vector<std::string>{"egg 2 0"}));
    const Spawn spawn = ParseSpawn(spawns[0]);
    EXPECT_EQ(spawn.spec, "egg");
    // The tolerance of just over 0.1 leaves room for a sideways scatter. The height is exact: 6
    // above the character's 1.
    EXPECT_NEAR(spawn.position[0], 2.0f, 0.1001f);
    EXPECT_FLOAT_EQ(spawn.position[1], 7.0f);
    EXPECT_NEAR(spawn.position[2], 4.5f, 0.1001f); // z capped at 4.5
    EXPECT_EQ(spawn.settings,
              R"({"COLLECT_VALUE":9,"AUTO_COLLECT_TIME":60.0,"COLLISION_COLLECTION_ACTIVE_TIME":15.0})");

    // The world's creation hands out the rest at once with their value.
    Progression::AddPendingReward("egg", 0, 4); // an amount of 0 changes nothing
    EXPECT_EQ(Pending(), (std::vector<std::string>{"egg 2 0"}));
    Progression::AddPendingReward("acorn", 1, 4);
    Progression::GrantAllPendingRewards(standins::GetFakePlayerSource());
    // The list is handed out in order without waiting for the timer: one egg from before, the two
    // left over and then the acorn make four.
    spawns = standins::CallsStartingWith("DynamicObject::CreateFromSpecification");
    ASSERT_EQ(spawns.size(), 4u);
    EXPECT_EQ(ParseSpawn(spawns[3]).spec, "acorn");
    // A find from position 0 that answers 0 means the settings begin with this text. The acorn's
    // own value of 4 is used, not the game's coinValue of 9.
    EXPECT_EQ(ParseSpawn(spawns[3]).settings.rfind(R"({"COLLECT_VALUE":4,)", 0), 0u);
    EXPECT_TRUE(Pending().empty());
}

// A game ends with eggs still to drop, and the next game in the same process
// begins with them pending in the profile: they wait there as they do in the
// program's first game, where before the last game's wish to drop them
// outlived it and the new game dropped them at once.
TEST_F(ProgressionTest, TheNextGameDoesNotDropTheLastGamesPendingItems)
{
    Progression::AddPendingReward("egg", 2, 0);
    Progression::GrantPendingReward(TavStringT("egg"), 2);
    ASSERT_TRUE(Progression::IsItemSpawnPending());
    // Taking the game away and setting one again stands for the change of games. The profile, and
    // the pending list in it, stays the same throughout.
    Progression::SetGame(nullptr);
    Progression::SetGame(&m_game);
    EXPECT_FALSE(Progression::IsItemSpawnPending());
    const float at[3] = {2.0f, 1.0f, 3.0f};
    for (int i = 0; i < 3; ++i)
        standins::GetFakePlayer().position[i] = at[i];
    Record().itemSpawnTimer = 0.0f;
    for (int i = 0; i < 10; ++i)
        Progression::UpdatePendingItemRewards(0.02f, standins::GetFakePlayerSource());
    // Ten updates of 0.02 pass the 0.01 wait many times over with a character present, so the
    // cleared wish is what holds the eggs back.
    EXPECT_TRUE(standins::CallsStartingWith("DynamicObject::CreateFromSpecification").empty());
    EXPECT_EQ(Pending(), (std::vector<std::string>{"egg 2 0"}));
}

TEST_F(ProgressionTest, OlderPendingFormSavesBackInTheNewForm)
{
    // The older form has one member per currency; its 0 coins make no entry. Saving writes
    // name:[amount,value], so 5 gems become "gems":[5,0], and 12.9 experience has already been cut
    // to 12.
    ASSERT_TRUE(LoadText(R"({"xp":12.9,"level":3,"pending_rewards":{"pending_coins":0,"pending_gems":5}})", 1));
    EXPECT_EQ(Record().xp, 12);
    EXPECT_EQ(Record().level, 3);
    EXPECT_EQ(Pending(), (std::vector<std::string>{"gems 5 0"}));
    TavDictionary document(nullptr, kTavDictionaryObject);
    Record().Save(document.GetRoot());
    TavStringT text;
    document.WriteToString(&text, document.GetRoot(), 1);
    EXPECT_STREQ(text.CStr(), R"({"xp":12,"level":3,"investigatory_xp":0,"pending_rewards_array":{"gems":[5,0]}})");
}

// Entries that could never be granted are dropped at load, malformed ones
// skipped, so handing everything out always ends.
TEST_F(ProgressionTest, LoadDropsEntriesThatCannotBeGranted)
{
    ASSERT_TRUE(LoadText(R"({"pending_rewards_array":{"coins":[0,0],"gems":[-4,1],"xp":"ten",)"
                         R"("bad":[1],"worse":[1,2,3],"sword":[2.5,0],"egg":[1,7]}})",
                         1));
    // Amounts of 0 and -4 are dropped, "xp" is no array, and "bad" and "worse" do not hold exactly
    // two numbers. The sword's 2.5 is cut to 2 and stays.
    EXPECT_EQ(Pending(), (std::vector<std::string>{"sword 2 0", "egg 1 7"}));
    // Older-form members are ignored once the newer one exists.
    ASSERT_TRUE(LoadText(R"({"pending_rewards_array":{},"pending_rewards":{"pending_xp":5}})", 1));
    EXPECT_TRUE(Pending().empty());

    // Hand-made entries of 0 or below are dropped by the grant-all walk.
    Record().pendingRewards.push_back(PendingReward{TavStringT("coins"), 0, 0});
    // Pushed straight into the record, since AddPendingReward turns such amounts away and they
    // would not reach the walk.
    Record().pendingRewards.push_back(PendingReward{TavStringT("gems"), -2, 0});
    Progression::GrantAllPendingRewards(PlayerSource::None());
    EXPECT_TRUE(Pending().empty());
}

} // namespace
