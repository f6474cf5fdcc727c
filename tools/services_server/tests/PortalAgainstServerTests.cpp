// The portal client against the services stand-in: what each server
// behaviour leaves in the caller's status word, the security frame, the
// cache and the portal messages.

#include "ServicesServer.h"
#include "IssuedCoreId.h"
#include "TestCertificates.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavSvcsCommon.h"
#include "TavSvcsPortal.h"
#include "TavSvcsPortalBody.h"
#include "TavSvcsThread.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using tav_services_server::EndpointScript;
using tav_services_server::ServerSettings;
using tav_services_server::ServicesServer;

constexpr const char* kKey = "test-services-key";
constexpr const char* kDataFolder = "DOCUMENTS:TavSvcsData/1";

TavSvcsPortalDevice TestDevice()
{
    TavSvcsPortalDevice device;
    device.productVersion.AssignCString("1.0");
    device.model.AssignCString("TestModel");
    device.systemName.AssignCString("Linux");
    device.systemVersion.AssignCString("6");
    device.country.AssignCString("GB");
    device.languageCode.AssignCString("en-gb");
    device.clientId.AssignCString("client-1");
    return device;
}

class PortalAgainstServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        ASSERT_EQ(TavHTTP::Initialise(), 1);
        TavSvcsThreadSettings threadSettings;
        threadSettings.taskPauseMicroseconds = 1000;
        TavSvcsThread::Initialise(threadSettings);
        TavSvcsCommon::Initialise(TavStringT(kKey), TavStringT("Tumbo"));
        m_device = TestDevice();
    }

    void TearDown() override
    {
        TavSvcsPortal::Shutdown();
        TavSvcsCommon::Deinitialise();
        TavSvcsThread::Shutdown();
        m_server.Stop();
        TavHTTP::Shutdown();
    }

    void StartServer(const ServerSettings& settings = ServerSettings())
    {
        ServerSettings used = settings;
        used.servicesKey = kKey;
        ASSERT_TRUE(m_server.Start(used));
    }

    void StartPortal(const std::string& url, const char* caFile = "", int32_t deadline = 2)
    {
        m_settings.portalURL = m_url.assign(url).c_str();
        m_settings.portalKey = kKey;
        m_settings.productName = "Tumbo";
        m_settings.dataFolder = kDataFolder;
        m_settings.caFile = caFile;
        m_settings.deadlineSeconds = deadline;
        m_settings.device = &m_device;
        TavSvcsPortal::Initialise(m_settings, &m_cacheValid);
    }

    // Steps the portal until the word is final (bounded: 15 s).
    int32_t Refresh()
    {
        m_word = 0;
        EXPECT_EQ(TavSvcsPortal::RequestRefresh(&m_word), 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (m_word == TavSvcsPortal::kWordPending && std::chrono::steady_clock::now() < deadline) {
            TavSvcsPortal::GetStatus();
            TavSvcsThread::Update();
            TavHTTP::Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return m_word;
    }

    // Refreshes and applies the reply.
    void RefreshAndApply()
    {
        ASSERT_EQ(Refresh(), TavSvcsPortal::kWordDone);
        TavSvcsPortal::GetStatus();
        ASSERT_TRUE(TavSvcsPortal::IsValid());
    }

    std::filesystem::path CacheFile() const { return m_folder.Path() / "TavSvcsData/1/Portal/Tumbo.portal"; }

    tavtest::TempDir m_folder;
    ServicesServer m_server;
    TavSvcsPortalDevice m_device;
    TavSvcsPortalSettings m_settings;
    std::string m_url;
    bool m_cacheValid = false;
    int32_t m_word = 0;
};

TEST_F(PortalAgainstServer, AGoodReplyIsAppliedAndCached)
{
    StartServer();
    StartPortal(m_server.GetPortalURL());
    EXPECT_FALSE(m_cacheValid);
    RefreshAndApply();
    ASSERT_TRUE(IsIssuedCoreId(TavSvcsPortal::GetCoreId()));
    const std::string issued = TavSvcsPortal::GetCoreId();
    EXPECT_STREQ(TavSvcsPortal::GetBucket(), "a");
    EXPECT_EQ(std::string(TavSvcsPortal::GetURL("game")), m_server.GetBaseURL() + "/game");
    EXPECT_TRUE(std::filesystem::exists(CacheFile()));
    // The server checked the request's securityHash (a wrong one gives code 7).
    const auto requests = m_server.GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].form.at("qmClientId"), "client-1");

    // The next start uses the fresh cache without asking.
    TavSvcsPortal::Shutdown();
    StartPortal(m_server.GetPortalURL());
    EXPECT_TRUE(m_cacheValid);
    // The loaded reply is applied by the next step.
    EXPECT_NE(TavSvcsPortal::GetStatus(), 2);
    EXPECT_TRUE(TavSvcsPortal::IsValid());
    EXPECT_EQ(TavSvcsPortal::GetCoreId(), issued);
    EXPECT_EQ(m_server.CountRequests("/quillo/portal.php"), 1u);
}

