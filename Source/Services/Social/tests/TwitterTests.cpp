// Twitter over a fake bridge and an injected clock: lookups and their
// timing, follows, tweets and their outcomes, requests cleared while their
// bridge operation is pending.

#include "SocialTestKit.h"

#include "SocialData.h"

#include <gtest/gtest.h>

namespace {

using socialtest::F;

// One account, so one lookup per round, and a reward of 70 coins for following, which the follow
// test expects to be paid.
constexpr const char* kTwitterSection = R"({"Enabled":true,"Tw accounts":["tumbo"],"Incentives":[)"
                            R"({"action":"tw_follow","type":"coins","amount":70}]})";

class TwitterTest : public socialtest::SocialFixture {
protected:
    void SetUp() override
    {
        SocialFixture::SetUp();
        // Only "invite" has a link; the repair test relies on it to show which of the two texts
        // was used.
        WriteResource("Media/Social/twitterPostData.json",
                      R"({"invite":{"tweet":"TXT_TWEET_INVITE","link_url":"http://invite.link"},)"
                      R"("picture":{"tweet":"TXT_TWEET_PICTURE"}})");
    }
    // One frame at that second of the resume clock.
    static void Frame(int64_t second)
    {
        // The clock is set before Update, so the manager already sees that second in this frame.
        F().resume = second;
        SocialNetworkingManager::Update();
    }
    // Ends the bridge operation with that index, counted in order of recording. The manager reacts
    // on the next Frame. For a lookup, result 1 means the account is followed. A wrong index
    // throws and fails the test.
    static void Complete(int32_t call, int32_t state, uint8_t result = 0)
    {
        F().twitter.at(static_cast<size_t>(call)).record->result = result;
        F().twitter.at(static_cast<size_t>(call)).record->state = state;
    }
    // An operation without a text keeps the space, so access is listed as "access ".
    static std::vector<std::string> Ops()
    {
        std::vector<std::string> ops;
        for (const auto& c : F().twitter)
            ops.push_back(c.op + " " + c.text);
        return ops;
    }
};

TEST_F(TwitterTest, ALookupComesAgain120SecondsAfterAFailureAnd600AfterASuccess)
{
    const struct {
        int32_t outcome;
        int64_t notYet;
        int64_t again;
    } cases[] = {{TwitterBridgeRequest::kFailed, 1119, 1120}, {TwitterBridgeRequest::kDone, 1599, 1600}};
    // The wait counts from the second the lookup started, 1000, and not from 1001, when its
    // outcome was handled: 1000 + 120 = 1120 and 1000 + 600 = 1600. The second before each must
    // still show one lookup.
    for (const auto& c : cases) {
        SocialNetworkingManager::Deinitialise();
        // Cleared with the manager shut down, so that index 0 is this case's own lookup.
        F().twitter.clear();
        Start(kTwitterSection);
        Frame(1000);
        ASSERT_EQ(Ops(), (std::vector<std::string>{"lookup tumbo"}));
        Complete(0, c.outcome);
        Frame(1001);
        Frame(c.notYet);
        EXPECT_EQ(F().twitter.size(), 1u) << c.outcome;
        Frame(c.again);
        EXPECT_EQ(Ops(), (std::vector<std::string>{"lookup tumbo", "lookup tumbo"})) << c.outcome;
    }
}

TEST_F(TwitterTest, TwoAccountsAreLookedUpOneAfterTheOther)
{
    Start(R"({"Enabled":true,"Tw accounts":["tumbo","maker"]})");
    Frame(10);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"lookup tumbo"}));
    // The second account waits in the queue while the first lookup is pending.
    EXPECT_EQ(Twitter::GetQueuedCount(), 1);
    Complete(0, TwitterBridgeRequest::kDone, 1);
    Frame(11);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"lookup tumbo", "lookup maker"}));
    EXPECT_TRUE(socialtest::RecordingHooks().SocialRecord()->HasFollowed("tumbo"));
    EXPECT_TRUE(Twitter::IsAccountFollowed(0));
    // Without an account on the device nothing counts as followed, whatever the last lookup said.
    F().twitterAccount = false;
    EXPECT_FALSE(Twitter::IsAccountFollowed(0));
}

