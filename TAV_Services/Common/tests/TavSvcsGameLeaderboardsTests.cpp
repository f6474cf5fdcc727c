// The leaderboards service without a server: score signatures, the pending
// scores, the request texts, and read replies with temporary ranks.

#include "TavSvcsGameLeaderboards.h"

#include "TavFile.h"
#include "TavSvcsCommon.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A clock that moves on by one each time it is read.
int64_t g_leaderboardNow = 1000;
// The first reading gives 1000, the next 1001. Two readings never agree, so times are distinct and
// do not depend on the real clock.
int64_t SteppingClock()
{
    return g_leaderboardNow++;
}

class LeaderboardsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter is global and keeps its value between tests, so it is set back here.
        g_leaderboardNow = 1000;
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        TavSvcsCommon::Initialise(TavStringT("lb-key"), TavStringT("Tumbo"));
        TavSvcsGameLeaderboards::Initialise("lb-key", "Tumbo", "1", "DOCUMENTS:Game", "");
        TavSvcsGameLeaderboards::SetClock(SteppingClock);
    }
    void TearDown() override
    {
        // Takes the test clock out again, so that it does not stay behind in the static service
        // state.
        TavSvcsGameLeaderboards::SetClock(nullptr);
        TavSvcsGameLeaderboards::Deinitialise();
        TavSvcsCommon::Deinitialise();
    }

    static TavSvcsLeaderboardsScores Scores(std::vector<std::pair<const char*, int64_t>> boards)
    {
        TavSvcsLeaderboardsScores scores;
        for (const auto& [name, score] : boards) {
            // Name and score go into the same slot: count is used here as it is and raised only
            // when the score is stored.
            scores.boards[scores.count].name = TavStringT(name);
            scores.boards[scores.count++].score = score;
        }
        return scores;
    }
    static std::vector<std::string> PendingNames()
    {
        std::vector<std::string> names;
        for (const TavSvcsLeaderboardsScore& score : TavSvcsGameLeaderboards::GetPendingScores())
            names.push_back(score.name.CStr());
        return names;
    }
    // Passes the text as a reply with HTTP status 200, so the outcome depends on the body alone.
    static int32_t Read(const std::string& reply, TavSvcsLeaderboardsResult& result)
    {
        return TavSvcsGameLeaderboards::HandleReadReply(200, reply.data(), static_cast<int32_t>(reply.size()),
                                                        &result);
    }

    tavtest::TempDir m_folder;
};

TEST_F(LeaderboardsTest, TheHmacIsTheSHA1OfIdNameScoreTimeAndKey)
{
    // The five parts follow each other without separators: the id 4294967301, daily, -12,
    // 1700000000 and lb-key. The id is larger than 32 bits and the score is negative, so both must
    // be written in full.
    const std::string text = "4294967301daily-121700000000lb-key";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    // 40 hex digits and the closing zero. Each snprintf writes two digits and a zero, and the next
    // one overwrites that zero.
    char hex[2 * SHA_DIGEST_LENGTH + 1];
    for (int i = 0; i < SHA_DIGEST_LENGTH; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    TavStringT hmac;
    TavSvcsGameLeaderboards::ComputeHmac(4294967301, "daily", -12, 1700000000, hmac);
    EXPECT_STREQ(hmac.CStr(), hex);
}

TEST_F(LeaderboardsTest, PendingScoresKeepTheNewestSixteenInOrder)
{
    for (int i = 0; i < 16; ++i)
        TavSvcsGameLeaderboards::AddScores(Scores({{("b" + std::to_string(i)).c_str(), i}}), 7);
    // The seventeenth score. The list holds 16, so the oldest, b0, has to leave.
    TavSvcsGameLeaderboards::AddScores(Scores({{"b16", 16}}), 7);
    std::vector<std::string> names = PendingNames();
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(names.front(), "b1");
    EXPECT_EQ(names.back(), "b16");

    // The same leaderboard again: one score, the newer, at the end.
    TavSvcsGameLeaderboards::AddScores(Scores({{"b5", 500}}), 7);
    names = PendingNames();
    // b5 is already listed, so its old score is replaced and nothing else is pushed out: 15 others
    // and the new one make 16.
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(names.back(), "b5");
    EXPECT_EQ(std::count(names.begin(), names.end(), "b5"), 1);
    const TavSvcsLeaderboardsScore& last = TavSvcsGameLeaderboards::GetPendingScores().back();
    EXPECT_EQ(last.score, 500);
    TavStringT hmac;
    // Computed with the time stored in the score, since the clock has moved on. A match shows that
    // the hmac was made again for 500 and was not left over from the score of 5.
    TavSvcsGameLeaderboards::ComputeHmac(7, "b5", 500, last.timestamp, hmac);
    EXPECT_TRUE(last.hmac == hmac);
}

TEST_F(LeaderboardsTest, RequestTextsFollowTheirFormats)
{
    // One board for each search type. The first leaves searchType at its default, which the
    // expected text shows to be a range.
    TavSvcsLeaderboardsQuery query;
    query.count = 3;
    query.boards[0].name = TavStringT("top");
    query.boards[0].start = 1;
    query.boards[0].count = 10;
    query.boards[1].name = TavStringT("near");
    query.boards[1].searchType = TavSvcsLeaderboardsQuery::kPivot;
    query.boards[1].count = 5;
    query.boards[2].name = TavStringT("us");
    query.boards[2].searchType = TavSvcsLeaderboardsQuery::kUsers;
    query.boards[2].profileIds = {4, 5};
    TavStringT text;
    TavSvcsGameLeaderboards::BuildReadText(query, 9, text);
    // The pivot search takes its profile id from the argument 9, not from the query. Ids in the
    // users search are written as strings, while profileId is a number.
    EXPECT_STREQ(text.CStr(),
                 R"({"profileId":9,"leaderboards":[{"name":"top","searchType":"range","searchParams":{"start":1,"count":10}},)"
                 R"({"name":"near","searchType":"pivot","searchParams":{"profileId":9,"count":5}},)"
                 R"({"name":"us","searchType":"users","searchParams":{"profileIds":["4","5"]}}]})");

    TavSvcsGameLeaderboards::AddScores(Scores({{"top", 77}}), 9);
    TavSvcsGameLeaderboards::BuildWriteText(9, text);
    const TavSvcsLeaderboardsScore& score = TavSvcsGameLeaderboards::GetPendingScores()[0];
    // Time and hmac are taken from the stored score, so the test does not depend on how often the
    // clock was read before.
    EXPECT_EQ(std::string(text.CStr()), std::string(R"({"profileId":9,"leaderboards":[{"name":"top","users":[{"profileId":9,"score":77,"timestamp":)") +
                                            std::to_string(score.timestamp) + R"(,"hmac":")" + score.hmac.CStr() +
                                            R"("}]}]})");
    // The request cache reads back what was written.
    ASSERT_TRUE(TavSvcsGameLeaderboards::ReadRequestCache(text.CStr(), static_cast<int32_t>(text.GetLength())));
    // The score is still pending when its own text is read back, and yet there is one entry, not
    // two.
    ASSERT_EQ(TavSvcsGameLeaderboards::GetPendingScores().size(), 1u);
    EXPECT_EQ(TavSvcsGameLeaderboards::GetPendingScores()[0].score, 77);
}

