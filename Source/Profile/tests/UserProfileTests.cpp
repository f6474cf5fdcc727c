#include "ProfileFixture.h"

#include "EntitiesData.h"
#include "Customisation.h"
#include "FtueMetrics.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "Progression.h"
#include "QuestProgress.h"
#include "UnlockManager.h"
#include "UserProfile.h"

#include "FakeQuestLine.h"

#include "GameMetadata.h"
#include "StandInLog.h"
#include "StandInRecord.h"

#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QuestManager = fakequests;
namespace TutorialManager = faketutorials;

namespace {

using fakequests::Quest;
using fakequests::QuestTerm;

using profiletest::ProfileFixture;

// The 7 coins and 3 gems differ from the starting 100 and 50, so a test can tell which of the two
// sources a balance came from. The first item has no quantity, the second has one.
constexpr const char* kDefaultProfile =
    R"({"world":"Courtyard","ITEMS":[],"coins":7,"gems":3,"inventory":[{"id":"suittype1"},{"id":"bag_small","quantity":2}],)"
    R"("seeninstructions":["mentor_scene_nobeltup"],"music":true,"sfx":true})";

class UserProfileTest : public ProfileFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the time set below is the one in force when the test body
        // starts.
        ProfileFixture::SetUp();
        // A clock that stands still: a save writes its own time, so two
        // saves compared byte for byte must not straddle a second.
        standins::GetAnswers().gameTime = 1700000000;
    }
};

// Mode 1 builds the first document from the default profile, but the currencies come from the
// starting values: the file's 7 coins and 3 gems do not show up in it.
TEST_F(UserProfileTest, FirstStartWritesTheDocumentInOrderWithTheStartingCurrencies)
{
    WriteDefaultProfile(kDefaultProfile);
    standins::GetAnswers().currentLevelName = "Snowfield"; // whatever was current, the first level is written
    TavDictionary document(nullptr, kTavDictionaryObject);
    // This member is missing from the expected list, which proves that a save empties the document
    // it is given before writing.
    document.AddInt(document.GetRoot(), "stale", 1);
    int32_t version = 0;
    ASSERT_TRUE(Profile().Save(&version, &document, 1));
    // The version is an output: it goes in as 0 and comes back as the format's version, 2.
    EXPECT_EQ(version, 2);
    // The comparison covers order as well as presence. A new saved member must be added here at
    // the place where it is written, or the test fails.
    const std::vector<std::string> expected = {
        "world", "ITEMS", "balanceChanged", "bucketId", "currentShopId", "metadataVersion", "dlcVersion", "version",
        "music", "sfx", "downloadwifi", "xp", "level", "investigatory_xp", "pending_rewards_array", "coins", "pool_coins", "coins_pooled_today", "gems", "madeIAP",
        "seenObjectCapPopup", "inventory", "last_broken", "repairqueue", "seeninstructions",
        "fb_connected", "social_following", "social_followed", "social_likes", "social_liked", "xp_to_share",
        "belt_fb_login_seen", "belt_fb_login_refused", "social_last_invite", "social_last_invite_time",
        "social_claimed_rewards", "repair_mode", "repair_num_videos", "repair_last_video_time",
        "repair_mode_switch_time", "fb_perm_pending", "fb_login_location",
        "cart_upgrade_level_cherries", "cart_upgrade_level_honey", "cart_upgrade_level_apple",
        "cart_upgrade_level_acorn", "cart_upgrade_level_rock", "cart_upgrade_level_egg",
        "cart_upgrade_level_bamboo", "cart_upgrade_level_spidersilk", "cart_upgrade_level_coinsack",
        "quest_progress", "active_term", "term_elapsed_time", "seen_story_popup", "quest_paused_timestamp",
        "unlockables", "suit_colour", "belt_colour", "headband_colour", "tumbo_name", "outfit",
        "played_outfit_anim_0", "played_outfit_anim_1", "played_outfit_anim_2", "tutorial", "GAME_CENTER_DATA",
        "DROPPABLES_DATA", "RATE_THE_APP_DATA", "stats", "ftue_metrics"};
    EXPECT_EQ(MemberNames(document), expected);
    TavStringT world;
    TavDictionary::GetStringAtPath(&document, &world, "world", 1);
    EXPECT_STREQ(world.CStr(), "Courtyard");
    const TavDictionaryEntry* root = document.GetRoot();
    // The balance starts as unchanged, and that is what lets a later metadata section still set
    // the starting currencies.
    EXPECT_EQ(TavDictionaryEntry::GetEntry(root, "balanceChanged", 1)->boolValue, 0);
    EXPECT_EQ(TavDictionaryEntry::GetEntry(root, "coins", 1)->intValue, 100); // no Base section: 100 and 50
    EXPECT_EQ(TavDictionaryEntry::GetEntry(root, "gems", 1)->intValue, 50);
    // The inventory, unlike the currencies, is taken from the default file: bag_small has quantity
    // 2 there.
    EXPECT_EQ(Profile().inventory->GetItemCount(TavStringT("bag_small"), true), 2);
    EXPECT_EQ(standins::CallsStartingWith("TimerManager::SetPlayStartTime").size(), 1u);
}

