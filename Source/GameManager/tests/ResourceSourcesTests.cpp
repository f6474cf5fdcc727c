#include "VariationTracker.h"
#include "GameParticleFiles.h"
#include "FakePlayer.h"
#include "Audio/AudioCategories.h"
#include "Audio/NamedSounds.h"
#include "ShippedAudio.h"
#include "RegisteredMainCamera.h"
#include "Quests/QuestReward.h"
#include "Quests/ResourceSources.h"

#include "Currency/CurrencyManager.h"
#include "Facebook.h"
#include "Customisation.h"
#include "FlowEvent.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameEvents.h"
#include "GameStates.h"
#include "InventoryManager.h"
#include "MentorScene/MentorSceneManager.h"
#include "ProfileManager.h"
#include "SocialData.h"
#include "Progression.h"
#include "ShoppingInventory.h"
#include "RecordingLevelUpScreen.h"
#include "StandInLog.h"
#include "SubScreenXP.h"
#include "Timer/GameTime.h"
#include "Timer/TimerManager.h"
#include "TrainingProgressionData.h"
#include "UnlockManager.h"
#include "UserProfile.h"

#include "TavDictionary.h"

#include "TavFile.h"
#include "TavString.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_resourceSourcesEvents;

void ResourceSourcesHearEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (id != 6 && id != 7 && id != 9 && id != 123)
        return;
    std::string text = std::to_string(id);
    for (int32_t i = 0; i < count; ++i)
        if (auto* s = dynamic_cast<GameEventString*>(values[i]))
            text += std::string(",") + s->value.CStr();
    g_resourceSourcesEvents.push_back(text);
}

const GameEvents::Listener kResourceSourcesListeners[] = {{ResourceSourcesHearEvent, nullptr, false}};

// The high fives the variation tracker queues, in the stand-ins' log.
class LoggedHighFives final : public VariationTracker::Game {
public:
    void QueueHighFive() override { standins::Record("FlowManager::QueueEvent(hi5)"); }
};

// The progression's level-ups go to the chain under test.
class LevelUpChain final : public Progression::Game {
public:
    void CheckForLevelUp(int32_t reason) override { ResourceSources::CheckForLevelUp(reason); }
};

class ResourceSourcesTest : public ::testing::Test {
protected:
    LoggedHighFives m_tracker;
    LevelUpChain m_progression;
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        levelupscreen::Install();
        // The experience bar's calls land in the stand-ins' log beside theirs.
        SubScreenXP::SetCallObserver([](const char* call) { standins::Record(call); });
        standins::SetRecording(true);
        ProfileManager::Initialise();
        // The level-up writes the game's profile, as the composition hands it.
        ResourceSources::Hooks hooks;
        hooks.profile = &ProfileManager::Source();
        hooks.player = &standins::GetFakePlayerSource();
        ResourceSources::SetHooks(hooks);
        FlowManager::Initialise();
        GameStates::Reset();
        g_resourceSourcesEvents.clear();
        GameEvents::SetListeners(kResourceSourcesListeners);
        Progression::SetGame(&m_progression);
        // Levels 0-4 need 100 each; level 5 is the last.
        Progression::SetLevelTable({100, 100, 100, 100, 100, 1000});
        CurrencyManager::LevelRewards() = {{"soft_cash", 10, 1}, {"gems", 2, 1}, {"soft_cash", 30, 1}};
        // The variation tracker decides whether a level offers a high five;
        // the offers it queues go to the log.
        VariationTracker::Initialise(nullptr);
        VariationTracker::SetGame(&m_tracker);
    }
    void TearDown() override
    {
        levelupscreen::Uninstall();
        VariationTracker::SetGame(nullptr);
        VariationTracker::Deinitialise();
        FlowManager::Deinitialise();
        MentorSceneManager::Exit(); // clears the ceremony mode
        GameStates::Reset();
        GameEvents::SetListeners({});
        ResourceSources::SetHooks({});
        CurrencyManager::LevelRewards().clear();
        UserProfile::SetTimerManager(nullptr);
        ProfileManager::Deinitialise();
        Customisation::Deinitialise();
        Progression::ResetModule();
        standins::Reset();
        SubScreenXP::SetCallObserver(nullptr);
        TavFile::ShutdownFileSystem();
    }

    // The game's hooks on a 1024 x 768 screen, for the fly-ups' positions.
    static void SetScreenHooks()
    {
        struct Screen final : ResourceSources::Game {
            void GetScreenSize(float* w, float* h) override
            {
                *w = 1024.0f;
                *h = 768.0f;
            }
        };
        static Screen screen;
        ResourceSources::Hooks hooks;
        hooks.game = &screen;
        hooks.profile = &ProfileManager::Source();
        hooks.player = &standins::GetFakePlayerSource();
        ResourceSources::SetHooks(hooks);
    }

    static std::vector<std::string> Queue()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < FlowManager::GetQueueCount(); ++i)
            names.emplace_back(FlowManager::GetQueuedEvent(i)->GetName().CStr());
        return names;
    }

    // Runs the queued events to the end (every screen finishes at once).
    static void RunQueue()
    {
        for (int i = 0; i < 200 && (FlowManager::GetQueueCount() > 0 || FlowManager::GetCurrentEvent()); ++i)
            FlowManager::Update(0.1f);
    }

    tavtest::TempDir m_temp;
};

} // namespace

