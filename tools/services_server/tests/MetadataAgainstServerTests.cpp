// The metadata service against the stand-in server: types from cache or
// default, requests checked on the worker, result records and the version
// file.

#include "ServicesServer.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavSvcsCommon.h"
#include "TavSvcsGameMetadata.h"
#include "TavSvcsThread.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace metadata_against_server {
namespace {

using tav_services_server::EndpointScript;
using tav_services_server::ServerSettings;
using tav_services_server::ServicesServer;

constexpr const char* kKey = "metadata-services-key";

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> g_reports;
void Hook(int32_t severity, const char* message, const char* detail)
{
    g_reports.push_back(std::to_string(severity) + " " + message + ": " + detail);
}

class MetadataAgainstServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_reports.clear();
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        ASSERT_EQ(TavHTTP::Initialise(), 1);
        TavSvcsThreadSettings threadSettings;
        threadSettings.taskPauseMicroseconds = 1000;
        TavSvcsThread::Initialise(threadSettings);
        TavSvcsCommon::Initialise(TavStringT(kKey), TavStringT("Tumbo"));
        ServerSettings server;
        server.servicesKey = kKey;
        server.dataFolder = (m_folder.Path() / "server").string();
        std::filesystem::create_directories(server.dataFolder);
        ASSERT_TRUE(m_server.Start(server));
        m_core = m_server.SignIn("client-1", "");
        TavSvcsGameMetadata::Initialise(kKey, "Tumbo", "DOCUMENTS:TavSvcsData/1/Game", "");
        TavSvcsGameMetadata::SetReportHook(Hook);
        TavSvcsGameMetadata::SetServerInfo((m_server.GetBaseURL() + "/game").c_str(), m_core.c_str(), "a");
        TavSvcsCommon::GetProductVersion(m_appVersion);
        WriteDefault("Base", R"({"Base":{"speed":1},"updatetime":10})");
        WriteDefault("Level", R"({"Level":{"cap":20},"updatetime":"15"})");
    }

    void TearDown() override
    {
        for (TavSvcsGameMetadataType* type : m_types)
            TavSvcsGameMetadata::DestroyType(type);
        TavSvcsGameMetadata::Stop();
        TavSvcsGameMetadata::SetReportHook(nullptr);
        TavSvcsGameMetadata::Deinitialise();
        TavSvcsCommon::Deinitialise();
        TavSvcsThread::Shutdown();
        m_server.Stop();
        TavHTTP::Shutdown();
    }

    std::filesystem::path Folder() const { return m_folder.Path() / "TavSvcsData/1/Game/Metadata"; }
    std::string DefaultPath(const std::string& name) const { return (m_folder.Path() / ("defaults/" + name + ".json")).string(); }
    void WriteDefault(const std::string& name, const std::string& text) { WriteFile(DefaultPath(name), text); }
    void WriteSection(const std::string& name, const std::string& text)
    {
        WriteFile(m_folder.Path() / "server/metadata" / (name + ".json"), text);
    }

    void MakeTypes()
    {
        for (const char* name : {"Base", "Level"}) {
            m_types.push_back(TavSvcsGameMetadata::CreateType(name, DefaultPath(name).c_str()));
            ASSERT_NE(m_types.back(), nullptr) << name;
        }
    }

    int32_t RequestAndWait()
    {
        EXPECT_EQ(TavSvcsGameMetadata::RequestUpdate(m_types.data(), static_cast<int32_t>(m_types.size()), &m_result),
                  1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (m_result.state == TavSvcsGameMetadataResult::kPending && std::chrono::steady_clock::now() < deadline) {
            TavSvcsThread::Update();
            TavHTTP::Update();
            TavSvcsGameMetadata::Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return m_result.state;
    }

    std::string Signed(const std::string& dataType, const std::string& extra) const
    {
        TavStringT hash;
        TavSvcsCommon::ComputeReplyHash(dataType.c_str(), static_cast<uint32_t>(dataType.size()), TavStringT(kKey),
                                        hash);
        return R"({"responseCode":0,"dataType":)" + dataType + R"(,"securityHash":")" + hash.CStr() + "\"" + extra +
               "}";
    }

    tavtest::TempDir m_folder;
    ServicesServer m_server;
    std::string m_core;
    TavStringT m_appVersion;
    std::vector<TavSvcsGameMetadataType*> m_types;
    TavSvcsGameMetadataResult m_result;
};

