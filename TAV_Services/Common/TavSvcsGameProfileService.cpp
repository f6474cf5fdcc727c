// The profile service's online side: the main machine (commit, list, update,
// conflict), the changes machine (polling for changesets), the get machine
// (other profiles' game data), the tokens file and the message pool.
//
// The machines step on the main thread; reply parsing and file writes run as
// tasks on the services worker thread and touch shared data only under the
// profile mutex.

#include "TavSvcsGameProfile.h"

#include "TavSvcsCommon.h"
#include "TavSvcsProfileChangesets.h"
#include "TavSvcsProfileRequests.h"
#include "TavSvcsThread.h"
#include "internal/TavSvcsGameProfileState.h"

#include "TavAssert.h"
#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavJSON.h"
#include "TavTimer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

using TavSvcsGameProfileInternal::Machine;
using TavSvcsGameProfileInternal::ServiceState;
using TavSvcsGameProfileInternal::State;
namespace Requests = TavSvcsProfileRequests;
using Lock = std::lock_guard<std::recursive_mutex>;

constexpr const char* kEndpoint = "profile.php";
// In microseconds, so the blocking waits below look again about every 33 ms.
constexpr useconds_t kWaitStep = 33000;

// A clock set in the state takes the place of the device time. The sync backoff and the clientUtc
// sent to the server both go through here, so they follow the same clock.
int64_t Now(const ServiceState& state)
{
    return state.clock ? state.clock() : TavSvcsCommon::GetTime(TavSvcsCommon::kTimeDevice);
}

TavSvcsProfileChangesets::Reporter ServiceReporter()
{
    TavSvcsProfileChangesets::Reporter reporter;
    // The lambda captures nothing and ignores its first argument, so it can be stored as a plain
    // function. Report fetches the state itself.
    reporter.report = [](void*, const char* message, const char* detail) {
        TavSvcsGameProfileInternal::Report(message, detail);
    };
    return reporter;
}

void AppendInt64(TavStringT& out, int64_t value)
{
    // 32 bytes hold the longest value, -9223372036854775808, which takes 20 characters and the
    // terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    out.AppendCString(text);
}

void AppendQuoted(TavStringT& out, const TavStringT& text)
{
    TavStringT escaped;
    TavSvcsCommon::EscapeJSONString(text, escaped);
    out.AppendByte('"');
    out.AppendString(escaped);
    out.AppendByte('"');
}

// "id", "username" and "revision" exactly as in the local profile file.
void AppendHead(TavStringT& out, const TavSvcsProfileEntry& entry)
{
    out.AppendCString("{\"id\":");
    AppendInt64(out, entry.id);
    out.AppendCString(",\"username\":");
    AppendQuoted(out, entry.username);
    out.AppendCString(",\"revision\":{\"version\":");
    AppendInt64(out, entry.revisionVersion);
    out.AppendCString(",\"timestamp\":");
    AppendInt64(out, entry.revisionTimestamp);
    out.AppendCString(",\"device\":");
    AppendQuoted(out, entry.device);
    out.AppendCString("}}");
}

// Clears the five list vectors together, since they are read as one table. A kProfileList message
// points straight into them, so its arrays must not be read once this has run.
void FreeProfileList(ServiceState& state)
{
    state.listEntries.clear();
    state.listGamedata.clear();
    state.listVersions.clear();
    state.listPending.clear();
    state.listIds.clear();
}

bool IsQueued(const ServiceState& state, const TavSvcsProfileMessage* message)
{
    return std::find(state.queue.begin(), state.queue.end(), message) != state.queue.end();
}

// Fills a record for posting. The payloads are pointers into the service state, not copies, so
// what the game sees through a message changes or ends with that state.
void FillPayload(ServiceState& state, TavSvcsProfileMessage& message, int32_t kind)
{
    message = TavSvcsProfileMessage{};
    message.kind = kind;
    switch (kind) {
    case TavSvcsProfileMessage::kProfileList:
        // The entries as the list reply ordered them, kept apart from the
        // token list, which an update reply may extend meanwhile.
        message.list.entries = state.listEntries.data();
        // These arrays follow the order of the ids, not of the entries. With reply ids 7, 9 and
        // the local profile 9, the entries read 9, 7 while ids and gamedata stay 7, 9. Data for an
        // entry must therefore be looked up by its id, as FindEntryGameData does.
        message.list.gamedata = state.listGamedata.data();
        message.list.gamedataVersions = state.listVersions.data();
        message.list.pendingChanges = state.listPending.data();
        message.list.ids = state.listIds.data();
        message.list.count = static_cast<int32_t>(std::min(state.listEntries.size(), state.listIds.size()));
        break;
    case TavSvcsProfileMessage::kConflict:
        // Relation 1 means that the server's revision is higher than the local one, and 2 covers
        // lower and equal. Server 8 against local 5 gives 1; 5 against 5 gives 2.
        message.conflict.relation =
            state.serverHead.revisionVersion > state.record.entry.revisionVersion ? 1 : 2;
        message.conflict.gamedata = &state.serverGamedata;
        break;
    case TavSvcsProfileMessage::kChangesets:
        message.changesets = &state.pending;
        break;
    default:
        break;
    }
}

// Under the mutex. With every record queued the post waits for the next
// ProcessMessage: a message is never dropped.
void PostLocked(ServiceState& state, int32_t kind)
{
    for (TavSvcsProfileMessage& message : state.messages) {
        // A record is usable when its kind is free and it is not in the queue, because FillPayload
        // overwrites it completely.
        if (message.kind == TavSvcsProfileMessage::kFree && !IsQueued(state, &message)) {
            FillPayload(state, message, kind);
            state.queue.push_back(&message);
            return;
        }
    }
    // Just the kind is kept. The payload is filled when a record comes free, so it shows the state
    // of that later moment.
    state.waitingPosts.push_back(kind);
}

void Post(ServiceState& state, int32_t kind)
{
    Lock lock(state.mutex);
    PostLocked(state, kind);
}

// Lets go of a caller's request record without freeing it. A record still pending turns to
// cancelled so that its owner does not wait for ever; a status that is already final is left
// alone. The caller's pointer is cleared through the reference.
void ReleaseRecord(TavSvcsProfileRequest*& record)
{
    if (record && record->status == TavSvcsProfileRequest::kPending)
        record->status = TavSvcsProfileRequest::kCancelled;
    record = nullptr;
}

void ClearGetIds(ServiceState& state)
{
    state.getIds.fill(-1);
    state.getCount = 0;
}

// Gathers the fields that the list, update, changes and get bodies share. The mutex is recursive,
// so StepChanges may call this while it already holds it.
void FillCommon(ServiceState& state, Requests::Common& common)
{
    Lock lock(state.mutex);
    common.coreId = state.coreId;
    common.protocolVersion = state.protocolVersion;
    common.productName.AssignCString(state.productName.c_str());
    TavSvcsCommon::GetProductVersion(common.productVersion);
    common.servicesKey = state.servicesKey;
    common.playerId = state.playerId;
    common.clientUtc = Now(state);
    common.utcOffsetHours = TavSvcsCommon::GetUtcOffsetHours();
    common.lastChangeset = state.record.lastChangeset;
}

// Answers the HTTP request id. The callers treat a negative id as a request that was not started.
int32_t PostBody(const ServiceState& state, const void* body, size_t size, const TavHTTPRequestOptions* options)
{
    TavStringT url;
    url.Printf("%s/%s", state.baseURL.CStr(), kEndpoint);
    return TavHTTP::PostAsync(url.CStr(), body, static_cast<int32_t>(size), options, 0);
}

