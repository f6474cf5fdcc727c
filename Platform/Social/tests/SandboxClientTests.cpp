/*
 * Drives the sandbox clients with a hand-answered transport, so no request leaves the process. The
 * fixture installs settings and transport; a test then acts, lets queued work run with
 * MainQueue::RunPending, answers a login question with AnswerAsked and a request by calling its
 * stored handler. Settings are global, so a change to m_settings counts only after SetSettings.
 * Sent requests and handlers share an index, which lets a test match the two.
 */
#include "FacebookClient.h"
#include "MainQueue.h"
#include "Prompt.h"
#include "SocialSettings.h"
#include "TempDir.h"
#include "Transport.h"
#include "TwitterClient.h"

#include <gtest/gtest.h>

#include <vector>

namespace social = platform::social;
using platform::shell::MainQueue;

namespace {

// A transport that records and answers by hand.
class RecordingTransport final : public social::Transport {
public:
    uint32_t Send(const social::HttpRequest& request, social::ReplyHandler handler) override
    {
        sent.push_back(request);
        handlers.push_back(std::move(handler));
        return static_cast<uint32_t>(sent.size());
    }
    void Cancel(uint32_t) override {}
    size_t InFlight() const override { return handlers.size(); }
    std::vector<social::HttpRequest> sent;
    std::vector<social::ReplyHandler> handlers;
};

class SandboxClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The queue is shared by the whole process; work left by an earlier test must not run in
        // this one.
        MainQueue::Clear();
        m_settings.graphURL = "https://graph.example.com";
        // The cache lies in this fixture's own folder, so no test starts with another's token.
        m_settings.tokenCacheFile = m_temp.Str() + "/token.json";
        m_settings.twitterURL = "https://api.example.com";
        social::SetSettings(m_settings);
        social::SetTransport(&m_transport);
    }
    void TearDown() override
    {
        // An open question is answered and its work run while the transport still exists; only
        // then is the transport unset, before the fixture destroys it.
        social::AnswerAsked(false);
        MainQueue::RunPending();
        social::SetTransport(nullptr);
        social::SetSettings(social::Settings());
    }
    tavtest::TempDir m_temp;
    social::Settings m_settings;
    RecordingTransport m_transport;
};

TEST_F(SandboxClientTest, LoginAsksAndGraphRequestsCarryTheToken)
{
    auto client = social::CreateSandboxFacebookClient();
    EXPECT_EQ(client->GetState(), social::SessionState::Created);
    std::vector<social::SessionState> seen;
    client->Open({"email"}, true, [&](social::SessionState state, const social::Error*) { seen.push_back(state); });
    EXPECT_EQ(client->GetState(), social::SessionState::Opening);
    MainQueue::RunPending();
    ASSERT_TRUE(social::IsAsking());
    EXPECT_EQ(social::AskedText(), "Log in (sandbox) as Sandbox Player?");
    // The answer takes effect at once: the state is Open with no further RunPending.
    social::AnswerAsked(true);
    EXPECT_EQ(client->GetState(), social::SessionState::Open);
    EXPECT_EQ(seen, std::vector<social::SessionState>{social::SessionState::Open});

    std::string reply;
    social::Parameters parameters;
    social::SetParameter(parameters, social::Parameter{"message", "a b&c", false, {}});
    client->StartGraphRequest("/1/photos", parameters, "POST",
                              [&](const std::string& text, const social::Error*) { reply = text; });
    ASSERT_EQ(m_transport.sent.size(), 1u);
    EXPECT_EQ(m_transport.sent[0].url, "https://graph.example.com/1/photos");
    // Position 0 means the caller's parameter comes first, escaped: the space becomes %20 and the
    // & becomes %26, as a bare & would split the form.
    EXPECT_EQ(m_transport.sent[0].body.find("message=a%20b%26c"), 0u);
    EXPECT_NE(m_transport.sent[0].body.find("access_token="), std::string::npos);
    social::HttpReply answer;
    answer.answered = true;
    answer.status = 200;
    answer.body = R"({"id":"5"})";
    m_transport.handlers[0](answer);
    EXPECT_EQ(reply, R"({"id":"5"})");

    // A Graph error arrives with its parsed body and category.
    int32_t category = -100;
    // The start value -100 differs from the -1 for no error, so a handler that never ran is told
    // apart from a success.
    client->StartGraphRequest("me/friends?fields=devices,name", {}, "GET",
                              [&](const std::string&, const social::Error* error) {
                                  category = error ? error->category : -1;
                              });
    // The path already has a query, so the token joins with &; rfind from 0 compares the start
    // only and leaves the token's value open.
    EXPECT_EQ(m_transport.sent[1].url.rfind("https://graph.example.com/me/friends?fields=devices,name&access_token=", 0), 0u);
    answer.status = 400;
    answer.body = R"({"error":{"type":"OAuthException","code":190}})";
    m_transport.handlers[1](answer);
    // Code 190 with status 400 must map to the category that asks for a new login.
    EXPECT_EQ(category, social::kCategoryAuthenticationReopenSession);

    // A new client finds the cached token; close-and-clear forgets it.
    auto again = social::CreateSandboxFacebookClient();
    EXPECT_EQ(again->GetState(), social::SessionState::TokenLoaded);
    again->Close(true);
    EXPECT_EQ(social::CreateSandboxFacebookClient()->GetState(), social::SessionState::Created);
}