TEST_F(LeaderboardsTest, AReadWithinTheCacheTimeShowsTheTemporaryRank)
{
    // The cache time is compared with the timestamp of the reply, 1059. The rank for top lasts
    // until 1000 + 60 = 1060 and still applies; the one for old ended at 960.
    TavSvcsGameLeaderboards::SetCacheTime(60);
    const std::string ranks =
        R"({"profileId":9,"leaderboards":[{"name":"top","timestamp":1000,"entries":[{"profileId":9,"temp_rank":3,"write_score":77}]},)"
        R"({"name":"old","timestamp":900,"entries":[{"profileId":9,"temp_rank":1,"write_score":5}]}]})";
    ASSERT_TRUE(TavSvcsGameLeaderboards::ReadResponseCache(ranks.data(), static_cast<int32_t>(ranks.size())));
    TavSvcsLeaderboardsResult result;
    // An accepted reply returns 4 here, while a failed one returns 0. The reply deliberately gives
    // other ranks and scores than the cache, so it is clear which of them was used.
    ASSERT_EQ(Read(R"({"responseCode":0,"result":{"timestamp":1059,"leaderboards":[
        {"name":"top","entries":[{"profileId":8,"username":"a","rank":1,"score":90},{"profileId":9,"username":"me","rank":12,"score":40}]},
        {"name":"old","entries":[{"profileId":9,"username":"me","rank":7,"score":4}]}]}})",
                   result),
              4);
    ASSERT_EQ(result.count, 2);
    // The player's own row gets the cached rank 3 and score 77 in place of 12 and 40. The row of
    // profile 8 on the same board keeps the server's values.
    EXPECT_EQ(result.boards[0].entries[1].rank, 3);
    EXPECT_EQ(result.boards[0].entries[1].score, 77);
    EXPECT_EQ(result.boards[0].entries[0].rank, 1);
    // Expired (900 + 60 is not later than 1059): the server's values, and the
    // rank is dropped.
    EXPECT_EQ(result.boards[1].entries[0].rank, 7);
    ASSERT_EQ(TavSvcsGameLeaderboards::GetTempRanks().size(), 1u);
    EXPECT_STREQ(TavSvcsGameLeaderboards::GetTempRanks()[0].name.CStr(), "top");
    TavStringT cache;
    TavSvcsGameLeaderboards::BuildResponseCacheText(cache);
    // Built after the read, so the expired rank for old is missing from the cache text as well.
    EXPECT_STREQ(cache.CStr(),
                 R"({"profileId":9,"leaderboards":[{"name":"top","timestamp":1000,"entries":[{"profileId":9,"temp_rank":3,"write_score":77}]}]})");
}

TEST_F(LeaderboardsTest, BadRepliesFailTheRecord)
{
    struct Case {
        int32_t http;
        const char* body;
        const char* lastError;
    };
    // The cases go deeper step by step: the HTTP status, a body that is not JSON, a response code
    // other than 0, no result, leaderboards that are not an array, and an element that is not an
    // object. Where lastError is null, the error text is not compared.
    const Case cases[] = {
        {500, "{}", "Server HTTP status code [500: Internal Server Error]"},
        {200, "nope", "Unexpected server response"},
        {200, R"({"responseCode":2})", "Unexpected server response"},
        {200, R"({"responseCode":0})", nullptr},
        {200, R"({"responseCode":0,"result":{"leaderboards":{}}})", nullptr},
        {200, R"({"responseCode":0,"result":{"leaderboards":[5]}})", nullptr},
    };
    for (const Case& test : cases) {
        TavSvcsLeaderboardsResult result;
        // Starts from a state other than 4, so the check below shows that the failure was written
        // into the record.
        result.state = 1;
        EXPECT_EQ(TavSvcsGameLeaderboards::HandleReadReply(test.http, test.body,
                                                           static_cast<int32_t>(std::strlen(test.body)), &result),
                  0)
            << test.body;
        EXPECT_EQ(result.state, 4) << test.body;
        if (test.lastError)
        {
            EXPECT_STREQ(TavSvcsGameLeaderboards::GetLastError(), test.lastError) << test.body;
        }
    }
}

} // namespace