// The starting currencies follow the metadata as long as balanceChanged is false. Three different
// amounts, 500, 700 and 900, show which section was applied last.
TEST_F(UserProfileTest, InitialSoftAppliesUntilTheFirstCurrencyChangeOnly)
{
    ASSERT_EQ(Profile().LoadDefaults(), 1); // no default file: every record's own defaults
    TavDictionary& base = standins::GetBaseMetadata();
    base.AddInt(base.GetRoot(), "Initial Soft", 500);
    UserProfile::Initialise();
    EXPECT_EQ(Profile().inventory->coins, 500);
    EXPECT_EQ(Profile().inventory->gems, 50); // "Initial Hard" missing keeps 50
    // Starting currencies count as won, so the statistics match the balances: 500 and 50.
    EXPECT_EQ(Profile().stats.softCurrencyWon, 500);
    EXPECT_EQ(Profile().stats.hardCurrencyWon, 50);

    // The player plays: still unchanged balance, a new section applies.
    TavDictionaryEntry::Clear(base.GetRoot());
    base.AddInt(base.GetRoot(), "Initial Soft", 700);
    // The section is edited first and announced second, because the profile has to find 700 in it
    // when the notification arrives.
    GameMetadata::NotifySectionUpdated(0);
    EXPECT_EQ(Profile().inventory->coins, 700);

    // After one currency change never again, also after a save and load.
    Profile().balanceChanged = true;
    // 650 matches none of the section amounts, so the final check can only pass if the player's
    // own balance was kept.
    Profile().inventory->coins = 650;
    // The flag has to survive the document too. If it were lost in the save or the load, the next
    // notification would put 900 over the 650.
    ASSERT_TRUE(LoadText(SaveText(2), 1));
    TavDictionaryEntry::Clear(base.GetRoot());
    base.AddInt(base.GetRoot(), "Initial Soft", 900);
    GameMetadata::NotifySectionUpdated(0);
    EXPECT_EQ(Profile().inventory->coins, 650);
}

// Compares text instead of fields, so a member that is dropped, reordered or formatted differently
// on the second save is caught without being named.
TEST_F(UserProfileTest, SaveLoadSaveIsByteIdentical)
{
    WriteDefaultProfile(kDefaultProfile);
    // Gives the profile its contents; without this the mode 2 save below would be refused.
    SaveText(1);
    Profile().inventory->AddItemToInventory(TavStringT("balloon_red"), 2, 0);
    Profile().inventory->AddSeenInstructions(TavStringT("training_intro"));
    // Marks the balance as the player's, so the flag is saved with a value other than its starting
    // one.
    Profile().balanceChanged = true;
    const std::string first = SaveText(2);
    ASSERT_TRUE(LoadText(first, 1));
    EXPECT_EQ(SaveText(2), first);
}