TEST_F(SandboxClientTest, CancelledLoginClosesAndOfflineFails)
{
    auto client = social::CreateSandboxFacebookClient();
    std::vector<social::SessionState> seen;
    client->Open({}, true, [&](social::SessionState state, const social::Error*) { seen.push_back(state); });
    // The question is already up when Open returns, so no RunPending is needed before the answer.
    social::AnswerAsked(false);
    EXPECT_EQ(seen, std::vector<social::SessionState>{social::SessionState::Closed});

    // Without a graph address the login has nowhere to go and must fail as offline, with no
    // question asked.
    m_settings.graphURL.clear();
    social::SetSettings(m_settings);
    std::string reason;
    client->Open({}, true, [&](social::SessionState state, const social::Error* error) {
        seen.push_back(state);
        reason = error ? error->loginFailureReason : "";
    });
    MainQueue::RunPending();
    EXPECT_EQ(seen.back(), social::SessionState::ClosedLoginFailed);
    EXPECT_EQ(reason, "offline");
    EXPECT_FALSE(social::IsAsking());
}

TEST_F(SandboxClientTest, TwitterAccountFromTheSettingsOnly)
{
    auto client = social::CreateSandboxTwitterClient();
    // Starts at 99, so the 0 below proves that the handler ran with an empty list.
    size_t accounts = 99;
    client->RequestAccess([&](bool, const std::vector<social::TwitterAccount>& list) { accounts = list.size(); });
    MainQueue::RunPending();
    EXPECT_EQ(accounts, 0u);
    EXPECT_FALSE(client->CanSendTweet());

    m_settings.twitterAccount = "ann";
    m_settings.twitterToken = "secret";
    social::SetSettings(m_settings);
    client->RequestAccess([&](bool, const std::vector<social::TwitterAccount>& list) { accounts = list.size(); });
    MainQueue::RunPending();
    EXPECT_EQ(accounts, 1u);
    client->PerformRequest("GET", "https://api.example.com/1.1/friendships/lookup.json", {{"screen_name", "a b"}},
                           social::TwitterAccount{"ann", "secret"}, [](bool, int, const std::string&) {});
    ASSERT_EQ(m_transport.sent.size(), 1u);
    // GET parameters go into the query, so the value "a b" shows up as a%20b in the address.
    EXPECT_EQ(m_transport.sent[0].url, "https://api.example.com/1.1/friendships/lookup.json?screen_name=a%20b");
    EXPECT_EQ(m_transport.sent[0].headers, std::vector<std::string>{"Authorization: Bearer secret"});
}

} // namespace
