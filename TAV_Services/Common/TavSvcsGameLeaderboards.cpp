/*
 * Runs one leaderboard read or write at a time as a state machine that Update advances, with all
 * shared data in the single BoardsState returned by B(). RequestRead and RequestWrite copy the
 * request and queue a worker task that loads the player's cache files. Update then posts the body,
 * polls the transfer, hands the reply to HandleReadReply or HandleWriteReply, and queues a second
 * task that saves the caches. Initialise and Start must come before a request is accepted, and
 * server info must be set before one can be sent. Scores are stored on disk before they are sent,
 * so a failed write leaves them pending.
 */
#include "TavSvcsGameLeaderboards.h"

#include "TavSvcsCommon.h"
#include "TavSvcsPlayerRecord.h"
#include "TavSvcsThread.h"

#include "TavAssert.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavHTTPResponse.h"
#include "TavJSON.h"
#include "TavSHA1.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

constexpr const char* kOffline = "Offline mode (Invalid URL or QM Core ID)";
constexpr const char* kUnexpected = "Unexpected server response";

// The request's profile id, query and scores are copies because they are used over several Update
// calls. The two output pointers belong to the caller and must stay valid until EndRead or
// EndWrite drops them.
struct BoardsState {
    TavStringT baseURL;
    TavStringT coreId;
    TavStringT servicesKey;
    TavStringT productName;
    TavStringT protocolVersion;
    TavStringT storageKey;
    TavStringT folder;
    int64_t cacheTime = 0;
    const TavSvcsPlayerRecord* user = nullptr;
    bool initialised = false;
    int32_t state = 0;
    int32_t http = -1;
    int32_t task = -1;
    int32_t taskStatus = 0;
    TavStringT lastError;
    // The request being served (copied in), and the caller's records.
    TavSvcsLeaderboardsQuery query;
    TavSvcsLeaderboardsResult* result = nullptr;
    TavSvcsLeaderboardsScores scores;
    int32_t* writeStatus = nullptr;
    int64_t profileId = -1;
    // Oldest first, with at most one score per leaderboard name. AddScores relies on that order
    // when it has to make room.
    std::vector<TavSvcsLeaderboardsScore> pending;
    // Oldest first and one per name as HandleWriteReply adds them, so the front element is the one
    // to evict when the list is full.
    std::vector<TavSvcsLeaderboardsTempRank> ranks;
    // The player id written into the response cache. It is kept apart from profileId because it
    // changes when ranks are loaded or added, not when a request starts.
    int64_t ranksProfileId = -1;
    // Leaderboards whose scores the last write reply accepted.
    std::vector<std::string> accepted;
    int64_t (*clock)() = nullptr;
    void (*reportHook)(int32_t, const char*, const char*) = nullptr;
};

// A function-local static is built on first use, so code that runs during static initialisation
// elsewhere can still reach a constructed state.
BoardsState& B()
{
    static BoardsState s_state;
    return s_state;
}

void Report(const char* message, const char* detail)
{
    TavSvcsCommon::ReportError(0, "GameLeaderboards", 0, message, detail);
    if (B().reportHook)
        B().reportHook(0, message, detail);
}

int64_t Now()
{
    return B().clock ? B().clock() : TavSvcsCommon::GetTime(TavSvcsCommon::kTimeDevice);
}

// For kind "request" and player 42 the path ends in "/Leaderboards/write.request.cache.42". The id
// buffer holds the longest 64-bit value, which takes 20 characters with its sign.
void CachePath(const char* kind, int64_t profileId, TavStringT& out)
{
    char id[32];
    std::snprintf(id, sizeof id, "%" PRId64, profileId);
    out.Printf("%s/write.%s.cache.%s", B().folder.CStr(), kind, id);
}

// Formats one 64-bit number into a short fixed text (formats stay well
// under the buffer; a longer one is a programming error).
void AppendNumber(TavStringT& out, const char* format, int64_t value)
{
    char text[128];
    // Read only by the assertion, which optimised builds leave out.
    [[maybe_unused]] const int written = std::snprintf(text, sizeof text, format, value);
    TAV_ASSERT(written >= 0 && written < static_cast<int>(sizeof text), "leaderboards text format too long");
    out.AppendCString(text);
}

// Callers write no quotation marks around the name, so the escaped text has to bring its own.
void AppendName(TavStringT& out, const TavStringT& name)
{
    TavJSON::AppendEscaped(&out, name.CStr(), name.GetLength());
}

// The loaded block is copied into the string before it is released, so the caller owns its text
// and never sees the storage buffer. The string is left unchanged when the load fails.
bool LoadCache(const char* kind, std::string& out)
{
    TavStringT path;
    CachePath(kind, B().profileId, path);
    void* data = nullptr;
    uint32_t size = 0;
    const bool read = TavSvcsCommon::StorageDataLoad(path.CStr(), &data, &size, B().storageKey);
    if (read)
        out.assign(static_cast<const char*>(data), size);
    TavSvcsCommon::StorageDataFree(data);
    return read;
}