TEST_F(TwitterTest, RefusedAccessShowsOnePopupAndNoFollow)
{
    Start(kTwitterSection);
    // Queues the wish to follow. Access is asked for first, and the follow starts only if it is
    // granted.
    Twitter::RequestFollow(0);
    Frame(-1000); // no lookup due yet: the clock reads before the first one
    ASSERT_EQ(Ops(), (std::vector<std::string>{"access "}));
    Complete(0, TwitterBridgeRequest::kFailed);
    Frame(-999);
    // One more frame shows that the refusal is handled once, with no second pop-up and no late
    // follow.
    Frame(-998);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"access "}));
    EXPECT_EQ(F().Calls("popup"), (std::vector<std::string>{"popup popup_tw|TXT_TWITTER|TXT_TWITTER_NOT_GRANTED"}));
}

TEST_F(TwitterTest, ASuccessfulFollowSetsTheFlagLooksUpNextFrameAndPays)
{
    Start(kTwitterSection);
    Frame(0);
    // Result 0 says the account is not followed yet, so the flag checked later can come only from
    // the follow.
    Complete(0, TwitterBridgeRequest::kDone, 0);
    Frame(1);
    F().calls.clear();
    Twitter::RequestFollow(0);
    Frame(2); // access starts
    Complete(1, TwitterBridgeRequest::kDone);
    Frame(3); // access done, follow starts
    ASSERT_EQ(Ops(), (std::vector<std::string>{"lookup tumbo", "access ", "follow tumbo"}));
    Complete(2, TwitterBridgeRequest::kDone);
    Frame(4);
    EXPECT_TRUE(Twitter::IsAccountFollowed(0));
    EXPECT_TRUE(socialtest::RecordingHooks().SocialRecord()->HasFollowed("tumbo"));
    EXPECT_EQ(F().Calls("coins"), (std::vector<std::string>{"coins 70 3"}));
    // The last lookup started at second 0 and would not be due before 600; the follow brings the
    // next one forward to this frame.
    Frame(5);
    EXPECT_EQ(Ops().back(), "lookup tumbo");
    EXPECT_TRUE(F().Calls("popup").empty());
}

TEST_F(TwitterTest, TheRepairTweetUsesTheInviteTextAndCompletesTheRepair)
{
    Start(kTwitterSection);
    Frame(0);
    Complete(0, TwitterBridgeRequest::kDone);
    Frame(1);
    // A photo index of -1 means no picture is attached.
    SocialNetworkingManager::SharePhotoOnTwitter(kPostFix, nullptr, -1);
    Frame(2);
    ASSERT_EQ(F().twitter.size(), 2u);
    EXPECT_EQ(F().twitter[1].op, "sheet");
    EXPECT_EQ(F().twitter[1].text, "TXT_TWEET_INVITE");
    EXPECT_EQ(F().twitter[1].link, "http://invite.link");
    // The state is 3 while the sheet is up and falls back to 2 once its outcome is handled.
    EXPECT_EQ(Twitter::GetState(), 3);
    // A second share while the sheet is up is refused as failed.
    SocialNetworkingManager::SharePhotoOnTwitter(kPostInvite, nullptr, -1);
    EXPECT_EQ(F().Calls("share result"), (std::vector<std::string>{"share result 1"}));
    Complete(1, TwitterBridgeRequest::kDone);
    Frame(3);
    EXPECT_EQ(F().Calls("inventory"), (std::vector<std::string>{"inventory invite sent"}));
    EXPECT_EQ(F().eventTexts.back(), "132 5");
    EXPECT_EQ(Twitter::GetState(), 2);
}