// 11 done (the response moved into the machine), 12 waiting, 13 failed (an
// unknown request counts as failed).
int32_t PollRequest(Machine& machine)
{
    const int32_t result = TavHTTP::GetResponse(machine.http, machine.response);
    if (result == TavHTTP::kResponsePending)
        return result;
    // The id is forgotten as soon as the request has ended, so a later wait or release does not
    // act on a finished request.
    machine.http = -1;
    return result == TavHTTP::kResponseDone ? result : TavHTTP::kResponseFailed;
}

// Queues a reply task; false when the pool is full.
bool QueueTask(Machine& machine, TavSvcsThreadTaskFn task)
{
    // The worker reports through the address of taskStatus, so the machine must stay in place, and
    // its status must not be reused, until the task has ended.
    machine.task = TavSvcsThread::AddTask(task, nullptr, &machine.taskStatus);
    return machine.task >= 0;
}

// The task's final status, or 2 while it runs (the task id freed then).
int32_t TakeTaskStatus(Machine& machine)
{
    const int32_t status = TavSvcsThread::ReadStatus(&machine.taskStatus);
    if (status == TavSvcsThread::kStatusPending)
        return status;
    // Clearing the id readies the machine for its next task. Main states 7 and 13 depend on it:
    // they take a negative id to mean that their task has not been queued yet.
    machine.task = -1;
    machine.taskStatus = 0;
    return status;
}

// Blocks the calling thread until the request has ended. Whatever response arrives is left in the
// machine and not parsed.
void WaitForRequest(Machine& machine)
{
    if (machine.http < 0)
        return;
    while (TavHTTP::GetResponse(machine.http, machine.response) == TavHTTP::kResponsePending)
        usleep(kWaitStep);
    machine.http = -1;
}

void ReleaseAndWait(Machine& machine)
{
    if (machine.http >= 0)
        TavHTTP::ReleaseRequest(machine.http);
    WaitForRequest(machine);
}

// Cancelling is a request to the task, not a stop: a task that is past its check runs to its end.
// Waiting for its final status ensures that it no longer writes to the machine or the shared data
// when the caller goes on. The status itself is dropped.
void CancelAndWait(Machine& machine)
{
    if (machine.task >= 0) {
        TavSvcsThread::CancelTask(machine.task);
        while (TavSvcsThread::ReadStatus(&machine.taskStatus) == TavSvcsThread::kStatusPending)
            usleep(kWaitStep);
    }
    machine.task = -1;
    machine.taskStatus = 0;
}

// Run by the worker tasks as their first step. It reads the id that QueueTask stored in the
// machine.
bool IsCancelled(const Machine& machine)
{
    return TavSvcsThread::IsTaskCancelled(machine.task);
}

// ---- Worker tasks ----

int32_t FileWriteTask(void*)
{
    ServiceState& state = State();
    if (IsCancelled(state.main))
        return Requests::kCancelled;
    // For the two write tasks kForGame stands for a failed write. FinishCommit turns it into
    // kFailed, and states 7 and 13 go back to idle on it.
    return TavSvcsGameProfile::ProfileWrite() ? Requests::kDone : Requests::kForGame;
}

int32_t TokensWriteTask(void*)
{
    ServiceState& state = State();
    if (IsCancelled(state.main))
        return Requests::kCancelled;
    return TavSvcsGameProfile::ProfileTokensSave(0) ? Requests::kDone : Requests::kForGame;
}

int32_t ListReplyTask(void*)
{
    ServiceState& state = State();
    if (IsCancelled(state.main))
        return Requests::kCancelled;
    // Parsing works on locals without the mutex, so the main thread is not held up by a long
    // reply. The result kDone lets the main machine go on to the upload, kForGame makes it show
    // the list to the game, and kFailed ends the sync.
    std::vector<Requests::ListedProfile> listed;
    const int32_t parsed = Requests::ParseListReply(state.main.response.GetData(),
                                                    static_cast<size_t>(state.main.response.GetSize()),
                                                    state.servicesKey, listed, ServiceReporter());
    if (parsed != Requests::kDone)
        return parsed;
    Lock lock(state.mutex);
    const int64_t localId = state.record.entry.id;
    // An empty list is acceptable while the local profile has no id yet: the upload then follows.
    // A device that already has an id expects to find itself listed, so for it an empty list is a
    // failure.
    if (listed.empty())
        return localId != -1 ? Requests::kFailed : Requests::kDone;
    std::vector<TavSvcsProfileEntry> entries;
    // The old list goes before the new one is built, because the loop appends to the same vectors.
    FreeProfileList(state);
    for (Requests::ListedProfile& profile : listed) {
        entries.push_back(profile.entry);
        state.listIds.push_back(profile.entry.id);
        state.listVersions.push_back(profile.gamedataVersion);
        state.listGamedata.push_back(profile.gamedata);
        state.listPending.push_back(profile.pendingChanges);
    }
    bool changed = false;
    // A profile without an id is unknown to the server, so it is added by hand as -1 with no
    // pending changes. Reply ids 7, 9 become 7, 9, -1, and the game is asked which profile to use.
    if (localId == -1) {
        entries.push_back(state.record.entry);
        state.listIds.push_back(-1);
        state.listVersions.push_back(state.record.gamedataVersion);
        state.listGamedata.push_back(state.record.gamedata);
        state.listPending.push_back(TavStringT());
        changed = true;
    } else if (!state.tokens.empty()) {
        // Decides whether the game must see the list. With tokens 7, 9 a longer reply counts as
        // changed, and so does 7, 11, since 9 is missing from it. The replies 7, 9 and just 7 do
        // not. With no tokens stored there is nothing to compare, and the list is not shown.
        const size_t n = listed.size();
        if (n > state.tokens.size()) {
            changed = true;
        } else if (n == state.tokens.size()) {
            for (const TavSvcsProfileEntry& old : state.tokens)
                if (std::find(state.listIds.begin(), state.listIds.end(), old.id) == state.listIds.end())
                    changed = true;
        }
    }
    state.tokens = std::move(entries);
    // The device's own profile belongs at the front of the tokens. The list is not empty here, so
    // index 0 exists.
    if (state.tokens[0].id != localId) {
        auto local = std::find_if(state.tokens.begin() + 1, state.tokens.end(),
                                  [&](const TavSvcsProfileEntry& entry) { return entry.id == localId; });
        if (local == state.tokens.end()) {
            // The device's own profile must stay among the tokens.
            FreeProfileList(state);
            return Requests::kFailed;
        }
        // The swap comes before the sort, which starts at the second element, so the local profile
        // keeps its place whatever its timestamp. The others follow from newest to oldest, and
        // equal timestamps keep their order. If the local profile was first already, the reply's
        // order stands.
        std::swap(state.tokens[0], *local);
        std::stable_sort(state.tokens.begin() + 1, state.tokens.end(),
                         [](const TavSvcsProfileEntry& a, const TavSvcsProfileEntry& b) {
                             return a.revisionTimestamp > b.revisionTimestamp;
                         });
    }
    // Copied after the reordering, so the message shows the local profile first as well. The ids
    // and the vectors beside them keep the reply's order.
    state.listEntries = state.tokens;
    TavSvcsGameProfile::ProfileTokensSave(0);
    return changed ? Requests::kForGame : Requests::kDone;
}