// Every record the profile writes reads back to the same document.
TEST_F(UserProfileTest, EveryRecordRoundTripsThroughTheDocument)
{
    // Both terms share one quest. The quest line and activeTerm hold the addresses of these
    // locals, so they must outlive each save and load below.
    Quest quest{"fetch"};
    QuestTerm first{"term1", 0.0f, 0.0f, {&quest}};
    QuestTerm second{"term2", 0.0f, 120.0f, {&quest}};
    QuestManager::Terms() = {&first, &second};
    WriteDefaultProfile(kDefaultProfile);
    SaveText(1);

    UserProfile& profile = Profile();
    // The values from here on differ from a fresh profile's, because a record left at its default
    // would pass the round trip even if it were never written or read.
    profile.progression->level = 4;
    profile.progression->xp = 75;
    profile.progression->investigatoryXp = 6;
    // A pending reward is stored under its name with its two numbers as an array, so this one
    // becomes "gems":[3,0].
    Progression::AddPendingReward("gems", 3, 0);
    Progression::AddPendingReward("egg", 2, 11);
    UnlockManager::Initialise();
    UnlockManager::AddUnlockableDescription(TavStringT("Moves"), TavStringT("Jab"));
    // The lock states are written straight into the profile's unlockables: group, then item, then
    // IsLocked. Jab and Hook both start locked.
    TavDictionaryEntry* record = profile.unlockables->GetRoot();
    TavDictionaryEntry* group = profile.unlockables->AddObject(record, "Moves");
    profile.unlockables->AddBool(profile.unlockables->AddObject(group, "Jab"), "IsLocked", true);
    profile.unlockables->AddBool(profile.unlockables->AddObject(group, "Hook"), "IsLocked", true);
    // Only Hook is unlocked, so the saved text must show false for Hook and still true for Jab.
    UnlockManager::Unlock("Moves", "Hook");
    profile.questProgress->activeTerm = fakequests::AsTerm(&second);
    // The elapsed time lives in the term, not in the profile's quest record, yet it is saved as
    // term_elapsed_time. 33.5 has an exact binary form, so it prints without rounding digits.
    second.elapsedTime = 33.5f;
    profile.questProgress->seenStoryPopup = true;
    profile.questProgress->questPausedTimestamp = 1234;
    profile.tutorial->id = TavStringT("OnBoarding1");
    profile.tutorial->state = TavStringT("BucketWalk");
    profile.tutorial->AddCompleted(TavStringT("Intro"));
    profile.customisation->suitColour = TavStringT("SUIT_BLUE");
    profile.customisation->beltColour = TavStringT("BELT_BLACK");
    profile.customisation->headbandColour = TavStringT("HEADBAND_RED");
    // The two bytes are the UTF-8 form of ë. The text searched below holds the same character
    // unescaped, so the writer must pass non-ASCII bytes through.
    profile.customisation->name = TavStringT("Zo\xc3\xab");
    profile.customisation->outfit = 2;
    profile.customisation->playedOutfitAnim[2] = true;
    // Each entry gets only one of its two counters; the other is still written, as the 0 moves for
    // "bag" show.
    TrainingProgressionData::GetOrCreateEntry("bag")->sessions = 5;
    TrainingProgressionData::GetOrCreateEntry("dummy")->successfulMoves = 8;

    const std::string first_ = SaveText(2);
    // Looking for each fragment separately names the record that went wrong. The byte comparison
    // further down would only say that something differs.
    for (const char* member :
         {R"("level":4)", R"("xp":75)", R"("investigatory_xp":6)", R"("pending_rewards_array":{"gems":[3,0],"egg":[2,11]})",
          R"("unlockables":{"Moves":{"Jab":{"IsLocked":true},"Hook":{"IsLocked":false}}})", R"("active_term":"term2")",
          R"("term_elapsed_time":33.5)", R"("seen_story_popup":true)", R"("quest_paused_timestamp":1234)",
          R"("tutorial":{"active":{"id":"OnBoarding1","state":"BucketWalk"},"complete":["Intro"]})",
          R"({"ID":"bag","NUM_COMPLETED_SESSIONS":5,"NUM_SUCCESSFUL_MOVES":0})",
          R"("suit_colour":"SUIT_BLUE","belt_colour":"BELT_BLACK","headband_colour":"HEADBAND_RED",)"
          R"("tumbo_name":"Zoë","outfit":2,"played_outfit_anim_0":false,"played_outfit_anim_1":false,)"
          R"("played_outfit_anim_2":true)"})
        EXPECT_NE(first_.find(member), std::string::npos) << member << " in " << first_;
    // A fresh profile reads it all back.
    RemakeProfile();
    UnlockManager::Initialise();
    ASSERT_TRUE(LoadText(first_, 1));
    EXPECT_EQ(SaveText(2), first_);
    // The document holds only the name "term2". Loading looks it up in the quest line and must
    // arrive at the same term object, not a copy.
    EXPECT_EQ(Profile().questProgress->activeTerm, fakequests::AsTerm(&second));
    // Loading also resumes the saved active tutorial, once, with both its id and its state.
    EXPECT_EQ(standins::Count("TutorialManager::StartTutorial(OnBoarding1,BucketWalk)"), 1u);
    UnlockManager::Deinitialise();
}

