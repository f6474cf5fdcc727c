// The game's data files in content/Media, read back by their own loaders.

#include "Breadcrumbs.h"
#include "ComparisonScene/Kardavo.h"
#include "Currency/CurrencyManager.h"
#include "Currency/SleepRewards.h"
#include "Progression.h"
#include "StartScenarios.h"
#include "MentorScene/MentorSceneManager.h"
#include "Kumbara/KumbaraFeat.h"
#include "Kumbara/KumbaraManager.h"
#include "Kumbara/KumbaraRequirement.h"
#include "Kumbara/KumbaraTrackerPose.h"
#include "Minigames/Minigame_Dummy.h"
#include "Minigames/Minigame_Kumbara.h"
#include "Minigames/Minigame_Punchbag.h"
#include "Minigames/TrainingData.h"
#include "Resource/ResourceData.h"
#include "StandInLog.h"

#include "Customisation.h"
#include "ProfileManager.h"
#include "QuestProgress.h"
#include "UnlockManager.h"
#include "UserProfile.h"
#include "Timer/GameTime.h"
#include "Timer/TimerManager.h"

#include "JsonHelpers.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavJSON.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Puts the file system over the content directory for each test. The fixture cleans up only the
// resource data and the wait prices; a test that initialises another static module has to shut it
// down itself, or its tables carry over to the next test.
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
        // Shut down last, after the modules that read from it have been released.
        TavFile::ShutdownFileSystem();
    }
};

} // namespace

TEST_F(GameContentTest, TheWaitsTableIsTheBuiltInOne)
{
    TimerManager::RegisterWaitsListener();
    const auto& table = TimerManager::GetWaitPrices();
    ASSERT_EQ(table.size(), 3u);
    // Waits and costs pair up by index: a wait of 60 costs 1 gem, 3600 costs 10 and 86400 costs
    // 100. The size is asserted first because the loop indexes the table directly.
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
    // The counts are asserted and not just expected, since the name pointers on the next lines are
    // dereferenced without a check. Coin and egg sit in separate tables, each at index 0.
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
    // Constructing a manager is enough to have the default spawn times; no separate load call is
    // needed.
    TimerManager timers;
    ASSERT_EQ(timers.GetDefaultSpawnTimes().size(), 3u);
    EXPECT_STREQ(timers.GetDefaultSpawnTimes()[0].name.CStr(), "coin");
    EXPECT_EQ(timers.GetDefaultSpawnTimes()[0].seconds, 3600);
}

TEST_F(GameContentTest, TheBeltAnimationsAndTheBots)
{
    // Both outputs start at -1, so one that is left unwritten cannot pass for the expected 2 or 4.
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
    // Holds the clock at 0 while Exit runs, so that a time read there does not depend on the
    // machine. The clock is static, hence the reset right after.
    GameTime::SetClock([]() -> int64_t { return 0; });
    Kardavo::Exit();
    GameTime::SetClock(nullptr);
}

