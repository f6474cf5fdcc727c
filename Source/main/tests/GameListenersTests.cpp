#include "GameListeners.h"
#include "GameMarketingWiring.h"

#include "Breadcrumbs.h"
#include "Character/CharacterEntity.h"
#include "Core/CoreItem.h"
#include "DynamicObject/CustomBehaviour.h"
#include "FtueMetrics.h"
#include "MarketingManager.h"
#include "Metrics.h"
#include "Minigames/MinigameManager.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "RateTheApp.h"
#include "SocialNetworkingManager.h"
#include "Tutorial/TutorialManager.h"
#include "UserStats.h"

#include "Kumbara/KumbaraManager.h"
#include "Kumbara/KumbaraTracker.h"
#include "Kumbara/KumbaraWorld.h"

#include "PlayerActivity.h"
#include "Quests/QuestManager.h"
#include "ProfileManager.h"
#include "UserProfile.h"

#include "PhysicsContact.h"

#include <gtest/gtest.h>

#include <iterator>
#include <span>
#include <vector>

namespace {

// The marketing's part, kept to the process's end as the program keeps it.
CompositionPartPtr g_marketing;

class GameEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameListeners::Install();
        InstallMarketing(g_marketing, ProfileManager::Source());
        PlayerActivity::Reset();
        ProfileManager::Initialise();
    }
    void TearDown() override
    {
        ProfileManager::Deinitialise();
        PlayerActivity::Reset();
    }
};

} // namespace

// The one order every broadcast is heard in, which rows hear the contacts,
// and which rows are skipped while their system is absent.
TEST_F(GameEventsTest, EveryListenerInOrderWithItsConditionAndContacts)
{
    using Hear = void (*)(int32_t, GameEventValue* const*, int32_t);
    struct Row {
        Hear listener; // null: the game's contact sounds (its own row)
        bool (*exists)();
        bool hearsContacts;
    };
    const Row expected[] = {
        {TutorialManager::OnGameEvent, TutorialManager::IsRunning, false},
        {QuestManager::OnGameEvent, nullptr, false},
        {KumbaraManager::OnGameEvent, nullptr, true},
        {CharacterEntity::OnGameEvent, nullptr, false},
        {MinigameManager::OnGameEvent, nullptr, true},
        {nullptr, nullptr, true},
        {PlayerActivity::OnGameEvent, nullptr, false},
        {Metrics::OnGameEvent, nullptr, false},
        {UserStats::OnGameEvent, UserProfile::Exists, false},
        {FtueMetrics::OnGameEvent, UserProfile::Exists, false},
        {MarketingManager::OnGameEvent, nullptr, false},
        {SocialNetworkingManager::OnGameEvent, nullptr, false},
        {Breadcrumbs::OnGameEvent, nullptr, false},
        {CoreItem::OnGameEvent, nullptr, false},
        {RateTheApp::OnGameEvent, nullptr, false},
        {CustomBehaviourTrigger::OnGameEvent, nullptr, false},
    };
    const std::span<const GameEvents::Listener> table = GameListeners::Table();
    ASSERT_EQ(table.size(), std::size(expected));
    for (size_t i = 0; i < table.size(); ++i) {
        if (expected[i].listener)
            EXPECT_EQ(table[i].onGameEvent, expected[i].listener) << "row " << i;
        else
            EXPECT_NE(table[i].onGameEvent, nullptr) << "row " << i;
        EXPECT_EQ(table[i].exists, expected[i].exists) << "row " << i;
        EXPECT_EQ(table[i].hearsContacts, expected[i].hearsContacts) << "row " << i;
    }
    // The profile's statistics hear the events (a move succeeded).
    GameEvents::Broadcast(11, nullptr, 0);
    EXPECT_EQ(ProfileManager::GetProfile()->stats.numSuccessfulMoves, 1);
}

TEST_F(GameEventsTest, TheQuestManagerHearsTheBroadcast)
{
    QuestManager::Initialise(ProfileManager::Source(), PlayerSource::None(), PlayerRoutines::None());
    QuestManager::SetViewed(true);
    GameEvents::Broadcast(86, nullptr, 0);
    EXPECT_TRUE(QuestManager::GetViewed());
    GameEvents::Broadcast(89, nullptr, 0);
    EXPECT_FALSE(QuestManager::GetViewed());
    QuestManager::Deinitialise();
}

// The player's activity is a listener of its own (not a stand-in).
TEST_F(GameEventsTest, PlayerActivityHearsTheBroadcast)
{
    GameEvents::Broadcast(119, nullptr, 0);
    EXPECT_STREQ(PlayerActivity::GetCurrentActivityName().CStr(), "loading");
    GameEvents::Broadcast(116, nullptr, 0);
    EXPECT_STREQ(PlayerActivity::GetCurrentActivityName().CStr(), "idle");
}

TEST_F(GameEventsTest, PhysicsContactReachesOnlyItsThreeListeners)
{
    // The Kumbara manager's hit tracker reads the record through its world.
    struct ContactReader : KumbaraWorld {
        mutable std::vector<const void*> read;
        bool ReadContact(const void* record, KumbaraContact&) const override
        {
            read.push_back(record);
            return false;
        }
    } world;
    KumbaraTracker::InstallWorld(&world);
    KumbaraManager::InitialiseWithFeats(nullptr);
    // A contact of nothing the world knows: heard, and it sounds nothing.
    PhysicsContact contact;
    GameEventPointer record(&contact);
    GameEvents::Broadcast1(111, &record);
    // (the Kumbara manager, the minigame manager, the contact sounds)
    EXPECT_EQ(world.read, (std::vector<const void*>{&contact}));
    KumbaraManager::Deinitialise();
    KumbaraTracker::InstallWorld(nullptr);
}