// Loads the same text in modes 0, 1 and 2, so any difference in the outcome comes from the mode
// alone. Mode 2 is the server's copy.
TEST_F(UserProfileTest, ServerCopyReloadsTheWorldLocalCopiesDoNot)
{
    // An active term whose quests are all resolved.
    Quest quest{"fetch"};
    QuestTerm first{"term1", 0.0f, 0.0f, {&quest}};
    QuestTerm second{"term2", 0.0f, 0.0f, {&quest}};
    QuestManager::Terms() = {&first, &second};
    // The quest counts as resolved, so the active term is ready to move on in all three loads;
    // only the mode decides whether it does.
    QuestManager::ResolvedQuests() = {&quest};
    standins::GetAnswers().currentLevelIndex = 0; // a level is current
    standins::GetAnswers().currentLevelName = "Courtyard";
    const std::string document = R"({"world":"Snowfield","ITEMS":[],"active_term":"term2"})";
    for (int32_t mode : {0, 1}) {
        ASSERT_TRUE(LoadText(document, mode));
        EXPECT_EQ(standins::GetAnswers().currentLevelName, "Courtyard") << mode;
        // Besides leaving the level alone, a local load must not leave a request to reload the
        // world later.
        EXPECT_FALSE(ReloadWorldFromProfile);
    }
    // Only the server's copy moves a resolved term on.
    EXPECT_EQ(standins::Count("QuestManager::AdvanceToNextTerm"), 0u);
    ASSERT_TRUE(LoadText(document, 2));
    EXPECT_EQ(standins::GetAnswers().currentLevelName, "Snowfield");
    EXPECT_EQ(standins::Count("QuestManager::AdvanceToNextTerm"), 1u);
}

// With true the local state wins and the remote document has no effect; with false the remote
// document is loaded.
TEST_F(UserProfileTest, LoadRemoteKeepingLocalChangesNothing)
{
    WriteDefaultProfile(kDefaultProfile);
    SaveText(1);
    const std::string before = SaveText(2);
    TavDictionary remote(nullptr, kTavDictionaryObject);
    remote.AddInt(remote.GetRoot(), "coins", 1);
    // By the rule tested above, a changed balance is not replaced by the starting currencies, so
    // the remote coin can stay at 1.
    remote.AddBool(remote.GetRoot(), "balanceChanged", true);
    Profile().LoadRemote(&remote, true);
    EXPECT_EQ(SaveText(2), before);
    // The counter-check: the same document does change the coins once it is accepted, so the
    // equality above was not down to an ineffective document.
    Profile().LoadRemote(&remote, false);
    EXPECT_EQ(Profile().inventory->coins, 1);
}

// A refused document changes nothing, and a profile that holds no loaded
// contents is never saved over a stored copy.
TEST_F(UserProfileTest, RefusedLoadsChangeNothingAndAnEmptyProfileIsNotSaved)
{
    TavDictionary never(nullptr, kTavDictionaryObject);
    int32_t version = 0;
    // Nothing has been loaded or started yet, so the save reports false and leaves the document
    // without members.
    EXPECT_FALSE(Profile().Save(&version, &never, 2));
    EXPECT_TRUE(MemberNames(never).empty());

    WriteDefaultProfile(kDefaultProfile);
    SaveText(1);
    const std::string before = SaveText(2);
    TavDictionary arrayRoot(nullptr, kTavDictionaryArray);
    // The root must be an object. An array or a null document makes Load return false, and the
    // save below shows that no part of the profile was touched.
    EXPECT_FALSE(Profile().Load(2, &arrayRoot, 1));
    EXPECT_FALSE(Profile().Load(2, nullptr, 1));
    EXPECT_EQ(SaveText(2), before);
}