// The level table, the unlock catalogue and the customisation data, read by
// their own readers; the first run's profile takes them up.
TEST_F(GameContentTest, TheProgressionUnlockAndCustomisationData)
{
    // The modules come up in the order profile, progression, unlocks, customisation, and the end
    // of the test takes them down in exactly the reverse order. Keep the two in step when adding a
    // module.
    ProfileManager::Initialise();
    Progression::Initialise();
    EXPECT_EQ(Progression::GetLevelCount(), 10);
    // Starts at 1 because each threshold is compared with the one before it. Two equal thresholds
    // fail as well, since the table must rise strictly.
    for (size_t i = 1; i < Progression::LevelTable().size(); ++i)
        EXPECT_GT(Progression::LevelTable()[i], Progression::LevelTable()[i - 1]) << i;
    EXPECT_GT(Progression::FeatCaps().back(), 0);
    EXPECT_GT(Progression::GetFeatXpDivider(), 0);

    UnlockManager::Initialise();
    UnlockManager::RegisterMetadata();
    ASSERT_NE(UnlockManager::FindGroup(TavStringT("Environments")), nullptr);
    ASSERT_NE(UnlockManager::FindGroup(TavStringT("GameFeatures")), nullptr);
    std::vector<UnlockDescription*> descriptions;
    std::vector<UnlockGroup*> groups;
    UnlockManager::GetUnlocksForItem(descriptions, groups, TavStringT("punchingbag_wooden"));
    ASSERT_FALSE(descriptions.empty());
    for (const UnlockDescription* description : descriptions)
        EXPECT_EQ(description->type, kUnlockTrainingSession) << description->Name.CStr();
    int32_t levelUnlocks = 0;
    for (int32_t level = 0; level <= Progression::GetLevelCount(); ++level) {
        // Emptied before each call so that the size added below is the count of one level, and no
        // unlock is counted again for a later level.
        descriptions.clear();
        UnlockManager::CollectXPLevelUnlocks(descriptions, groups, level);
        levelUnlocks += static_cast<int32_t>(descriptions.size());
    }
    // A lower bound, so the data may gain unlocks without a change here. The loop covers levels 0
    // to 10, both ends included.
    EXPECT_GE(levelUnlocks, 3);

    // Belt items at two levels, as the shop catalogue sells them.
    standins::AddShopItem("Belts", "beltcolor1", 0, 0, 1);
    standins::AddShopItem("Belts", "beltcolor2", 0, 0, 5);
    Customisation::Initialise();
    EXPECT_GE(Customisation::GetColours().size(), 3u);
    const std::vector<OutfitEntry>& outfits = Customisation::GetOutfits();
    ASSERT_FALSE(outfits.empty());
    for (size_t i = 0; i < outfits.size(); ++i) {
        // An outfit's Index must equal its position in the list, so reordering the data without
        // renumbering it fails here.
        EXPECT_EQ(outfits[i].Index, static_cast<int32_t>(i));
        EXPECT_FALSE(outfits[i].Asset.IsEmpty());
    }
    // Follows the ultimate suit from its id to an index and back to an outfit, which fails if the
    // id names no outfit in the data.
    EXPECT_NE(Customisation::FindOutfitByIndex(Customisation::GetOutfitIndex(Customisation::GetUltimateSuitId())),
              nullptr);
    EXPECT_STREQ(Customisation::GetUltimateSuitId().CStr(), "suit_ultimate");
    // The items the customisation screen previews sell a colour of the table.
    TavStringT sold;
    // A round trip: shop item to colour, colour ID back to shop item. It must end at the item it
    // began with, so an ID that leads to a different item fails. The same string is reused for
    // suit, belt and headband.
    Customisation::GetSuitColourForItem(sold, Customisation::GetColourForShopItem(TavStringT("suitcolor1")).ID);
    EXPECT_STREQ(sold.CStr(), "suitcolor1");
    Customisation::GetBeltColourForItem(sold, Customisation::GetColourForShopItem(TavStringT("beltcolor1")).ID);
    EXPECT_STREQ(sold.CStr(), "beltcolor1");
    Customisation::GetHeadbandColourForItem(sold,
                                            Customisation::GetColourForShopItem(TavStringT("headbandcolor2")).ID);
    EXPECT_STREQ(sold.CStr(), "headbandcolor2");
    // Ordinals count from 1 over the belts on sale, and the result is the belt's level. The second
    // belt therefore gives 5 and not 2.
    EXPECT_EQ(Customisation::GetBeltIndexByOrdinal(1), 1);
    EXPECT_EQ(Customisation::GetBeltIndexByOrdinal(2), 5);

    // A new player: the defaults name colours of the table and start the
    // onboarding.
    UserProfile& profile = *ProfileManager::GetProfile();
    // Asserted because the tutorial and the customisation are reached through pointers of the
    // profile just below. The reference must not be used once ProfileManager is deinitialised at
    // the end.
    ASSERT_EQ(profile.LoadDefaults(), 1);
    EXPECT_EQ(Progression::GetLevel(), 1);
    EXPECT_STREQ(profile.tutorial->id.CStr(), "OnBoarding1");
    EXPECT_NE(Customisation::FindColour(profile.customisation->suitColour), nullptr);
    EXPECT_NE(Customisation::FindColour(profile.customisation->beltColour), nullptr);
    EXPECT_NE(Customisation::FindColour(profile.customisation->headbandColour), nullptr);
    // One environment open and one locked: data that unlocked everything, or nothing, for a new
    // player would fail one of the two lines.
    EXPECT_TRUE(UnlockManager::IsUnlocked(TavStringT("Environments"), TavStringT("Courtyard")));
    EXPECT_FALSE(UnlockManager::IsUnlocked(TavStringT("Environments"), TavStringT("Snowfield")));

    Customisation::Deinitialise();
    UnlockManager::Deinitialise();
    Progression::ResetModule();
    ProfileManager::Deinitialise();
}

