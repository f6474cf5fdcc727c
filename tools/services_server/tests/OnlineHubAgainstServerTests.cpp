// The game's online hub against the stand-in server: a first run's start-up
// wait reaches the portal and applies the newer metadata the server holds,
// then ends long before its limit.

#include "ServicesServer.h"

#include "GameMetadata.h"
#include "GameServices.h"
#include "OnlineServices.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavSvcs.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace online_hub_against_server {
namespace {

using tav_services_server::ServerSettings;
using tav_services_server::ServicesServer;

constexpr const char* kKey = "hub-services-key";

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

int64_t Cap()
{
    const TavDictionaryEntry* cap = TavDictionaryEntry::GetEntry(GameMetadata::GetSection(1), "cap", 1);
    return cap ? cap->intValue : -1;
}

// The program's frame drives the transfers while the worker waits; here the
// wait's own step does.
class TransferringClient final : public TavSvcsOnlineClient {
public:
    int32_t Update(float dt) override
    {
        TavHTTP::Update();
        return TavSvcs::Update(dt);
    }
};

class OnlineHubAgainstServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        TavFile::SetResourceDirectory((m_folder.Path() / "bundle").string().c_str());
        WriteFile(m_folder.Path() / "bundle/Media/Metadata/Level.json", R"({"Level":{"cap":20},"updatetime":10})");
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        ASSERT_EQ(TavHTTP::Initialise(), 1);
        ServerSettings server;
        server.servicesKey = kKey;
        server.dataFolder = (m_folder.Path() / "server").string();
        WriteFile(m_folder.Path() / "server/metadata/Level.json", R"({"Level":{"cap":55},"updatetime":30})");
        ASSERT_TRUE(m_server.Start(server));
        const std::string settings = (m_folder.Path() / "online.json").string();
        ASSERT_TRUE(m_server.WriteSettings(settings, kKey, "", ""));
        OnlineServices::ResetForTesting();
        OnlineServices::SetSettingsFile(settings.c_str());
        OnlineServices::SetClient(&m_client);
    }
    void TearDown() override
    {
        OnlineServices::Stop();
        OnlineServices::Shutdown();
        OnlineServices::ResetForTesting();
        OnlineServices::SetSettingsFile(nullptr);
        m_server.Stop();
        TavHTTP::Shutdown();
        TavFile::ShutdownFileSystem();
    }

    tavtest::TempDir m_folder;
    ServicesServer m_server;
    TransferringClient m_client;
};

TEST_F(OnlineHubAgainstServer, AFirstRunWaitsForThePortalAndAppliesTheNewMetadata)
{
    OnlineServices::Initialise();
    ASSERT_TRUE(TavSvcs::IsInitialised());
    OnlineServices::Start();
    ASSERT_TRUE(GameServices::IsStarted());
    ASSERT_TRUE(GameMetadata::IsInitialised());
    EXPECT_EQ(Cap(), 20);
    const int32_t steps = OnlineServices::WaitForPortal(10.0f);
    EXPECT_GT(steps, 1);
    EXPECT_LT(steps, 100);
    EXPECT_EQ(Cap(), 55);
    EXPECT_TRUE(GameMetadata::WasUpdated());
    EXPECT_FALSE(GameMetadata::IsUpdating());
    EXPECT_EQ(m_server.CountRequests("/quillo/portal.php"), 1u);
}

TEST_F(OnlineHubAgainstServer, WithoutSettingsTheHubStaysOfflineAndTheWaitReturnsAtOnce)
{
    // The program's own client, no scripted one: without settings it never
    // starts.
    OnlineServices::ResetForTesting();
    OnlineServices::SetSettingsFile((m_folder.Path() / "none.json").string().c_str());
    OnlineServices::Initialise();
    EXPECT_FALSE(TavSvcs::IsInitialised());
    OnlineServices::Start();
    EXPECT_FALSE(GameServices::IsStarted());
    EXPECT_EQ(OnlineServices::WaitForPortal(10.0f), 0);
    // The sections still answer from the bundle.
    EXPECT_EQ(Cap(), 20);
    EXPECT_EQ(m_server.CountRequests("/quillo/portal.php"), 0u);
}

} // namespace
} // namespace online_hub_against_server