TEST_F(UserProfileTest, ClearResetsTheRecordsInOrder)
{
    // Each record gets contents that differ from its empty state, so the checks after Clear()
    // cannot pass by default.
    ASSERT_TRUE(LoadText(R"({"unlockables":{"G":{"x":{"IsLocked":false}}},"tutorial":{"complete":["Intro"]},)"
                         R"("TRAINING_PROGRESSION_DATA":[{"ID":"bag","NUM_COMPLETED_SESSIONS":2}],)"
                         R"("stats":{"quests_completed":3},"RATE_THE_APP_DATA":{"NUM_REPAIRS":2},)"
                         R"("DROPPABLES_DATA":{"START_TIME":5},"ftue_metrics":{"loggedEvents":["FTUE_Repair"]}})",
                         1));
    // Drops what was logged up to here, so the comparison sees only the calls made by Clear().
    standins::Clear();
    Profile().Clear();
    const std::vector<std::string> expected = {
        "DynamicObject::DetachInventoryUsage", "QuestManager::ResetAllQuestComponents"};
    // The entire log is compared, so an extra call or a swapped order fails as well.
    EXPECT_EQ(standins::Calls(), expected);
    // The profile's own records are emptied too.
    EXPECT_TRUE(Profile().tutorial->completed.empty());
    EXPECT_FALSE(UnlockManager::IsUnlocked(TavStringT("G"), TavStringT("x")));
    EXPECT_EQ(Profile().trainingProgression.GetEntryCount(), 0u);
    int32_t start = 0;
    EXPECT_EQ(Profile().stats.questsCompleted, 0u);
    EXPECT_EQ(Profile().rateTheApp.numRepairs, 0);
    EXPECT_EQ(Profile().droppables.GetStartTime(&start), 0);
    EXPECT_TRUE(Profile().ftueMetrics->loggedEvents.empty());
}

// The game's profile asks its game as it saves and loads; a profile made
// without one, as a tool reads a save, asks none: it names no level, moves
// to none, and neither writes nor reads the records game systems keep.
TEST_F(UserProfileTest, AProfileMadeWithoutAGameAsksNoGame)
{
    standins::GetAnswers().levelNames = {"Courtyard", "Snowfield"};
    standins::GetAnswers().currentLevelIndex = 0;
    standins::GetAnswers().currentLevelName = "Courtyard";
    WriteDefaultProfile(kDefaultProfile);
    const char* const kGameRecords[] = {"Breadcrumbs::Save", "SleepRewards::Save", "VariationTracker::Save"};
    const char* const kGameReads[] = {"Breadcrumbs::Load", "SleepRewards::Load", "VariationTracker::Load"};
    const std::string document = R"({"world":"Snowfield","ITEMS":[]})";

    // The first-start save fills the profile; the log is cleared afterwards so the counts below
    // belong to one ordinary save and one load.
    SaveText(1);
    standins::Clear();
    EXPECT_NE(SaveText(2).find(R"("world":"Courtyard")"), std::string::npos);
    for (const char* call : kGameRecords)
        EXPECT_EQ(standins::Count(call), 1u) << call;
    // Mode 2 is used because the local modes would not move to the document's level, with or
    // without a game.
    ASSERT_TRUE(LoadText(document, 2));
    for (const char* call : kGameReads)
        EXPECT_EQ(standins::Count(call), 1u) << call;
    EXPECT_EQ(standins::GetAnswers().currentLevelName, "Snowfield");

    // The load above moved the level to Snowfield. Putting Courtyard back gives the second half
    // the same starting point.
    standins::GetAnswers().currentLevelIndex = 0;
    standins::GetAnswers().currentLevelName = "Courtyard";
    ProfileManager::Deinitialise();
    // Initialise without arguments makes the new profile without a game. It holds no contents yet,
    // so it needs its own first-start save.
    ProfileManager::Initialise();
    SaveText(1);
    standins::Clear();
    EXPECT_NE(SaveText(2).find(R"("world":"")"), std::string::npos);
    // The load still succeeds without a game; it only skips the steps that would ask one.
    ASSERT_TRUE(LoadText(document, 2));
    for (const char* call : kGameRecords)
        EXPECT_EQ(standins::Count(call), 0u) << call;
    for (const char* call : kGameReads)
        EXPECT_EQ(standins::Count(call), 0u) << call;
    EXPECT_EQ(standins::Count("GameWorldSpec::SelectLevel"), 0u);
    // The document names Snowfield, so a level still at Courtyard shows that the load did not move
    // it.
    EXPECT_EQ(standins::GetAnswers().currentLevelName, "Courtyard");
}

} // namespace
