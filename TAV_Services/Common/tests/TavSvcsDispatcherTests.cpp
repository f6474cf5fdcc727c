#include "TavFile.h"
#include "TavSvcs.h"
#include "TavDictionary.h"
#include "TavSvcsGameCustom.h"
#include "TavSvcsGameMetadata.h"
#include "TavSvcsGameProfile.h"
#include "TavSvcsGameShop.h"
#include "TavSvcsContentOffline.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Records the order in which the service calls its handlers.
class RecordingHandler : public TavSvcsGameCustomHandler {
public:
    RecordingHandler(const char* name, std::vector<std::string>& calls) : m_name(name), m_calls(calls) {}
    void Start() override { m_calls.push_back(m_name + ".Start"); }
    void Stop() override { m_calls.push_back(m_name + ".Stop"); }
    void Update() override { m_calls.push_back(m_name + ".Update"); }

private:
    std::string m_name;
    // A reference to the test's vector: several handlers write to the same one, which gives their
    // common order. The vector has to outlive the handlers.
    std::vector<std::string>& m_calls;
};

// Filters the offline log down to start and stop calls, so that other logged calls do not disturb
// the comparison.
std::vector<std::string> StartsAndStops()
{
    std::vector<std::string> calls;
    for (const std::string& call : TavSvcsOffline::GetLog())
        if (call.find(".Start(") != std::string::npos || call.find(".Stop(") != std::string::npos)
            calls.push_back(call);
    return calls;
}

class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the initialisation, whose DOCUMENTS: path is resolved against this folder
        // and which creates folders there at once.
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        TavSvcsOffline::Reset();
        ASSERT_TRUE(TavSvcs::InitialiseGameServices("DOCUMENTS:TavSvcsData/1"));
    }
    void TearDown() override
    {
        TavSvcs::StopServices();
        TavSvcs::DeinitialiseGameServices();
        TavSvcsOffline::Reset();
    }

    tavtest::TempDir m_folder;
};

// A game profile that exports a small document, or refuses to.
class DispatcherGameProfile : public TavSvcsGameProfileInterface {
public:
    bool refuse = false;
    // Writes the version and the coins even when it refuses, so the return value alone decides
    // whether the data counts.
    bool Save(int32_t* outVersion, TavDictionary* document, int32_t) override
    {
        *outVersion = 1;
        document->AddInt(document->GetRoot(), "coins", 1);
        return !refuse;
    }
    bool Load(int32_t, TavDictionary*, int32_t) override { return !refuse; }
};

TEST_F(DispatcherTest, AProfileThatDoesNotStartKeepsItsCompanionsStopped)
{
    // No profile file and a game that cannot give its data: nothing loads.
    DispatcherGameProfile game;
    game.refuse = true;
    TavSvcsStartConfig config;
    config.gameProfile = &game;
    // The companions are asked for together with the profile, so their absence below follows from
    // the failed profile and not from the configuration.
    config.profile = config.leaderboards = config.friends = config.groupMessaging = true;
    EXPECT_FALSE(TavSvcs::StartServices(config));
    EXPECT_EQ(TavSvcs::GetStartedServices(), 0u);
    EXPECT_EQ(TavSvcsGameProfile::IsLoaded(), 0);
    EXPECT_TRUE(StartsAndStops().empty());
}

TEST_F(DispatcherTest, TheShopStartsWithTheGroupWithoutLoadingAndStopsWithIt)
{
    // The services start the shop without a catalogue path: the game loads
    // its catalogue itself, so the start succeeds and nothing is loaded.
    DispatcherGameProfile game;
    TavSvcsStartConfig config;
    config.gameProfile = &game;
    config.profile = config.shop = config.metadata = true;
    EXPECT_TRUE(TavSvcs::StartServices(config));
    // One bit for each of the three services asked for, 25 in total.
    EXPECT_EQ(TavSvcs::GetStartedServices(), 1u | 8u | 16u);
    EXPECT_EQ(TavSvcsGameProfile::IsLoaded(), 1);
    EXPECT_STRNE(TavSvcsGameMetadata::GetVersion(), "");
    EXPECT_EQ(TavSvcsGameShop::GetCatalogue(), nullptr);

    // Empties the log, so the check after StopServices sees only what the stop itself would add.
    TavSvcsOffline::Reset();
    TavSvcs::StopServices();
    EXPECT_TRUE(StartsAndStops().empty());
    EXPECT_EQ(TavSvcsGameProfile::IsLoaded(), 0);
    EXPECT_STREQ(TavSvcsGameMetadata::GetVersion(), "");
    EXPECT_EQ(TavSvcs::GetStartedServices(), 0u);
}