bool SaveCache(const char* kind, const TavStringT& text)
{
    TavStringT path;
    CachePath(kind, B().profileId, path);
    return TavSvcsCommon::StorageDataSave(path.CStr(), text.CStr(), text.GetLength(), B().storageKey);
}

void DeleteCache(const char* kind)
{
    TavStringT path;
    CachePath(kind, B().profileId, path);
    char resolved[TavFile::kPathCapacity];
    // std::filesystem knows nothing of the service's own path scheme, so the path is resolved
    // first. An empty result must not reach remove.
    if (!TavFile::ResolvePath(resolved, TavFile::kPathCapacity, path.CStr()) || !resolved[0])
        return;
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing on the worker thread. A file
    // that does not exist is not an error here.
    std::filesystem::remove(resolved, error);
}

void LoadResponseCache()
{
    std::string text;
    if (LoadCache("response", text))
        TavSvcsGameLeaderboards::ReadResponseCache(text.data(), static_cast<int32_t>(text.size()));
}

void SaveResponseCache()
{
    TavStringT text;
    TavSvcsGameLeaderboards::BuildResponseCacheText(text);
    SaveCache("response", text);
}

int32_t LoadRanksTask(void*)
{
    LoadResponseCache();
    return 5;
}

int32_t SaveRanksTask(void*)
{
    SaveResponseCache();
    return 5;
}

// The order matters: ReadRequestCache replaces the pending list, so scores added before it would
// be lost. Scores left from earlier writes are loaded first, then the new ones are merged in, and
// the result goes to disk before anything is sent. If that save fails the task returns 4 and
// Update ends the write without posting.
int32_t PrepareWriteTask(void*)
{
    BoardsState& b = B();
    LoadResponseCache();
    std::string text;
    if (LoadCache("request", text))
        TavSvcsGameLeaderboards::ReadRequestCache(text.data(), static_cast<int32_t>(text.size()));
    TavSvcsGameLeaderboards::AddScores(b.scores, b.profileId);
    TavStringT write;
    TavSvcsGameLeaderboards::BuildWriteText(b.profileId, write);
    return SaveCache("request", write) ? 5 : 4;
}

// Runs after HandleWriteReply has filled the accepted names. With A, B and C pending and A and C
// accepted, B alone is written back to the request cache. When nothing remains the file is
// removed, so a later run does not load scores that were already delivered.
int32_t SaveWriteTask(void*)
{
    BoardsState& b = B();
    // Only the scores the server accepted leave; the refused stay pending
    // for the next write.
    std::erase_if(b.pending, [&](const TavSvcsLeaderboardsScore& score) {
        return std::find(b.accepted.begin(), b.accepted.end(), std::string(score.name.CStr())) != b.accepted.end();
    });
    if (b.pending.empty()) {
        DeleteCache("request");
    } else {
        TavStringT write;
        TavSvcsGameLeaderboards::BuildWriteText(b.profileId, write);
        SaveCache("request", write);
    }
    SaveResponseCache();
    return 5;
}

// The status is cleared before the task is queued, because the worker may finish at once and a
// later reset would wipe out its result. When the task cannot be queued the state falls back to 0,
// which callers check to learn whether the step began.
void Enter(int32_t state, TavSvcsThreadTaskFn task)
{
    BoardsState& b = B();
    b.state = state;
    b.taskStatus = 0;
    b.task = TavSvcsThread::AddTask(task, nullptr, &b.taskStatus);
    if (b.task < 0)
        b.state = 0;
}

// Writes the final state and then forgets the caller's record, so the record may be freed or
// reused afterwards. Calling it with no record is harmless, which lets Reset and Update end both
// kinds of request without knowing which one was running.
void EndRead(int32_t state)
{
    if (B().result)
        B().result->state = state;
    B().result = nullptr;
}

void EndWrite(int32_t state)
{
    if (B().writeStatus)
        *B().writeStatus = state;
    B().writeStatus = nullptr;
}

// Compresses the body and posts it; false when it could not be sent.
bool Post(const TavStringT& body)
{
    BoardsState& b = B();
    // Room for the whole stream, also when it comes out longer than the
    // input.
    std::vector<uint8_t> compressed(compressBound(body.GetLength()) + 32);
    bool failed = false;
    const uint32_t length = TavSvcsCommon::GzipCompress(compressed.data(), static_cast<uint32_t>(compressed.size()),
                                                        body.CStr(), body.GetLength(), &failed);
    if (failed)
        return false;
    const TavStringT header("Content-Encoding: gzip");
    TavHTTPRequestOptions options(&header, 1, 10, nullptr, 0, 0);
    TavStringT url;
    url.Printf("%s/%s", b.baseURL.CStr(), "leaderboard.php");
    b.http = TavHTTP::PostAsync(url.CStr(), compressed.data(), static_cast<int32_t>(length), &options, 0);
    return b.http >= 0;
}

