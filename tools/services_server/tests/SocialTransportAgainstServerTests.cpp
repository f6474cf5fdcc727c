// The social stand-ins' transport against the stand-in server over HTTPS:
// the peer must chain to the settings' certificate authorities, and a reply
// larger than the limit fails.

#include "ServicesServer.h"
#include "TestCertificates.h"

#include "MainQueue.h"
#include "SocialSettings.h"
#include "TempDir.h"
#include "Transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace social_transport_against_server {
namespace {

using tav_services_server::EndpointScript;
using tav_services_server::ServerSettings;
using tav_services_server::ServicesServer;
namespace social = platform::social;

// Turns the asynchronous send into a blocking call. The callback stores the reply and sets done,
// and the loop runs the main queue in the meantime.
social::HttpReply Get(const std::string& url)
{
    social::HttpReply result;
    bool done = false;
    social::HttpRequest request;
    request.url = url;
    social::GetTransport().Send(request, [&](const social::HttpReply& reply) {
        result = reply;
        done = true;
    });
    // 1000 turns of 5 ms allow about 5 s; done ends the wait early.
    for (int i = 0; i < 1000 && !done; ++i) {
        platform::shell::MainQueue::RunPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Without a reply the test is marked as failed and the default result is returned.
    EXPECT_TRUE(done);
    return result;
}

TEST(SocialTransportAgainstServer, HttpsNeedsACertificateFromTheSettingsAuthority)
{
    tavtest::TempDir folder;
    testcerts::Files trusted;
    testcerts::Files other;
    // Two unrelated authorities; the server's certificate comes from the trusted one.
    ASSERT_TRUE(testcerts::Make(folder.Str(), "trusted", "Test CA", trusted));
    ASSERT_TRUE(testcerts::Make(folder.Str(), "other", "Other CA", other));
    ServicesServer server;
    ServerSettings serverSettings;
    serverSettings.certFile = trusted.certFile;
    serverSettings.keyFile = trusted.keyFile;
    ASSERT_TRUE(server.Start(serverSettings));
    // rfind from position 0 is a test for the prefix.
    ASSERT_EQ(server.GetBaseURL().rfind("https://", 0), 0u);

    social::Settings settings;
    settings.graphURL = server.GetBaseURL();
    // The client is first given the authority that didn't sign the server's certificate.
    settings.caFile = other.caFile;
    settings.timeoutSeconds = 5;
    social::SetSettings(settings);
    const social::HttpReply refused = Get(server.GetBaseURL() + "/time");
    EXPECT_FALSE(refused.answered);
    // No request was counted, so the connection ended before the path reached the server.
    EXPECT_EQ(server.CountRequests("/time"), 0u);

    // The authority is the one setting that changes, so the answer can be put down to it.
    settings.caFile = trusted.caFile;
    social::SetSettings(settings);
    const social::HttpReply answered = Get(server.GetBaseURL() + "/time");
    EXPECT_TRUE(answered.answered) << answered.error;
    EXPECT_EQ(answered.status, 200);

    EndpointScript huge;
    // 2097152 bytes, past the transport's limit.
    huge.hugeSize = 2 * 1024 * 1024;
    server.Script("time", huge);
    const social::HttpReply tooLarge = Get(server.GetBaseURL() + "/time");
    EXPECT_FALSE(tooLarge.answered);
    // A reply that fails on its size hands over no partial body.
    EXPECT_TRUE(tooLarge.body.empty());
    server.Stop();
    // Puts the defaults back, since the settings would otherwise go on naming files in this test's
    // folder.
    social::SetSettings(social::Settings());
}

} // namespace
} // namespace social_transport_against_server