int32_t UpdateReplyTask(void*)
{
    ServiceState& state = State();
    if (IsCancelled(state.main))
        return Requests::kCancelled;
    // The reply is parsed into locals without the mutex. Code 514 ends in an incompatible message
    // and 510 in a conflict message; other codes that parse to kDone count as an accepted upload.
    int32_t code = -1;
    TavSvcsProfileEntry head;
    TavDictionary gamedata(nullptr, kTavDictionaryObject);
    TavDictionary pending(nullptr, kTavDictionaryArray);
    bool hasPending = false;
    const int32_t parsed = Requests::ParseUpdateReply(
        state.main.response.GetData(), static_cast<size_t>(state.main.response.GetSize()), state.servicesKey, &code,
        head, gamedata, pending, &hasPending, ServiceReporter());
    if (parsed != Requests::kDone)
        return parsed;
    Lock lock(state.mutex);
    if (code == 514) {
        // Both 514 and 510 return kForGame, and this flag tells main state 11 which message to
        // post: 1 for incompatible, 0 for conflict.
        state.incompatible = 1;
        return Requests::kForGame;
    }
    // Kept for a conflict: FillPayload compares its version with the local one, and AcceptLocal
    // takes over its revision.
    state.serverHead = head;
    if (code == 510) {
        state.serverGamedata.Clear();
        // The parsed dictionary ends with this function, so its children are copied into the
        // state, where the conflict message can point at them.
        TavDictionaryEntry::AddCopiesOfChildren(state.serverGamedata.GetRoot(), &gamedata);
        state.incompatible = 0;
        return Requests::kForGame;
    }
    // Pending changesets that come with the reply are used when polling is off and the changes
    // machine is idle. Otherwise that machine may be fetching or holding a batch of its own, and
    // the reply's copy is passed over.
    if (!state.polling && state.changes.state == 0 && hasPending) {
        state.changesetDictionary.Clear();
        TavDictionaryEntry::AddCopiesOfChildren(state.changesetDictionary.GetRoot(), &pending);
        if (TavSvcsProfileChangesets::Import(state.changesetDictionary.GetRoot(), state.record.lastChangeset,
                                             state.pending) > 0) {
            PostLocked(state, TavSvcsProfileMessage::kChangesets);
            // State 5 parks the changes machine until the game has dealt with the batch through
            // ApplyChangesets.
            state.changes.state = 5;
        }
    }
    // After an accepted upload the server's head becomes the local entry, including the id for a
    // profile that had none.
    state.record.entry = head;
    for (const TavSvcsProfileEntry& token : state.tokens)
        if (token.id == head.id)
            return Requests::kDone;
    // The id is new to this device. It goes to the front, the place of the device's own profile,
    // and the tokens file is written again. A known id returned above leaves both the tokens and
    // the file as they were.
    state.tokens.insert(state.tokens.begin(), head);
    FreeProfileList(state);
    TavSvcsGameProfile::ProfileTokensSave(0);
    return Requests::kDone;
}

int32_t ChangesReplyTask(void*)
{
    ServiceState& state = State();
    if (IsCancelled(state.changes))
        return Requests::kCancelled;
    TavDictionary changesets(nullptr, kTavDictionaryArray);
    bool hasFrequency = false;
    int32_t frequency = 0;
    const int32_t parsed = Requests::ParseChangesReply(
        state.changes.response.GetData(), static_cast<size_t>(state.changes.response.GetSize()), state.servicesKey,
        changesets, &hasFrequency, &frequency, ServiceReporter());
    // A poll frequency is honoured even if the rest of the reply fails to parse. It is handed over
    // in an atomic, because the main thread owns pollInterval; Update picks it up there. Negative
    // values are ignored, since -1 marks that nothing is waiting.
    if (hasFrequency && frequency >= 0)
        state.replyPollFrequency.store(frequency);
    if (parsed != Requests::kDone)
        return parsed;
    Lock lock(state.mutex);
    // The task just stores the changesets. StepChanges imports them on the main thread once it
    // sees kDone.
    state.changesetDictionary.Clear();
    TavDictionaryEntry::AddCopiesOfChildren(state.changesetDictionary.GetRoot(), &changesets);
    return Requests::kDone;
}

int32_t GetReplyTask(void*)
{
    ServiceState& state = State();
    if (IsCancelled(state.get))
        return Requests::kCancelled;
    // Runs without the mutex. StepGet prepared the ids, the count and the result dictionaries
    // before queuing this task, and RequestProfiles refuses new work until the get machine is idle
    // again, so they stay put while the task uses them.
    return Requests::ParseGetReply(state.get.response.GetData(), static_cast<size_t>(state.get.response.GetSize()),
                                   state.servicesKey, state.getIds.data(), state.getCount,
                                   state.getResultPointers.data(), ServiceReporter());
}

// ---- Machines ----

bool SendUpdate(ServiceState& state)
{
    Requests::Common common;
    FillCommon(state, common);
    TavStringT data;
    {
        Lock lock(state.mutex);
        // The uploaded revision names this device, so the name is set before the record is turned
        // into text. Both steps share one lock, so a worker task cannot change the record between
        // them.
        state.record.entry.device.AssignCString(state.deviceName.c_str());
        TavSvcsGameProfile::WriteRecordText(state.record, "", false, &data);
    }
    TavStringT body;
    if (!Requests::BuildUpdateBody(common, state.baseURL, state.deviceIdentifier.c_str(), data, body))
        return false;
    std::vector<uint8_t> gz;
    // Static, so the address given in the options stays valid after this function returns.
    static const TavStringT s_gzipHeader("Content-Encoding: gzip");
    TavHTTPRequestOptions options;
    // Set before the branch, so the compressed and the plain body carry the same timeout.
    options.timeout = 30;
    if (Requests::GzipBody(body, gz)) {
        options.headers = &s_gzipHeader;
        options.headerCount = 1;
        state.main.http = PostBody(state, gz.data(), gz.size(), &options);
    } else {
        // zlib itself failed: the body goes as it is rather than not at all.
        state.main.http = PostBody(state, body.CStr(), body.GetLength(), &options);
    }
    return state.main.http >= 0;
}

// After an awaited reply: queues the task and answers the next state.
int32_t AwaitReply(Machine& machine, TavSvcsThreadTaskFn task, int32_t waiting, int32_t running)
{
    const int32_t polled = PollRequest(machine);
    if (polled == TavHTTP::kResponsePending)
        return waiting;
    // A failed request, a status other than 200 and a full task pool end alike: the machine goes
    // back to idle.
    if (polled == TavHTTP::kResponseDone && machine.response.GetStatusCode() == 200 && QueueTask(machine, task))
        return running;
    return 0;
}

// Ends a commit: turns the write task's result into the request's status, decides whether a sync
// follows and lets the record go. The record may already be gone; the sync decision does not
// depend on it.
void FinishCommit(ServiceState& state, int32_t status)
{
    TavSvcsProfileRequest* record = state.commitRecord;
    int32_t next = 0;
    if (record) {
        switch (status) {
        case Requests::kCancelled: record->status = TavSvcsProfileRequest::kCancelled; break;
        case Requests::kFailed:
            record->status = TavSvcsProfileRequest::kFailedWithReason;
            record->reason = 1;
            break;
        case Requests::kForGame: record->status = TavSvcsProfileRequest::kFailed; break;
        case Requests::kDone: record->status = TavSvcsProfileRequest::kDone; break;
        default: TAV_FATAL("commit write task result %d", status);
        }
    }
    if (status == Requests::kDone) {
        const int64_t now = Now(state);
        // A sync follows a written commit when more than the backoff has passed since the last
        // one. With a last sync at 1000 and a backoff of 60, a commit at 1060 stays local and one
        // at 1061 moves on to state 1. Connect and OnEnteringForeground set the last time to 0,
        // which lets the next commit through at any ordinary clock time and backoff.
        if (now - state.lastSyncTime > state.backoff) {
            state.lastSyncTime = now;
            next = 1;
        }
    }
    // The status is final by now, so this just clears the pointer, and the service no longer
    // writes to the game's record.
    ReleaseRecord(state.commitRecord);
    state.main.state = next;
}

