// The Facebook service over a fake engine module: start-up, the session's
// edges, login and logout, errors and permissions, the periodic requests and
// the sharing queue.

#include "SocialTestKit.h"

#include "Progression.h"
#include "SocialData.h"
#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using socialtest::F;

// Runs the Facebook service frame by frame against a recording fake engine and checks what it asks
// for and when. A test starts the services with a metadata section, changes the fake's session,
// and calls Frame to set the clock and update once. Engine requests are recorded as named
// operations and stay pending until a test sets their state, through Finish or directly; the
// service reacts on a later frame. The cases that loop over several set-ups stop and reset the
// service between rounds, because its state is shared by the whole module.
constexpr const char* kFacebookSection = R"({"Enabled":true,"FB pages":["111"]})";

class FacebookTest : public socialtest::SocialFixture {
protected:
    // Changes just what the fake answers; the service notices the opened session on the next
    // frame.
    void OpenSession()
    {
        F().sessionOpen = true;
        F().user = std::make_unique<TavFacebookProfile>();
        F().user->id.AssignCString("1000");
        F().user->email.AssignCString("player@example.test");
    }
    // Opens the session at that second and lets the session's own score
    // post finish, so that the sharing queue is empty.
    void OpenAndSettle(int64_t second)
    {
        OpenSession();
        Frame(second);
        // The level's score post may not have been issued, hence the test for null.
        if (auto* score = F().LastFacebook("post score"))
            score->record->state = TavFacebookRequest::kDone;
        // A second frame is needed for the service to see the finished post and drop it. The
        // helper thus uses up two seconds: called with 999, it leaves the clock at 1000.
        Frame(second + 1);
        // A failed ASSERT returns from this helper alone; the calling test would go on.
        ASSERT_EQ(Facebook::GetCurrentSharingKind(), 0);
        ASSERT_EQ(Facebook::GetSharingQueueCount(), 0);
    }
    // One frame at that wall-clock second.
    static void Frame(int64_t second)
    {
        F().wall = second;
        SocialNetworkingManager::Update();
    }
    // Completes the newest request of that name. Nothing happens in the service until the next
    // frame, so tests call Frame before they look at the effect.
    static void Finish(const char* op, int32_t state, const char* text = "")
    {
        Fakes_Call* call = F().LastFacebook(op);
        ASSERT_NE(call, nullptr) << op;
        call->record->text.AssignCString(text);
        call->record->state = state;
    }
    using Fakes_Call = socialtest::Fakes::FacebookCall;
    // Counts the calls recorded since the list was last cleared, finished ones included.
    static int32_t CountOps(const char* op)
    {
        int32_t n = 0;
        for (const auto& c : F().facebook)
            n += c.op == op ? 1 : 0;
        return n;
    }
};

TEST_F(FacebookTest, InitialiseWhileOffMakesItUnavailableAndLoadsNothing)
{
    // A null section counts as switched off.
    SocialNetworkingManager::ApplyEnabledSetting(nullptr);
    Facebook::Initialise();
    EXPECT_EQ(Facebook::GetState(), Facebook::kStateUnavailable);
    // A second call must not get the service out of the unavailable state.
    Facebook::Initialise();
    EXPECT_EQ(Facebook::GetState(), Facebook::kStateUnavailable);
    EXPECT_TRUE(F().calls.empty());
    EXPECT_FALSE(Facebook::IsPageLiked(0));
}

TEST_F(FacebookTest, TheEmailReachesTheServicesOnlyWithConsent)
{
    for (bool consent : {false, true}) {
        // The service has to start anew for each value of the consent, since the data goes out as
        // it starts on an open session.
        SocialNetworkingManager::Deinitialise();
        F().calls.clear();
        F().sharing.shareEmail = consent;
        OpenSession();
        SocialNetworkingManager::ApplyEnabledSetting(nullptr);
        TavDictionary section;
        section.LoadFromString(kFacebookSection, std::strlen(kFacebookSection), nullptr);
        SocialNetworkingManager::ApplyEnabledSetting(section.GetRoot());
        Facebook::Initialise();
        std::vector<std::string> expected;
        // With consent the email goes first, as kind 1, followed by the user's id as kind 0;
        // without it the id goes alone.
        if (consent)
            expected.push_back("social data 1 player@example.test");
        expected.push_back("social data 0 1000");
        EXPECT_EQ(F().Calls("social data"), expected) << consent;
    }
}