// Appends the form fields up to and including "requestData=", so the caller must add the
// URL-encoded JSON as the very next text. Returns false, before anything is appended, when the
// base URL or core id is empty; the senders report that as offline mode. The client time comes
// straight from the device clock, so a clock set through SetClock affects score time stamps but
// not this field.
bool BuildQuery(const char* request, TavStringT& out)
{
    BoardsState& b = B();
    if (b.baseURL.IsEmpty() || b.coreId.IsEmpty())
        return false;
    TavStringT appVersion;
    TavSvcsCommon::GetProductVersion(appVersion);
    TavStringT hash;
    TavSvcsCommon::ComputeSecurityHash(b.coreId, b.productName, b.servicesKey, hash);
    auto encoded = [](const TavStringT& text) {
        TavStringT result;
        TavStringT::URLEncode(text, result);
        return result;
    };
    out.AppendCString("qmCoreId=");
    out.AppendString(encoded(b.coreId));
    out.AppendCString("&protocolVersion=");
    out.AppendString(encoded(b.protocolVersion));
    out.AppendCString("&productName=");
    out.AppendString(encoded(b.productName));
    out.AppendCString("&productVersion=");
    out.AppendString(encoded(appVersion));
    out.AppendCString("&securityHash=");
    out.AppendString(hash);
    AppendNumber(out, "&clientUtc=%" PRId64, TavSvcsCommon::GetTime(TavSvcsCommon::kTimeDevice));
    out.AppendCString("&request=");
    out.AppendCString(request);
    out.AppendCString("&requestData=");
    return true;
}

bool SendRead()
{
    BoardsState& b = B();
    TavStringT body;
    if (!BuildQuery("read", body)) {
        b.lastError.AssignCString(kOffline);
        EndRead(4);
        return false;
    }
    TavStringT text;
    TavSvcsGameLeaderboards::BuildReadText(b.query, b.profileId, text);
    TavStringT encoded;
    // The JSON goes into one form field, so characters such as & or = inside a leaderboard name
    // would otherwise split the body into false fields.
    TavStringT::URLEncode(text, encoded);
    body.AppendString(encoded);
    if (!Post(body)) {
        EndRead(4);
        return false;
    }
    if (b.result)
        b.result->state = 1;
    return true;
}

// A failure here ends the write with 4, yet the scores are not lost: PrepareWriteTask has already
// saved them, and the next write sends them along with its own. The body is built from the whole
// pending list, so it can hold more leaderboards than the caller passed.
bool SendWrite()
{
    BoardsState& b = B();
    TavStringT body;
    if (!BuildQuery("write", body)) {
        b.lastError.AssignCString(kOffline);
        EndWrite(4);
        return false;
    }
    TavStringT text;
    TavSvcsGameLeaderboards::BuildWriteText(b.profileId, text);
    TavStringT encoded;
    TavStringT::URLEncode(text, encoded);
    body.AppendString(encoded);
    if (!Post(body)) {
        EndWrite(4);
        return false;
    }
    if (b.writeStatus)
        *b.writeStatus = 1;
    return true;
}

// The transfer checks shared by both replies: false with the last error set
// when the status is not 200.
bool TransferOk(int32_t httpStatus, const char* errorText)
{
    if (httpStatus == 200)
        return true;
    if (httpStatus == -1)
        B().lastError.Printf("Connection error: %s", errorText ? errorText : "");
    else
        B().lastError.Printf("Server HTTP status code [%d: %s]", httpStatus, TavHTTP::GetStatusText(httpStatus));
    return false;
}

// Parses the body and checks "responseCode"; the root, or null after the
// reports.
const TavJSONValue* CheckBody(TavJSON& json, const char* body, int32_t size, const char* reportMessage)
{
    if (!body || size <= 0 || !json.Parse(body, static_cast<size_t>(size)) || !json.GetRoot() ||
        json.GetRoot()->type != kTavJSONObject) {
        B().lastError.AssignCString(kUnexpected);
        Report(reportMessage, "Invalid JSON");
        return nullptr;
    }
    const TavJSONValue* root = json.GetRoot();
    static const char* const kCodePath[] = {"responseCode", nullptr};
    const TavJSONValue* code = TavJSON::Find(root, kCodePath);
    int64_t value = -1;
    if (!code || code->type != kTavJSONNumber || !(code->numberFlags & TavJSONValue::kIntValid)) {
        Report(reportMessage, "Invalid/missing JSON node: \"responseCode\"");
        return nullptr;
    }
    TavJSON::GetInt64(code, &value, nullptr);
    if (value != 0) {
        B().lastError.AssignCString(kUnexpected);
        return nullptr;
    }
    return root;
}

