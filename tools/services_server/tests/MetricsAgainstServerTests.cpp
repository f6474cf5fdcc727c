// The metrics upload against the stand-in server: one gzip file per request
// in index order, the reply codes, failures that keep the file, and the
// synchronous upload at background.

#include "ServicesServer.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavSvcsCommon.h"
#include "TavSvcsMetrics.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace metrics_against_server {
namespace {

using tav_services_server::EndpointScript;
using tav_services_server::ServerSettings;
using tav_services_server::ServicesServer;

int64_t g_now = 7000;
int64_t Clock()
{
    return g_now;
}
int64_t NoTrustedTime()
{
    return -1;
}

std::string Encoded(const std::string& text)
{
    TavStringT out;
    TavStringT::URLEncode(TavStringT(text.c_str()), out);
    return out.CStr();
}

class MetricsAgainstServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 7000;
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        ASSERT_EQ(TavHTTP::Initialise(), 1);
        TavSvcsCommon::Initialise(TavStringT("metrics-key"), TavStringT("Tumbo"));
        ServerSettings server;
        server.dataFolder = (m_folder.Path() / "server").string();
        std::filesystem::create_directories(server.dataFolder);
        server.servicesKey = "metrics-key";
        // The client's clock is the test's.
        server.clockWindowSeconds = 0;
        ASSERT_TRUE(m_server.Start(server));
        m_core = m_server.SignIn("client-1", "");
        TavSvcsMetrics::SetClock(Clock, NoTrustedTime);
    }

    void TearDown() override
    {
        TavSvcsMetrics::Shutdown();
        TavSvcsMetrics::SetClock(nullptr, nullptr);
        TavSvcsCommon::Deinitialise();
        m_server.Stop();
        TavHTTP::Shutdown();
    }

    std::filesystem::path SlotFile(int slot) const
    {
        return m_folder.Path() / ("Data/Metrics/qm-metrics-" + std::to_string(slot) + ".evt");
    }

    // Slot 0 over the file size (full), the others small.
    void WriteFiles(int count)
    {
        std::filesystem::create_directories(SlotFile(0).parent_path());
        for (int slot = 0; slot < count; ++slot) {
            std::ofstream out(SlotFile(slot), std::ios::binary);
            std::string text = "[{\"sessionStartTime\":1,\"events\":[{\"event\":\"e" + std::to_string(slot) + "\"";
            if (slot == 0)
                text += ",\"pad\":\"" + std::string(17000, 'x') + "\"";
            out << Encoded(text + "}");
        }
    }

    void Start()
    {
        ASSERT_EQ(TavSvcsMetrics::Initialise("metrics-key", "Tumbo", "DOCUMENTS:Data"), 1);
        TavSvcsMetrics::SetServerInfo((m_server.GetBaseURL() + "/metrics").c_str(), m_core.c_str(), "b", "stamp 1");
    }

    bool UpdateUntil(const std::function<bool()>& condition, int seconds = 15)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            TavHTTP::Update();
            m_lastUpdate = TavSvcsMetrics::Update(0.016f);
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    tavtest::TempDir m_folder;
    ServicesServer m_server;
    std::string m_core;
    int32_t m_lastUpdate = 0;
};

TEST_F(MetricsAgainstServer, FilesGoOneARequestInIndexOrderAndAreDeletedAfterTheirReplies)
{
    WriteFiles(3);
    Start();
    ASSERT_EQ(TavSvcsMetrics::GetFilesInUse(), 3);
    bool overlapped = false;
    ASSERT_TRUE(UpdateUntil([&] {
        // Never more than one file in flight: each request follows the reply
        // (and the deletion) of the one before.
        const int deleted = 3 - TavSvcsMetrics::GetFilesInUse();
        if (static_cast<int>(m_server.CountRequests("/metrics")) > deleted + 1)
            overlapped = true;
        return TavSvcsMetrics::GetFilesInUse() == 0;
    }));
    EXPECT_FALSE(overlapped);
    const std::vector<std::string> bodies = m_server.GetMetricsBodies();
    ASSERT_EQ(bodies.size(), 3u);
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_FALSE(std::filesystem::exists(SlotFile(slot))) << slot;
        const std::string& body = bodies[static_cast<size_t>(slot)];
        EXPECT_EQ(body.substr(body.size() - 13), "%5D%7D%5D&a=1") << slot;
        EXPECT_NE(body.find(Encoded("{\"event\":\"e" + std::to_string(slot) + "\"")), std::string::npos) << slot;
        const std::string order[] = {
            "protocolVersion=3&qmCoreId=" + m_core + "&bucket=b&productName=Tumbo&productVersion=", "&securityHash=",
            "&clientUtc=7000&utcOffset=", "&flushReason=auto&networkType=",
            "&maxNumFiles=1024&maxFileSize=16384&maxMemUsage=17408&initMaxFileSize=16384",
            "&portalTimeStamp=stamp%201&events=%5B%7B"};
        size_t at = 0;
        for (const std::string& key : order) {
            const size_t found = body.find(key, at);
            ASSERT_NE(found, std::string::npos) << key;
            at = found;
        }
        EXPECT_EQ(body.rfind(order[0], 0), 0u);
    }
    // The decoded events end with the closing.
    EXPECT_EQ(m_server.GetMetricsEvents()[1], "[{\"sessionStartTime\":1,\"events\":[{\"event\":\"e1\"}]}]");
}