// Takes one step of the main machine. A sync runs 1, 2, 4, 5 for the list and 8, 10, 11 for the
// upload; a commit runs 14, 15 and may go on to 1. Network and worker states are polled, so a step
// does not block on them.
void StepMain(ServiceState& state)
{
    Machine& main = state.main;
    switch (main.state) {
    // Nothing to step: 0 is idle, while 6 waits for AcceptRemote and 12 for AcceptLocal. The
    // machine stays there for as many frames as the player needs.
    case 0:
    case 6:
    case 12:
        break;
    case 1: {
        Lock lock(state.mutex);
        // A new session, or a profile without an id, fetches the list first. Otherwise the upload
        // can start at once.
        if (state.newSession || state.record.entry.id == -1) {
            state.newSession = false;
            main.state = 2;
        } else {
            main.state = 8;
        }
        break;
    }
    case 2: {
        Requests::Common common;
        FillCommon(state, common);
        TavStringT body;
        // Idle is set first, so a body that cannot be built or a post that cannot start leaves no
        // half-begun state behind.
        main.state = 0;
        if (Requests::BuildListBody(common, state.baseURL, state.listLimit, body)) {
            main.http = PostBody(state, body.CStr(), body.GetLength(), nullptr);
            if (main.http >= 0)
                main.state = 4;
        }
        break;
    }
    case 3:
    case 9:
        if (PollRequest(main) != TavHTTP::kResponsePending)
            main.state = 0;
        break;
    case 4: main.state = AwaitReply(main, ListReplyTask, 4, 5); break;
    case 5: {
        const int32_t status = TakeTaskStatus(main);
        if (status == TavSvcsThread::kStatusPending)
            break;
        // The tokens differ, or the local profile has no id: the game has to choose before
        // anything is uploaded.
        if (status == Requests::kForGame) {
            Post(state, TavSvcsProfileMessage::kProfileList);
            main.state = 6;
        } else if (status == Requests::kDone) {
            main.state = 8;
        } else if (status == Requests::kCancelled || status == Requests::kFailed) {
            main.state = 0;
        } else {
            TAV_FATAL("list reply task result %d", status);
        }
        break;
    }
    case 7:
    case 13: {
        // These states are entered without a task. The first step queues it, and later steps find
        // the id set and wait. State 7 writes the tokens, 13 the profile; either goes on to the
        // upload when the write succeeded.
        if (main.task < 0 && TavSvcsThread::ReadStatus(&main.taskStatus) != TavSvcsThread::kStatusPending) {
            if (!QueueTask(main, main.state == 7 ? TokensWriteTask : FileWriteTask)) {
                main.taskStatus = 0;
                main.state = 0;
            }
            break;
        }
        const int32_t status = TakeTaskStatus(main);
        if (status != TavSvcsThread::kStatusPending)
            main.state = status == Requests::kDone ? 8 : 0;
        break;
    }
    case 8: main.state = SendUpdate(state) ? 10 : 0; break;
    case 10:
        // Reset before the reply task can be queued, so what state 11 reads comes from this reply
        // and not from an earlier one.
        state.incompatible = -1;
        main.state = AwaitReply(main, UpdateReplyTask, 10, 11);
        break;
    case 11: {
        const int32_t status = TakeTaskStatus(main);
        if (status == TavSvcsThread::kStatusPending)
            break;
        if (status == Requests::kForGame) {
            // The flag and the payload are read under one lock, because the update reply task
            // writes them on the worker.
            Lock lock(state.mutex);
            if (state.incompatible == 1) {
                PostLocked(state, TavSvcsProfileMessage::kIncompatible);
                main.state = 0;
            } else {
                PostLocked(state, TavSvcsProfileMessage::kConflict);
                main.state = 12;
            }
        } else if (status == Requests::kCancelled || status == Requests::kFailed || status == Requests::kDone) {
            main.state = 0;
        } else {
            TAV_FATAL("update reply task result %d", status);
        }
        break;
    }
    // First step of a commit. The game's data is exported here on the main thread, and just the
    // file write goes to the worker. The lock ends before the task is queued.
    case 14: {
        bool exported = false;
        {
            Lock lock(state.mutex);
            exported = TavSvcsGameProfileInternal::ExportLocked(state, 2);
        }
        if (!exported) {
            if (state.commitRecord)
                state.commitRecord->status = TavSvcsProfileRequest::kFailed;
            state.commitRecord = nullptr;
            main.state = 0;
        } else if (QueueTask(main, FileWriteTask)) {
            main.state = 15;
        } else {
            main.taskStatus = 0;
            // With no room for the task the commit fails with reason 1, the same answer as for a
            // write task that returns kFailed.
            FinishCommit(state, Requests::kFailed);
        }
        break;
    }
    case 15: {
        const int32_t status = TakeTaskStatus(main);
        if (status != TavSvcsThread::kStatusPending)
            FinishCommit(state, status);
        break;
    }
    default: TAV_FATAL("profile main state %d", main.state);
    }
}

// Holds the mutex for the whole step, since the update reply task on the worker may read and set
// this machine's state.
void StepChanges(ServiceState& state)
{
    Lock lock(state.mutex);
    Machine& changes = state.changes;
    switch (changes.state) {
    case 0:
        if (state.polling) {
            // The countdown runs in state 0 alone, so time spent on a request or waiting for the
            // game does not count. An interval of 10 with frames of 0.5 seconds gives a request
            // after 20 idle steps.
            state.pollCountdown -= state.frameSeconds ? state.frameSeconds() : TavTimer::GetFrameTime();
            if (state.pollCountdown <= 0.0f) {
                changes.state = 1;
                state.pollCountdown = state.pollInterval;
            }
        }
        break;
    case 1: {
        changes.state = 0;
        // Before the list has been asked for, the local profile may still be replaced, so its
        // changesets are not requested. The countdown was already reloaded, so the next try comes
        // a full interval later.
        if (state.newSession)
            break;
        Requests::Common common;
        FillCommon(state, common);
        TavStringT body;
        if (Requests::BuildGetChangesBody(common, state.baseURL, state.record.entry.id, body)) {
            changes.http = PostBody(state, body.CStr(), body.GetLength(), nullptr);
            if (changes.http >= 0)
                changes.state = 3;
        }
        break;
    }
    case 2:
        if (PollRequest(changes) != TavHTTP::kResponsePending)
            changes.state = 0;
        break;
    case 3: changes.state = AwaitReply(changes, ChangesReplyTask, 3, 4); break;
    case 4: {
        const int32_t status = TakeTaskStatus(changes);
        if (status == TavSvcsThread::kStatusPending)
            break;
        // Idle is the default outcome: a failed reply or a batch with nothing to import simply
        // waits for the next poll.
        changes.state = 0;
        if (status == Requests::kDone &&
            TavSvcsProfileChangesets::Import(state.changesetDictionary.GetRoot(), state.record.lastChangeset,
                                             state.pending) > 0) {
            PostLocked(state, TavSvcsProfileMessage::kChangesets);
            // Polling rests in this state so that no second batch arrives before the game has
            // applied the first.
            changes.state = 5;
        }
        break;
    }
    case 5: break;
    default: TAV_FATAL("profile changes state %d", changes.state);
    }
}