TEST_F(ResourceSourcesTest, ReasonNamesAreSpeltAsReported)
{
    const char* names[] = {
        "Debug",       "Token",           "UseObject",          "LevelUp",  "BallDelfect",   "QualityMove",
        "MinigameEnd", "QuestReward",     "AppoinmentComplete", "HighFive", "Investigatory", "PostInitialisation",
        "PostLevelUp", "DailySleepReward"};
    for (int32_t reason = 0; reason < kReasonCount; ++reason)
        EXPECT_STREQ(ResourceSources::GetReasonName(reason).CStr(), names[reason]) << reason;
}

TEST_F(ResourceSourcesTest, ExperienceForTwoLevelsLevelsUpOnceThenAgainAfterTheChain)
{
    Progression::SetLevel(1);
    ResourceSources::AwardXp(250, kReasonMinigameEnd, nullptr, 0, 0);
    EXPECT_EQ(Progression::GetLevel(), 2);
    EXPECT_EQ(Progression::GetXp(), 150); // 250 - table[1]
    // The level and its pending reward are saved at once, after both.
    ASSERT_FALSE(standins::Calls().empty());
    EXPECT_EQ(standins::Calls().back(), "ProfileSync::RequestSave");
    EXPECT_EQ(g_resourceSourcesEvents, (std::vector<std::string>{"6,MinigameEnd", "7"}));
    const std::vector<PendingReward>& pending = ProfileManager::GetProfile()->progression->pendingRewards;
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_STREQ(pending[0].name.CStr(), "gems");
    EXPECT_EQ(pending[0].amount, 2);
    EXPECT_EQ(pending[0].value, 1);
    EXPECT_EQ(ProfileManager::GetProfile()->social->GetXpToShare(), 2);
    // The player has not agreed to share: the score stays on the device.
    EXPECT_EQ(Facebook::GetSharingQueueCount(), 0);
    EXPECT_EQ(Facebook::GetCurrentSharingKind(), 0);

    RunQueue();
    EXPECT_EQ(Progression::GetLevel(), 3);
    EXPECT_EQ(Progression::GetXp(), 50);
    EXPECT_EQ(g_resourceSourcesEvents, (std::vector<std::string>{"6,MinigameEnd", "7", "6,PostLevelUp", "7"}));
}