TEST_F(TwitterTest, TweetOutcomesGiveTheirResultsAndEvents)
{
    // Shares with photo 0 report a result to the photo screen, while those with -1 do not and show
    // a pop-up on failure. Cancelling never shows one. Event 132 means sent and 133 not sent.
    const struct {
        int32_t photo;
        int32_t outcome;
        const char* result;
        const char* event;
        const char* popup;
    } cases[] = {
        {0, TwitterBridgeRequest::kCancelled, "share result 1", "133 2", nullptr},
        {0, TwitterBridgeRequest::kDone, "share result 0", "132 2", nullptr},
        {-1, TwitterBridgeRequest::kFailed, nullptr, "133 2", "popup popup_social_error|TXT_TWITTER|TXT_SHARING_ERROR_RETRY"},
        {-1, TwitterBridgeRequest::kCancelled, nullptr, "133 2", nullptr},
    };
    for (const auto& c : cases) {
        SocialNetworkingManager::Deinitialise();
        F().twitter.clear();
        F().calls.clear();
        // Pop-up names stay used until cleared, so one from an earlier case would hide the same
        // pop-up in a later one.
        F().queuedPopups.clear();
        Start(kTwitterSection);
        // Far before the first lookup is due, which leaves the sheet as the single recorded
        // operation, at index 0.
        F().resume = -10000; // no lookup in the way
        SocialNetworkingManager::SharePhotoOnTwitter(kPostPicture, nullptr, c.photo);
        SocialNetworkingManager::Update();
        ASSERT_EQ(F().twitter.size(), 1u);
        EXPECT_EQ(F().twitter[0].image, c.photo == 0 ? "DOCUMENTS:Screens/0_share.jpg" : "");
        EXPECT_EQ(F().twitter[0].text, "TXT_TWEET_PICTURE");
        Complete(0, c.outcome);
        SocialNetworkingManager::Update();
        EXPECT_EQ(F().Calls("share result"),
                  c.result ? std::vector<std::string>{c.result} : std::vector<std::string>{});
        EXPECT_EQ(F().eventTexts.back(), c.event);
        EXPECT_EQ(F().Calls("popup"), c.popup ? std::vector<std::string>{c.popup} : std::vector<std::string>{});
    }
}

TEST_F(TwitterTest, ASheetThatCannotOpenEndsAsNotSent)
{
    Start(kTwitterSection);
    F().resume = -10000;
    // The fake then returns 0 and records no operation, so there is nothing to complete; the
    // manager has to end the tweet by itself, with the same result and event as a cancelled one.
    F().sheetOpens = false;
    SocialNetworkingManager::SharePhotoOnTwitter(kPostPicture, nullptr, 0);
    SocialNetworkingManager::Update();
    SocialNetworkingManager::Update();
    EXPECT_EQ(F().Calls("popup"),
              (std::vector<std::string>{"popup popup_twnoaccount|TXT_TWITTER|TXT_TWITTER_NOT_LOGGED_IN"}));
    EXPECT_EQ(F().Calls("share result"), (std::vector<std::string>{"share result 1"}));
    EXPECT_EQ(F().eventTexts.back(), "133 2");
}

TEST_F(TwitterTest, ARequestClearedWhilePendingIsNeverHandledAndOutlivesItsOperation)
{
    Start(kTwitterSection);
    Frame(0);
    ASSERT_EQ(F().twitter.size(), 1u);
    // The request stops being current at once, but its record is set aside, since the bridge still
    // holds the address.
    Twitter::ClearRequests(true);
    EXPECT_FALSE(Twitter::HasCurrentRequest());
    EXPECT_EQ(Twitter::GetRetiredCount(), 1);
    // The bridge completes the operation into the record it was given: the
    // record is still there (a freed one would stop the sanitised run).
    Complete(0, TwitterBridgeRequest::kDone, 1);
    // The first Update after completion lets the retired record go. Had result 1 been handled,
    // "tumbo" would now be marked as followed.
    Frame(1);
    EXPECT_EQ(Twitter::GetRetiredCount(), 0);
    EXPECT_FALSE(socialtest::RecordingHooks().SocialRecord()->HasFollowed("tumbo"));
    EXPECT_TRUE(F().Calls("settings").empty());
    // A "Social" section with new accounts clears a pending request the same
    // way; one without accounts keeps everything.
    Frame(700);
    ASSERT_EQ(F().twitter.size(), 2u);
    ApplySection(R"({"Enabled":true})");
    EXPECT_TRUE(Twitter::HasCurrentRequest());
    ApplySection(R"({"Enabled":true,"Tw accounts":["other"]})");
    EXPECT_FALSE(Twitter::HasCurrentRequest());
    EXPECT_EQ(Twitter::GetRetiredCount(), 1);
    // Shutting down drops retired records even when their operation never ended, so the second
    // call must not be completed after this.
    SocialNetworkingManager::Deinitialise();
    EXPECT_EQ(Twitter::GetRetiredCount(), 0);
}

} // namespace
