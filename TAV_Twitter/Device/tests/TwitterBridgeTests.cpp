/*
 * Drives the Twitter bridge through a fake client that records each call together with its
 * completion handler, so a test decides when and how a request ends. The fixture installs the fake
 * and starts the bridge; a test then starts a request on a record it owns, fires the stored
 * handler and reads the state and result back from that record. The bridge's account and pending
 * slots are global to it, so what one request leaves behind decides whether the next is accepted.
 */
#include "TwitterBridge.h"

#include "FakeSocialClients.h"
#include "TavAppCallback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace social = platform::social;

namespace {

class TwitterBridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The client goes in before init, and TearDown undoes the two steps in reverse, so the
        // fake is in place for as long as the bridge runs.
        TwitterBridgeSetClient(&m_fake);
        TwitterBridgeInit();
    }

    void TearDown() override
    {
        TwitterBridgeShutdown();
        // m_fake dies with the fixture while the bridge's setting outlives it, so the pointer is
        // cleared here.
        TwitterBridgeSetClient(nullptr);
    }

    // Plays a whole access request: start it, answer with one account, check that the bridge now
    // has it. It adds one entry to accessCalls, which later counts must include. A failed ASSERT
    // returns from this helper only.
    void GrantAccount()
    {
        TwitterBridgeRequest access;
        ASSERT_EQ(TwitterRequestAccess(access), 1);
        m_fake.accessCalls.back()(true, {social::TwitterAccount{"player", "secret"}});
        ASSERT_EQ(access.GetState(), TwitterBridgeRequest::kDone);
        ASSERT_TRUE(TwitterBridgeHasAccount());
    }

    social::FakeTwitterClient m_fake;
};

TEST(TwitterFollowingTest, OnlyTheExactWordInTheFirstEntry)
{
    // 1 means the word was found, 0 a well-formed list without it, -1 text that is not a complete
    // JSON list. "followings" gives 0 because whole strings are compared, and a match in the
    // second entry gives 0 because only the first is looked at.
    const std::pair<const char*, int32_t> cases[] = {
        {R"([{"connections":["following"]}])", 1},
        {R"([{"connections":["followed_by","following"]}])", 1},
        {R"([{"connections":["followings","following_requested"]}])", 0},
        {R"([{"connections":["Following"]}])", 0},
        {R"([{"connections":"following"}])", 0},
        {R"([{"other":["following"]}])", 0},
        {R"([{"connections":[]},{"connections":["following"]}])", 0},
        {R"([["following"]])", 0},
        {"[]", 0},
        {R"({"connections":["following"]})", -1},
        {R"([{"connections":["following"])", -1},
        {"", -1},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TwitterParseFollowing(text, std::strlen(text)), expected) << text;
}

TEST_F(TwitterBridgeTest, NoAccountRefusesLookupAndFollow)
{
    TwitterBridgeRequest lookup;
    TwitterBridgeRequest follow;
    EXPECT_EQ(TwitterLookupFollowing(lookup, TavStringT("tumbo")), 0);
    EXPECT_EQ(TwitterFollow(follow, TavStringT("tumbo")), 0);
    // A refused call returns 0 and leaves the record in its starting state, so the caller has
    // nothing to wait for.
    EXPECT_EQ(lookup.GetState(), 0);
    EXPECT_EQ(follow.GetState(), 0);
    EXPECT_TRUE(m_fake.requests.empty());

    TwitterBridgeRequest access;
    ASSERT_EQ(TwitterRequestAccess(access), 1);
    // Access granted with an empty account list still counts as a failure.
    m_fake.accessCalls.back()(true, {});
    EXPECT_EQ(access.GetState(), TwitterBridgeRequest::kFailed);
    EXPECT_FALSE(TwitterBridgeHasAccount());
}

TEST_F(TwitterBridgeTest, OnePendingRequestPerKind)
{
    GrantAccount();
    TwitterBridgeRequest first;
    TwitterBridgeRequest second;
    TwitterBridgeRequest follow;
    ASSERT_EQ(TwitterLookupFollowing(first, TavStringT("tumbo")), 1);
    // The first lookup is still unanswered, so its slot is taken; the follow below starts all the
    // same because it has a slot of its own.
    EXPECT_EQ(TwitterLookupFollowing(second, TavStringT("tumbo")), 0);
    EXPECT_EQ(second.GetState(), 0);
    EXPECT_EQ(TwitterFollow(follow, TavStringT("tumbo")), 1);
    ASSERT_EQ(m_fake.requests.size(), 2u);
    EXPECT_EQ(m_fake.requests[0].method, "GET");
    // Only the path is matched, so the host is left open; the parameters are compared with their
    // order.
    EXPECT_NE(m_fake.requests[0].url.find("/1.1/friendships/lookup.json"), std::string::npos);
    EXPECT_EQ(m_fake.requests[0].parameters,
              (std::vector<std::pair<std::string, std::string>>{{"screen_name", "tumbo"}}));
    EXPECT_EQ(m_fake.requests[0].account, "player");
    EXPECT_EQ(m_fake.requests[1].method, "POST");
    EXPECT_NE(m_fake.requests[1].url.find("/1.1/friendships/create.json"), std::string::npos);
    EXPECT_EQ(m_fake.requests[1].parameters,
              (std::vector<std::pair<std::string, std::string>>{{"screen_name", "tumbo"}, {"follow", "true"}}));
}