TEST_F(ResourceSourcesTest, ABeltLevelQueuesTheCeremonyAndTheSuitInOrder)
{
    Progression::SetLevel(1);
    Progression::SetXp(100);
    standins::AddShopItem("Belts", "beltcolor1", 0, 0, 2);
    TavDictionary data(nullptr, kTavDictionaryObject);
    const char* kData = R"({"UNIFORM_COLOURS":[{"ID":"BLACK","COLOUR":[0,0,0]}],"SHOPDATA":{"beltcolor1":"BLACK"},)"
                        R"("OUTFITSHOPDATA":[{"id":"suittype1","Index":0},{"id":"suit_ultimate","Index":1}],)"
                        R"("ULTIMATESUIT":"suit_ultimate"})";
    ASSERT_TRUE(data.LoadFromString(kData, std::strlen(kData), data.GetRoot()));
    Customisation::LoadData(data.GetRoot());
    ShoppingItem& suit = standins::AddShopItem("Suits", "suit_ultimate", 0, 0, 2);
    suit.name = TavStringT("Ultimate suit");
    levelupscreen::g_shown = true; // hold the queue
    ResourceSources::CheckForLevelUp(kReasonDebug);
    EXPECT_EQ(Queue(), (std::vector<std::string>{"levelup", "smoke", "mentor", "beltscreen", "ultimatesuit", "picture",
                                                 "postlevelupchecklevelup"}));
    EXPECT_FLOAT_EQ(FlowManager::GetQueuedEvent(2)->GetRemainingDelay(), 0.05f);
    EXPECT_EQ(ProfileManager::GetProfile()->inventory->GetItemCount(TavStringT("suit_ultimate"), true), 1);
    // Level 2 lies in the belt slot's range (0 to 50): a high five is offered.
    EXPECT_EQ(standins::Count("FlowManager::QueueEvent(hi5)"), 1u);

    // Without a belt or a suit at the level: the pop-up and the check only.
    FlowManager::Deinitialise();
    FlowManager::Initialise();
    Progression::SetXp(100);
    ResourceSources::LevelUp(kReasonDebug);
    EXPECT_EQ(Queue(), (std::vector<std::string>{"levelup", "postlevelupchecklevelup"}));
    // Level 3 lies outside the plain level-up slot's range (51 to 999): none.
    EXPECT_EQ(standins::Count("FlowManager::QueueEvent(hi5)"), 1u);
}

TEST_F(ResourceSourcesTest, TheLastLevelAndTheEndOfTheRewardTable)
{
    // At the last table entry nothing happens, whatever the experience.
    Progression::SetLevel(6);
    Progression::SetXp(1000000);
    ResourceSources::CheckForLevelUp(kReasonDebug);
    EXPECT_EQ(Progression::GetLevel(), 6);
    EXPECT_TRUE(g_resourceSourcesEvents.empty());

    // Past the reward table: the level-up runs without a reward.
    Progression::SetLevel(4);
    Progression::SetXp(150);
    ResourceSources::CheckForLevelUp(kReasonDebug);
    EXPECT_EQ(Progression::GetLevel(), 5);
    EXPECT_TRUE(ProfileManager::GetProfile()->progression->pendingRewards.empty());
    EXPECT_EQ(Queue().front(), "levelup");
}

TEST_F(ResourceSourcesTest, TheLevelUpRestartsTheTrainingTimeAtLevel)
{
    GameTime::SetClock([]() -> int64_t { return 0; });
    TimerManager timers;
    GameTime::SetClock([]() -> int64_t { return 95; });
    timers.EndTrainingTime();
    UserProfile::SetTimerManager(&timers);
    Progression::SetLevel(1);
    Progression::SetXp(100);
    ResourceSources::CheckForLevelUp(kReasonDebug);
    EXPECT_EQ(timers.GetTrainingTimeAtLevel(), 0);
    EXPECT_EQ(timers.GetTrainingPlayTime(), 95);
    GameTime::SetClock(nullptr);
}

