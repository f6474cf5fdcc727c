/*
 * Drives the module through a fake Game Center kit and a recording game, with the real profile and
 * table code between them. A request started by the module stays open until the kit answers it,
 * and the answer is noticed only in the next GameCenter::Update, so the tests alternate between
 * the two. The fixture sets up the kit, profile and table but leaves GameCenter::Initialise to
 * each test, so that a test can change the kit first.
 */
#include "FakeGameKit.h"
#include "GameCenter.h"
#include "GameCenterData.h"
#include "GameEvents.h"
#include "ProfileManager.h"
#include "UserProfile.h"

#include "TavDictionary.h"
#include "TavGameCenter.h"
#include "TavSvcsUsers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using platform::gamecenter::FakeGameKit;

// File-scope because the event listener is a plain function; SetUp empties these lists before each
// fixture test.
std::vector<std::string> g_popups;
std::vector<std::string> g_users;
std::vector<int32_t> g_events;
// The connection state the game reports; a test sets it to false to hold back the comparison after
// a sign-in.
bool g_connected = true;

void RecordEvent(int32_t id, GameEventValue* const*, int32_t)
{
    g_events.push_back(id);
}
const GameEvents::Listener kListeners[] = {{&RecordEvent, nullptr, false}};

// The game's pop-ups and the services client, recorded.
class RecordingGame final : public GameCenterGame {
public:
    void QueuePopup(const char* name, const char*, const char*) override { g_popups.push_back(name); }
    void SetActiveUser(const TavSvcsUser& user) override
    {
        // One string per user in the form id/name/source, such as "G:1/One/3".
        g_users.push_back(std::string(user.id.CStr()) + "/" + user.name.CStr() + "/" + std::to_string(user.source));
    }
    bool IsServicesConnected() override { return g_connected; }
};

// Only "level10" can make level progress: "level1" has a target of 1 and the third element has no
// ID, so both are skipped.
constexpr const char* kTable = R"({"GAME_CENTER_DATA":{
  "PROGRESSION_ACHIEVEMENTS":[{"ID":"level10","LEVEL":10},{"ID":"level1","LEVEL":1},{"LEVEL":5}],
  "TRAINING_ACHIEVEMENTS":[{"ID":"punch25","GROUP":"punch","NUM_SUCCESSFUL_MOVES":25},
                           {"ID":"jump5","GROUP":"jump","NUM_SUCCESSFUL_MOVES":5.9}]},
  "OTHER":1})";

class GameCenterGameTest : public ::testing::Test
{
protected:
    RecordingGame m_game;
    // The kit, the listeners and the profile are in place before any test calls
    // GameCenter::Initialise, which starts the sign-in at once.
    void SetUp() override
    {
        g_popups.clear();
        g_users.clear();
        g_events.clear();
        g_connected = true;
        GameEvents::SetListeners(kListeners);
        platform::gamecenter::SetGameKit(&kit);
        ProfileManager::Initialise();
        // A loaded profile: its achievements record exists.
        TavDictionary empty;
        UserProfile::GetGameCenterProgress()->Load(empty.GetRoot());
        GameCenter::SetGame(&m_game);
        ASSERT_TRUE(GameCenterData::LoadFromText(kTable, std::strlen(kTable)));
    }
    // The module is shut down while the kit, the game and the profile it uses are still set; the
    // kit is detached before the fixture destroys it.
    void TearDown() override
    {
        GameCenter::Deinitialise();
        GameCenterData::Clear();
        GameCenter::SetGame(nullptr);
        ProfileManager::Deinitialise();
        platform::gamecenter::SetGameKit(nullptr);
        GameEvents::SetListeners({});
    }
    // Started and signed in; the achievement list answered.
    void SignedIn()
    {
        // The first Update handles the sign-in and starts the achievement load; the second one
        // compares the answered list with the profile and releases it.
        GameCenter::Initialise();
        kit.SignIn("G:1", "One");
        GameCenter::Update();
        kit.AnswerLoads();
        GameCenter::Update();
        ASSERT_TRUE(GameCenter::IsLoggedIn());
        // Leaves only the reports that the test itself causes.
        kit.reported.clear();
    }
    float Stored(const char* id) { return UserProfile::GetGameCenterProgress()->GetValue(TavStringT(id)); }

    FakeGameKit kit;
};