// Single exit of the get machine: it sets the outcome, lets the record go, clears the ids and
// returns to idle, so that RequestProfiles is accepted again.
void FinishGet(ServiceState& state, int32_t status, int32_t reason)
{
    if (state.getRecord) {
        state.getRecord->status = status;
        state.getRecord->reason = reason;
        if (status == TavSvcsProfileRequest::kDone) {
            // The results stay owned by the service. They are cleared when a later request's reply
            // arrives, so the game must finish with them before it asks again.
            state.getRecord->results = state.getResultPointers.data();
            state.getRecord->resultCount = static_cast<int32_t>(state.getResultPointers.size());
        }
    }
    ReleaseRecord(state.getRecord);
    ClearGetIds(state);
    state.get.state = 0;
}

void StepGet(ServiceState& state)
{
    Machine& get = state.get;
    switch (get.state) {
    case 0: break;
    case 1: {
        Requests::Common common;
        FillCommon(state, common);
        TavStringT body;
        if (!Requests::BuildGetBody(common, state.baseURL, state.getIds.data(), state.getCount, body) ||
            (get.http = PostBody(state, body.CStr(), body.GetLength(), nullptr)) < 0) {
            FinishGet(state, TavSvcsProfileRequest::kFailedWithReason, 1);
            break;
        }
        get.state = 3;
        break;
    }
    // Entered from OnMemoryWarning, which has released the request. The record is reported as
    // cancelled once the request has ended, and the machine takes no new work before that.
    case 2:
        if (PollRequest(get) != TavHTTP::kResponsePending)
            FinishGet(state, TavSvcsProfileRequest::kCancelled, 0);
        break;
    case 3: {
        const int32_t polled = PollRequest(get);
        if (polled == TavHTTP::kResponsePending)
            break;
        if (polled != TavHTTP::kResponseDone) {
            FinishGet(state, TavSvcsProfileRequest::kCancelled, 0);
        } else if (get.response.GetStatusCode() != 200) {
            FinishGet(state, TavSvcsProfileRequest::kFailedWithReason, 2);
        } else {
            // One dictionary per requested id is made before the task is queued, so the worker
            // fills objects that exist already. Each sits behind its own pointer and does not move
            // when the vector grows.
            state.getResults.clear();
            state.getResultPointers.clear();
            for (int32_t i = 0; i < state.getCount; ++i) {
                state.getResults.push_back(std::make_unique<TavDictionary>(nullptr, kTavDictionaryObject));
                state.getResultPointers.push_back(state.getResults.back().get());
            }
            if (QueueTask(get, GetReplyTask))
                get.state = 4;
            else
                FinishGet(state, TavSvcsProfileRequest::kFailedWithReason, 1);
        }
        break;
    }
    case 4: {
        const int32_t status = TakeTaskStatus(get);
        if (status == TavSvcsThread::kStatusPending)
            break;
        switch (status) {
        case Requests::kCancelled: FinishGet(state, TavSvcsProfileRequest::kCancelled, 0); break;
        case Requests::kFailed: FinishGet(state, TavSvcsProfileRequest::kFailedWithReason, 1); break;
        case Requests::kForGame: FinishGet(state, TavSvcsProfileRequest::kFailed, 0); break;
        case Requests::kDone: FinishGet(state, TavSvcsProfileRequest::kDone, 0); break;
        default: TAV_FATAL("get reply task result %d", status);
        }
        break;
    }
    default: TAV_FATAL("profile get state %d", get.state);
    }
}

// Brings the main machine to rest, blocking until its request or task has ended. States 1, 6 and
// 12 have neither and are kept, so a choice the game still owes survives a trip to the background.
void EndMain(ServiceState& state)
{
    Machine& main = state.main;
    switch (main.state) {
    case 2:
    case 8: main.state = 0; break;
    case 3:
    case 4:
    case 9:
    case 10:
        if (main.state == 4 || main.state == 10)
            TavHTTP::ReleaseRequest(main.http);
        WaitForRequest(main);
        main.state = 0;
        break;
    case 5:
    case 7:
    case 11:
    case 13:
        CancelAndWait(main);
        main.state = 0;
        break;
    case 15:
        // A commit caught during its write reports cancelled once the task has ended, whatever the
        // task answered, because CancelAndWait drops the status.
        CancelAndWait(main);
        [[fallthrough]];
    case 14:
        ReleaseRecord(state.commitRecord);
        main.state = 0;
        break;
    default: break;
    }
}

// Waits without the mutex: the reply task it waits for takes it.
void EndChanges(ServiceState& state)
{
    Machine& changes = state.changes;
    int32_t current = 0;
    {
        Lock lock(state.mutex);
        current = changes.state;
    }
    switch (current) {
    case 1: break;
    case 2:
    case 3: ReleaseAndWait(changes); break;
    case 4: CancelAndWait(changes); break;
    // State 0 has nothing to end, and 5 keeps its imported batch for the game.
    default: return;
    }
    Lock lock(state.mutex);
    changes.state = 0;
}

void EndGet(ServiceState& state)
{
    Machine& get = state.get;
    switch (get.state) {
    case 2:
    case 3: ReleaseAndWait(get); break;
    case 4: CancelAndWait(get); break;
    default: break;
    }
    // State 1 has sent nothing yet, so it needs no wait, but its record must still be told.
    if (get.state != 0)
        FinishGet(state, TavSvcsProfileRequest::kCancelled, 0);
}

void EndMachines(ServiceState& state)
{
    // The main machine goes first: its update reply task may set the changes machine to 5, and
    // once it has ended nothing on the worker can do so while that machine is being stopped.
    EndMain(state);
    EndChanges(state);
    EndGet(state);
}

// Overwrites ids and states without cancelling or waiting, so it is meant for moments when no
// request or task is running.
void ResetMachines(ServiceState& state)
{
    for (Machine* machine : {&state.main, &state.get, &state.changes}) {
        machine->state = 0;
        machine->http = -1;
        machine->task = -1;
        machine->taskStatus = 0;
    }
}

} // namespace

namespace TavSvcsGameProfileInternal {

// Can run on either thread, since the reply tasks report through it. The lock covers just the
// reading of the id and is released before the reporting service and the hook are called.
void Report(const char* message, const char* detail)
{
    ServiceState& state = State();
    int64_t id = -1;
    {
        Lock lock(state.mutex);
        id = state.record.entry.id;
    }
    TavStringT text;
    // With id 42 and detail "bad value" the text reads "From profileId [42] : bad value". Without
    // an id the detail stands alone.
    if (id != -1)
        text.Printf("From profileId [%" PRId64 "] : %s", id, detail ? detail : "");
    else
        text.AssignCString(detail ? detail : "");
    TavSvcsCommon::ReportError(TavSvcsCommon::kSeverityError, "GameProfile", 0, message, text.CStr());
    if (state.reportHook)
        state.reportHook(message, text.CStr());
}

void InitialiseOnline()
{
    ServiceState& state = State();
    Lock lock(state.mutex);
    state.queue.clear();
    state.waitingPosts.clear();
    for (TavSvcsProfileMessage& message : state.messages)
        message = TavSvcsProfileMessage{};
    ReleaseRecord(state.commitRecord);
    ClearGetIds(state);
    ResetMachines(state);
    state.initialised = true;
}

// Empties the shared data but saves nothing and ends no request. Shutdown does that and has to
// come first, because it returns at once when loaded is false.
void DeinitialiseOnline()
{
    ServiceState& state = State();
    Lock lock(state.mutex);
    state.queue.clear();
    state.waitingPosts.clear();
    for (TavSvcsProfileMessage& message : state.messages)
        message = TavSvcsProfileMessage{};
    state.tokens.clear();
    FreeProfileList(state);
    state.pending.Clear();
    state.initialised = false;
    state.started = false;
    state.loaded = false;
}

} // namespace TavSvcsGameProfileInternal