TEST_F(TwitterBridgeTest, LookupOutcomes)
{
    GrantAccount();
    struct Case {
        bool answered;
        int status;
        const char* body;
        int32_t state;
        int32_t result;
    };
    // The 404 row carries a body that would parse as 1, yet expects state 2 and result 0: the
    // status must be checked before the body counts.
    const Case cases[] = {
        {true, 200, "[]", 4, 0},
        {true, 200, R"([{"connections":["followings"]}])", 4, 0},
        {true, 200, R"([{"connections":["none","following"]}])", 4, 1},
        // Anything but a 200 lookup list is asked again later.
        {true, 404, R"([{"connections":["following"]}])", 2, 0},
        {true, 429, "", 2, 0},
        {true, 200, R"([{"connections":["following"])", 2, 0},
        {true, 200, R"({"connections":["following"]})", 2, 0},
        {false, 0, "", 2, 0},
    };
    for (const Case& c : cases) {
        // Clearing makes requests[0] this round's request. The new lookup is accepted only if the
        // answer in the round before freed the slot.
        m_fake.requests.clear();
        TwitterBridgeRequest lookup;
        ASSERT_EQ(TwitterLookupFollowing(lookup, TavStringT("tumbo")), 1);
        EXPECT_EQ(lookup.GetState(), 1);
        m_fake.requests[0].handler(c.answered, c.status, c.body);
        EXPECT_EQ(lookup.GetState(), c.state) << c.status << " " << c.body;
        EXPECT_EQ(lookup.GetResult(), c.result) << c.status << " " << c.body;
    }
}

TEST_F(TwitterBridgeTest, FollowOutcomes)
{
    GrantAccount();
    const std::pair<int, int32_t> cases[] = {{200, 4}, {403, 2}, {0, 2}};
    for (const auto& [status, state] : cases) {
        m_fake.requests.clear();
        TwitterBridgeRequest follow;
        ASSERT_EQ(TwitterFollow(follow, TavStringT("tumbo")), 1);
        // Status 0 stands for no answer at all, so the handler gets false as its first argument.
        m_fake.requests[0].handler(status != 0, status, "{}");
        EXPECT_EQ(follow.GetState(), state) << status;
    }
}

TEST_F(TwitterBridgeTest, ARecordGoneWhilePendingIsNotWritten)
{
    GrantAccount();
    {
        // The record is destroyed at the end of this block while its request is pending. The late
        // answer must then skip the record but still release the slot, which the second lookup
        // proves.
        TwitterBridgeRequest lookup;
        ASSERT_EQ(TwitterLookupFollowing(lookup, TavStringT("tumbo")), 1);
    }
    m_fake.requests[0].handler(true, 200, R"([{"connections":["following"]}])"); // ASan catches a write
    TwitterBridgeRequest next;
    EXPECT_EQ(TwitterLookupFollowing(next, TavStringT("tumbo")), 1) << "the slot is free again";
}

TEST_F(TwitterBridgeTest, TweetSheet)
{
    TwitterBridgeRequest sheet;
    // No account is granted in this test: the sheet opens without one.
    ASSERT_EQ(TwitterShowTweetSheet(sheet, TavStringT("I scored 10"), TavStringT(""), nullptr), 1);
    TwitterBridgeRequest second;
    EXPECT_EQ(TwitterShowTweetSheet(second, TavStringT("x"), TavStringT(""), nullptr), 0);
    ASSERT_EQ(m_fake.sheets.size(), 1u);
    // The text and the link are joined by a space, which stays even when the link is empty.
    EXPECT_EQ(m_fake.sheets[0].text, "I scored 10 ");
    m_fake.sheets[0].handler(0);
    EXPECT_EQ(sheet.GetState(), TwitterBridgeRequest::kCancelled);

    TwitterBridgeRequest done;
    ASSERT_EQ(TwitterShowTweetSheet(done, TavStringT("Play"), TavStringT("https://example.com"), nullptr), 1);
    // Index 1, because the refused second sheet never reached the client.
    EXPECT_EQ(m_fake.sheets[1].text, "Play https://example.com");
    m_fake.sheets[1].handler(1);
    EXPECT_EQ(done.GetState(), TwitterBridgeRequest::kDone);

    m_fake.canSendTweet = false;
    TwitterBridgeRequest refused;
    EXPECT_EQ(TwitterShowTweetSheet(refused, TavStringT("x"), TavStringT(""), nullptr), 0);
    EXPECT_EQ(refused.GetState(), 0);
}

TEST_F(TwitterBridgeTest, ForegroundKeepsTheAccountWhenTheListIsEmpty)
{
    GrantAccount();
    TavAppCallbackData data;
    TavAppCallback::Call(kTavAppEventEnteringForeground, &data);
    // One call from GrantAccount and one made by the foreground event.
    ASSERT_EQ(m_fake.accessCalls.size(), 2u);
    // Unlike a request the game starts itself, this refresh may come back empty without costing
    // the player the account.
    m_fake.accessCalls.back()(true, {});
    EXPECT_TRUE(TwitterBridgeHasAccount());
    TwitterBridgeShutdown();
    TavAppCallback::Call(kTavAppEventEnteringForeground, &data);
    EXPECT_EQ(m_fake.accessCalls.size(), 2u) << "not listening after shutdown";
    TwitterBridgeInit();
    // A new init starts without an account, although one was held until the shutdown.
    EXPECT_FALSE(TwitterBridgeHasAccount());
}

} // namespace