TEST_F(GameCenterGameTest, ASignInGoesToTheServicesPostsTheEventAndLoadsAchievements)
{
    GameCenter::Initialise();
    // Answers the sign-in with a login view instead of a player, so Update presents the view and
    // nobody is signed in yet.
    kit.handler(std::make_shared<platform::gamecenter::LoginView>(), 0);
    GameCenter::Update();
    EXPECT_EQ(kit.presented.size(), 1u);
    EXPECT_FALSE(GameCenter::IsLoggedIn());
    // The player then signs in through that view, which must give one user, one event and one
    // achievement load.
    kit.SignIn("G:1", "One");
    GameCenter::Update();
    EXPECT_TRUE(GameCenter::IsLoggedIn());
    EXPECT_EQ(g_users, std::vector<std::string>{"G:1/One/3"});
    EXPECT_EQ(g_events, std::vector<int32_t>{GameCenter::kSignedInEvent});
    EXPECT_EQ(kit.loads.size(), 1u);
}

TEST_F(GameCenterGameTest, LevelProgressFollowsTheTableAndLevelOneIsNeverReported)
{
    struct Case {
        int32_t level;
        float percent;
    };
    // For a target of 10 the percentage is (level - 1) / 9: level 5 gives 44.44, and level 12 is
    // capped at 100.
    const Case cases[] = {{1, 0.0f}, {5, 44.444443f}, {10, 100.0f}, {12, 100.0f}};
    GameCenter::Initialise();
    for (const Case& c : cases) {
        GameCenter::CheckProgressionAchievements(c.level, true, true);
        EXPECT_NEAR(Stored("level10"), c.percent, 0.001f) << c.level;
    }
    // Its target of 1 is skipped, so nothing is stored for it at any level.
    EXPECT_EQ(Stored("level1"), 0.0f);
}

TEST_F(GameCenterGameTest, OnlyAHigherPercentageIsStoredAndReported)
{
    SignedIn();
    EXPECT_TRUE(GameCenter::SetAchievementProgress(TavStringT("a"), 40.0f, true, true));
    EXPECT_FALSE(GameCenter::SetAchievementProgress(TavStringT("a"), 40.0f, true, true));
    EXPECT_FALSE(GameCenter::SetAchievementProgress(TavStringT("a"), 30.0f, true, true));
    EXPECT_EQ(Stored("a"), 40.0f);
    // The kit has not answered yet, so the one accepted call still holds its slot; the refused
    // calls took none.
    EXPECT_EQ(GameCenter::CountBusySlots(), 1);
}

TEST_F(GameCenterGameTest, TrainingProgressIsStoredEachMoveAndReportedAtCompletionAndSessionEnd)
{
    SignedIn();
    // 5 of 25 moves store 20 percent, but with partial reports off nothing is sent until the
    // session ends.
    GameCenter::CheckTrainingAchievements("punch", 5, false, true);
    EXPECT_EQ(Stored("punch25"), 20.0f);
    kit.AnswerLoads();
    EXPECT_TRUE(kit.reported.empty());
    GameCenter::ReportAchievementProgress("punch", false);
    kit.AnswerLoads();
    ASSERT_EQ(kit.reported.size(), 1u);
    EXPECT_DOUBLE_EQ(kit.reported[0].percentComplete, 20.0);
    kit.reported.clear();
    // The move count 5.9 reads as 5.
    GameCenter::CheckTrainingAchievements("jump", 5, false, true);
    // 30 of 25 moves are capped at 100 and so count as complete, which is reported even with
    // partial reports off.
    GameCenter::CheckTrainingAchievements("punch", 30, false, true);
    kit.AnswerLoads();
    ASSERT_EQ(kit.reported.size(), 2u);
    EXPECT_EQ(kit.reported[0].identifier, "jump5");
    EXPECT_EQ(kit.reported[1].identifier, "punch25");
    EXPECT_DOUBLE_EQ(kit.reported[1].percentComplete, 100.0);
}

TEST_F(GameCenterGameTest, TheLastIdleSlotCarriesAReportAndWithAllBusyItIsDropped)
{
    SignedIn();
    // No answer comes between these calls, so each report takes a slot of its own until all 50 are
    // busy.
    for (int32_t i = 0; i < GameCenter::kReportSlots; ++i)
        GameCenter::SetAchievementProgress(TavStringT(("a" + std::to_string(i)).c_str()), 10.0f, true, true);
    EXPECT_EQ(GameCenter::CountBusySlots(), GameCenter::kReportSlots);
    // True although no slot is idle: the result tells that the percentage was stored, not that it
    // was sent.
    EXPECT_TRUE(GameCenter::SetAchievementProgress(TavStringT("late"), 10.0f, true, true));
    EXPECT_EQ(GameCenter::CountBusySlots(), GameCenter::kReportSlots);
    kit.AnswerLoads();
    ASSERT_EQ(kit.reported.size(), static_cast<size_t>(GameCenter::kReportSlots));
    // The first report went to the highest slot: the reports are answered
    // in the order they were made.
    EXPECT_EQ(kit.reported.front().identifier, "a0");
    // The dropped report has not cost the player the progress.
    EXPECT_EQ(Stored("late"), 10.0f);
}