struct FailureCase {
    const char* name;
    EndpointScript script;
    int32_t expectedWord;
};

// A server that answers, but not with a usable reply, gives 4; a transfer
// that does not complete (too big, too slow, dropped, stalled, cut short)
// gives 3. Either way the caller retries after its interval.
TEST_F(PortalAgainstServer, ServerBehaviourGivesItsStatusWord)
{
    auto script = [](auto change) {
        EndpointScript s;
        change(s);
        return s;
    };
    const FailureCase cases[] = {
        {"404", script([](EndpointScript& s) { s.status = 404; }), TavSvcsPortal::kWordRejected},
        {"code 7", script([](EndpointScript& s) { s.responseCode = 7; }), TavSvcsPortal::kWordRejected},
        {"not JSON", script([](EndpointScript& s) { s.body = "<html>hello</html>"; }), TavSvcsPortal::kWordRejected},
        {"JSON array", script([](EndpointScript& s) { s.body = "[0]"; }), TavSvcsPortal::kWordRejected},
        {"300 KB", script([](EndpointScript& s) { s.hugeSize = 300 * 1024; }), TavSvcsPortal::kWordTransportFailed},
        {"2 bytes/s", script([](EndpointScript& s) { s.dripBytesPerSecond = 2; }),
         TavSvcsPortal::kWordTransportFailed},
        {"drop after headers", script([](EndpointScript& s) { s.dropAfterHeaders = true; }),
         TavSvcsPortal::kWordTransportFailed},
        {"truncated", script([](EndpointScript& s) { s.truncateAt = 10; }), TavSvcsPortal::kWordTransportFailed},
        {"stall", script([](EndpointScript& s) { s.stall = true; }), TavSvcsPortal::kWordTransportFailed},
    };
    StartServer();
    StartPortal(m_server.GetPortalURL(), "", 1);
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.Script("portal", c.script);
        EXPECT_EQ(Refresh(), c.expectedWord);
        EXPECT_EQ(TavSvcsPortal::GetState(), TavSvcsPortal::kStateIdle);
        EXPECT_FALSE(TavSvcsPortal::IsValid());
        EXPECT_EQ(TavSvcsPortal::GetCoreId(), nullptr);
    }
}

TEST_F(PortalAgainstServer, ARefusedConnectionIsATransportFailure)
{
    StartServer();
    const std::string url = m_server.GetPortalURL();
    m_server.Stop();
    StartPortal(url);
    EXPECT_EQ(Refresh(), TavSvcsPortal::kWordTransportFailed);
}

TEST_F(PortalAgainstServer, UrlsOnlyFromAnObjectAndOnlyToAllowedHosts)
{
    StartServer();
    StartPortal(m_server.GetPortalURL());
    EndpointScript script;
    script.replyPatch = R"({"urls":["http://127.0.0.1/game"]})";
    m_server.Script("portal", script);
    RefreshAndApply();
    EXPECT_TRUE(IsIssuedCoreId(TavSvcsPortal::GetCoreId()));
    EXPECT_EQ(TavSvcsPortal::GetURL("game"), nullptr);
    EXPECT_EQ(TavSvcsPortal::GetURL("0"), nullptr);

    script.replyPatch = R"({"urls":{"game":"https://elsewhere.example/game","time":"http://example.org/t",
        "metrics":"http://127.0.0.1:1/metrics"}})";
    m_server.Script("portal", script);
    TavSvcsPortal::Invalidate(false);
    RefreshAndApply();
    EXPECT_EQ(TavSvcsPortal::GetURL("game"), nullptr);
    EXPECT_EQ(TavSvcsPortal::GetURL("time"), nullptr);
    EXPECT_STREQ(TavSvcsPortal::GetURL("metrics"), "http://127.0.0.1:1/metrics");
}

TEST_F(PortalAgainstServer, HttpsNeedsACertificateFromTheGivenAuthority)
{
    testcerts::Files trusted;
    testcerts::Files other;
    ASSERT_TRUE(testcerts::Make(m_folder.Str(), "trusted", "Test CA", trusted));
    ASSERT_TRUE(testcerts::Make(m_folder.Str(), "other", "Other CA", other));
    ServerSettings settings;
    settings.certFile = trusted.certFile;
    settings.keyFile = trusted.keyFile;
    StartServer(settings);
    ASSERT_EQ(m_server.GetBaseURL().rfind("https://", 0), 0u);

    StartPortal(m_server.GetPortalURL(), other.caFile.c_str());
    EXPECT_EQ(Refresh(), TavSvcsPortal::kWordTransportFailed);
    EXPECT_EQ(m_server.CountRequests("/quillo/portal.php"), 0u);
    TavSvcsPortal::Shutdown();

    StartPortal(m_server.GetPortalURL(), trusted.caFile.c_str());
    RefreshAndApply();
    EXPECT_TRUE(IsIssuedCoreId(TavSvcsPortal::GetCoreId()));
}