// A missing field gives 0, so callers cannot tell an absent number from a real zero.
int64_t Int64Of(const TavJSONValue* object, const char* name)
{
    const char* const path[] = {name, nullptr};
    int64_t value = 0;
    TavJSON::GetInt64(object, &value, path);
    return value;
}

// Strictness differs by level: a leaderboard that is not an object fails the whole import, one
// without entries is kept with an empty list, and a malformed entry is skipped. The single
// timestamp of the reply is copied to each board, where ApplyTempRanks compares it. The target may
// be partly filled when this returns false.
bool ImportResult(const TavJSONValue* result, TavSvcsLeaderboardsResult* out)
{
    const TavJSONValue* boards = nullptr;
    if (!TavJSON::GetArrayByName(result, &boards, "leaderboards"))
        return false;
    const int64_t timestamp = Int64Of(result, "timestamp");
    TavSvcsLeaderboardsResult scratch;
    TavSvcsLeaderboardsResult& target = out ? *out : scratch;
    target.count = 0;
    // A reply holds at most as many leaderboards as were asked for.
    for (size_t e = 0; e < boards->count && target.count < TavSvcsLeaderboardsQuery::kMaxBoards; ++e) {
        const TavJSONValue* board = boards->values[e];
        if (!board || board->type != kTavJSONObject)
            return false;
        TavSvcsLeaderboardsResult::Board& into = target.boards[target.count++];
        // The slot is reset first, since entries are appended and a reused record would otherwise
        // keep its old rows.
        into = TavSvcsLeaderboardsResult::Board();
        TavJSON::GetStringByName(board, &into.name, "name");
        into.timestamp = timestamp;
        const TavJSONValue* entries = nullptr;
        if (!TavJSON::GetArrayByName(board, &entries, "entries"))
            continue;
        for (size_t i = 0; i < entries->count; ++i) {
            const TavJSONValue* entry = entries->values[i];
            if (!entry || entry->type != kTavJSONObject)
                continue;
            TavSvcsLeaderboardsEntry read;
            read.profileId = Int64Of(entry, "profileId");
            TavJSON::GetStringByName(entry, &read.username, "username");
            read.rank = static_cast<int32_t>(Int64Of(entry, "rank"));
            read.score = Int64Of(entry, "score");
            into.entries.push_back(read);
        }
    }
    return true;
}

// Overlays the rank and score from the last accepted write while the server's list is too recent
// to include them. With a rank stamped 1000 and a cache time of 300, a board stamped 1299 gets the
// overlay, while one stamped 1300 drops the temporary rank instead. The times compared are both
// server reply stamps, so the device clock plays no part. An entry is changed in place; a player
// who is not in the list is not added, and the rows are not sorted again.
void ApplyTempRanks(TavSvcsLeaderboardsResult& result)
{
    BoardsState& b = B();
    for (int32_t i = 0; i < result.count; ++i) {
        TavSvcsLeaderboardsResult::Board& board = result.boards[i];
        for (auto it = b.ranks.begin(); it != b.ranks.end(); ++it) {
            if (!(it->name == board.name))
                continue;
            if (board.timestamp < it->timestamp + b.cacheTime) {
                for (TavSvcsLeaderboardsEntry& entry : board.entries)
                    if (entry.profileId == it->profileId) {
                        entry.rank = it->rank;
                        entry.score = it->writeScore;
                    }
            } else {
                // Erasing invalidates the iterator, so the loop must be left straight away by the
                // break below.
                b.ranks.erase(it);
            }
            break;
        }
    }
}

} // namespace