TEST_F(GameCenterGameTest, StoredProgressGameCenterLacksIsReportedAfterASignInOnceConnected)
{
    UserProfile::GetGameCenterProgress()->SetValue(TavStringT("a"), 70.0f);
    UserProfile::GetGameCenterProgress()->SetValue(TavStringT("b"), 20.0f);
    // Game Center holds 50 for "a" against 70 in the profile, and the same 20 for "b", so only "a"
    // is lacking.
    kit.held = {{"a", false, 50.0}, {"b", false, 20.0}};
    g_connected = false;
    GameCenter::Initialise();
    kit.SignIn("G:1", "One");
    GameCenter::Update();
    kit.AnswerLoads();
    GameCenter::Update();
    // The list has been answered, but without a connection it is kept and nothing is reported.
    EXPECT_EQ(GameCenter::CountBusySlots(), 0);
    g_connected = true;
    // No new load is needed: the kept list is compared in this call.
    GameCenter::Update();
    kit.AnswerLoads();
    ASSERT_EQ(kit.reported.size(), 1u);
    EXPECT_EQ(kit.reported[0].identifier, "a");
}

TEST_F(GameCenterGameTest, TheSettingsItemShowsTheViewOrTheRightPopup)
{
    // The sign-in works with this version, so the pop-up comes from the version test and not from
    // a missing login.
    kit.version = "5.1";
    SignedIn();
    GameCenter::ShowGameCenterOrPopup();
    EXPECT_EQ(g_popups, std::vector<std::string>{"popup_gc_notsupported"});
    GameCenter::Deinitialise();
    kit.version = "6.0";
    // Puts the kit back to a player who is not signed in, so that the second start gives the login
    // pop-up first and the view only after SignIn.
    kit.authenticated = false;
    kit.handler = nullptr;
    GameCenter::Initialise();
    GameCenter::ShowGameCenterOrPopup();
    EXPECT_EQ(g_popups.back(), "popup_gc");
    kit.SignIn("G:1", "One");
    GameCenter::Update();
    GameCenter::ShowGameCenterOrPopup();
    EXPECT_EQ(kit.gameCenterViews, 1);
}

TEST_F(GameCenterGameTest, WithoutGameCenterPercentagesAreStillStored)
{
    // Makes Game Center unsupported for the module: no sign-in starts and Update returns early.
    kit.localPlayerClass = false;
    GameCenter::Initialise();
    GameCenter::Update();
    GameCenter::CheckProgressionAchievements(10, true, true);
    // The profile is written before a report is tried, so the percentage does not depend on Game
    // Center.
    EXPECT_EQ(Stored("level10"), 100.0f);
    EXPECT_TRUE(kit.reported.empty());
    EXPECT_EQ(GameCenter::CountBusySlots(), 0);
}

TEST(GameCenterTable, MissingPartsLeaveTheChecksIdle)
{
    // The first two texts are refused, while the others are accepted but leave both arrays null.
    // In the last one the achievements are an object where an array is needed.
    for (const char* text : {"[]", "not json", R"({"GAME_CENTER_DATA":[]})", R"({"GAME_CENTER_DATA":{}})",
                             R"({"GAME_CENTER_DATA":{"PROGRESSION_ACHIEVEMENTS":{}}})"}) {
        GameCenterData::LoadFromText(text, std::strlen(text));
        EXPECT_EQ(GameCenterData::GetProgressionAchievements(), nullptr) << text;
        EXPECT_EQ(GameCenterData::GetTrainingAchievements(), nullptr) << text;
    }
}

} // namespace

namespace {

// Checks the shipped table itself. A missing file gives an empty text, which fails the load check
// instead of passing unnoticed.
TEST(GameCenterContent, TheBundlesTableHasTwoLevelAndOneTrainingAchievement)
{
    std::ifstream file(std::string(TAV_CONTENT_DIR) + "/Media/GlobalData/GameCenter.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(GameCenterData::LoadFromText(text.c_str(), text.size()));
    int32_t counts[2] = {};
    const TavDictionaryEntry* arrays[2] = {GameCenterData::GetProgressionAchievements(),
                                           GameCenterData::GetTrainingAchievements()};
    // A null array counts as zero elements, so a misspelt array name shows up as a wrong count.
    for (int32_t i = 0; i < 2; ++i)
        for (const TavDictionaryEntry* e = arrays[i] ? TavDictionaryEntry::GetEntryByIndex(arrays[i], 0) : nullptr; e;
             e = TavDictionaryEntry::GetNext(e))
            ++counts[i];
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 1);
    // The table outlives the test, so it is emptied for whatever runs next.
    GameCenterData::Clear();
}

} // namespace
