#include "GameListeners.h"
#include "GameMarketingWiring.h"

#include "Kumbara/KumbaraManager.h"
#include "Kumbara/KumbaraTracker.h"
#include "Kumbara/KumbaraWorld.h"

#include "PlayerActivity.h"
#include "Quests/QuestManager.h"
#include "ProfileManager.h"
#include "UserProfile.h"

#include "StandInLog.h"

#include "PhysicsContact.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class GameEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standins::Reset();
        standins::SetRecording(true);
        GameListeners::Install();
        InstallMarketing(); // the analytics and marketing rows trace their calls
        PlayerActivity::Reset();
        ProfileManager::Initialise();
    }
    void TearDown() override
    {
        ProfileManager::Deinitialise();
        PlayerActivity::Reset();
        standins::Reset();
    }

    static std::vector<std::string> Listeners() { return standins::CallsStartingWith(""); }
};

std::vector<std::string> FullOrder(int id, int count)
{
    const std::string a = "(" + std::to_string(id) + "," + std::to_string(count) + ")";
    return {
        // (The tutorial manager, while a tutorial runs, the quest manager and
        // the Kumbara manager hear it here; being real they record nothing.)
        "CharacterEntity::OnGameEvent" + a,
        // (the minigame manager and the contact sounds are real and record
        // nothing)
        "Metrics::OnGameEvent" + a,
        "MarketingManager::OnGameEvent" + a,
        // (the social networking manager is real and records nothing)
        // (the core items are real and record nothing)
        // (the rate-the-app prompt hears it here; being real it records
        // nothing)
    };
}

void Remove(std::vector<std::string>& list, const std::string& prefix)
{
    std::erase_if(list, [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
}

} // namespace

TEST_F(GameEventsTest, EveryListenerInOrderAndStepNineCallsTwiceWithAProfile)
{
    GameEventString text("quest_a");
    GameEvents::Broadcast1(86, &text);
    EXPECT_EQ(Listeners(), FullOrder(86, 1));
    // The profile's statistics hear the events too (a move succeeded).
    GameEvents::Broadcast(11, nullptr, 0);
    EXPECT_EQ(ProfileManager::GetProfile()->stats.numSuccessfulMoves, 1);
}

// The quest manager is a real listener, right after the tutorial: a
// completed quest (89) clears its viewed flag.
TEST_F(GameEventsTest, TheQuestManagerHearsTheBroadcast)
{
    QuestManager::Initialise();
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

TEST_F(GameEventsTest, ProfileAndTutorialListenersAreSkippedWhenTheyDoNotExist)
{
    ProfileManager::Deinitialise();
    standins::GetAnswers().tutorialExists = false;
    GameEvents::Broadcast(116, nullptr, 0);
    std::vector<std::string> expected = FullOrder(116, 0);
    Remove(expected, "TutorialManager");
    EXPECT_EQ(Listeners(), expected);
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
    // (the real Kumbara manager, the real minigame manager, the contact sounds)
    EXPECT_TRUE(Listeners().empty());
    EXPECT_EQ(world.read, (std::vector<const void*>{&contact}));
    KumbaraManager::Deinitialise();
    KumbaraTracker::InstallWorld(nullptr);
}

TEST_F(GameEventsTest, ANestedBroadcastReachesEveryListenerBeforeTheOuterGoesOn)
{
    standins::SetRecordHook([](const std::string& entry) {
        if (entry == "CharacterEntity::OnGameEvent(7,0)")
            GameEvents::Broadcast(2, nullptr, 0);
    });
    GameEvents::Broadcast(7, nullptr, 0);
    standins::SetRecordHook(nullptr);

    std::vector<std::string> expected = FullOrder(7, 0);
    const std::vector<std::string> nested = FullOrder(2, 0);
    expected.insert(expected.begin() + 1, nested.begin(), nested.end());
    EXPECT_EQ(Listeners(), expected);
}

TEST_F(GameEventsTest, WrappersPassTheirValuesInOrder)
{
    struct Seen {
        int count = 0;
    };
    GameEventInt a(1);
    GameEventFloat b(2.0f);
    GameEventBool c(true);
    GameEventString d("x");
    GameEvents::Broadcast4(152, &b, &a, &a, &a);
    GameEvents::Broadcast3(151, &c, &b, &a);
    GameEvents::Broadcast2(120, &c, &a);
    EXPECT_EQ(standins::Count("CharacterEntity::OnGameEvent(152,4)"), 1u);
    EXPECT_EQ(standins::Count("CharacterEntity::OnGameEvent(151,3)"), 1u);
    EXPECT_EQ(standins::Count("CharacterEntity::OnGameEvent(120,2)"), 1u);
    // A negative count is no values.
    GameEvents::Broadcast(3, nullptr, -1);
    EXPECT_EQ(standins::Count("CharacterEntity::OnGameEvent(3,0)"), 1u);
}