TEST_F(ResourceSourcesTest, AwardingNothingShowsAZeroFlyUpWithoutExperience)
{
    SetScreenHooks();
    // The camera ten metres behind the point sees it at the screen's centre.
    const RegisteredMainCamera camera(1.0f, 2.0f, -7.0f);
    const float position[3] = {1.0f, 2.0f, 3.0f};
    ResourceSources::AwardXp(0, kReasonUseObject, position,
                             ResourceSources::kAwardFlyUp | ResourceSources::kAwardParticles, 1);
    EXPECT_EQ(Progression::GetXp(), 0);
    EXPECT_EQ(standins::Count("ScreenGeneratorCollect::ShowGain(512,384,0,xp)"), 1u);
    EXPECT_EQ(rendertest::LiveGameParticles(), std::vector<std::string>{"6,1,2,3"});
    EXPECT_EQ(ResourceSources::ShowCoinsFlyUp(position, 5), 1);
    EXPECT_EQ(standins::Count("ScreenGeneratorCollect::ShowGain(512,384,5,coins)"), 1u);
}

// Experience earned by play takes the running boost (the shop's potion:
// "half as much experience again"), truncated; the fly-up shows what was
// added. Without a boost, or once it has run out, the award is as given.
TEST_F(ResourceSourcesTest, ARunningXpBoostAddsItsShareToExperienceEarnedByPlay)
{
    SetScreenHooks();
    const RegisteredMainCamera camera(1.0f, 2.0f, -7.0f);
    const float position[3] = {1.0f, 2.0f, 3.0f};
    standins::FakePlayer& player = standins::GetFakePlayer();
    struct Case {
        int32_t percent;
        int32_t award;
        int32_t added;
    };
    for (const Case c : {Case{50, 7, 10}, Case{50, 20, 30}, Case{0, 7, 7}, Case{100, 3, 6}}) {
        standins::Clear();
        player.xpBoostPercent = c.percent;
        const int32_t before = Progression::GetXp();
        ResourceSources::AwardXp(c.award, kReasonUseObject, position, ResourceSources::kAwardFlyUp, 0);
        EXPECT_EQ(Progression::GetXp() - before, c.added) << c.percent << "% of " << c.award;
        const std::string flyUp = "ScreenGeneratorCollect::ShowGain(512,384," + std::to_string(c.added) + ",xp)";
        EXPECT_EQ(standins::Count(flyUp.c_str()), 1u) << c.percent << "% of " << c.award;
    }
    player.xpBoostPercent = 0;
}

