// The Twitter bridge over the sandbox client against the stand-in server.

#include "MainQueue.h"
#include "ServicesServer.h"
#include "SocialSettings.h"
#include "TempDir.h"
#include "TwitterBridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace twitter_against_server {
namespace {

using tav_services_server::EndpointScript;
using tav_services_server::ServicesServer;
namespace social = platform::social;

// Starts each test with a running server, settings that point at it and an account already
// granted, since lookups and follows are refused without one.
class TwitterAgainstServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The queue is shared by the process, so work left by an earlier test is dropped first.
        platform::shell::MainQueue::Clear();
        std::filesystem::create_directories(m_temp.Path() / "social");
        // The account follows "friend" and nobody else at the start; the tests count on "tumbo"
        // being unknown.
        std::ofstream(m_temp.Path() / "social" / "twitter.json") << R"({"following":["friend"]})";
        tav_services_server::ServerSettings server;
        server.dataFolder = m_temp.Str();
        ASSERT_TRUE(m_server.Start(server));
        social::Settings settings;
        settings.twitterURL = m_server.GetBaseURL();
        settings.twitterAccount = "player";
        settings.twitterToken = "tw-secret-0123";
        settings.timeoutSeconds = 2;
        social::SetSettings(settings);
        // Null selects the sandbox client, which reaches the server through the settings above.
        TwitterBridgeSetClient(nullptr);
        TwitterBridgeInit();
        TwitterBridgeRequest access;
        ASSERT_EQ(TwitterRequestAccess(access), 1);
        ASSERT_TRUE(Wait(access));
        ASSERT_TRUE(TwitterBridgeHasAccount());
    }

    void TearDown() override
    {
        // The bridge shuts down first, so completions still queued run in the loop below with
        // outdated tickets and write nothing.
        TwitterBridgeShutdown();
        m_server.Stop();
        for (int i = 0; i < 20; ++i)
            platform::shell::MainQueue::RunPending();
        social::SetSettings(social::Settings());
    }

    // Runs the main queue until the record leaves state 1 (bounded).
    static bool Wait(const TwitterBridgeRequest& request)
    {
        // At most 1000 rounds of 5 ms, so about 5 seconds of sleeping, which leaves room for the 2
        // second request timeout.
        for (int i = 0; i < 1000 && request.GetState() == TwitterBridgeRequest::kPending; ++i) {
            platform::shell::MainQueue::RunPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return request.GetState() != TwitterBridgeRequest::kPending;
    }

    int32_t Lookup(const char* name, int32_t* outResult = nullptr)
    {
        TwitterBridgeRequest lookup;
        // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. A
        // refused lookup stays idle, so Wait returns at once.
        EXPECT_EQ(TwitterLookupFollowing(lookup, TavStringT(name)), 1);
        EXPECT_TRUE(Wait(lookup));
        if (outResult)
            *outResult = lookup.GetResult();
        return lookup.GetState();
    }

    tavtest::TempDir m_temp;
    ServicesServer m_server;
};

TEST_F(TwitterAgainstServer, LookupAndFollow)
{
    int32_t result = -1;
    EXPECT_EQ(Lookup("friend", &result), TwitterBridgeRequest::kDone);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Lookup("tumbo", &result), TwitterBridgeRequest::kDone);
    EXPECT_EQ(result, 0);
    TwitterBridgeRequest follow;
    ASSERT_EQ(TwitterFollow(follow, TavStringT("tumbo")), 1);
    ASSERT_TRUE(Wait(follow));
    EXPECT_EQ(follow.GetState(), TwitterBridgeRequest::kDone);
    // The same question gave 0 before the follow, so the 1 now shows that the server recorded it.
    EXPECT_EQ(Lookup("tumbo", &result), TwitterBridgeRequest::kDone);
    EXPECT_EQ(result, 1);
    std::ifstream log(m_temp.Path() / "requests.log");
    std::stringstream text;
    text << log.rdbuf();
    // The account token must not turn up in the server's request log.
    EXPECT_EQ(text.str().find("tw-secret-0123"), std::string::npos);
}

TEST_F(TwitterAgainstServer, HostileRepliesEndFailed)
{
    const std::string good = R"([{"screen_name":"friend","connections":["following"]}])";
    EndpointScript truncated;
    truncated.body = good;
    // Cuts the body to [{"screen_na, which does not parse, so the parser answers -1.
    truncated.truncateAt = 12;
    EndpointScript dropped;
    dropped.dropAfterHeaders = true;
    EndpointScript slow;
    slow.body = good;
    // The 54 byte body would need over 13 seconds at this rate, well past the 2 second timeout.
    slow.dripBytesPerSecond = 4;
    EndpointScript wrongTypes;
    // Valid JSON, but an object at the root where the parser wants an array.
    wrongTypes.body = R"({"screen_name":"friend"})";
    EndpointScript notFound;
    notFound.status = 404;
    EndpointScript limited;
    limited.status = 429;
    for (const EndpointScript& script : {truncated, dropped, slow, wrongTypes, notFound, limited}) {
        m_server.Script("twitter", script);
        // Each round is a new lookup, which also shows that a failure frees the slot; otherwise
        // the second would be refused.
        EXPECT_EQ(Lookup("friend"), TwitterBridgeRequest::kFailed);
    }
    EndpointScript forbidden;
    forbidden.status = 403;
    m_server.Script("twitter", forbidden);
    TwitterBridgeRequest follow;
    ASSERT_EQ(TwitterFollow(follow, TavStringT("tumbo")), 1);
    ASSERT_TRUE(Wait(follow));
    EXPECT_EQ(follow.GetState(), TwitterBridgeRequest::kFailed);
}

TEST_F(TwitterAgainstServer, OnlyTheConfiguredHost)
{
    // A copy of the current settings, so only the host changes and the account stays usable.
    social::Settings settings = social::GetSettings();
    settings.twitterURL = "http://example.com"; // plain http off loopback
    social::SetSettings(settings);
    EXPECT_EQ(Lookup("friend"), TwitterBridgeRequest::kFailed);
    // Counts from the server's start, so the access request in SetUp must not have reached it
    // either.
    EXPECT_EQ(m_server.GetRequests().size(), 0u);
}

} // namespace
} // namespace twitter_against_server
