// The leaderboards service against the stand-in server: a write with one
// refused leaderboard, a read that shows the temporary rank, the cache
// files, and hostile replies.

#include "ServicesServer.h"

#include "TavFile.h"
#include "TavHTTP.h"
#include "TavSvcsCommon.h"
#include "TavSvcsGameLeaderboards.h"
#include "TavSvcsPlayerRecord.h"
#include "TavSvcsThread.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace leaderboards_against_server {
namespace {

using tav_services_server::EndpointScript;
using tav_services_server::ServerSettings;
using tav_services_server::ServicesServer;

class LeaderboardsAgainstServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        ASSERT_EQ(TavHTTP::Initialise(), 1);
        TavSvcsThreadSettings threadSettings;
        threadSettings.taskPauseMicroseconds = 1000;
        TavSvcsThread::Initialise(threadSettings);
        TavSvcsCommon::Initialise(TavStringT("lb-key"), TavStringT("Tumbo"));
        ServerSettings server;
        server.servicesKey = "lb-key";
        ASSERT_TRUE(m_server.Start(server));
        m_core = m_server.SignIn("client-1", "");
        TavSvcsGameLeaderboards::Initialise("lb-key", "Tumbo", "1", "DOCUMENTS:Game", "");
        TavSvcsGameLeaderboards::SetServerInfo((m_server.GetBaseURL() + "/game").c_str(), m_core.c_str());
        TavSvcsGameLeaderboards::SetCacheTime(600);
        m_player.profileId = 9;
        TavSvcsGameLeaderboards::Start(&m_player);
    }
    void TearDown() override
    {
        TavSvcsGameLeaderboards::Stop();
        TavSvcsGameLeaderboards::Deinitialise();
        TavSvcsCommon::Deinitialise();
        TavSvcsThread::Shutdown();
        m_server.Stop();
        TavHTTP::Shutdown();
    }

    bool RunToIdle()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            TavSvcsThread::Update();
            TavHTTP::Update();
            TavSvcsGameLeaderboards::Update();
            if (TavSvcsGameLeaderboards::GetState() == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    std::filesystem::path Cache(const char* kind) const
    {
        return m_folder.Path() / (std::string("Game/Leaderboards/write.") + kind + ".cache.9");
    }

    tavtest::TempDir m_folder;
    ServicesServer m_server;
    std::string m_core;
    TavSvcsFixedPlayerRecord m_player;
};

TEST_F(LeaderboardsAgainstServer, ARefusedLeaderboardKeepsItsScoreAndReadsShowTheTemporaryRank)
{
    const int64_t now = TavSvcsCommon::GetTime(TavSvcsCommon::kTimeDevice);
    m_server.SetLeaderboardReplies(now, {"weekly"}, R"([{"profileId":9,"username":"me","rank":40,"score":1}])");
    TavSvcsLeaderboardsScores scores;
    scores.count = 2;
    scores.boards[0].name = TavStringT("daily");
    scores.boards[0].score = 500;
    scores.boards[1].name = TavStringT("weekly");
    scores.boards[1].score = 700;
    int32_t status = 0;
    ASSERT_EQ(TavSvcsGameLeaderboards::RequestWrite(scores, &status), 1);
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(status, 2);
    // The server saw a gzip body (it inflated it) with both signed scores.
    const auto form = m_server.GetRequests().back().form;
    EXPECT_EQ(form.at("request"), "write");
    EXPECT_NE(form.at("requestData").find("\"hmac\":\""), std::string::npos);
    ASSERT_EQ(TavSvcsGameLeaderboards::GetPendingScores().size(), 1u);
    EXPECT_STREQ(TavSvcsGameLeaderboards::GetPendingScores()[0].name.CStr(), "weekly");
    EXPECT_TRUE(std::filesystem::exists(Cache("request")));
    EXPECT_TRUE(std::filesystem::exists(Cache("response")));

    TavSvcsLeaderboardsQuery query;
    query.count = 1;
    query.boards[0].name = TavStringT("daily");
    query.boards[0].searchType = TavSvcsLeaderboardsQuery::kPivot;
    query.boards[0].count = 5;
    TavSvcsLeaderboardsResult result;
    ASSERT_EQ(TavSvcsGameLeaderboards::RequestRead(query, &result), 1);
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(result.state, 2);
    ASSERT_EQ(result.count, 1);
    ASSERT_EQ(result.boards[0].entries.size(), 1u);
    EXPECT_EQ(result.boards[0].entries[0].rank, 3);
    EXPECT_EQ(result.boards[0].entries[0].score, 500);

    // A restart reads the scores back from the request cache; the next write
    // sends the refused score again and, accepted, empties the cache.
    TavSvcsGameLeaderboards::Stop();
    TavSvcsGameLeaderboards::Deinitialise();
    TavSvcsGameLeaderboards::Initialise("lb-key", "Tumbo", "1", "DOCUMENTS:Game", "");
    TavSvcsGameLeaderboards::SetServerInfo((m_server.GetBaseURL() + "/game").c_str(), m_core.c_str());
    TavSvcsGameLeaderboards::Start(&m_player);
    m_server.SetLeaderboardReplies(now, {}, "[]");
    scores.count = 1;
    scores.boards[0].name = TavStringT("monthly");
    ASSERT_EQ(TavSvcsGameLeaderboards::RequestWrite(scores, &status), 1);
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(status, 2);
    EXPECT_NE(m_server.GetRequests().back().form.at("requestData").find("\"weekly\""), std::string::npos);
    EXPECT_TRUE(TavSvcsGameLeaderboards::GetPendingScores().empty());
    EXPECT_FALSE(std::filesystem::exists(Cache("request")));
}

TEST_F(LeaderboardsAgainstServer, HostileRepliesFailTheRead)
{
    struct Case {
        const char* name;
        EndpointScript script;
        int32_t state;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated", {}, 4});
    cases.back().script.body = R"({"responseCode":0,"result":{"timestamp":1,"leaderboards":[]}})";
    cases.back().script.truncateAt = 20;
    cases.push_back({"dropped", {}, 4});
    cases.back().script.dropAfterHeaders = true;
    cases.push_back({"status 503", {}, 4});
    cases.back().script.status = 503;
    cases.push_back({"oversized", {}, 4});
    cases.back().script.hugeSize = 2 * 1024 * 1024;
    cases.push_back({"wrong types", {}, 4});
    cases.back().script.body = R"({"responseCode":0,"result":{"timestamp":"x","leaderboards":{"a":1}}})";
    for (const Case& test : cases) {
        m_server.Script("leaderboard", test.script);
        TavSvcsLeaderboardsQuery query;
        query.count = 1;
        query.boards[0].name = TavStringT("daily");
        query.boards[0].count = 3;
        TavSvcsLeaderboardsResult result;
        ASSERT_EQ(TavSvcsGameLeaderboards::RequestRead(query, &result), 1) << test.name;
        ASSERT_TRUE(RunToIdle()) << test.name;
        EXPECT_EQ(result.state, test.state) << test.name;
        EXPECT_EQ(TavSvcsGameLeaderboards::GetState(), 0) << test.name;
    }
}

} // namespace
} // namespace leaderboards_against_server