const TavSvcsProfileEntry* TavSvcsProfileList::GetEntry(int32_t n) const
{
    return n >= 0 && n < count ? &entries[n] : nullptr;
}

int32_t TavSvcsProfileList::FindEntryGameData(int32_t n, TavDictionary* outDocument) const
{
    if (!outDocument || n < 0 || n >= count)
        return 0;
    outDocument->Clear();
    // The entry's id is searched among the ids, whose order the gamedata follows, rather than
    // using n for both. The output is cleared first, so an id that is not found leaves it empty.
    for (int32_t i = 0; i < count; ++i)
        if (ids[i] == entries[n].id)
            return outDocument->LoadFromString(gamedata[i], outDocument->GetRoot()) == 1 ? 1 : 0;
    return 0;
}

// ---- Tokens file ----

int32_t TavSvcsGameProfile::ProfileTokensLoad()
{
    ServiceState& state = State();
    Lock lock(state.mutex);
    void* data = nullptr;
    uint32_t size = 0;
    if (!TavSvcsCommon::StorageDataLoad(state.tokensPath.CStr(), &data, &size, state.storageKey))
        return 0;
    TavJSON json;
    const int32_t parsed = json.Parse(static_cast<const char*>(data), size);
    TavSvcsCommon::StorageDataFree(data);
    const TavJSONValue* profiles = nullptr;
    if (!parsed || !TavJSON::GetArrayByName(json.GetRoot(), &profiles, "profiles"))
        return 0;
    // Read into a local vector, so the current tokens are not touched when the file is missing,
    // does not parse or has no profiles array.
    std::vector<TavSvcsProfileEntry> tokens(profiles->count);
    for (size_t i = 0; i < profiles->count; ++i) {
        const TavJSONValue* element = profiles->values[i];
        TavSvcsProfileEntry& entry = tokens[i];
        // The paths end with a null pointer and name the nesting that AppendHead writes: id and
        // username at the top, the other three inside revision. The results are not checked, so an
        // element with a field missing still gives an entry.
        const char* idPath[] = {"id", nullptr};
        const char* usernamePath[] = {"username", nullptr};
        const char* versionPath[] = {"revision", "version", nullptr};
        const char* timestampPath[] = {"revision", "timestamp", nullptr};
        const char* devicePath[] = {"revision", "device", nullptr};
        TavJSON::GetInt64(element, &entry.id, idPath);
        TavJSON::GetString(element, &entry.username, usernamePath);
        TavJSON::GetInt64(element, &entry.revisionVersion, versionPath);
        TavJSON::GetInt64(element, &entry.revisionTimestamp, timestampPath);
        TavJSON::GetString(element, &entry.device, devicePath);
    }
    state.tokens = std::move(tokens);
    return 1;
}

int32_t TavSvcsGameProfile::ProfileTokensSave(int32_t drop)
{
    ServiceState& state = State();
    Lock lock(state.mutex);
    // A drop value of 1 empties the tokens first, so the file then holds an empty profiles array.
    if (drop == 1) {
        state.tokens.clear();
        FreeProfileList(state);
    }
    TavStringT text;
    text.AppendCString("{\"profiles\":[");
    bool first = true;
    for (const TavSvcsProfileEntry& entry : state.tokens) {
        // An entry without an id exists just for the player's choice and is not kept on disk.
        // Because of such gaps the comma depends on a flag and not on the index: tokens -1, 7, 9
        // write 7 and 9 with one comma between them.
        if (entry.id == -1)
            continue;
        if (!first)
            text.AppendByte(',');
        first = false;
        AppendHead(text, entry);
    }
    text.AppendCString("]}");
    TavSvcsCommon::CreatePrivateFolder(state.folder.c_str());
    return TavSvcsCommon::StorageDataSave(state.tokensPath.CStr(), text.CStr(), text.GetLength(), state.storageKey)
               ? 1
               : 0;
}

const TavStringT& TavSvcsGameProfile::GetTokensPath()
{
    return State().tokensPath;
}

void TavSvcsGameProfile::GetTokens(TavSvcsProfileEntry* outEntries, int32_t capacity, int32_t* outCount)
{
    ServiceState& state = State();
    Lock lock(state.mutex);
    const int32_t count = static_cast<int32_t>(state.tokens.size());
    // Copies no more than fits, but the count returned is the full number. Five tokens with a
    // capacity of 3 give three entries and a count of 5, which tells the caller to come back with
    // more room.
    for (int32_t i = 0; i < count && i < capacity; ++i)
        outEntries[i] = state.tokens[i];
    *outCount = count;
}

void TavSvcsGameProfile::SetTokensForTest(const TavSvcsProfileEntry* entries, int32_t count)
{
    ServiceState& state = State();
    Lock lock(state.mutex);
    state.tokens.assign(entries, entries + count);
}

// ---- Lifecycle ----

int32_t TavSvcsGameProfile::Reset(const char* gameServicesFolder)
{
    ServiceState& state = State();
    Lock lock(state.mutex);
    // The product name must be set by now, as it is part of both paths. Folder "/data" and product
    // "Game" give /data/Profile/Game.profile, and the same with .tokens added.
    state.folder = std::string(gameServicesFolder ? gameServicesFolder : "") + "/Profile";
    state.profilePath.AssignCString((state.folder + "/" + state.productName + ".profile").c_str());
    state.tokensPath.AssignCString((state.folder + "/" + state.productName + ".profile.tokens").c_str());
    // Private to the user (0700, parents too) and not backed up.
    TavSvcsCommon::CreatePrivateFolder(state.folder.c_str());
    ReleaseRecord(state.commitRecord);
    ClearGetIds(state);
    return 1;
}

int32_t TavSvcsGameProfile::Start(TavSvcsGameProfileInterface* profile)
{
    ServiceState& state = State();
    // Without a profile object nothing is loaded, and Start still succeeds.
    if (profile && !LoadProfile(profile))
        return 0;
    state.started = true;
    // Connected before the profile was there (a cached portal configuration
    // connects at once): the sync that connecting asks for starts now.
    Lock lock(state.mutex);
    // Needs both the connection data and an idle machine. Disconnect clears newSession, so a
    // connection that has already ended starts nothing here.
    if (state.loaded && state.newSession && !state.baseURL.IsEmpty() && !state.coreId.IsEmpty() &&
        state.main.state == 0)
        state.main.state = 1;
    return 1;
}

void TavSvcsGameProfile::Stop()
{
    ServiceState& state = State();
    if (!state.started)
        return;
    state.started = false;
    Shutdown();
}