TEST_F(DispatcherTest, WithoutAnAddressOrCoreIdTheGroupIsNotConnected)
{
    // The value 2 stands for a group that is not connected. It is returned before the first
    // connect, after a disconnect, and when the core id is empty although an address is given.
    EXPECT_EQ(TavSvcs::UpdateGameServices(), 2);
    TavSvcs::ConnectGameServices("http://127.0.0.1:1/game", "core-1", "a", TavSvcsUser());
    EXPECT_NE(TavSvcs::UpdateGameServices(), 2);
    TavSvcs::DisconnectGameServices();
    EXPECT_EQ(TavSvcs::UpdateGameServices(), 2);
    TavSvcs::ConnectGameServices("http://127.0.0.1:1/game", "", "a", TavSvcsUser());
    EXPECT_EQ(TavSvcs::UpdateGameServices(), 2);
}

TEST_F(DispatcherTest, CustomHandlersRunInArrayOrderAndGetServerInfoOnlyWhileListed)
{
    std::vector<std::string> calls;
    RecordingHandler first("first", calls);
    RecordingHandler second("second", calls);
    // The order in this array is the order of the calls.
    TavSvcsGameCustomHandler* handlers[] = {&first, &second};
    // Server information given before the start does not reach them.
    TavSvcs::ConnectGameServices("http://127.0.0.1:1/game", "core-1", "a", TavSvcsUser());
    TavSvcsStartConfig config;
    config.customData = true;
    config.customHandlers = handlers;
    config.customHandlerCount = 2;
    EXPECT_TRUE(TavSvcs::StartServices(config));
    // Still empty, as the start does not hand on the server information that came earlier.
    EXPECT_TRUE(first.baseURL.IsEmpty());
    // Now that the handlers are listed, a connect reaches them and fills in their core id and
    // bucket.
    TavSvcs::ConnectGameServices("http://127.0.0.1:1/game", "core-2", "b", TavSvcsUser());
    EXPECT_STREQ(second.coreId.CStr(), "core-2");
    EXPECT_STREQ(second.bucket.CStr(), "b");
    TavSvcs::UpdateGameServices();
    TavSvcs::StopServices();
    // Stops run in array order too, not in reverse. A handler that relies on an earlier one must
    // expect that one to be stopped first.
    EXPECT_EQ(calls, (std::vector<std::string>{"first.Start", "second.Start", "first.Update", "second.Update",
                                                "first.Stop", "second.Stop"}));
    EXPECT_EQ(TavSvcsGameCustom::GetHandlerCount(), 0);
}

TEST_F(DispatcherTest, AResetLeavesNoCustomFolderBehind)
{
    const auto data = m_folder.Path() / "TavSvcsData";
    // The initialisation alone makes this folder. Checking it here gives the later test for its
    // absence a meaning.
    ASSERT_TRUE(std::filesystem::is_directory(data / "1/Game/Custom"));
    EXPECT_TRUE(TavSvcs::ResetGameServices("DOCUMENTS:TavSvcsData/2"));
    EXPECT_TRUE(std::filesystem::is_directory(data / "2/Game/Custom"));
    EXPECT_FALSE(std::filesystem::exists(data / "1/Game/Custom"));
    // Every folder made on the way is the user's only.
    for (const char* made : {"2", "2/Game", "2/Game/Custom"}) {
        const auto mode = std::filesystem::status(data / made).permissions();
        // Masking with perms::all leaves out the set-id and sticky bits and compares the nine
        // access bits with rwx for the owner.
        EXPECT_EQ(mode & std::filesystem::perms::all, std::filesystem::perms::owner_all) << made;
    }
}

} // namespace
