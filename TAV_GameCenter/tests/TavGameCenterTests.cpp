/*
 * Runs the Game Center module against a fake kit, with no system service behind it. Each fixture
 * test sets the fake's fields, calls the module, then plays the system's part by hand: it invokes
 * the callbacks the fake has stored, or makes the fake sign a player in or out. The outcome is
 * read where a game would read it, from the state word of a request record or from the event
 * queue. Module state is static, so every fixture test has to leave the module shut down for the
 * next one.
 */
#include "FakeGameKit.h"
#include "TavGameCenter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::gamecenter::Achievement;
using platform::gamecenter::FakeGameKit;
using platform::gamecenter::LoginView;

// Owns the fake kit and ties its lifetime to the module's. Records declared in a test body are
// destroyed before TearDown runs, and the kit member is destroyed after it.
class GameCenterTest : public ::testing::Test
{
protected:
    // Installed before any module call, since Initialise asks the kit which features exist.
    void SetUp() override { platform::gamecenter::SetGameKit(&kit); }
    void TearDown() override
    {
        // The module shuts down while the fake is still installed. Removing the kit first would
        // leave Deinitialise without the object it registered with.
        TavGameCenter::Deinitialise();
        platform::gamecenter::SetGameKit(nullptr);
    }
    // Initialised and signed in as "G:1".
    void SignedIn()
    {
        // A failed ASSERT here leaves just this helper; the calling test carries on.
        ASSERT_EQ(TavGameCenter::Initialise(), 1);
        kit.SignIn("G:1", "One");
        TavGameCenterEvent event;
        // Drains the event queued by the sign-in above, so that the first event a test reads is
        // one it caused itself.
        while (TavGameCenter::GetNextEvent(event)) {
        }
    }
    FakeGameKit kit;
};

