// The game's profile sync against the stand-in server: a save asked for
// while the profile service's commit is still pending is remembered and
// committed (and uploaded) once that commit has ended.

#include "ServicesServer.h"

#include "GameServices.h"
#include "InventoryManager.h"
#include "OnlineServices.h"
#include "ProfileFixture.h"
#include "ProfileManager.h"
#include "ProfileSync.h"
#include "ProfileSyncLocal.h"
#include "UserProfile.h"

#include "TavFile.h"
#include "TavHTTP.h"
#include "TavSvcs.h"
#include "TavSvcsGameProfile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace profile_sync_against_server {
namespace {

using tav_services_server::ServerSettings;
using tav_services_server::ServicesServer;

constexpr const char* kKey = "sync-services-key";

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

class ProfileSyncAgainstServer : public profiletest::ProfileFixture {
protected:
    void SetUp() override
    {
        ProfileFixture::SetUp();
        WriteDefaultProfile(R"({"world":"Courtyard","ITEMS":[],"inventory":[]})");
        TavFile::SetDocumentsDirectory(m_documents.Str().c_str());
        ASSERT_EQ(TavHTTP::Initialise(), 1);
        ServerSettings server;
        server.servicesKey = kKey;
        server.dataFolder = (m_documents.Path() / "server").string();
        ASSERT_TRUE(m_server.Start(server));
        const std::string settings = (m_documents.Path() / "online.json").string();
        ASSERT_TRUE(m_server.WriteSettings(settings, kKey, "", ""));
        OnlineServices::ResetForTesting();
        OnlineServices::SetSettingsFile(settings.c_str());
        OnlineServices::SetClient(&m_client);
    }
    void TearDown() override
    {
        ProfileSync::Shutdown();
        OnlineServices::Stop();
        OnlineServices::Shutdown();
        OnlineServices::ResetForTesting();
        OnlineServices::SetSettingsFile(nullptr);
        m_server.Stop();
        TavHTTP::Shutdown();
        ProfileFixture::TearDown();
    }

    // One frame of the program's: the client, then the sync's remembered save.
    void Step()
    {
        TavHTTP::Update();
        TavSvcs::Update(1.0f / 30.0f);
        ProfileSync::UpdateSync();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bool StepUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Step();
        }
        return true;
    }
    size_t Updates() const
    {
        size_t count = 0;
        for (const auto& request : m_server.GetRequests())
            if (request.form.count("profileRequest") && request.form.at("profileRequest") == "update")
                ++count;
        return count;
    }

    tavtest::TempDir m_documents;
    ServicesServer m_server;
    TransferringClient m_client;
};

TEST_F(ProfileSyncAgainstServer, ASaveAskedForDuringAPendingCommitIsCommittedWhenItEnds)
{
    OnlineServices::Initialise();
    ASSERT_TRUE(TavSvcs::IsInitialised());
    OnlineServices::Start();
    ASSERT_TRUE(GameServices::IsStarted());
    OnlineServices::WaitForPortal(10.0f);
    ProfileSync::Load(ProfileManager::Source());
    ASSERT_TRUE(ProfileSync::IsActive());
    // The first sync lists and uploads the profile.
    ASSERT_TRUE(StepUntil([] {
        return TavSvcsGameProfile::GetMainState() == 0 && TavSvcsGameProfile::GetProfileId() >= 1000;
    }));
    // Every ended commit uploads, also two within one second of the clock.
    TavSvcsGameProfile::SetSyncBackoffTime(-1);
    const size_t before = Updates();

    ProfileSync::RequestSave(); // goes to the service: pending until the server answers
    Profile().inventory->coins = 777;
    ProfileSync::RequestSave(); // asked for while that commit is pending
    EXPECT_EQ(Updates(), before); // nothing answered yet

    // Both reach the server: the second once the first has ended.
    EXPECT_TRUE(StepUntil([&] { return Updates() >= before + 2; })) << Updates() - before << " uploads";
    ASSERT_TRUE(StepUntil([] { return TavSvcsGameProfile::GetMainState() == 0; }));
    EXPECT_EQ(Updates(), before + 2);
    EXPECT_EQ(ProfileSync::GetFailedCommitCount(), 0);
}

} // namespace
} // namespace profile_sync_against_server