namespace TavSvcsGameLeaderboards {

// Call this while idle: it sets the state to 0 without waiting for a worker task, as Reset does.
// Null arguments become empty strings, except the protocol version, which becomes "1". Pending
// scores and ranks are dropped from memory only; their cache files stay and are loaded by the next
// request.
int32_t Initialise(const char* servicesKey, const char* productName, const char* protocolVersion,
                   const char* baseFolder, const char* storageKey)
{
    BoardsState& b = B();
    b.servicesKey.AssignCString(servicesKey ? servicesKey : "");
    b.productName.AssignCString(productName ? productName : "");
    b.protocolVersion.AssignCString(protocolVersion ? protocolVersion : "1");
    b.storageKey.AssignCString(storageKey ? storageKey : "");
    b.folder.Printf("%s/Leaderboards", baseFolder ? baseFolder : "");
    TavSvcsCommon::CreatePrivateFolder(b.folder.CStr());
    b.state = 0;
    b.http = -1;
    b.task = -1;
    b.pending.clear();
    b.ranks.clear();
    b.cacheTime = 0;
    b.initialised = true;
    return 1;
}

// Cancels whatever is running and blocks until a queued task has finished, because the tasks work
// on the same state and report through taskStatus. Only then are the request handle released and
// the caller's records set to 5. Pending scores and ranks in memory are kept.
int32_t Reset(const char* baseFolder)
{
    BoardsState& b = B();
    // These four states are the ones with a worker task; in the others there is nothing to wait
    // for.
    if (b.state == 1 || b.state == 4 || b.state == 5 || b.state == 8) {
        while (TavSvcsThread::ReadStatus(&b.taskStatus) == TavSvcsThread::kStatusPending)
            usleep(33000);
    }
    if (b.http >= 0)
        TavHTTP::ReleaseRequest(b.http);
    b.http = -1;
    b.task = -1;
    EndRead(5);
    EndWrite(5);
    b.state = 0;
    b.folder.Printf("%s/Leaderboards", baseFolder ? baseFolder : "");
    TavSvcsCommon::CreatePrivateFolder(b.folder.CStr());
    return 1;
}

void Deinitialise()
{
    Reset(B().folder.CStr());
    B().pending.clear();
    B().ranks.clear();
    B().user = nullptr;
    B().initialised = false;
}

void SetServerInfo(const char* baseURL, const char* coreId)
{
    B().baseURL.AssignCString(baseURL ? baseURL : "");
    B().coreId.AssignCString(coreId ? coreId : "");
}

void ClearServerInfo()
{
    B().baseURL.Clear();
    B().coreId.Clear();
}

void SetCacheTime(int64_t seconds)
{
    B().cacheTime = seconds;
}

int64_t GetCacheTime()
{
    return B().cacheTime;
}

// The record is read again at each request, so it must stay valid until Stop. While there is none,
// Update returns at once and a running request stands still; Stop does not cancel it.
void Start(const TavSvcsPlayerRecord* user)
{
    B().user = user;
}

void Stop()
{
    B().user = nullptr;
}

// Takes at most one step per call, so a successful read goes 1, 2, 3, 4, 0 and a write 5, 6, 7, 8,
// 0 over several calls. The caller's record gets its final 2 only when the saving task has ended,
// so a new request can be made as soon as Update returns.
void Update()
{
    BoardsState& b = B();
    if (!b.user)
        return;
    switch (b.state) {
    case 0: break;
    case 1:
    case 4:
    case 5:
    case 8: {
        const int32_t status = TavSvcsThread::ReadStatus(&b.taskStatus);
        if (status == TavSvcsThread::kStatusPending)
            break;
        b.task = -1;
        if (b.state == 1) {
            b.state = 2;
        } else if (b.state == 4) {
            EndRead(2);
            b.state = 0;
        } else if (b.state == 5) {
            // 5 is the success value of the tasks. Only the preparing step is checked, because
            // scores that did not reach the disk must not be sent; after a reply the request
            // counts as done even when the cache could not be saved.
            if (status == 5) {
                b.state = 6;
            } else {
                EndWrite(4);
                b.state = 0;
            }
        } else {
            EndWrite(2);
            b.state = 0;
        }
        break;
    }
    case 2: b.state = SendRead() ? 3 : 0; break;
    case 6: b.state = SendWrite() ? 7 : 0; break;
    case 3:
    case 7: {
        TavHTTPResponse response;
        const int32_t polled = TavHTTP::GetResponse(b.http, response);
        if (polled == TavHTTP::kResponsePending)
            break;
        // The handle is forgotten once the transfer is no longer pending, so that Reset does not
        // release it a second time.
        b.http = -1;
        if (polled != TavHTTP::kResponseDone) {
            // Failed without a response.
            if (b.state == 3)
                EndRead(5);
            else
                EndWrite(5);
            b.state = 0;
            break;
        }
        const int32_t status =
            response.GetStatusCode() == -1 && response.GetTransferResult() != 0 ? -1 : response.GetStatusCode();
        int32_t next = 0;
        if (b.state == 3)
            next = HandleReadReply(status, response.GetData(), response.GetSize(), b.result);
        else
            next = HandleWriteReply(status, response.GetData(), response.GetSize(), b.scores, b.writeStatus);
        if (next == 4)
            Enter(4, SaveRanksTask);
        else if (next == 8)
            Enter(8, SaveWriteTask);
        else
            b.state = 0;
        if (b.state == 0) {
            // Reached when the reply was refused or the saving task could not be queued. In the
            // second case the record still says 1, in flight, and is turned into 4; otherwise the
            // state set by the reply handler is kept.
            EndRead(b.result && b.result->state == 1 ? 4 : b.result ? b.result->state : 0);
            EndWrite(b.writeStatus && *b.writeStatus == 1 ? 4 : b.writeStatus ? *b.writeStatus : 0);
        }
        break;
    }
    default: TAV_FATAL("leaderboards state %d", b.state);
    }
}

// The profile id is taken once here, so the cache paths, the request text and the temporary ranks
// all refer to the same player even if Start names another one midway. The record is cleared, then
// marked in flight, before the worker task is queued. It may be null, in which case the read still
// runs and updates the temporary ranks.
int32_t RequestRead(const TavSvcsLeaderboardsQuery& query, TavSvcsLeaderboardsResult* result)
{
    BoardsState& b = B();
    if (!b.initialised || !b.user || b.state != 0 || query.count < 1 ||
        query.count > TavSvcsLeaderboardsQuery::kMaxBoards)
        return 0;
    b.query = query;
    b.result = result;
    b.profileId = b.user->GetProfileId();
    if (result) {
        *result = TavSvcsLeaderboardsResult();
        result->state = 1;
    }
    Enter(1, LoadRanksTask);
    return b.state == 1 ? 1 : 0;
}

int32_t RequestWrite(const TavSvcsLeaderboardsScores& scores, int32_t* outStatus)
{
    BoardsState& b = B();
    if (!b.initialised || !b.user || b.state != 0 || scores.count < 1 ||
        scores.count > TavSvcsLeaderboardsQuery::kMaxBoards)
        return 0;
    b.scores = scores;
    b.writeStatus = outStatus;
    b.profileId = b.user->GetProfileId();
    if (outStatus)
        *outStatus = 1;
    Enter(5, PrepareWriteTask);
    return b.state == 5 ? 1 : 0;
}

int32_t GetState()
{
    return B().state;
}

const char* GetLastError()
{
    return B().lastError.CStr();
}

// This is the live list, not a copy. The worker changes it in states 5 and 8, so read it while the
// service is idle.
const std::vector<TavSvcsLeaderboardsScore>& GetPendingScores()
{
    return B().pending;
}

const std::vector<TavSvcsLeaderboardsTempRank>& GetTempRanks()
{
    return B().ranks;
}

void SetClock(int64_t (*clock)())
{
    B().clock = clock;
}

void SetReportHook(void (*hook)(int32_t severity, const char* message, const char* detail))
{
    B().reportHook = hook;
}

// The result is a plain SHA-1 hex digest of the values joined without separators, with the
// services key last. Profile 7, name "a", score 50 and time stamp 100 give the text "7a50100"
// followed by the key. The same time stamp must be sent with the score, since it is part of the
// digest.
void ComputeHmac(int64_t profileId, const char* name, int64_t score, int64_t timestamp, TavStringT& out)
{
    std::string text = std::to_string(profileId) + (name ? name : "") + std::to_string(score) +
                       std::to_string(timestamp) + B().servicesKey.CStr();
    TavSHA1::ComputeHexString(out, text.data(), text.size());
}

// A new score replaces the pending one of the same name even when it is lower, and moves to the
// back of the list. When 16 other leaderboards are already pending, the oldest is dropped, so a
// request with 8 new names pushes out the first 8. Each score is signed here once; a resend after
// a failure uses the stored time stamp and digest.
void AddScores(const TavSvcsLeaderboardsScores& scores, int64_t profileId)
{
    BoardsState& b = B();
    for (int32_t i = 0; i < scores.count && i < TavSvcsLeaderboardsQuery::kMaxBoards; ++i) {
        const TavSvcsLeaderboardsScores::Board& board = scores.boards[i];
        TavSvcsLeaderboardsScore score;
        auto same = std::find_if(b.pending.begin(), b.pending.end(),
                                 [&](const TavSvcsLeaderboardsScore& pending) { return pending.name == board.name; });
        if (same != b.pending.end())
            b.pending.erase(same);
        else if (static_cast<int32_t>(b.pending.size()) >= kMaxPending)
            b.pending.erase(b.pending.begin());
        score.name = board.name;
        score.profileId = profileId;
        score.score = board.score;
        score.timestamp = Now();
        ComputeHmac(profileId, board.name.CStr(), board.score, score.timestamp, score.hmac);
        b.pending.push_back(score);
    }
}

void BuildReadText(const TavSvcsLeaderboardsQuery& query, int64_t profileId, TavStringT& out)
{
    out.Clear();
    AppendNumber(out, "{\"profileId\":%" PRId64 ",\"leaderboards\":[", profileId);
    for (int32_t i = 0; i < query.count && i < TavSvcsLeaderboardsQuery::kMaxBoards; ++i) {
        const TavSvcsLeaderboardsQuery::Board& board = query.boards[i];
        out.AppendCString(i ? ",{\"name\":" : "{\"name\":");
        AppendName(out, board.name);
        switch (board.searchType) {
        case TavSvcsLeaderboardsQuery::kPivot:
            // A pivot id of -1 stands for the requesting player and is replaced by that id in the
            // text. This call opens searchParams, and the two braces in the next one close it and
            // the leaderboard.
            AppendNumber(out, ",\"searchType\":\"pivot\",\"searchParams\":{\"profileId\":%" PRId64,
                         board.pivotProfileId == -1 ? profileId : board.pivotProfileId);
            AppendNumber(out, ",\"count\":%" PRId64 "}}", board.count);
            break;
        case TavSvcsLeaderboardsQuery::kUsers:
            out.AppendCString(",\"searchType\":\"users\",\"searchParams\":{\"profileIds\":[");
            // Unlike the other profile ids in these texts, the ones in this list are sent as
            // quoted strings.
            for (size_t id = 0; id < board.profileIds.size(); ++id)
                AppendNumber(out, id ? ",\"%" PRId64 "\"" : "\"%" PRId64 "\"", board.profileIds[id]);
            out.AppendCString("]}}");
            break;
        // An unknown search type is sent as a range, so each leaderboard object is always
        // completed and the JSON stays well formed.
        default:
            AppendNumber(out, ",\"searchType\":\"range\",\"searchParams\":{\"start\":%" PRId64, board.start);
            AppendNumber(out, ",\"count\":%" PRId64 "}}", board.count);
            break;
        }
    }
    out.AppendCString("]}");
}

// The same text serves as the request data and as the request cache file, which ReadRequestCache
// parses again. A change to a field name or the nesting must therefore be made in both places, and
// it affects the server request as well.
void BuildWriteText(int64_t profileId, TavStringT& out)
{
    out.Clear();
    AppendNumber(out, "{\"profileId\":%" PRId64 ",\"leaderboards\":[", profileId);
    bool first = true;
    for (const TavSvcsLeaderboardsScore& score : B().pending) {
        out.AppendCString(first ? "{\"name\":" : ",{\"name\":");
        first = false;
        AppendName(out, score.name);
        AppendNumber(out, ",\"users\":[{\"profileId\":%" PRId64, score.profileId);
        AppendNumber(out, ",\"score\":%" PRId64, score.score);
        AppendNumber(out, ",\"timestamp\":%" PRId64, score.timestamp);
        out.AppendCString(",\"hmac\":");
        AppendName(out, score.hmac);
        out.AppendCString("}]}");
    }
    out.AppendCString("]}");
}

// Must stay in step with ReadResponseCache, which expects the same names. Each leaderboard carries
// one entry, that of the player who wrote the score.
void BuildResponseCacheText(TavStringT& out)
{
    out.Clear();
    AppendNumber(out, "{\"profileId\":%" PRId64 ",\"leaderboards\":[", B().ranksProfileId);
    bool first = true;
    for (const TavSvcsLeaderboardsTempRank& rank : B().ranks) {
        out.AppendCString(first ? "{\"name\":" : ",{\"name\":");
        first = false;
        AppendName(out, rank.name);
        AppendNumber(out, ",\"timestamp\":%" PRId64, rank.timestamp);
        AppendNumber(out, ",\"entries\":[{\"profileId\":%" PRId64, rank.profileId);
        AppendNumber(out, ",\"temp_rank\":%" PRId64, rank.rank);
        AppendNumber(out, ",\"write_score\":%" PRId64 "}]}", rank.writeScore);
    }
    out.AppendCString("]}");
}

// Text that cannot be parsed, or that has no leaderboards array, leaves the pending list as it
// was; otherwise the list is replaced as a whole. Leaderboards without a name or a user are
// skipped, and reading stops at 16 scores. The stored digest is taken over as it is rather than
// computed again.
bool ReadRequestCache(const char* text, int32_t size)
{
    TavJSON json;
    const TavJSONValue* boards = nullptr;
    if (!text || size <= 0 || !json.Parse(text, static_cast<size_t>(size)) ||
        !TavJSON::GetArrayByName(json.GetRoot(), &boards, "leaderboards"))
        return false;
    BoardsState& b = B();
    b.pending.clear();
    for (size_t e = 0; e < boards->count && static_cast<int32_t>(b.pending.size()) < kMaxPending; ++e) {
        const TavJSONValue* board = boards->values[e];
        const TavJSONValue* users = nullptr;
        TavSvcsLeaderboardsScore score;
        if (!TavJSON::GetStringByName(board, &score.name, "name") ||
            !TavJSON::GetArrayByName(board, &users, "users") || users->count == 0)
            continue;
        const TavJSONValue* user = users->values[0];
        score.profileId = Int64Of(user, "profileId");
        score.score = Int64Of(user, "score");
        score.timestamp = Int64Of(user, "timestamp");
        TavJSON::GetStringByName(user, &score.hmac, "hmac");
        b.pending.push_back(score);
    }
    return true;
}

bool ReadResponseCache(const char* text, int32_t size)
{
    TavJSON json;
    const TavJSONValue* boards = nullptr;
    if (!text || size <= 0 || !json.Parse(text, static_cast<size_t>(size)) ||
        !TavJSON::GetArrayByName(json.GetRoot(), &boards, "leaderboards"))
        return false;
    BoardsState& b = B();
    b.ranks.clear();
    b.ranksProfileId = Int64Of(json.GetRoot(), "profileId");
    for (size_t e = 0; e < boards->count && static_cast<int32_t>(b.ranks.size()) < kMaxTempRanks; ++e) {
        const TavJSONValue* board = boards->values[e];
        const TavJSONValue* entries = nullptr;
        TavSvcsLeaderboardsTempRank rank;
        if (!TavJSON::GetStringByName(board, &rank.name, "name") ||
            !TavJSON::GetArrayByName(board, &entries, "entries") || entries->count == 0)
            continue;
        rank.timestamp = Int64Of(board, "timestamp");
        rank.profileId = Int64Of(entries->values[0], "profileId");
        rank.rank = static_cast<int32_t>(Int64Of(entries->values[0], "temp_rank"));
        rank.writeScore = Int64Of(entries->values[0], "write_score");
        b.ranks.push_back(rank);
    }
    return true;
}

// The reply is imported into a local result, so a malformed one leaves the caller's leaderboards
// untouched and sets only the state. The temporary ranks are applied before the copy, and since
// that can drop expired ones, the return value 4 asks Update to save the rank cache.
int32_t HandleReadReply(int32_t httpStatus, const char* body, int32_t size, TavSvcsLeaderboardsResult* result)
{
    if (!TransferOk(httpStatus, "")) {
        if (result)
            result->state = 4;
        return 0;
    }
    TavJSON json;
    const TavJSONValue* root = CheckBody(json, body, size, "Unexpected server response [read]");
    const TavJSONValue* read = nullptr;
    TavSvcsLeaderboardsResult imported;
    if (root && (!TavJSON::GetObjectByName(root, &read, "result") || !ImportResult(read, &imported))) {
        Report("Unexpected server response [read]", "No read results");
        root = nullptr;
    }
    if (!root) {
        if (result)
            result->state = 4;
        return 0;
    }
    ApplyTempRanks(imported);
    if (result) {
        // Keeps the caller's record at 1 while the ranks are being saved; Update moves it to 2
        // afterwards.
        imported.state = result->state;
        *result = imported;
    }
    return 4;
}

// Judges each leaderboard by its own responseCode: those with 0 are noted as accepted, the others
// are skipped and stay pending, and the write as a whole still goes on to state 8. The accepted
// list is cleared before the first check, so names from an earlier reply cannot remove scores now.
int32_t HandleWriteReply(int32_t httpStatus, const char* body, int32_t size, const TavSvcsLeaderboardsScores& sent,
                         int32_t* outStatus)
{
    BoardsState& b = B();
    b.accepted.clear();
    if (!TransferOk(httpStatus, "")) {
        if (outStatus)
            *outStatus = 4;
        return 0;
    }
    TavJSON json;
    const TavJSONValue* root = CheckBody(json, body, size, "Unexpected server response [write]");
    const TavJSONValue* result = nullptr;
    const TavJSONValue* boards = nullptr;
    if (root && (!TavJSON::GetObjectByName(root, &result, "result") ||
                 !TavJSON::GetArrayByName(result, &boards, "leaderboards"))) {
        Report("Unexpected server response [write]", "Invalid/missing JSON node: \"result\"");
        root = nullptr;
    }
    if (!root) {
        if (outStatus)
            *outStatus = 4;
        return 0;
    }
    const int64_t timestamp = Int64Of(result, "timestamp");
    for (size_t e = 0; e < boards->count; ++e) {
        const TavJSONValue* board = boards->values[e];
        TavStringT name;
        int32_t code = -1;
        const TavJSONValue* entries = nullptr;
        if (!TavJSON::GetStringByName(board, &name, "name") || !TavJSON::GetIntByName(board, &code, "responseCode") ||
            code != 0)
            continue;
        // The name is recorded before the entries are checked, so an accepted score leaves the
        // pending list even when the server gave no temporary rank for it.
        b.accepted.push_back(name.CStr());
        if (!TavJSON::GetArrayByName(board, &entries, "entries") || entries->count == 0)
            continue;
        TavSvcsLeaderboardsTempRank rank;
        rank.name = name;
        rank.timestamp = timestamp;
        rank.profileId = Int64Of(entries->values[0], "profileId");
        rank.rank = static_cast<int32_t>(Int64Of(entries->values[0], "temp_rank"));
        for (int32_t i = 0; i < sent.count && i < TavSvcsLeaderboardsQuery::kMaxBoards; ++i)
            if (sent.boards[i].name == name)
                rank.writeScore = sent.boards[i].score;
        // The old rank of this name goes first, which keeps one rank per leaderboard and may also
        // free the slot, so an unrelated rank is evicted only when the list is still full.
        std::erase_if(b.ranks, [&](const TavSvcsLeaderboardsTempRank& old) { return old.name == name; });
        if (static_cast<int32_t>(b.ranks.size()) >= kMaxTempRanks)
            b.ranks.erase(b.ranks.begin());
        b.ranks.push_back(rank);
        b.ranksProfileId = b.profileId;
    }
    return 8;
}

} // namespace TavSvcsGameLeaderboards