TEST_F(GameContentTest, TheLevelSleepAndCrumbSectionsAndTheStartScenarios)
{
    // One "Levels" table carries the thresholds and the rewards: the
    // reward table has one entry per level of the progression.
    Progression::Initialise();
    // The level count and the reward count are both held to 10, so a level added to the data
    // without its reward shows up here.
    ASSERT_EQ(Progression::GetLevelCount(), 10);
    CurrencyManager::RegisterMetadata();
    const auto& rewards = CurrencyManager::LevelRewards();
    ASSERT_EQ(rewards.size(), 10u);
    EXPECT_EQ(rewards[0].type, "soft_cash");
    EXPECT_EQ(rewards[2].type, "gems");
    // The reward at index 3 takes its unit value from the egg value. The check after it is needed
    // too, as two zeros would also compare equal.
    EXPECT_EQ(rewards[3].unitValue, CurrencyManager::GetEggValue());
    EXPECT_GT(CurrencyManager::GetEggValue(), 0);
    // The accessor hands out the table itself, not a copy, so clearing it here empties the
    // module's own rewards for the tests that follow.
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
    // Collects over the whole list, so a single scenario with a time skip is enough and its
    // position does not matter.
    for (const auto& scenario : scenarios)
        skips = skips || scenario.skipSeconds > 0.0f;
    EXPECT_TRUE(skips);
    // -1 means that no scenario was chosen; any other index passes, so the test does not depend on
    // which one is picked.
    EXPECT_NE(StartScenarios::ChooseStartScenario(), -1);
    StartScenarios::Reset();
    Progression::ResetModule();
}

TEST_F(GameContentTest, TheTrainingTuningGroupsTheTwoBags)
{
    TrainingData::Initialise();
    TavStringT group;
    ASSERT_TRUE(TrainingData::GetItemGroup("punchingbag_wooden", &group));
    EXPECT_TRUE(group == "bag");
    ASSERT_TRUE(TrainingData::GetItemGroup("punchingbag_leather", &group));
    EXPECT_TRUE(group == "bag");
    // An item without a group is reported by the return value. The string still belongs to the
    // earlier lookups and is not read again.
    EXPECT_FALSE(TrainingData::GetItemGroup("punchdummy_wooden", &group));
    EXPECT_EQ(TrainingData::GetMaxNumSuccessfulMoves("punchingbag_wooden"), 30u);
    EXPECT_EQ(TrainingData::GetConsecutiveMoveIntervalSize(1), 5u);
    TrainingData::Deinitialise();
}

TEST_F(GameContentTest, TheMinigamesDataFiles)
{
    // The numbers in this test, such as 2.75 and 1.5, have exact binary forms, so comparing the
    // floats with plain equality is sound.
    Minigame_Kumbara::LoadFrom(nullptr);
    Minigame_Kumbara::LoadData();
    EXPECT_EQ(Minigame_Kumbara::GetSessionDuration(), 30.0f);
    Minigame_Punchbag::LoadData();
    EXPECT_EQ(Minigame_Punchbag::GetSettings().zoneRadius, 2.75f);
    EXPECT_EQ(Minigame_Punchbag::GetSettings().hitsPerOrb, 3);
    MinigameData::LoadDummyData();
    EXPECT_EQ(MinigameData::GetDummy().zoneRadius, 1.5f);
    EXPECT_EQ(MinigameData::GetDummy().zoneRelocateTime, 16.0f);
}