TEST_F(GameCenterTest, SupportFlagsFollowTheSystemVersion)
{
    struct Case {
        const char* version;
        bool localPlayer;
        // In index order 1 to 4: the kit, the challenge kit, version 6, version 5. A "5.1" system
        // therefore sets the first and the last flag.
        bool flags[4];
    };
    // "4.1" appears twice because the kit needs both the version and the local player class.
    // "10.2" would sort below "6.0" as text, so that row fails if versions are ever compared by
    // character.
    const Case cases[] = {
        {"4.0", true, {false, false, false, false}},
        {"4.1", false, {false, false, false, false}},
        {"4.1", true, {true, false, false, false}},
        {"5.1", true, {true, false, false, true}},
        {"6.0", true, {true, true, true, true}},
        {"10.2", true, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        kit.version = c.version;
        kit.localPlayerClass = c.localPlayer;
        EXPECT_EQ(TavGameCenter::Initialise(), c.flags[0] ? 1 : 0) << c.version;
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(TavGameCenter::IsSupported(i + 1), c.flags[i]) << c.version << " flag " << i + 1;
        // Shuts down after each row so that flags found for one version cannot carry over to the
        // next.
        TavGameCenter::Deinitialise();
    }
}

TEST_F(GameCenterTest, AnIndexOutsideOneToFourStops)
{
    TavGameCenter::Initialise();
    // The death test runs the call in a child process and matches the text against its error
    // output, so this process goes on to TearDown as usual.
    EXPECT_DEATH(TavGameCenter::IsSupported(5), "no support flag 5");
}

TEST_F(GameCenterTest, AuthenticatingAnAuthenticatedPlayerEndsAtOnceWithoutAnEvent)
{
    // The player is already signed in before Initialise, so Authenticate can fill the request
    // during the call, with no callback from the fake.
    kit.authenticated = true;
    kit.playerID = "G:7";
    kit.alias = "Seven";
    kit.underage = true;
    TavGameCenter::Initialise();
    TavGameCenterAuthRequest request;
    TavGameCenter::Authenticate(request);
    EXPECT_EQ(request.GetState(), 5);
    EXPECT_STREQ(request.GetPlayerId().CStr(), "G:7");
    EXPECT_STREQ(request.GetAlias().CStr(), "Seven");
    EXPECT_EQ(request.underage, 1);
    EXPECT_EQ(TavGameCenter::GetAuthenticationState(), 4);
    TavGameCenterEvent event;
    EXPECT_EQ(TavGameCenter::GetNextEvent(event), 0);
    // The record still holds its initial type 0, which shows that an empty queue leaves the output
    // alone.
    EXPECT_EQ(event.type, 0);
}

TEST_F(GameCenterTest, NotificationsQueueSignInsAndAnotherPlayerIsTypeTwo)
{
    TavGameCenter::Initialise();
    kit.SignIn("G:1", "One");
    kit.SignIn("G:1", "One");
    kit.SignIn("G:2", "Two");
    kit.SignOut();
    EXPECT_EQ(TavGameCenter::GetAuthenticationState(), 2);
    // Signing in G:1 twice gives type 1 both times, the change to G:2 gives type 2, and the
    // sign-out changes the state without queuing anything.
    const int32_t expected[] = {1, 1, 2};
    for (const int32_t type : expected) {
        TavGameCenterEvent event;
        ASSERT_EQ(TavGameCenter::GetNextEvent(event), 1);
        EXPECT_EQ(event.type, type);
        EXPECT_EQ(event.status, 4);
    }
    TavGameCenterEvent last;
    EXPECT_EQ(TavGameCenter::GetNextEvent(last), 0);
}

TEST_F(GameCenterTest, AVersionSixSignInGoesThroughTheLoginViewToFive)
{
    TavGameCenter::Initialise();
    TavGameCenterAuthRequest request;
    TavGameCenter::Authenticate(request);
    EXPECT_EQ(request.GetState(), 4);
    ASSERT_TRUE(kit.handler);
    // Error 0 with a view means the player still has to log in, so the request moves from 4 to 1
    // and the module keeps the view for PresentViewController.
    kit.handler(std::make_shared<LoginView>(), 0);
    EXPECT_EQ(request.GetState(), 1);
    TavGameCenter::PresentViewController();
    EXPECT_EQ(kit.presented.size(), 1u);
    // The player signs in on the login view: the request ends signed in and
    // no event is queued for it.
    kit.SignIn("G:1", "One");
    EXPECT_EQ(request.GetState(), 5);
    EXPECT_STREQ(request.GetPlayerId().CStr(), "G:1");
    TavGameCenterEvent event;
    EXPECT_EQ(TavGameCenter::GetNextEvent(event), 0);
}

TEST_F(GameCenterTest, ASecondVersionSixAuthenticateAnswersFromTheStoredView)
{
    TavGameCenter::Initialise();
    TavGameCenterAuthRequest request;
    TavGameCenter::Authenticate(request);
    // No view and an error: the module remembers this outcome. The next Authenticate answers 3
    // from it at once, without the handler being called again.
    kit.handler(nullptr, 1);
    request.Reset();
    TavGameCenter::Authenticate(request);
    EXPECT_EQ(request.GetState(), 3);
    // Arrives while no request is pending. The view is stored all the same, and the following
    // Authenticate finds it and ends in state 1.
    kit.handler(std::make_shared<LoginView>(), 0);
    request.Reset();
    TavGameCenter::Authenticate(request);
    EXPECT_EQ(request.GetState(), 1);
}

TEST_F(GameCenterTest, BeforeVersionSixAFailedSignInIsThree)
{
    // Set before Initialise, which is where the version is examined. Below "6.0" the sign-in
    // reports through a completion callback instead of the handler used in the tests above.
    kit.version = "5.1";
    TavGameCenter::Initialise();
    TavGameCenterAuthRequest request;
    TavGameCenter::Authenticate(request);
    ASSERT_TRUE(kit.completion);
    kit.completion(2);
    EXPECT_EQ(request.GetState(), 3);
}

TEST_F(GameCenterTest, ReportsEndThreeWhenGameCenterHoldsAsMuchAndFiveWhenReported)
{
    SignedIn();
    // A report first loads what Game Center holds and compares. Against the held 50, a report of
    // 50 is not an advance and ends in 3, while 60 is sent on.
    kit.held = {{"a", false, 50.0}};
    TavGameCenterAchievementRequest same;
    TavGameCenterAchievementRequest more;
    ASSERT_EQ(TavGameCenter::ReportAchievement(same, TavStringT("a"), 50.0f), 1);
    ASSERT_EQ(TavGameCenter::ReportAchievement(more, TavStringT("a"), 60.0f), 1);
    EXPECT_EQ(same.GetState(), 4);
    EXPECT_STREQ(more.identifier.CStr(), "a");
    // Answers the loads both reports are waiting for. Just one of them reaches the kit, and it
    // stays pending until AnswerReports.
    kit.AnswerLoads();
    EXPECT_EQ(same.GetState(), 3);
    ASSERT_EQ(kit.reported.size(), 1u);
    EXPECT_DOUBLE_EQ(kit.reported[0].percentComplete, 60.0);
    kit.AnswerReports();
    EXPECT_EQ(more.GetState(), 5);
}

TEST_F(GameCenterTest, WithoutASignInReportsAndLoadsAreRefusedAndTheRecordIsUntouched)
{
    TavGameCenter::Initialise();
    TavGameCenterAchievementRequest report;
    TavGameCenterAchievementList list;
    EXPECT_EQ(TavGameCenter::ReportAchievement(report, TavStringT("a"), 10.0f), 0);
    EXPECT_EQ(TavGameCenter::LoadAchievements(list), 0);
    EXPECT_EQ(report.GetState(), 0);
    EXPECT_TRUE(report.identifier.IsEmpty());
    // An empty list of loads shows that the refusal came before any request was made to the kit.
    EXPECT_TRUE(kit.loads.empty());
}

TEST_F(GameCenterTest, LoadsCacheWhatArrivesAndErrorsEndTwoOrThree)
{
    SignedIn();
    kit.held = {{"Level", true, 25.0}, {"b", false, 100.0}};
    TavGameCenterAchievementList list;
    ASSERT_EQ(TavGameCenter::LoadAchievements(list), 1);
    // Refused because the first load has not been answered yet.
    EXPECT_EQ(TavGameCenter::LoadAchievements(list), 0);
    kit.AnswerLoads();
    EXPECT_EQ(list.GetState(), 5);
    EXPECT_EQ(list.count, 2);
    EXPECT_FLOAT_EQ(TavGameCenterAchievementList::FindAchievement(list, TavStringT("Level")), 25.0f);
    // Identifiers are compared byte for byte, so the different case finds nothing and gives 0.
    EXPECT_FLOAT_EQ(TavGameCenterAchievementList::FindAchievement(list, TavStringT("level")), 0.0f);
    EXPECT_EQ(list.entries[0].hidden, 1);

    // Reset is the base version and clears just the state word; count and entries stay until a
    // later load replaces them.
    list.Reset();
    ASSERT_EQ(TavGameCenter::LoadAchievements(list), 1);
    // Calls the stored callback directly to deliver an entry together with an error, which ends in
    // 2. The callback is then dropped so that the later AnswerLoads does not answer it a second
    // time.
    kit.loads.back()({{"b", false, 1.0}}, 3);
    kit.loads.clear();
    EXPECT_EQ(list.GetState(), 2);
    list.Reset();
    ASSERT_EQ(TavGameCenter::LoadAchievements(list), 1);
    kit.AnswerLoads(3);
    EXPECT_EQ(list.GetState(), 3);
    // Zero although earlier loads filled the list, so a failed load does not leave old entries
    // behind.
    EXPECT_EQ(list.count, 0);
}

TEST_F(GameCenterTest, ARecordDestroyedWhileItRunsIsForgotten)
{
    SignedIn();
    {
        TavGameCenterAchievementRequest report;
        TavGameCenterAchievementList list;
        TavGameCenter::ReportAchievement(report, TavStringT("a"), 10.0f);
        TavGameCenter::LoadAchievements(list);
    }
    // The callbacks outlive both records. Without the ForgetRequest call in the record destructor
    // they would write to destroyed objects.
    kit.AnswerLoads();
    kit.AnswerReports();
    TavGameCenterAchievementList list;
    // Accepted, so the destroyed list did not leave the module believing that a load is still
    // running.
    EXPECT_EQ(TavGameCenter::LoadAchievements(list), 1);
}

TEST_F(GameCenterTest, ChallengesAreQueuedWithTheirDetails)
{
    SignedIn();
    ASSERT_NE(kit.challenges, nullptr);
    platform::gamecenter::Challenge challenge;
    challenge.issuingPlayerID = "G:9";
    challenge.message = "beat this";
    challenge.state = 2;
    kit.challenges->RemotePlayerDidCompleteChallenge(challenge);
    TavGameCenterEvent event;
    ASSERT_EQ(TavGameCenter::GetNextEvent(event), 1);
    EXPECT_EQ(event.type, 5);
    EXPECT_STREQ(event.challenge.issuingPlayer.CStr(), "G:9");
    EXPECT_STREQ(event.challenge.message.CStr(), "beat this");
    EXPECT_EQ(event.challenge.state, 2);
    // The event names the local player, G:1, while the challenge inside it names the issuer, G:9.
    EXPECT_STREQ(event.GetPlayerId().CStr(), "G:1");
}

// Needs no fixture, as the comparison touches neither the kit nor module state. Parts are compared
// as numbers: 10 is above 6, a missing part counts as 0, and "4.0.1" is below "4.1" because the
// second part decides.
TEST(GameCenterVersions, CompareNumerically)
{
    EXPECT_EQ(TavGameCenter::CompareVersions("10.0", "6.0"), 1);
    EXPECT_EQ(TavGameCenter::CompareVersions("6", "6.0"), 0);
    EXPECT_EQ(TavGameCenter::CompareVersions("4.0.1", "4.1"), -1);
    EXPECT_EQ(TavGameCenter::CompareVersions("", "4.1"), -1);
}

} // namespace