TEST_F(PortalAgainstServer, InvalidateKeepsTheIdentityAndEmptiesTheRest)
{
    StartServer();
    StartPortal(m_server.GetPortalURL());
    EndpointScript script;
    script.replyPatch = R"({"objects":{"adRules":{"a":1}}})";
    m_server.Script("portal", script);
    RefreshAndApply();
    ASSERT_NE(TavSvcsPortal::GetObject("adRules"), nullptr);
    TavSvcsPortal::Invalidate(false);
    EXPECT_FALSE(TavSvcsPortal::IsValid());
    EXPECT_TRUE(IsIssuedCoreId(TavSvcsPortal::GetCoreId()));
    EXPECT_STREQ(TavSvcsPortal::GetBucket(), "a");
    EXPECT_EQ(TavSvcsPortal::GetURL("game"), nullptr);
    EXPECT_EQ(TavSvcsPortal::GetSwitch("TAVPortalRefreshTime"), nullptr);
    EXPECT_EQ(TavSvcsPortal::GetObject("adRules"), nullptr);
}

TEST_F(PortalAgainstServer, TwoRefreshesLeaveOneMessageWithTheSecondFlag)
{
    StartServer();
    StartPortal(m_server.GetPortalURL());
    RefreshAndApply();
    EndpointScript script;
    script.replyPatch = R"({"switches":{"TAVForceClientUpdate":"1","TAVPortalRefreshTime":"0"}})";
    m_server.Script("portal", script);
    TavSvcsPortal::Invalidate(false);
    RefreshAndApply();
    TavSvcsPortalMessage* message = TavSvcsPortal::GetFirstMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(TavSvcsPortal::GetNextMessage(message), nullptr);
    EXPECT_TRUE(message->IsForceClientUpdate());
    // A refresh time of 0 counts as the minimum, never "every second".
    EXPECT_EQ(TavSvcsPortal::GetRefreshTime(), 60);
    EXPECT_EQ(TavSvcsPortal::ProcessMessage(message), nullptr);
    EXPECT_EQ(TavSvcsPortal::GetFirstMessage(), nullptr);
}

TEST_F(PortalAgainstServer, RequestRefreshOnlyWhenIdle)
{
    StartServer();
    StartPortal(m_server.GetPortalURL());
    int32_t first = 0;
    ASSERT_EQ(TavSvcsPortal::RequestRefresh(&first), 1);
    int32_t second = 77;
    EXPECT_EQ(TavSvcsPortal::RequestRefresh(&second), 0);
    EXPECT_EQ(second, 77);
    TavSvcsPortal::Invalidate(true);
    EXPECT_EQ(first, TavSvcsPortal::kWordCancelled);
}

struct CacheCase {
    const char* name;
    const char* members; // besides the reply's own
    bool used;
};

TEST_F(PortalAgainstServer, TheCacheIsUsedOnlyWhileFreshAndFromThisVersion)
{
    const int64_t now = TavSvcsCommon::GetTime(TavSvcsCommon::kTimeDevice);
    const std::string old = std::to_string(now - 2);
    const std::string fresh = std::to_string(now);
    TavStringT versionText;
    TavSvcsCommon::GetProductVersion(versionText);
    const std::string version = versionText.CStr();
    const std::string base = R"({"responseCode":0,"qmCoreId":"c","urls":{},"switches":{})";
    const CacheCase cases[] = {
        {"no updateFrequency, 2 s old", "", false},
        {"fresh, updateFrequency 3600", R"(,"updateFrequency":3600)", true},
        {"updateFrequency as text", R"(,"updateFrequency":"3600")", true},
        {"another version", R"(,"updateFrequency":3600,"cacheAppVersion":"other-)", false},
    };
    for (const CacheCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string members = c.members;
        std::string stamp = members.empty() ? old : fresh;
        if (members.find("cacheAppVersion") != std::string::npos)
            members += version + "\"";
        const std::string text = base + members + R"(,"cacheTimestamp":)" + stamp + "}";
        TavFile::CreateDirectory("DOCUMENTS:TavSvcsData/1/Portal");
        ASSERT_TRUE(TavSvcsCommon::StorageDataSave("DOCUMENTS:TavSvcsData/1/Portal/Tumbo.portal", text.data(),
                                                   static_cast<uint32_t>(text.size()), TavStringT("")));
        StartPortal("http://127.0.0.1:1/quillo/portal.php");
        EXPECT_EQ(m_cacheValid, c.used);
        TavSvcsPortal::Shutdown();
    }
}

} // namespace