TEST_F(MetadataAgainstServer, StartWithoutAVersionFileGivesZeroDashAndTheApplicationVersion)
{
    TavSvcsGameMetadata::Start();
    EXPECT_EQ(std::string(TavSvcsGameMetadata::GetVersion()), std::string("0-") + m_appVersion.CStr());
}

TEST_F(MetadataAgainstServer, CacheOfAnotherVersionIsDeletedAndTheDefaultRead)
{
    WriteFile(Folder() / "Base.metadata", std::string("\n") + R"({"Base":{"speed":9},"updatetime":99,"appVersion":"old"})");
    MakeTypes();
    EXPECT_FALSE(std::filesystem::exists(Folder() / "Base.metadata"));
    const TavDictionaryEntry* speed = TavDictionaryEntry::GetEntry(TavSvcsGameMetadata::GetTypeJSON(m_types[0]), "speed", 1);
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->intValue, 1);
    // A current cache without its section is refused outright.
    WriteFile(Folder() / "Other.metadata",
              std::string("\n") + R"({"Else":{},"appVersion":")" + m_appVersion.CStr() + R"("})");
    EXPECT_EQ(TavSvcsGameMetadata::CreateType("Other", DefaultPath("Base").c_str()), nullptr);
}

TEST_F(MetadataAgainstServer, NewSectionsAreCachedAndHandedOverAndCurrentOnesWriteNothing)
{
    MakeTypes();
    TavSvcsGameMetadata::Start();
    WriteSection("Base", R"({"Base":{"speed":2},"updatetime":20})");
    WriteSection("Level", R"({"Level":{"cap":20},"updatetime":15})");
    m_server.SetMetaVersion("meta-7");
    ASSERT_EQ(RequestAndWait(), TavSvcsGameMetadataResult::kDone);
    EXPECT_EQ(m_result.count, 2);
    EXPECT_EQ(m_result.codes[0], 1);
    EXPECT_EQ(m_result.codes[1], 2);
    EXPECT_STREQ(TavSvcsGameMetadata::GetVersion(), "meta-7");
    EXPECT_NE(ReadFile(Folder() / "Tumbo.metadata.ver").find(R"({"metaVersion":"meta-7"})"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(Folder() / "Base.metadata"));
    EXPECT_FALSE(std::filesystem::exists(Folder() / "Level.metadata"));
    ASSERT_EQ(TavSvcsGameMetadata::ApplyTypeData(m_types[0], m_result.texts[0]), 1);
    EXPECT_EQ(TavDictionaryEntry::GetEntry(TavSvcsGameMetadata::GetTypeJSON(m_types[0]), "speed", 1)->intValue, 2);
    // The request now sends the new update time; the server has nothing newer.
    TavSvcsGameMetadata::ResetResult(&m_result);
    ASSERT_EQ(RequestAndWait(), TavSvcsGameMetadataResult::kDone);
    EXPECT_EQ(m_result.codes[0], 2);
    EXPECT_EQ(m_result.codes[1], 2);
    // The cached copy is taken at the next start.
    TavSvcsGameMetadataType* again = TavSvcsGameMetadata::CreateType("Base", DefaultPath("Base").c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(TavDictionaryEntry::GetEntry(TavSvcsGameMetadata::GetTypeJSON(again), "speed", 1)->intValue, 2);
    TavSvcsGameMetadata::DestroyType(again);
}

TEST_F(MetadataAgainstServer, RefusedRepliesEndFailedWithCodeThree)
{
    MakeTypes();
    TavSvcsGameMetadata::Start();
    const std::string base = R"({"requestName":"Base","responseCode":0,"responseData":{"Base":{"speed":3},"updatetime":30}})";
    struct Case {
        const char* name;
        EndpointScript script;
        int32_t state;
        int32_t error;
        bool baseCached;
    };
    std::vector<Case> cases(4);
    cases[0].name = "unmatched name";
    cases[0].script.body = Signed("[" + base + R"(,{"requestName":"Nope","responseCode":606}])", R"(,"metaVersion":"m2")");
    cases[0].state = 4;
    cases[0].error = 3;
    cases[0].baseCached = true;
    cases[1].name = "bad hash";
    cases[1].script.body = R"({"responseCode":0,"dataType":[)" + base + R"(],"securityHash":"00","metaVersion":"m3"})";
    cases[1].state = 4;
    cases[1].error = 3;
    cases[2].name = "404";
    cases[2].script.status = 404;
    cases[2].state = 4;
    cases[2].error = 3;
    cases[3].name = "no metaVersion";
    cases[3].script.body = Signed("[" + base + "]", "");
    cases[3].state = 2;
    cases[3].error = 0;
    cases[3].baseCached = true;
    for (const Case& c : cases) {
        std::filesystem::remove(Folder() / "Base.metadata");
        g_reports.clear();
        const std::string version = TavSvcsGameMetadata::GetVersion();
        m_server.Script("meta", c.script);
        EXPECT_EQ(RequestAndWait(), c.state) << c.name;
        EXPECT_EQ(m_result.errorCode, c.error) << c.name;
        EXPECT_EQ(std::filesystem::exists(Folder() / "Base.metadata"), c.baseCached) << c.name;
        if (c.state == 4 && c.error == 3 && !c.baseCached)
        {
            EXPECT_EQ(TavSvcsGameMetadata::GetVersion(), version) << c.name;
        }
        TavSvcsGameMetadata::ResetResult(&m_result);
    }
    EXPECT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].rfind("1 ", 0), 0u) << g_reports[0]; // a warning
}