int32_t TavSvcsGameProfile::LoadProfile(TavSvcsGameProfileInterface* profile)
{
    ServiceState& state = State();
    Lock lock(state.mutex);
    state.gameProfile = profile;
    state.damagedPath.Clear();
    // Starts as missing. That case needs no rescue of an old file and goes straight to writing a
    // fresh profile.
    LoadStatus status = kMissing;
    if (!ProfileLoad(&status)) {
        if (status != kMissing) {
            // A profile that is there but cannot be used is the player's only
            // copy of it: it is kept aside, never overwritten.
            if (!KeepProfileFileAside(&state.damagedPath)) {
                TavDebug::Printf("TavSvcsGameProfile: %s (%s) could not be moved aside; nothing is written",
                                 state.profilePath.CStr(), DescribeLoadStatus(status));
                state.gameProfile = nullptr;
                state.loaded = false;
                return 0;
            }
            TavStringT detail;
            detail.Printf("Local profile %s (%s) moved to %s; starting from a fresh profile",
                          state.profilePath.CStr(), DescribeLoadStatus(status), state.damagedPath.CStr());
            TavSvcsGameProfileInternal::Report("Local profile not loaded", detail.CStr());
        }
        // Reached when no usable file is left at the path, either because there was none or
        // because it has been moved aside.
        if (!ProfileSave(1)) {
            state.gameProfile = nullptr;
            state.loaded = false;
            return 0;
        }
    }
    // The tokens can be fetched again with the next list, so a missing or unreadable file is
    // simply replaced by an empty one.
    if (!ProfileTokensLoad())
        ProfileTokensSave(1);
    ResetMachines(state);
    state.serverHead = TavSvcsProfileEntry{};
    state.serverGamedata.Clear();
    state.lastSyncTime = 0;
    state.loaded = true;
    return 1;
}

const TavStringT& TavSvcsGameProfile::GetDamagedProfilePath()
{
    return State().damagedPath;
}

void TavSvcsGameProfile::Shutdown()
{
    ServiceState& state = State();
    if (!state.loaded)
        return;
    // Done before the mutex is taken: the tasks being waited for lock it themselves and could not
    // end otherwise.
    EndMachines(state);
    Lock lock(state.mutex);
    // Both saves read the state that the lines below clear, so they come first. The tokens path
    // and the connection data are kept for a later Start.
    ProfileSave(0);
    ProfileTokensSave(0);
    state.pending.Clear();
    ReleaseRecord(state.commitRecord);
    ClearGetIds(state);
    FreeProfileList(state);
    state.tokens.clear();
    state.queue.clear();
    state.waitingPosts.clear();
    for (TavSvcsProfileMessage& message : state.messages)
        message = TavSvcsProfileMessage{};
    state.serverHead = TavSvcsProfileEntry{};
    state.serverGamedata.Clear();
    state.record = TavSvcsProfileRecord{};
    state.gameProfile = nullptr;
    state.loaded = false;
}

void TavSvcsGameProfile::Connect(const char* baseURL, const char* coreId, const char* playerId)
{
    ServiceState& state = State();
    Lock lock(state.mutex);
    state.baseURL.AssignCString(baseURL ? baseURL : "");
    state.coreId.AssignCString(coreId ? coreId : "");
    state.playerId.AssignCString(playerId ? playerId : "");
    // A busy machine is not disturbed. The flag set below remains, and the next pass through state
    // 1 fetches the list.
    if (state.loaded && state.main.state == 0)
        state.main.state = 1;
    state.lastSyncTime = 0;
    state.newSession = true;
}

void TavSvcsGameProfile::Disconnect()
{
    ServiceState& state = State();
    Lock lock(state.mutex);
    // Clears the connection data but does not stop requests that are under way.
    state.baseURL.Clear();
    state.coreId.Clear();
    state.playerId.Clear();
    state.newSession = false;
}

void TavSvcsGameProfile::Update()
{
    ServiceState& state = State();
    if (!state.loaded)
        return;
    // Takes the value and leaves -1 in one atomic step, so a frequency is applied once and one
    // stored by the worker at the same moment is not lost.
    const int32_t frequency = state.replyPollFrequency.exchange(-1);
    if (frequency >= 0)
        state.pollInterval = static_cast<float>(frequency);
    StepMain(state);
    StepGet(state);
    // Looks at the state after this frame's main step. While the list is being fetched or the game
    // is choosing, the local profile may be replaced, and in state 12 a conflict is open, so
    // changesets wait.
    switch (state.main.state) {
    case 2:
    case 4:
    case 5:
    case 6:
    case 12: break;
    default: StepChanges(state);
    }
}

void TavSvcsGameProfile::OnEnteredBackground()
{
    ServiceState& state = State();
    if (!state.loaded)
        return;
    // Blocks until requests and tasks have ended, so the two saves that follow do not run beside a
    // write on the worker.
    EndMachines(state);
    ProfileSave(0);
    ProfileTokensSave(0);
}

void TavSvcsGameProfile::OnEnteringForeground()
{
    ServiceState& state = State();
    if (!state.loaded)
        return;
    // Coming back is treated like a new connection: the list is fetched again, since other devices
    // may have changed the profiles meanwhile.
    state.lastSyncTime = 0;
    state.newSession = true;
    if (state.main.state == 0)
        state.main.state = 1;
}

void TavSvcsGameProfile::OnMemoryWarning()
{
    ServiceState& state = State();
    if (!state.loaded)
        return;
    switch (state.main.state) {
    case 1:
        // The sync is put off, and moving the time forward delays the next one too. If a commit at
        // 1061 asked for it with a backoff of 60, the time becomes 1121, and commits up to 1181
        // start no sync.
        state.lastSyncTime += state.backoff;
        state.main.state = 0;
        break;
    case 2:
    case 8: state.main.state = 0; break;
    case 4:
    // The state is kept on purpose: the next step polls the released request and moves on
    // according to how it ended.
    case 10: TavHTTP::ReleaseRequest(state.main.http); break;
    default: break;
    }
    {
        // The changes machine is also set from the worker, so its state is read under the mutex,
        // unlike those of the main and get machines.
        Lock lock(state.mutex);
        if (state.changes.state == 1)
            state.changes.state = 0;
        else if (state.changes.state == 3)
            TavHTTP::ReleaseRequest(state.changes.http);
    }
    if (state.get.state == 1) {
        FinishGet(state, TavSvcsProfileRequest::kCancelled, 0);
    } else if (state.get.state == 3) {
        TavHTTP::ReleaseRequest(state.get.http);
        state.get.state = 2;
    }
}

void TavSvcsGameProfile::SetListLimit(int32_t limit)
{
    State().listLimit = limit;
}

void TavSvcsGameProfile::SetSyncBackoffTime(int64_t seconds)
{
    State().backoff = seconds;
}

void TavSvcsGameProfile::SetChangesetPolling(int32_t on)
{
    Lock lock(State().mutex);
    State().polling = on != 0;
}

void TavSvcsGameProfile::SetChangesetFrequency(float seconds)
{
    // Takes effect when the countdown is next reloaded; a countdown already running is not
    // shortened. A frequency sent by the server replaces this value.
    State().pollInterval = seconds;
}

// ---- Game-facing ----

int32_t TavSvcsGameProfile::Commit(TavSvcsProfileRequest* request)
{
    ServiceState& state = State();
    // Commits are accepted while the main machine is idle. During a sync, or while the game owes
    // an answer, the caller gets 0 and has to try again later.
    if (!request || !state.loaded || state.main.state != 0)
        return 0;
    ReleaseRecord(state.commitRecord);
    request->status = TavSvcsProfileRequest::kPending;
    request->reason = 0;
    // The service keeps the pointer and writes the outcome through it, so the request must stay
    // alive until its status is no longer pending.
    state.commitRecord = request;
    state.main.state = 14;
    return 1;
}

int32_t TavSvcsGameProfile::GetCommitState(const TavSvcsProfileRequest* request)
{
    return request ? request->status : 0;
}

