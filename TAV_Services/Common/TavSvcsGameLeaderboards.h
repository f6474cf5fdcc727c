#pragma once

// The leaderboards service: reads ranked score lists from "leaderboard.php"
// and writes the player's scores to it. A read asks for up to eight
// leaderboards, each by a range of ranks, a set of users or the ranks around
// one user; a write sends the pending scores, each signed with its own hmac,
// and the server answers with a temporary rank per leaderboard, which reads
// show for the cache time until the server's lists catch up. Pending scores
// and temporary ranks survive restarts in two cache files per player
// ("write.request.cache.<id>", "write.response.cache.<id>"). Bodies are
// always gzip-compressed.
//
// States: 0 idle, 1 loading the temporary ranks before a read, 2 sending a
// read, 3 read in flight, 4 saving the temporary ranks after a read, 5
// preparing a write, 6 sending a write, 7 write in flight, 8 saving the
// caches after a write. One read or write at a time.
//
// Main thread, except the cache tasks on the services worker thread, which
// own the scores and ranks while they run.

#include "TavString.h"

#include <cstdint>
#include <vector>

class TavSvcsPlayerRecord;

struct TavSvcsLeaderboardsQuery {
    static constexpr int32_t kMaxBoards = 8;
    enum SearchType : int32_t { kRange = 0, kPivot = 1, kUsers = 2 };
    struct Board {
        TavStringT name;
        int32_t searchType = kRange;
        uint32_t start = 0;          // range: the first rank
        uint32_t count = 0;          // range and pivot
        int64_t pivotProfileId = -1; // pivot: -1 the player
        std::vector<int64_t> profileIds;
    };
    int32_t count = 0;
    Board boards[kMaxBoards];
};

struct TavSvcsLeaderboardsEntry {
    int64_t profileId = 0;
    TavStringT username;
    int32_t rank = 0;
    int64_t score = 0;
};

// The caller's record of a read: state 1 in flight, 2 done, 4 failed, 5
// cancelled.
struct TavSvcsLeaderboardsResult {
    struct Board {
        TavStringT name;
        int64_t timestamp = 0;
        std::vector<TavSvcsLeaderboardsEntry> entries;
    };
    int32_t state = 0;
    int32_t count = 0;
    Board boards[TavSvcsLeaderboardsQuery::kMaxBoards];
};

struct TavSvcsLeaderboardsScores {
    struct Board {
        TavStringT name;
        int64_t score = 0;
    };
    int32_t count = 0;
    Board boards[TavSvcsLeaderboardsQuery::kMaxBoards];
};

struct TavSvcsLeaderboardsScore {
    TavStringT name;
    int64_t profileId = 0;
    int64_t score = 0;
    int64_t timestamp = 0;
    TavStringT hmac;
};

struct TavSvcsLeaderboardsTempRank {
    TavStringT name;
    int64_t timestamp = 0;
    int64_t profileId = 0;
    int32_t rank = 0;
    int64_t writeScore = 0;
};

namespace TavSvcsGameLeaderboards {

constexpr int32_t kMaxPending = 16;
constexpr int32_t kMaxTempRanks = 16;

int32_t Initialise(const char* servicesKey, const char* productName, const char* protocolVersion,
                   const char* baseFolder, const char* storageKey);
int32_t Reset(const char* baseFolder);
void Deinitialise();
void SetServerInfo(const char* baseURL, const char* coreId);
void ClearServerInfo();
// Seconds a temporary rank is shown (0 until the portal gives one).
void SetCacheTime(int64_t seconds);
int64_t GetCacheTime();
// Not owned.
void Start(const TavSvcsPlayerRecord* user);
void Stop();
void Update();

// 1 when accepted (the record becomes 1); 0 while another read or write
// runs, without a player, or for a query of no or too many leaderboards.
int32_t RequestRead(const TavSvcsLeaderboardsQuery& query, TavSvcsLeaderboardsResult* result);
// The same for a write; `outStatus` becomes 1, then 2 done, 4 failed or 5
// cancelled.
int32_t RequestWrite(const TavSvcsLeaderboardsScores& scores, int32_t* outStatus);

int32_t GetState();
const char* GetLastError();
const std::vector<TavSvcsLeaderboardsScore>& GetPendingScores();
const std::vector<TavSvcsLeaderboardsTempRank>& GetTempRanks();
// The clock of the score time stamps; null: the device clock.
// optional: a test seam; empty, the device clock
void SetClock(int64_t (*clock)());
// optional: tests watch the errors; the service reports them itself
void SetReportHook(void (*hook)(int32_t severity, const char* message, const char* detail));

// The parts, for tests and the fuzz target.
void ComputeHmac(int64_t profileId, const char* name, int64_t score, int64_t timestamp, TavStringT& out);
void AddScores(const TavSvcsLeaderboardsScores& scores, int64_t profileId);
void BuildReadText(const TavSvcsLeaderboardsQuery& query, int64_t profileId, TavStringT& out);
void BuildWriteText(int64_t profileId, TavStringT& out);
void BuildResponseCacheText(TavStringT& out);
// Replace the scores or ranks from a cache file's text; false when it is not
// a cache.
bool ReadRequestCache(const char* text, int32_t size);
bool ReadResponseCache(const char* text, int32_t size);
// Handle a reply (HTTP status -1: no connection); the next state (4 or 8
// accepted, 0 otherwise). The read fills `result`; the write needs the
// scores it sent.
int32_t HandleReadReply(int32_t httpStatus, const char* body, int32_t size, TavSvcsLeaderboardsResult* result);
int32_t HandleWriteReply(int32_t httpStatus, const char* body, int32_t size, const TavSvcsLeaderboardsScores& sent,
                         int32_t* outStatus);

} // namespace TavSvcsGameLeaderboards