TEST_F(FacebookTest, AnOpeningSessionPublishesTheInstallAndQueuesTheLevelWithoutALoginEvent)
{
    Start(kFacebookSection);
    // Set before the session opens, because the opening edge is what queues the level as a score.
    Progression::SetLevel(4);
    OpenSession();
    Frame(1000);
    EXPECT_EQ(F().Calls("facebook install"), (std::vector<std::string>{"facebook install"}));
    // The score stays recorded until its post succeeds, so at this point it is still 4 although
    // the request has been issued.
    EXPECT_EQ(socialtest::RecordingHooks().SocialRecord()->GetXpToShare(), 4);
    EXPECT_EQ(CountOps("post score"), 1);
    EXPECT_EQ(F().LastFacebook("post score")->detail, "4");
    for (int32_t id : {124, 125, 126})
        EXPECT_EQ(F().CountEvents(id), 0) << id;
    // A score post that succeeds clears the score to publish.
    Finish("post score", TavFacebookRequest::kDone);
    Frame(1001);
    EXPECT_EQ(socialtest::RecordingHooks().SocialRecord()->GetXpToShare(), 0);
}

TEST_F(FacebookTest, AClosingSessionEmptiesTheQueuesAndMakesEveryPeriodicRequestDue)
{
    Start(kFacebookSection);
    OpenSession();
    Frame(1000);
    // Two posts are handed in with no frame between them and the closing, so there are requests to
    // drop.
    SocialNetworkingManager::PostToFacebookWall(kPostInvite, nullptr, nullptr);
    SocialNetworkingManager::PostToFacebookWall(kPostPicture, nullptr, nullptr);
    F().sessionOpen = false;
    Frame(1001);
    EXPECT_EQ(Facebook::GetSharingQueueCount(), 0);
    EXPECT_EQ(Facebook::GetCurrentSharingKind(), 0);
    EXPECT_TRUE(Facebook::GetBeltFriends().empty());
    for (int32_t i = 0; i < Facebook::GetPeriodicCount(); ++i) {
        // Both start at values the check would reject, so a call that left them unset would fail
        // the test.
        bool due = false;
        int32_t lastState = -1;
        Facebook::GetPeriodicInfo(i, nullptr, nullptr, &due, &lastState);
        EXPECT_TRUE(due) << i;
        EXPECT_EQ(lastState, 0) << i;
    }
}

TEST_F(FacebookTest, LoginIsRefusedWhilePendingLoggingOutOrOpen)
{
    Start(kFacebookSection);
    Facebook::Login(1);
    EXPECT_EQ(CountOps("login"), 1);
    EXPECT_EQ(F().CountEvents(124), 1);
    // Starting a login marks the permissions as pending in the player's record.
    EXPECT_TRUE(socialtest::RecordingHooks().SocialRecord()->IsFbPermPending());
    Facebook::Login(0); // pending
    Finish("login", TavFacebookRequest::kFailed);
    // The frame takes in the failure, so that the next refusal comes from the requested logout and
    // not from a login still pending.
    Frame(1);
    Facebook::RequestLogout();
    Facebook::Login(0); // a logout is requested
    OpenSession();
    Frame(2); // the logout happens: nothing is pending
    EXPECT_EQ(F().Calls("facebook logout").size(), 1u);
    // Opened again after the logout, so that the open session is the one reason left for a
    // refusal.
    F().sessionOpen = true;
    Facebook::Login(0); // the session is open
    // One login and one event 124 in total: the three refused calls left no trace.
    EXPECT_EQ(CountOps("login"), 1);
    EXPECT_EQ(F().CountEvents(124), 1);
}