// The feats file and the poses file as the game ships them: every feat
// loads, the sample feats cover the tracker kinds the game reports, and the
// seven pose slots are filled.
TEST_F(GameContentTest, TheKumbaraFeatsAndPoses)
{
    KumbaraManager::Initialise();
    EXPECT_FLOAT_EQ(KumbaraManager::GetLevelSkewMultiplier(), 0.5f);
    TavDictionary file;
    // Reads the feats file a second time, apart from the manager, to count the entries as written.
    // If the manager skips a feat it cannot load, the two counts differ.
    ASSERT_TRUE(file.Load(KumbaraManager::kFeatsPath, nullptr, nullptr, nullptr, nullptr, nullptr));
    const TavDictionaryEntry* feats = TavDictionaryEntry::GetEntry(file.GetRoot(), "Feats", 1);
    ASSERT_NE(feats, nullptr);
    int32_t written = 0;
    for (auto* e = TavDictionaryEntry::GetEntryByIndex(feats, 0); e; e = TavDictionaryEntry::GetNext(e))
        ++written;
    ASSERT_EQ(KumbaraManager::GetFeatCount(), written);
    std::set<std::string> kinds;
    // Each flag turns true once some feat or requirement has the trait and then stays so. All four
    // must be seen across the whole file, not within one feat.
    bool closed = false, open = false, negated = false, text = false;
    for (int32_t f = 0; f < KumbaraManager::GetFeatCount(); ++f) {
        const KumbaraFeat& feat = *KumbaraManager::GetFeat(f);
        EXPECT_FALSE(feat.GetTextId().IsEmpty()) << feat.GetName().CStr();
        text = text || feat.GetTextRequirement();
        for (int32_t r = 0; r < feat.GetRequirementCount(); ++r) {
            const KumbaraRequirement& req = *feat.GetRequirement(r);
            kinds.insert(KumbaraTrackerKinds::GetName(req.GetTracker()));
            closed = closed || req.GetStyle() == kKumbaraStyleClosed;
            open = open || req.GetStyle() == kKumbaraStyleOpen;
            for (const KumbaraUserData& filter : req.GetFilters())
                negated = negated || filter.negate;
        }
    }
    // A set holds a name at most once, so a count of 1 means present. Further kinds in the file
    // are allowed; only a missing one fails.
    for (const char* kind : {"Prod", "Throw", "Airtime", "Flip", "Hit", "Launched", "Land", "Pose"})
        EXPECT_EQ(kinds.count(kind), 1u) << kind;
    EXPECT_TRUE(closed && open && negated && text);
    // A feat with no shop item to point to gives an empty string, so callers can tell by its
    // length.
    EXPECT_STREQ(KumbaraManager::GetBreadcrumbShopId("Poke three times").CStr(), "");
    ASSERT_GE(KumbaraManager::GetFeatCount(), 1);
    EXPECT_STREQ(KumbaraManager::GetFeat(0)->GetName().CStr(), "Poke three times");
    KumbaraManager::Deinitialise();

    TavJSON poses;
    ASSERT_EQ(JsonHelpers::LoadFile(KumbaraTrackerPose::kPosesPath, &poses, 1, nullptr), 1);
    // Declared after the JSON document and so destroyed before it, which keeps the parsed tree
    // alive for as long as the tracker exists.
    KumbaraTrackerPose tracker;
    // LoadPoses returns how many slots it filled. The loop then visits each slot, so a pose
    // without a name is reported with its index.
    EXPECT_EQ(tracker.LoadPoses(poses.GetRoot()), KumbaraTrackerPose::kPoseCount);
    for (int32_t s = 0; s < KumbaraTrackerPose::kPoseCount; ++s) {
        EXPECT_FALSE(tracker.GetPose(s).name.IsEmpty()) << s;
        EXPECT_EQ(tracker.GetPose(s).distanceDuration, 0.3f) << s;
        EXPECT_EQ(tracker.GetPose(s).limbs[3].distance, 0.25f) << s;
    }
}