void TavSvcsGameProfile::AcceptRemote(const TavSvcsProfileEntry* entry)
{
    ServiceState& state = State();
    if (!entry || state.main.state != 6)
        return;
    Lock lock(state.mutex);
    // Choosing the profile already in use loads nothing, but the sync still moves on to writing
    // the tokens and uploading.
    if (entry->id != state.record.entry.id) {
        const auto found = std::find(state.listIds.begin(), state.listIds.end(), entry->id);
        if (found != state.listIds.end()) {
            // One index serves the versions, the gamedata and the pending changes, because all of
            // them follow the order of the ids.
            const size_t at = static_cast<size_t>(found - state.listIds.begin());
            TavDictionary document(nullptr, kTavDictionaryObject);
            document.LoadFromString(state.listGamedata[at], document.GetRoot());
            // The entry may point into the list that came with the message, so it is copied before
            // FreeProfileList clears that list below.
            state.record.entry = *entry;
            if (state.gameProfile)
                state.gameProfile->Load(state.listVersions[at], &document, 2);
            // The number belonged to the previous profile. It is reset before Import is given it,
            // so the new profile's changesets are not measured against the old one's.
            state.record.lastChangeset = -1;
            state.pending.Clear();
            if (!state.polling && state.changes.state == 0) {
                state.changesetDictionary.Clear();
                state.changesetDictionary.LoadFromString(state.listPending[at], state.changesetDictionary.GetRoot());
                if (TavSvcsProfileChangesets::Import(state.changesetDictionary.GetRoot(), state.record.lastChangeset,
                                                     state.pending) > 0) {
                    PostLocked(state, TavSvcsProfileMessage::kChangesets);
                    state.changes.state = 5;
                }
            } else {
                // A batch left from the previous profile was just cleared, so the machine must not
                // stay parked for it. With polling on, the new profile's changesets come from the
                // next poll.
                state.changes.state = 0;
            }
        }
    }
    FreeProfileList(state);
    state.main.state = 7;
}

void TavSvcsGameProfile::AcceptLocal()
{
    ServiceState& state = State();
    if (state.main.state != 12)
        return;
    Lock lock(state.mutex);
    // The local record takes on the server's revision, so the next upload builds on the copy the
    // server holds. The id and username stay as they are.
    state.record.entry.revisionVersion = state.serverHead.revisionVersion;
    state.record.entry.revisionTimestamp = state.serverHead.revisionTimestamp;
    state.record.entry.device = state.serverHead.device;
    // The game's data as it is now: when the player chose the server copy,
    // the game has loaded it, and that is what is written and uploaded.
    TavSvcsGameProfileInternal::ExportLocked(state, 2);
    // State 13 writes the profile file first and uploads after that, so the device holds what it
    // sends.
    state.main.state = 13;
}

int32_t TavSvcsGameProfile::ApplyChangesets(TavSvcsProfileChangesetList* outApplied)
{
    ServiceState& state = State();
    if (!outApplied)
        return 0;
    outApplied->Clear();
    Lock lock(state.mutex);
    if (!state.gameProfile)
        return 0;
    bool failed = false;
    const int32_t applied = TavSvcsProfileChangesets::ApplyPending(
        *state.gameProfile, state.pending, *outApplied, &state.record.lastChangeset, &failed, ServiceReporter());
    // Applying at least one changeset frees the changes machine for the next poll. The answer is 1
    // if something was applied or failed, so that the game looks at the outcome, and 0 if there
    // was nothing to do.
    if (applied > 0) {
        state.changes.state = 0;
        return 1;
    }
    return failed ? 1 : 0;
}

void TavSvcsGameProfile::SetUsername(const char* name)
{
    Lock lock(State().mutex);
    State().record.entry.username.AssignCString(name ? name : "");
}

int64_t TavSvcsGameProfile::GetProfileId()
{
    Lock lock(State().mutex);
    return State().record.entry.id;
}

int32_t TavSvcsGameProfile::RequestProfiles(const int64_t* ids, int32_t count, TavSvcsProfileRequest* request)
{
    ServiceState& state = State();
    // The get machine is separate from the main one, so this works during a sync, but it handles a
    // single request at a time.
    if (!state.loaded || !ids || !request || count < 1 || count > Requests::kMaxGetIds || state.get.state != 0)
        return 0;
    ClearGetIds(state);
    // The ids are copied, so the caller's array may go after the call. The request itself must
    // stay alive until its status is final.
    std::copy(ids, ids + count, state.getIds.begin());
    state.getCount = count;
    request->status = TavSvcsProfileRequest::kPending;
    request->reason = 0;
    request->results = nullptr;
    request->resultCount = 0;
    state.getRecord = request;
    state.get.state = 1;
    return 1;
}

// ---- Messages ----

TavSvcsProfileMessage* TavSvcsGameProfile::GetFirstMessage()
{
    ServiceState& state = State();
    Lock lock(state.mutex);
    // Only looks: the message stays in the queue until ProcessMessage is called with it.
    return state.queue.empty() ? nullptr : state.queue.front();
}

TavSvcsProfileMessage* TavSvcsGameProfile::GetNextMessage(TavSvcsProfileMessage* message)
{
    ServiceState& state = State();
    Lock lock(state.mutex);
    auto it = std::find(state.queue.begin(), state.queue.end(), message);
    // Answers null both for the last message and for one that is no longer queued.
    if (it == state.queue.end() || ++it == state.queue.end())
        return nullptr;
    return *it;
}

TavSvcsProfileMessage* TavSvcsGameProfile::ProcessMessage(TavSvcsProfileMessage* message)
{
    ServiceState& state = State();
    Lock lock(state.mutex);
    auto it = std::find(state.queue.begin(), state.queue.end(), message);
    if (it == state.queue.end())
        return nullptr;
    // The position is remembered because erasing invalidates the iterator. With queue A, B, C,
    // processing B leaves A, C, and position 1 is now C, the message to handle next.
    const size_t at = static_cast<size_t>(it - state.queue.begin());
    state.queue.erase(it);
    *message = TavSvcsProfileMessage{};
    // One record has come free, so one waiting post can go in, oldest first. It is added at the
    // end, so after processing the last message the same record may come back with new content.
    if (!state.waitingPosts.empty()) {
        const int32_t kind = state.waitingPosts.front();
        state.waitingPosts.pop_front();
        PostLocked(state, kind);
    }
    return at < state.queue.size() ? state.queue[at] : nullptr;
}

const char* TavSvcsGameProfile::GetBaseURL()
{
    // The pointer is into the service's own string, so it should not be kept across a Connect or
    // Disconnect.
    return State().baseURL.CStr();
}

const char* TavSvcsGameProfile::GetCoreId()
{
    return State().coreId.CStr();
}

int32_t TavSvcsGameProfile::GetListLimit()
{
    return State().listLimit;
}

int32_t TavSvcsGameProfile::GetMainState()
{
    return State().main.state;
}

int32_t TavSvcsGameProfile::GetChangesState()
{
    Lock lock(State().mutex);
    return State().changes.state;
}

int32_t TavSvcsGameProfile::GetGetState()
{
    return State().get.state;
}

int32_t TavSvcsGameProfile::IsLoaded()
{
    return State().loaded ? 1 : 0;
}

int32_t TavSvcsGameProfile::IsInitialised()
{
    return State().initialised ? 1 : 0;
}

float TavSvcsGameProfile::GetPollingInterval()
{
    return State().pollInterval;
}

void TavSvcsGameProfile::SetReportHook(void (*hook)(const char* message, const char* detail))
{
    // The hook may be called from the worker thread as well, since the reply tasks report their
    // errors while parsing.
    State().reportHook = hook;
}