TEST_F(FacebookTest, ALogoutWaitsForAPendingPageLikeCheckAndLeavesNoPermissionGranted)
{
    Start(kFacebookSection);
    OpenSession();
    Frame(1000);
    ASSERT_NE(F().LastFacebook("likes"), nullptr);
    // "none" is in the reply too, so that all the permissions the loop below checks are granted.
    Finish("permissions", TavFacebookRequest::kDone,
           R"({"data":[{"email":1,"publish_actions":1,"photo_upload":1,"user_likes":1,"none":1}]})");
    Frame(1001);
    for (int32_t i = 0; i < Facebook::kPermissionCount; ++i)
        EXPECT_TRUE(Facebook::IsPermissionGranted(i)) << i;
    // The profile, friends and score requests are done or waiting; only the
    // page-like check is still pending.
    for (auto& call : F().facebook)
        if (call.op != "likes" && call.op != "permissions" && call.record->state == TavFacebookRequest::kPending)
            call.record->state = TavFacebookRequest::kDone;
    // The clock stays at 1001: this frame is there to take in the finished requests, not to let a
    // repeat come due.
    Frame(1001);
    Facebook::RequestLogout();
    Frame(1002);
    ASSERT_EQ(F().LastFacebook("likes")->record->state, TavFacebookRequest::kPending);
    EXPECT_TRUE(F().Calls("facebook logout").empty());
    // The logout is put off, not lost: the request stays set until a frame finds nothing pending.
    EXPECT_TRUE(Facebook::IsLogoutRequested());
    Finish("likes", TavFacebookRequest::kDone);
    Frame(1003);
    EXPECT_EQ(F().Calls("facebook logout"), (std::vector<std::string>{"facebook logout"}));
    for (int32_t i = 0; i < Facebook::kPermissionCount; ++i)
        EXPECT_FALSE(Facebook::IsPermissionGranted(i)) << i;
}