// The handlers, as one table: each kind's callbacks, the calls they make and
// the popup's sound from the shipped banks, which plays from the start,
// pauses while the popup is interrupted and stops with it; the music fades
// out under the popup and back in after it.
TEST_F(ResourceSourcesTest, FlowEventHandlersPlayFadeAndShow)
{
    const tavtest::ShippedAudio audio(TAV_BUNDLE_DIR, m_temp.Path());
    ASSERT_TRUE(audio.IsLoaded());
    struct Case {
        const char* name;
        FlowEvent* (*make)();
        const char* sound;
        std::vector<std::string> start, resume;
    };
    const Case cases[] = {
        {"levelup",
         [] { return FlowEvents::CreateLevelUpEvent(3, TavStringT("gems"), 2); },
         "LevelUpPopup",
         {"ScreenLevelUp::ShowLevelUp(gems,2,1,3,0)"},
         {"ScreenLevelUp::ShowLevelUp(gems,2,1,3,1)"}},
        {"mastered",
         [] { return FlowEvents::CreateMasteredEvent(TavStringT("kick")); },
         "MasteredPopup",
         {"ScreenLevelUp::ShowMastered(kick,0)"},
         {"ScreenLevelUp::ShowMastered(kick,1)"}},
        {"env",
         [] { return FlowEvents::CreateEnvironmentEvent(TavStringT("Snowfield")); },
         "Snowfield",
         {"ScreenLevelUp::ShowEnvironment(Snowfield,0)"},
         {"ScreenLevelUp::ShowEnvironment(Snowfield,1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(AudioCategories::SetVolume("music", 1.0f), 1);
        FlowEvent* event = c.make();
        standins::Clear();
        event->Start();
        EXPECT_EQ(standins::Calls(), c.start);
        EXPECT_TRUE(NamedSounds::IsPlaying(c.sound));
        EXPECT_GE(tavtest::ShippedAudio::PlayingVoices(), 1);
        AudioCategories::Update(1.0f);
        EXPECT_EQ(AudioCategories::IsPaused("music"), 1);
        standins::Clear();
        event->Interrupt();
        EXPECT_TRUE(standins::Calls().empty());
        EXPECT_EQ(tavtest::ShippedAudio::PlayingVoices(), 0);
        AudioCategories::Update(1.0f);
        EXPECT_EQ(AudioCategories::IsPaused("music"), 0);
        standins::Clear();
        event->Resume();
        EXPECT_EQ(standins::Calls(), c.resume);
        EXPECT_GE(tavtest::ShippedAudio::PlayingVoices(), 1);
        AudioCategories::Update(1.0f);
        EXPECT_EQ(AudioCategories::IsPaused("music"), 1);
        standins::Clear();
        event->Finish();
        EXPECT_TRUE(standins::Calls().empty());
        EXPECT_FALSE(NamedSounds::IsPlaying(c.sound));
        AudioCategories::Update(1.0f);
        EXPECT_EQ(AudioCategories::IsPaused("music"), 0);
        delete event;
    }

    // The smoke fades out everything but the UI.
    FlowEvent* smoke = FlowEvents::CreateSmokeEvent();
    smoke->Start();
    AudioCategories::Update(1.0f);
    for (const char* category : {"ambience", "music", "SFX", "VO_Tumbo"})
        EXPECT_EQ(AudioCategories::IsPaused(category), 1) << category;
    EXPECT_EQ(AudioCategories::IsPaused("UI"), 0);
    smoke->Finish();
    delete smoke;
}

// The session end of a training item whose move opens at its third session.
// The inventory's counts are both 0 here: every unlock of the item counts as
// unlocked, so a shown session end is followed by "mastered" and a session
// that reaches nothing adds no star.
TEST_F(ResourceSourcesTest, ASessionEndShowsAndSoundsOnlyWhenItReachesAnUnlock)
{
    UnlockDescription* move = UnlockManager::AddUnlockableDescription(TavStringT("Moves"), TavStringT("kick_flip"));
    move->type = kUnlockTrainingSession;
    move->UnlockItem = TavStringT("dummy");
    move->UnlockLevel = 3;
    Progression::SetLevel(4);
    ASSERT_NE(TrainingProgressionData::GetOrCreateEntry("dummy"), nullptr);
    const tavtest::ShippedAudio audio(TAV_BUNDLE_DIR, m_temp.Path());
    ASSERT_TRUE(audio.IsLoaded());
    struct Case {
        uint32_t sessions;
        std::vector<std::string> started;
        std::vector<std::string> finished;
        std::vector<std::string> queued;
    };
    const Case cases[] = {
        {3,
         // Level 4 lies outside the session-end slot's range (11 to 50): no
         // high five is queued.
         {"ScreenLevelUp::ShowSessionEnd(dummy,3,0)"},
         {},
         {"mastered"}},
        {2, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sessions);
        TrainingProgressionData::SetSessionCount("dummy", c.sessions);
        FlowManager::Deinitialise();
        FlowManager::Initialise();
        FlowEvent* event = FlowEvents::CreateSessionEndEvent(TavStringT("dummy"), 0.0f);
        standins::Clear();
        event->Start();
        std::vector<std::string> shown;
        for (const std::string& call : standins::Calls())
            if (call.rfind("SubScreenInventory::", 0) != 0 && call.rfind("UnlockManager", 0) != 0)
                shown.push_back(call);
        EXPECT_EQ(shown, c.started);
        EXPECT_EQ(Queue(), c.queued);
        EXPECT_EQ(NamedSounds::IsPlaying("NewMovePopup"), !c.started.empty());
        standins::Clear();
        event->Finish();
        EXPECT_EQ(standins::Calls(), c.finished);
        EXPECT_FALSE(NamedSounds::IsPlaying("NewMovePopup"));
        delete event;
    }
    UnlockManager::Deinitialise();
}

TEST_F(ResourceSourcesTest, TheMentorEventStartsTheCeremonyAndTheModeHoldsUntilTheSceneEnds)
{
    FlowEvent* mentor = FlowEvents::CreateMentorEvent(0.05f);
    mentor->Start();
    delete mentor;
    EXPECT_EQ(g_resourceSourcesEvents, std::vector<std::string>{"9"});
    EXPECT_EQ(MentorSceneManager::GetCeremonyMode(), 1);
    EXPECT_EQ(standins::Count("Tumbo::BroadcastRequest(DustOff)"), 1u);
    MentorSceneManager::SetCeremonyMode(0);
    EXPECT_EQ(MentorSceneManager::GetCeremonyMode(), 1);
}

TEST_F(ResourceSourcesTest, QuestRewardsByType)
{
    struct Case {
        const char* typeName;
        int32_t type;
        int32_t value;
        const char* item;
        std::vector<std::string> given;
        const char* icon;
    };
    const Case cases[] = {
        {"xp",
         0,
         40,
         "INVALID_NAME",
         {"SubScreenXP::MarkDirty"},
         "XP"},
        {"energy", 1, 5, "INVALID_NAME", {}, "Debug"},
        {"soft_cash",
         2,
         0,
         "INVALID_NAME",
         // The currency manager refuses a zero amount.
         {"SubScreenCurrency::MarkDirty"},
         "org.tumbo.game.2012_cash_005"},
        {"gems",
         3,
         3,
         "INVALID_NAME",
         {"SubScreenCurrency::MarkDirty", "ProfileSync::RequestSave", "SubScreenCurrency::SetCurrency(0, 3)"},
         "org.tumbo.game.2012_gold_005"},
        {"Environments", 4, 0, "Snowfield", {}, "Environment"},
        {"unlock", 5, 0, "kick", {}, "Debug"},
        // The consumable goes into the profile's inventory (checked below).
        {"consumable", 6, 9, "apple", {}, "apple"},
        {"Xp", -1, 40, "INVALID_NAME", {}, "Debug"},
    };
    // A locked environment and a move locked in two groups.
    UnlockManager::Initialise();
    TavDictionary section(nullptr, kTavDictionaryObject);
    const char* kSection = R"({"Environments":[{"Name":"Snowfield","UnlockType":"Manual"}],)"
                           R"("Moves":[{"Name":"kick","UnlockType":"Manual"}],"Tricks":[{"Name":"kick"}]})";
    ASSERT_TRUE(section.LoadFromString(kSection, std::strlen(kSection), section.GetRoot()));
    UnlockManager::SetMetadata(section.GetRoot());
    ASSERT_FALSE(UnlockManager::IsUnlocked(TavStringT("Environments"), TavStringT("Snowfield")));
    for (const Case& c : cases) {
        QuestReward reward;
        reward.type = QuestReward::GetTypeFromName(c.typeName);
        reward.value = c.value;
        reward.itemName = TavStringT(c.item);
        EXPECT_EQ(reward.type, c.type) << c.typeName;
        standins::Clear();
        QuestReward::Give(reward, ProfileManager::Source());
        EXPECT_EQ(standins::Calls(), c.given) << c.typeName;
        EXPECT_STREQ(QuestReward::GetIconKey(reward.type, reward).CStr(), c.icon) << c.typeName;
    }
    EXPECT_EQ(ProfileManager::GetProfile()->inventory->GetItemCount(TavStringT("apple"), true), 1);
    EXPECT_EQ(Progression::GetXp(), 40);
    EXPECT_TRUE(UnlockManager::IsUnlocked(TavStringT("Environments"), TavStringT("Snowfield")));
    EXPECT_TRUE(UnlockManager::IsUnlocked(TavStringT("Moves"), TavStringT("kick")));
    EXPECT_TRUE(UnlockManager::IsUnlocked(TavStringT("Tricks"), TavStringT("kick")));
    EXPECT_EQ(g_resourceSourcesEvents, (std::vector<std::string>{"123,Environments,Snowfield", "123,kick", "123,kick"}));
    UnlockManager::Deinitialise();
}