TEST_F(MetricsAgainstServer, Code15AcceptsAndCode21AcceptsAndAsksForAHandshake)
{
    WriteFiles(1);
    EndpointScript script;
    script.responseCode = 15;
    m_server.Script("metrics", script);
    Start();
    ASSERT_TRUE(UpdateUntil([] { return TavSvcsMetrics::GetFilesInUse() == 0; }));
    EXPECT_NE(m_lastUpdate, 4);

    TavSvcsMetrics::Shutdown();
    WriteFiles(1);
    script.responseCode = 21;
    m_server.Script("metrics", script);
    Start();
    ASSERT_TRUE(UpdateUntil([] { return TavSvcsMetrics::GetFilesInUse() == 0; }));
    TavSvcsMetrics::Update(0.0f);
    EXPECT_EQ(TavSvcsMetrics::Update(0.0f), 4);
    TavSvcsMetrics::ClearServerInfo();
    EXPECT_EQ(TavSvcsMetrics::Update(0.0f), 2);
}

TEST_F(MetricsAgainstServer, FailedUploadsKeepTheFileAndWaitTheRetryDelay)
{
    struct Case {
        const char* name;
        EndpointScript script;
    };
    std::vector<Case> cases;
    cases.push_back({"reply over 1024 bytes", {}});
    cases.back().script.body = "{\"responseCode\":0,\"pad\":\"" + std::string(1100, 'y') + "\"}";
    cases.push_back({"status 500", {}});
    cases.back().script.status = 500;
    cases.push_back({"truncated", {}});
    cases.back().script.body = "{\"responseCode\":0,\"responseMessage\":\"OK\"}";
    cases.back().script.truncateAt = 10;
    cases.push_back({"dropped", {}});
    cases.back().script.dropAfterHeaders = true;
    cases.push_back({"oversized", {}});
    cases.back().script.hugeSize = 2 * 1024 * 1024;
    cases.push_back({"wrong types", {}});
    cases.back().script.body = R"({"responseCode":[0],"dataReceived":"yes"})";
    cases.push_back({"refused code", {}});
    cases.back().script.responseCode = 7;
    cases.push_back({"slow", {}});
    cases.back().script.stall = true;
    WriteFiles(1);
    Start();
    // A transfer that moves nothing for a second is given up.
    TavSvcsMetrics::SetHTTPTimeout(1);
    size_t requests = 0;
    for (const Case& test : cases) {
        m_server.Script("metrics", test.script);
        ASSERT_TRUE(UpdateUntil([&] { return m_server.CountRequests("/metrics") == requests + 1 &&
                                             !TavSvcsMetrics::IsUploading(); }))
            << test.name;
        ++requests;
        EXPECT_TRUE(std::filesystem::exists(SlotFile(0))) << test.name;
        EXPECT_EQ(TavSvcsMetrics::GetFilesInUse(), 1) << test.name;
        // Set to 300 s by the failed reply, then one frame (16 ms) ran.
        EXPECT_NEAR(TavSvcsMetrics::GetUploadCountdown(), 300.0f, 0.02f) << test.name;
        // Nothing more goes out while the delay runs.
        for (int frame = 0; frame < 5; ++frame)
            TavSvcsMetrics::Update(1.0f);
        EXPECT_EQ(m_server.CountRequests("/metrics"), requests) << test.name;
        TavSvcsMetrics::Update(300.0f);
    }
}

TEST_F(MetricsAgainstServer, TheBackgroundUploadClosesTheSessionWithItsEndTime)
{
    Start();
    TavSvcsMetrics::SetBackgroundTimeout(5);
    TavSvcsMetrics::Start(nullptr, 0);
    TavDictionary parameters(nullptr, kTavDictionaryObject);
    parameters.AddString(parameters.GetRoot(), "level", TavStringT("3"));
    TavSvcsMetrics::LogEvent("play", &parameters);
    TavSvcsMetrics::OnMemoryWarning();
    ASSERT_EQ(TavSvcsMetrics::GetFilesInUse(), 1);
    g_now = 7100;
    TavSvcsMetrics::OnEnterBackground();
    EXPECT_FALSE(TavSvcsMetrics::IsSessionActive());
    ASSERT_EQ(m_server.CountRequests("/metrics"), 1u);
    const std::string body = m_server.GetMetricsBodies()[0];
    EXPECT_NE(body.find("&flushReason=appbackground&"), std::string::npos);
    EXPECT_EQ(body.substr(body.size() - 4), "&a=1");
    const std::string events = m_server.GetMetricsEvents()[0];
    EXPECT_EQ(events.rfind("[{\"sessionStartTime\":7000,\"events\":[{\"event\":\"connectivity\"", 0), 0u) << events;
    const std::string closing = "],\"sessionEndTime\":7100}]";
    ASSERT_GT(events.size(), closing.size());
    EXPECT_EQ(events.substr(events.size() - closing.size()), closing) << events;
    EXPECT_EQ(TavSvcsMetrics::GetFilesInUse(), 0);
    EXPECT_FALSE(std::filesystem::exists(SlotFile(0)));

    // The next session starts with the foreground.
    g_now = 7200;
    TavSvcsMetrics::OnEnterForeground();
    EXPECT_TRUE(TavSvcsMetrics::IsSessionActive());
}

TEST_F(MetricsAgainstServer, AStalledBackgroundUploadIsGivenUpAfterTheTimeOut)
{
    EndpointScript stall;
    stall.stall = true;
    m_server.Script("metrics", stall);
    Start();
    TavSvcsMetrics::SetBackgroundTimeout(1);
    TavSvcsMetrics::Start(nullptr, 0);
    TavSvcsMetrics::OnMemoryWarning();
    // Returns once the time-out has passed, the transfer cancelled; the file
    // stays for a later upload.
    TavSvcsMetrics::OnEnterBackground();
    EXPECT_FALSE(TavSvcsMetrics::IsSessionActive());
    EXPECT_TRUE(std::filesystem::exists(SlotFile(0)));
    EXPECT_EQ(TavSvcsMetrics::GetFilesInUse(), 1);
}

} // namespace
} // namespace metrics_against_server