TEST_F(MetadataAgainstServer, NoCoreIdFailsWithoutATransferAndACancelDuringTheTransferEndsCancelled)
{
    MakeTypes();
    TavSvcsGameMetadata::Start();
    TavSvcsGameMetadata::SetServerInfo((m_server.GetBaseURL() + "/game").c_str(), "", "a");
    EXPECT_EQ(RequestAndWait(), TavSvcsGameMetadataResult::kFailed);
    EXPECT_EQ(m_result.errorCode, 1);
    EXPECT_EQ(m_server.CountRequests("/game/meta.php"), 0u);
    TavSvcsGameMetadata::SetServerInfo((m_server.GetBaseURL() + "/game").c_str(), m_core.c_str(), "a");
    EndpointScript stall;
    stall.stall = true;
    m_server.Script("meta", stall);
    ASSERT_EQ(TavSvcsGameMetadata::RequestUpdate(m_types.data(), 2, &m_result), 1);
    // A second request while one runs changes nothing.
    TavSvcsGameMetadataResult second;
    EXPECT_EQ(TavSvcsGameMetadata::RequestUpdate(m_types.data(), 2, &second), 0);
    EXPECT_EQ(second.state, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TavSvcsGameMetadata::GetMachineState() != 3 && std::chrono::steady_clock::now() < deadline) {
        TavHTTP::Update();
        TavSvcsGameMetadata::Update();
    }
    ASSERT_EQ(TavSvcsGameMetadata::GetMachineState(), 3);
    TavSvcsGameMetadata::CancelRequest();
    while (m_result.state == TavSvcsGameMetadataResult::kPending && std::chrono::steady_clock::now() < deadline) {
        TavHTTP::Update();
        TavSvcsGameMetadata::Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(m_result.state, TavSvcsGameMetadataResult::kCancelled);
    EXPECT_EQ(TavSvcsGameMetadata::GetMachineState(), 0);
}

} // namespace
} // namespace metadata_against_server