TEST_F(FacebookTest, LoginErrorTexts)
{
    const std::string cancelled =
        R"({"com.facebook.sdk:ErrorLoginFailedReason":"com.facebook.sdk:SystemLoginCancelled"})";
    const std::string disallowed =
        R"({"com.facebook.sdk:ErrorLoginFailedReason":"com.facebook.sdk:SystemLoginDisallowedWithoutError"})";
    const std::string offline = "The Internet connection appears to be offline.";
    const std::string urlError = R"("com.facebook.sdk:InvalidOperationException":"com.facebook.sdk:NSURLError")";
    // The order of the checks matters. A cancelled system login wins over the offline text, and a
    // disallowed one wins over a cancelled one. The fifth case lacks the "com.facebook.sdk:"
    // prefixes, so it matches nothing and gives no pop-up body.
    const struct {
        std::string text;
        const char* body;
    } cases[] = {
        {offline + " " + cancelled, "TXT_FB_LOGIN_ERROR_DELETED"},
        {cancelled + disallowed, "TXT_FB_LOGIN_ERROR_DISABLED"},
        {offline, "TXT_ERROR_OFFLINE"},
        {urlError, "TXT_ERROR_OFFLINE"},
        {R"("ErrorLoginFailedReason":"SystemLoginCancelled")", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const char* body = Facebook::LoginErrorBody(c.text.c_str());
        EXPECT_STREQ(body, c.body) << c.text;
    }
}

TEST_F(FacebookTest, PublishPermissionsAreAskedForTheFriendsAudience)
{
    Start(kFacebookSection);
    OpenSession();
    Frame(1000);
    // Login sets this flag itself; here the session opened without one, so the test sets it to
    // have the missing permission asked for.
    socialtest::RecordingHooks().SocialRecord()->SetFbPermPending(true);
    // The email is granted, which leaves "publish_actions" as the permission to ask for.
    Finish("permissions", TavFacebookRequest::kDone, R"({"data":[{"email":1,"publish_actions":0}]})");
    Frame(1001);
    ASSERT_NE(F().LastFacebook("new permissions"), nullptr);
    EXPECT_EQ(F().LastFacebook("new permissions")->detail, "publish_actions FBSessionDefaultAudienceFriends");
}

TEST_F(FacebookTest, ProfileFriendsAndScoresRunInOrderAndAFailureComesAgainAfter40Seconds)
{
    // Without pages there are no like checks among the periodic requests.
    Start(R"({"Enabled":true})");
    F().sessionOpen = true; // no user profile yet
    Frame(1000);
    EXPECT_EQ(CountOps("profile"), 1);
    EXPECT_EQ(CountOps("friends"), 0);
    Finish("profile", TavFacebookRequest::kFailed);
    Frame(1001);
    // The 40 seconds count from the request's start at 1000, not from the frame that saw it fail
    // at 1001: 1039 is one second early and 1040 is due.
    Frame(1039);
    EXPECT_EQ(CountOps("profile"), 1);
    Frame(1040);
    EXPECT_EQ(CountOps("profile"), 2);
    // The user's profile has to be there when the request completes.
    OpenSession();
    Finish("profile", TavFacebookRequest::kDone);
    // Two frames: one to take in the finished profile request, and by the next the friends request
    // that depends on it has run.
    Frame(1041);
    Frame(1042);
    EXPECT_EQ(CountOps("friends"), 1);
    EXPECT_EQ(CountOps("scores"), 0);
    // The fake's friend list is filled by hand, as finishing the request only changes its state.
    F().friends.push_back(std::make_unique<TavFacebookProfile>());
    F().friends.back()->id.AssignCString("2001");
    Finish("friends", TavFacebookRequest::kDone);
    Frame(1043);
    Frame(1044);
    EXPECT_EQ(CountOps("scores"), 1);
    // Profile and friends then stop.
    Frame(5000);
    // Almost 4000 seconds later, far beyond the 40 second retry, the counts are unchanged: success
    // ends these two requests for good.
    EXPECT_EQ(CountOps("profile"), 2);
    EXPECT_EQ(CountOps("friends"), 1);
}

TEST_F(FacebookTest, WithTheProfileAlreadyLoadedFriendsAndScoresRun)
{
    Start(R"({"Enabled":true})");
    OpenSession();
    // With the user and a friend already there, the scores request does not have to wait for the
    // other two.
    F().friends.push_back(std::make_unique<TavFacebookProfile>());
    F().friends.back()->id.AssignCString("2001");
    Frame(1000);
    Frame(1001);
    EXPECT_EQ(CountOps("profile"), 0);
    EXPECT_EQ(CountOps("scores"), 1);
    // With the friend list still to come, the friends request runs first.
    SocialNetworkingManager::Deinitialise();
    F().facebook.clear();
    // The user and the open session stay as they are; just the friend list is missing in the
    // second half.
    F().friends.clear();
    Start(R"({"Enabled":true})");
    Frame(2000);
    Frame(2001);
    EXPECT_EQ(CountOps("profile"), 0);
    EXPECT_EQ(CountOps("friends"), 1);
    EXPECT_EQ(CountOps("scores"), 0);
}

TEST_F(FacebookTest, TheSameStoryQueuedTwiceWhileWaitingKeepsOne)
{
    Start(R"({"Enabled":true})");
    OpenAndSettle(1000);
    // Holding the queue back keeps the first story waiting, which is what the second is compared
    // with.
    F().user.reset(); // without a profile the queue waits
    SocialNetworkingManager::PublishOpenGraphStory(kPostGotLevel, "TXT_A", false, nullptr);
    SocialNetworkingManager::PublishOpenGraphStory(kPostGotLevel, "TXT_A", false, nullptr);
    Frame(1002);
    EXPECT_EQ(Facebook::GetSharingQueueCount(), 1);
    OpenSession();
    Frame(1003); // the story becomes current
    EXPECT_EQ(Facebook::GetCurrentSharingKind(), Facebook::kShareStory);
    SocialNetworkingManager::PublishOpenGraphStory(kPostGotLevel, "TXT_A", false, nullptr);
    // The new story equals the one under way, yet it is queued: duplicates are looked for among
    // the waiting requests, not against the current one.
    EXPECT_EQ(Facebook::GetSharingQueueCount(), 1);
}

TEST_F(FacebookTest, APageLikeWithUserLikesOpensThePageElseWaitsForThePermission)
{
    Start(kFacebookSection);
    OpenAndSettle(999);
    F().events.clear();
    Facebook::LikePage();
    // OpenAndSettle(999) ended at 1000, so this is the first frame that can take up the like.
    Frame(1001);
    EXPECT_TRUE(Facebook::IsWaitingForPermission());
    EXPECT_EQ(Facebook::GetQueuedSharingKind(0), Facebook::kSharePageLike);
    EXPECT_EQ(F().LastFacebook("new permissions")->detail, "user_likes FBSessionDefaultAudienceFriends");
    // Another frame while the permission request is pending neither runs the like nor loses it.
    Frame(1002);
    EXPECT_EQ(Facebook::GetQueuedSharingKind(0), Facebook::kSharePageLike);
    EXPECT_TRUE(F().Calls("open").empty());
    // A like check finds the page liked: "user_likes" counts as granted.
    auto* likes = F().LastFacebook("likes");
    // The cast holds for "likes" records alone, since page-like checks use the record type that
    // carries the flag. The flag is set along with the state, before the frame that reads both.
    static_cast<TavFacebookResultRequest*>(likes->record)->resultFlag = 1;
    likes->record->state = TavFacebookRequest::kDone;
    Frame(1003);
    EXPECT_TRUE(Facebook::IsPermissionGranted(Facebook::kPermissionUserLikes));
    // The grant alone does not release the held like; the end of the permission request does.
    EXPECT_TRUE(Facebook::IsWaitingForPermission());
    // The permission request ends: the held like runs, opens the page and
    // succeeds on the next frame.
    Finish("new permissions", TavFacebookRequest::kDone);
    Frame(1004);
    EXPECT_FALSE(Facebook::IsWaitingForPermission());
    EXPECT_EQ(F().Calls("open"), (std::vector<std::string>{"open https://www.facebook.com/111"}));
    // Opening the page and reporting success fall on different frames, so the event is not there
    // yet.
    EXPECT_EQ(F().CountEvents(129), 0);
    Frame(1005);
    EXPECT_EQ(F().eventTexts.back(), "129 0");
}

TEST_F(FacebookTest, APhotoReplyWithAnIdChainsAStory)
{
    const struct {
        const char* reply;
        int32_t stories;
    } cases[] = {{R"({"id":"777","source":"https://img/777.jpg"})", 1}, {R"({"post":"x"})", 0}, {"not json", 0}};
    // A story follows when the reply has an id. Valid JSON without one, or text that is not JSON,
    // ends with the photo itself.
    for (const auto& c : cases) {
        SocialNetworkingManager::Deinitialise();
        Facebook::ResetForTesting();
        // Given again after the reset, because the pointer to the test's engine is part of the
        // module's state.
        Facebook::SetEngine(&socialtest::FakeFacebook());
        F().facebook.clear();
        Start(R"({"Enabled":true})");
        OpenAndSettle(999);
        Facebook::PublishImage(kPostTookPhoto, "DOCUMENTS:Screens/0_share.jpg", true, "TXT_T", nullptr);
        Frame(1001);
        ASSERT_NE(F().LastFacebook("photo"), nullptr);
        // The part after the bar is empty: the upload carries no text.
        EXPECT_EQ(F().LastFacebook("photo")->detail, "DOCUMENTS:Screens/0_share.jpg|");
        Finish("photo", TavFacebookRequest::kDone, c.reply);
        Frame(1002);
        EXPECT_EQ(Facebook::GetSharingQueueCount(), c.stories) << c.reply;
        if (c.stories) {
            Frame(1003);
            // The link is the web page of id 777 and the image is the reply's "source". The title
            // is the one given to PublishImage, and with no description given the default text is
            // used.
            EXPECT_EQ(F().LastFacebook("story")->detail,
                      "bumblotumbo|||https://www.facebook.com/777|TXT_T|TXT_DEFAULT_POST_DESCRIPTION|"
                      "https://img/777.jpg");
        }
    }
}

TEST_F(FacebookTest, AFailedStoryPostsFailureTwiceOtherKindsOnce)
{
    const struct {
        int32_t kind;
        int32_t failures;
    } cases[] = {{Facebook::kShareStory, 2}, {Facebook::kShareWall, 1}, {Facebook::kShareScore, 1}};
    for (const auto& c : cases) {
        SocialNetworkingManager::Deinitialise();
        Facebook::ResetForTesting();
        Facebook::SetEngine(&socialtest::FakeFacebook());
        F().facebook.clear();
        F().events.clear();
        Start(R"({"Enabled":true})");
        OpenAndSettle(999);
        // Opening the session may have posted events of its own, and the count below must hold
        // just those of the failure.
        F().events.clear();
        if (c.kind == Facebook::kShareStory)
            Facebook::PublishOpenGraphStory(kPostGotLevel, "TXT_A", nullptr, nullptr, false, nullptr, nullptr);
        else if (c.kind == Facebook::kShareWall)
            Facebook::PostToUserWall(kPostInvite, nullptr, nullptr);
        else
            Facebook::PublishScore(3);
        Frame(1001);
        // Takes the newest recorded call as the request under test, so nothing else may be issued
        // after it in that frame.
        F().facebook.back().record->state = TavFacebookRequest::kFailed;
        Frame(1002);
        EXPECT_EQ(F().CountEvents(130), c.failures) << c.kind;
    }
}

TEST_F(FacebookTest, SharingErrorsAskForThePermissionOrDropTheQueue)
{
    // The first and last cases have the same error and differ in the interactive flag: a request
    // made by the player asks for the permission and is kept, the other posts failure 130 and is
    // dropped. In the third case the offline text wins over the cancelled login, the reverse of
    // the order for login errors.
    const struct {
        const char* name;
        bool interactive;
        const char* error;
        const char* permission; // asked for, or null
        const char* popup;      // shown, or null
        int32_t failures;       // events 130
        int32_t queuedAfter;    // requests left one frame later
    } cases[] = {
        {"missing permission", true, R"({"fberrorCategory":"FBErrorCategoryPermissions"})",
         "photo_upload FBSessionDefaultAudienceFriends", nullptr, 0, 1},
        {"offline", true, "The Internet connection appears to be offline.", nullptr,
         "popup popup_fb_login|TXT_FACEBOOK|TXT_ERROR_OFFLINE", 0, 0},
        {"offline beside a cancelled login", true,
         R"(The Internet connection appears to be offline. "com.facebook.sdk:ErrorLoginFailedReason":)"
         R"("com.facebook.sdk:SystemLoginCancelled")",
         nullptr, "popup popup_fb_login|TXT_FACEBOOK|TXT_ERROR_OFFLINE", 0, 0},
        {"not interactive", false, R"({"fberrorCategory":"FBErrorCategoryPermissions"})", nullptr, nullptr, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SocialNetworkingManager::Deinitialise();
        Facebook::ResetForTesting();
        Facebook::SetEngine(&socialtest::FakeFacebook());
        F().facebook.clear();
        F().calls.clear();
        F().queuedPopups.clear();
        Start(R"({"Enabled":true})");
        OpenAndSettle(999);
        F().events.clear();
        Facebook::PublishImage(kPostTookPhoto, "x.jpg", c.interactive, nullptr, nullptr);
        Frame(1001);
        Finish("photo", TavFacebookRequest::kFailed, c.error);
        Frame(1002);
        EXPECT_EQ(F().CountEvents(130), c.failures);
        const auto* asked = F().LastFacebook("new permissions");
        // Asking for nothing is compared as an empty string, so one check covers both outcomes.
        EXPECT_EQ(asked ? asked->detail : std::string(), c.permission ? c.permission : "");
        EXPECT_EQ(F().Calls("popup"), c.popup ? std::vector<std::string>{c.popup} : std::vector<std::string>{});
        Frame(1003);
        // In the permission case the photo is still queued one frame later, held until the
        // permission request ends; in the others the queue is empty.
        EXPECT_EQ(Facebook::GetSharingQueueCount(), c.queuedAfter);
    }
}

TEST_F(FacebookTest, PublishScoreWithTheSessionClosedQueuesNothing)
{
    Start(R"({"Enabled":true})");
    Facebook::PublishScore(7);
    EXPECT_EQ(Facebook::GetSharingQueueCount(), 0);
    // A closed session queues only interactive uploads, and logs in.
    EXPECT_EQ(Facebook::PublishImage(kPostTookPhoto, "x.jpg", false, nullptr, nullptr), 0);
    // The result tells whether the upload was accepted: 1 here, against 0 for the same upload when
    // not interactive.
    EXPECT_EQ(Facebook::PublishImage(kPostTookPhoto, "x.jpg", true, nullptr, nullptr), 1);
    EXPECT_EQ(Facebook::GetSharingQueueCount(), 1);
    // Counted after both uploads, so it also shows that the refused one did not start a login.
    EXPECT_EQ(CountOps("login"), 1);
}

} // namespace
