/*
 * Asks the server for newer versions of named configuration documents, checks the reply and caches
 * what it accepts. A request moves through one state machine in a shared static record:
 * RequestUpdate queues it, Update posts it and polls for the response, a worker task runs
 * CheckReply, and a later Update closes the result. The worker uses the type list, the response
 * and the result record, so they have to stay unchanged until its status is in. Initialise comes
 * before Start, which needs the folder and storage key, and Update does nothing until Start has
 * run.
 */
#include "TavSvcsGameMetadata.h"

#include "TavSvcsCommon.h"
#include "TavSvcsThread.h"

#include "TavAssert.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavHTTPResponse.h"
#include "TavJSON.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <memory>
#include <unistd.h>

struct TavSvcsGameMetadataType {
    // One name serves three ends: the key of the section in the document, the stem of the cache
    // file and the name by which a reply element is matched.
    TavStringT name;
    std::unique_ptr<TavDictionary> document;
};

TavSvcsGameMetadataResult::TavSvcsGameMetadataResult()
{
    for (TavStringT& text : texts)
        text.Reserve(16);
}

namespace {

struct MetadataState {
    TavStringT baseURL;
    TavStringT coreId;
    TavStringT bucket;
    TavStringT servicesKey;
    TavStringT productName;
    TavStringT storageKey;
    TavStringT folder;
    TavStringT version;
    // Borrowed pointers: the caller keeps the types alive until the request has ended, because the
    // worker compares their names.
    TavSvcsGameMetadataType* types[TavSvcsGameMetadata::kMaxTypes] = {};
    int32_t typeCount = 0;
    TavSvcsGameMetadataResult* result = nullptr;
    int32_t state = 0;
    int32_t http = -1;
    int32_t task = -1;
    // Its address goes to the thread service with the task, so it is read through ReadStatus while
    // the task runs and set back to 0 afterwards.
    int32_t taskStatus = 0;
    // Filled by the poll in state 3 and then read by the reply task, so it lives here and not on
    // Update's stack.
    TavHTTPResponse response;
    // Written by the reply task, taken over by the main thread when the task
    // has ended, so readers of the version never see a half-written label.
    TavStringT replyVersion;
    bool replyHasVersion = false;
    bool initialised = false;
    bool started = false;
    void (*reportHook)(int32_t, const char*, const char*) = nullptr;
};

MetadataState& M()
{
    static MetadataState s_state;
    return s_state;
}

constexpr useconds_t kWaitStep = 33000;

void Report(int32_t severity, const char* message, const char* detail)
{
    TavSvcsCommon::ReportError(severity, "GameMetadata", 0, message, detail);
    if (M().reportHook)
        M().reportHook(severity, message, detail);
}

void CachePath(const char* name, TavStringT& out)
{
    out.Printf("%s/%s.metadata", M().folder.CStr(), name);
}

void VersionPath(TavStringT& out)
{
    out.Printf("%s/%s.metadata.ver", M().folder.CStr(), M().productName.CStr());
}

void SetFolder(const char* baseFolder)
{
    M().folder.Printf("%s/Metadata", baseFolder ? baseFolder : "");
    TavSvcsCommon::CreatePrivateFolder(M().folder.CStr());
}

// Empties the request list; a result still pending becomes cancelled.
void EmptyList()
{
    MetadataState& m = M();
    if (m.result && m.result->state == TavSvcsGameMetadataResult::kPending)
        m.result->state = TavSvcsGameMetadataResult::kCancelled;
    m.result = nullptr;
    m.typeCount = 0;
}

// Closes the request in a fixed order: the result gets its final state first, because EmptyList
// turns a result that is still pending into a cancelled one. The error code is stored for kFailed
// alone, so after a cancel it keeps the 0 that ResetResult gave it.
void Finish(int32_t state, int32_t errorCode)
{
    MetadataState& m = M();
    if (m.result) {
        m.result->state = state;
        if (state == TavSvcsGameMetadataResult::kFailed)
            m.result->errorCode = errorCode;
    }
    EmptyList();
    m.state = 0;
}

// "updatetime" as the request's last-update value.
int32_t LastUpdate(const TavSvcsGameMetadataType* type)
{
    const TavDictionaryEntry* time = TavDictionaryEntry::GetEntry(type->document->GetRoot(), "updatetime", 1);
    if (!time)
        return 0;
    // The bound lies below the int32 maximum of 2147483647, since casting a float outside the
    // range is undefined. 12.9 becomes 12, while 3e9, infinity and NaN become 0.
    if (time->type == kTavDictionaryFloat)
        return std::isfinite(time->floatValue) && std::fabs(time->floatValue) < 2.1e9f
                   ? static_cast<int32_t>(time->floatValue)
                   : 0;
    if (time->type == kTavDictionaryString && time->stringValue) {
        // Reads the number by hand as an optional sign and digits, stopping at the first other
        // character: " -12x" gives -12 and "abc" gives 0.
        const char* text = time->stringValue->CStr();
        while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
            ++text;
        bool negative = false;
        if (*text == '+' || *text == '-')
            negative = *text++ == '-';
        // Unsigned arithmetic, so a number with too many digits wraps instead of overflowing a
        // signed value: 4294967297 ends as 1.
        uint32_t value = 0;
        while (*text >= '0' && *text <= '9')
            value = value * 10u + static_cast<uint32_t>(*text++ - '0');
        return static_cast<int32_t>(negative ? 0u - value : value);
    }
    if (time->type == kTavDictionaryInt)
        return static_cast<int32_t>(time->intValue);
    return 0;
}

// Builds the form body of the POST. It fails only without a coreId or a base URL, which
// SetServerInfo supplies; Update then ends the request with error code 1.
bool BuildBody(TavStringT& out)
{
    MetadataState& m = M();
    if (m.coreId.IsEmpty() || m.baseURL.IsEmpty())
        return false;
    auto encoded = [](const TavStringT& text) {
        TavStringT out;
        TavStringT::URLEncode(text, out);
        return out;
    };
    TavStringT productVersion;
    TavSvcsCommon::GetProductVersion(productVersion);
    TavStringT offset;
    TavSvcsCommon::FormatUtcOffset(TavSvcsCommon::GetUtcOffsetHours(), offset);
    TavStringT hash;
    TavSvcsCommon::ComputeSecurityHash(m.coreId, m.productName, m.servicesKey, hash);
    TavStringT dlc;
    TavSvcsCommon::GetDLCBundleName(dlc);
    char utc[32];
    std::snprintf(utc, sizeof utc, "%" PRId64, TavSvcsCommon::GetTime(TavSvcsCommon::kTimeDevice));
    TavStringT body;
    body.AppendCString("protocolVersion=1&qmCoreId=");
    body.AppendString(encoded(m.coreId));
    body.AppendCString("&bucket=");
    body.AppendString(encoded(m.bucket));
    body.AppendCString("&productName=");
    body.AppendString(encoded(m.productName));
    body.AppendCString("&productVersion=");
    body.AppendString(encoded(productVersion));
    body.AppendCString("&clientUtc=");
    body.AppendCString(utc);
    body.AppendCString("&utcOffset=");
    body.AppendString(encoded(offset));
    body.AppendCString("&securityHash=");
    body.AppendString(hash);
    body.AppendCString("&dlc=");
    body.AppendString(encoded(dlc));
    TavStringT list;
    list.AppendByte('[');
    // The comma leads each item except the first. Two types "a" and "b" with update times 5 and 0
    // give [{"name": "a","lastUpdate":5},{"name": "b","lastUpdate":0}].
    for (int32_t i = 0; i < m.typeCount; ++i) {
        TavStringT item;
        item.Printf(i ? ",{\"name\": \"%s\",\"lastUpdate\":%d}" : "{\"name\": \"%s\",\"lastUpdate\":%d}",
                    m.types[i]->name.CStr(), LastUpdate(m.types[i]));
        list.AppendString(item);
    }
    list.AppendByte(']');
    body.AppendCString("&metaType=");
    body.AppendString(encoded(list));
    out = body;
    return true;
}

// Runs on the worker. Its return value reaches Update through taskStatus: 1 for cancelled,
// otherwise the 5 or 3 of CheckReply. It looks for a cancel once, before the check starts.
int32_t ReplyTask(void*)
{
    MetadataState& m = M();
    if (TavSvcsThread::IsTaskCancelled(m.task))
        return 1;
    return TavSvcsGameMetadata::CheckReply(m.response.GetData(), m.response.GetSize(), m.types, m.typeCount, m.result,
                                           &m.replyVersion, &m.replyHasVersion, true);
}

// Deletes a file on the caller's thread (the file system thread need not
// run).
void DeleteFile(const TavStringT& path)
{
    char resolved[TavFile::kPathCapacity];
    if (!TavFile::ResolvePath(resolved, TavFile::kPathCapacity, path.CStr()) || !resolved[0])
        return;
    std::error_code error;
    std::filesystem::remove(resolved, error);
}

// Reads a whole bundle or documents file on the caller's thread.
bool ReadPlainFile(const char* path, std::string& out)
{
    char resolved[TavFile::kPathCapacity];
    if (!path || !TavFile::ResolvePath(resolved, TavFile::kPathCapacity, path) || !resolved[0])
        return false;
    std::ifstream in(resolved, std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

bool HasEnded(int32_t http, TavHTTPResponse& response)
{
    return TavHTTP::GetResponse(http, response) != TavHTTP::kResponsePending;
}

} // namespace

namespace TavSvcsGameMetadata {

// Null arguments become empty strings. The state machine is set to idle without releasing a
// request or waiting for a task, so Stop has to come first when one is running.
int32_t Initialise(const char* servicesKey, const char* productName, const char* baseFolder, const char* storageKey)
{
    MetadataState& m = M();
    m.servicesKey.AssignCString(servicesKey ? servicesKey : "");
    m.productName.AssignCString(productName ? productName : "");
    m.storageKey.AssignCString(storageKey ? storageKey : "");
    SetFolder(baseFolder);
    EmptyList();
    m.state = 0;
    m.http = -1;
    m.task = -1;
    m.taskStatus = 0;
    m.initialised = true;
    return 1;
}

int32_t Reset(const char* baseFolder)
{
    EmptyList();
    SetFolder(baseFolder);
    return 1;
}

void Deinitialise()
{
    EmptyList();
    M().initialised = false;
}

void SetServerInfo(const char* baseURL, const char* coreId, const char* bucket)
{
    M().baseURL.AssignCString(baseURL ? baseURL : "");
    M().coreId.AssignCString(coreId ? coreId : "");
    M().bucket.AssignCString(bucket ? bucket : "");
}

void ClearServerInfo()
{
    M().baseURL.Clear();
    M().coreId.Clear();
    M().bucket.Clear();
}

void Start()
{
    MetadataState& m = M();
    TavStringT path;
    VersionPath(path);
    void* data = nullptr;
    uint32_t size = 0;
    bool read = false;
    if (TavSvcsCommon::StorageDataLoad(path.CStr(), &data, &size, m.storageKey)) {
        TavJSON json;
        TavStringT version;
        if (json.Parse(static_cast<const char*>(data), size) &&
            TavJSON::GetStringByName(json.GetRoot(), &version, "metaVersion")) {
            m.version = version;
            read = true;
        }
    }
    TavSvcsCommon::StorageDataFree(data);
    if (!read) {
        TavStringT productVersion;
        TavSvcsCommon::GetProductVersion(productVersion);
        m.version.Printf("0-%s", productVersion.CStr());
    }
    m.started = true;
}

// Blocks the calling thread until neither the HTTP layer nor the worker is busy with the request,
// polling here because no Update runs meanwhile. Afterwards the machine is idle and Start has to
// be called again.
void Stop()
{
    MetadataState& m = M();
    TavHTTPResponse scratch;
    switch (m.state) {
    case 1: EmptyList(); break;
    case 3:
        TavHTTP::ReleaseRequest(m.http);
        [[fallthrough]];
    case 2:
        while (!HasEnded(m.http, scratch))
            usleep(kWaitStep);
        Finish(TavSvcsGameMetadataResult::kCancelled, 0);
        break;
    case 4:
        TavSvcsThread::CancelTask(m.task);
        // The wait comes before EmptyList because the task may still be writing to the result and
        // reading the type names.
        while (TavSvcsThread::ReadStatus(&m.taskStatus) == TavSvcsThread::kStatusPending)
            usleep(kWaitStep);
        EmptyList();
        m.taskStatus = 0;
        break;
    default: break;
    }
    m.state = 0;
    m.http = -1;
    m.task = -1;
    m.version.Clear();
    m.started = false;
}

// Takes at most one step per call. The usual path is 1, 3, 4 and back to 0, so a request needs
// several calls; state 2 only waits for a released request to end.
void Update()
{
    MetadataState& m = M();
    if (!m.started)
        return;
    switch (m.state) {
    case 0: break;
    case 1: {
        TavStringT body;
        if (!BuildBody(body)) {
            Finish(TavSvcsGameMetadataResult::kFailed, 1);
            break;
        }
        TavStringT url;
        url.Printf("%s/%s", m.baseURL.CStr(), "meta.php");
        m.http = TavHTTP::PostAsync(url.CStr(), body.CStr(), body.GetLength(), nullptr, 0);
        if (m.http < 0)
            Finish(TavSvcsGameMetadataResult::kFailed, 1);
        else
            m.state = 3;
        break;
    }
    case 3: {
        const int32_t polled = TavHTTP::GetResponse(m.http, m.response);
        if (polled == TavHTTP::kResponsePending)
            break;
        m.http = -1;
        // A transfer that ended without a response counts as cancelled, while a response with a
        // status other than 200 counts as failed with code 3.
        if (polled != TavHTTP::kResponseDone) {
            Finish(TavSvcsGameMetadataResult::kCancelled, 0);
        } else if (m.response.GetStatusCode() != 200) {
            Finish(TavSvcsGameMetadataResult::kFailed, 3);
        } else {
            // Cleared before the task is added, because from then on the flag belongs to the
            // worker.
            m.replyHasVersion = false;
            m.task = TavSvcsThread::AddTask(ReplyTask, nullptr, &m.taskStatus);
            if (m.task < 0)
                Finish(TavSvcsGameMetadataResult::kFailed, 3);
            else
                m.state = 4;
        }
        break;
    }
    case 4: {
        const int32_t status = TavSvcsThread::ReadStatus(&m.taskStatus);
        if (status == TavSvcsThread::kStatusPending)
            break;
        // The label is taken over after a faulty reply too, when CheckReply found one; only a
        // cancelled check drops it. A pointer from GetVersion may end here.
        if (m.replyHasVersion && status != 1)
            m.version = m.replyVersion;
        m.replyHasVersion = false;
        if (status == 1)
            Finish(TavSvcsGameMetadataResult::kCancelled, 0);
        else if (status == 5)
            Finish(TavSvcsGameMetadataResult::kDone, 0);
        else
            Finish(TavSvcsGameMetadataResult::kFailed, 3);
        m.taskStatus = 0;
        m.task = -1;
        break;
    }
    case 2: {
        TavHTTPResponse scratch;
        if (HasEnded(m.http, scratch)) {
            m.http = -1;
            Finish(TavSvcsGameMetadataResult::kCancelled, 0);
        }
        break;
    }
    default: TAV_FATAL("metadata request state %d", m.state);
    }
}

void OnEnteredBackground() {}
void OnEnteringForeground() {}

// Prefers the cache file and falls back to the default file. The type is held by a unique_ptr
// until the end, so a null return frees it; release() hands it to the caller.
TavSvcsGameMetadataType* CreateType(const char* name, const char* defaultPath)
{
    if (!name)
        return nullptr;
    auto type = std::make_unique<TavSvcsGameMetadataType>();
    type->name.AssignCString(name);
    type->document = std::make_unique<TavDictionary>(nullptr, kTavDictionaryObject);
    TavDictionary& document = *type->document;
    TavStringT cache;
    CachePath(name, cache);
    void* data = nullptr;
    uint32_t size = 0;
    if (TavSvcsCommon::StorageDataLoad(cache.CStr(), &data, &size, M().storageKey)) {
        document.Clear();
        const bool parsed = document.LoadFromString(static_cast<const char*>(data), size, document.GetRoot()) == 1;
        TavSvcsCommon::StorageDataFree(data);
        const TavDictionaryEntry* appVersion = TavDictionaryEntry::GetEntry(document.GetRoot(), "appVersion", 1);
        TavStringT productVersion;
        TavSvcsCommon::GetProductVersion(productVersion);
        // The cache is used only when its "appVersion" equals the running version. After an update
        // from 1.0 to 1.1 the file stamped 1.0 is deleted below and the default file is read in
        // its place.
        if (parsed && appVersion && appVersion->type == kTavDictionaryString && appVersion->stringValue &&
            std::strcmp(appVersion->stringValue->CStr(), productVersion.CStr()) == 0) {
            if (!TavDictionaryEntry::GetEntry(document.GetRoot(), name, 1))
                return nullptr;
            return type.release();
        }
    }
    DeleteFile(cache);
    document.Clear();
    std::string text;
    if (ReadPlainFile(defaultPath, text))
        document.LoadFromString(text.data(), text.size(), document.GetRoot());
    if (!TavDictionaryEntry::GetEntry(document.GetRoot(), name, 1))
        return nullptr;
    return type.release();
}

// Not for a type in a running request: the worker still reads its name through the borrowed
// pointer.
void DestroyType(TavSvcsGameMetadataType* type)
{
    delete type;
}

const TavDictionaryEntry* GetTypeJSON(const TavSvcsGameMetadataType* type)
{
    return type ? TavDictionaryEntry::GetEntry(type->document->GetRoot(), type->name.CStr(), 1) : nullptr;
}

const char* GetTypeName(const TavSvcsGameMetadataType* type)
{
    return type ? type->name.CStr() : "";
}

// Takes a text such as GetResult returns. The old document is cleared before the parse, so a text
// that fails to parse does not leave the old section in place, and entries taken from GetTypeJSON
// have to be fetched again.
int32_t ApplyTypeData(TavSvcsGameMetadataType* type, const TavStringT& text)
{
    if (!type)
        return 0;
    type->document->Clear();
    return type->document->LoadFromString(text, type->document->GetRoot()) == 1 ? 1 : 0;
}

// Copies the pointers, so the array may go away after the call, but the types and the result
// record have to live until the request ends. The limit of 32 types equals the capacity of the
// result, which lets CheckReply use a type's index for texts and codes.
int32_t RequestUpdate(TavSvcsGameMetadataType* const* types, int32_t count, TavSvcsGameMetadataResult* result)
{
    MetadataState& m = M();
    if (m.state != 0 || !types || !result || count < 1 || count > kMaxTypes)
        return 0;
    ResetResult(result);
    EmptyList();
    for (int32_t i = 0; i < count; ++i)
        m.types[i] = types[i];
    m.typeCount = count;
    m.result = result;
    result->state = TavSvcsGameMetadataResult::kPending;
    m.state = 1;
    return 1;
}

// Ends a queued request at once, since nothing was sent. In flight, the request is released and
// state 2 waits for its end; during the check the state stays 4 and Update closes the request when
// the status arrives. RequestUpdate keeps refusing until then.
void CancelRequest()
{
    MetadataState& m = M();
    switch (m.state) {
    case 1:
        m.result = nullptr;
        m.typeCount = 0;
        m.state = 0;
        break;
    case 3:
        TavHTTP::ReleaseRequest(m.http);
        m.state = 2;
        break;
    case 4: TavSvcsThread::CancelTask(m.task); break;
    default: break;
    }
}

const char* GetVersion()
{
    return M().version.CStr();
}

void ResetResult(TavSvcsGameMetadataResult* result)
{
    if (!result)
        return;
    result->state = 0;
    result->errorCode = 0;
    result->count = 0;
    for (int32_t i = 0; i < TavSvcsGameMetadataResult::kCapacity; ++i) {
        result->texts[i].Clear();
        result->codes[i] = 0;
    }
}

int32_t GetRequestState(const TavSvcsGameMetadataResult* result)
{
    return result ? result->state : 0;
}

int32_t GetResultCount(const TavSvcsGameMetadataResult* result)
{
    return result ? result->count : 0;
}

int32_t GetResultCode(const TavSvcsGameMetadataResult* result, int32_t i)
{
    return result && i >= 0 && i < TavSvcsGameMetadataResult::kCapacity ? result->codes[i] : 0;
}

const TavStringT* GetResult(const TavSvcsGameMetadataResult* result, int32_t i)
{
    return result && i >= 0 && i < TavSvcsGameMetadataResult::kCapacity ? &result->texts[i] : nullptr;
}

int32_t GetMachineState()
{
    return M().state;
}

void SetReportHook(void (*hook)(int32_t severity, const char* message, const char* detail))
{
    M().reportHook = hook;
}

// Works in two stages: the reply as a whole has to pass (JSON object, responseCode 0, a dataType
// array and a matching hash) before an element is used, then each element is judged alone. A
// faulty element makes the final answer 3 but does not undo or stop the others, so good documents
// beside it are still stored.
int32_t CheckReply(const char* body, int32_t size, TavSvcsGameMetadataType* const* types, int32_t count,
                   TavSvcsGameMetadataResult* result, TavStringT* newVersion, bool* outHasVersion, bool write)
{
    constexpr const char* kUnexpected = "Unexpected server response";
    *outHasVersion = false;
    TavJSON json;
    if (!body || size <= 0 || !json.Parse(body, static_cast<size_t>(size)) || !json.GetRoot() ||
        json.GetRoot()->type != kTavJSONObject) {
        Report(0, kUnexpected, "Invalid JSON");
        return 3;
    }
    const TavJSONValue* root = json.GetRoot();
    int32_t code = -1;
    if (!TavJSON::GetIntByName(root, &code, "responseCode")) {
        Report(0, kUnexpected, "Invalid/missing JSON node: \"responseCode\"");
        return 3;
    }
    if (code != 0)
        return 3;
    const TavJSONValue* dataType = nullptr;
    if (!TavJSON::GetArrayByName(root, &dataType, "dataType")) {
        Report(0, kUnexpected, "Mismatched request/response data type count (responseCode=0)");
        return 3;
    }
    TavStringT hash;
    if (!TavJSON::GetStringByName(root, &hash, "securityHash")) {
        Report(0, kUnexpected, "Could not find \"securityHash\" JSON node");
        return 3;
    }
    TavStringT text;
    // The hash covers the dataType array as WriteToString prints it, not the bytes of the body, so
    // a change in that printing could make good replies fail here.
    TavJSON::WriteToString(dataType, &text);
    TavStringT expected;
    TavSvcsCommon::ComputeReplyHash(text.CStr(), static_cast<uint32_t>(text.GetLength()), M().servicesKey, expected);
    if (!(expected == hash)) {
        Report(0, "Failed security check", "Metadata update rejected");
        return 3;
    }
    TavStringT productVersion;
    TavSvcsCommon::GetProductVersion(productVersion);
    bool faulty = false;
    for (size_t e = 0; e < dataType->count; ++e) {
        const TavJSONValue* element = dataType->values[e];
        TavStringT requestName;
        int32_t elementCode = 0;
        if (!TavJSON::GetStringByName(element, &requestName, "requestName") ||
            !TavJSON::GetIntByName(element, &elementCode, "responseCode")) {
            Report(0, kUnexpected, "Invalid/missing dataType JSON node: \"responsCode\" (responseCode=0)");
            faulty = true;
            continue;
        }
        int32_t at = -1;
        // The reply may list types in another order: with "a" and "b" requested, an element named
        // "b" fills index 1 even when it comes first.
        for (int32_t i = 0; i < count && at < 0; ++i)
            if (std::strcmp(types[i]->name.CStr(), requestName.CStr()) == 0)
                at = i;
        if (at < 0) {
            TavStringT detail;
            detail.Printf("No match for %s on the client (608) (responseCode=0)", requestName.CStr());
            Report(0, kUnexpected, detail.CStr());
            faulty = true;
            continue;
        }
        // Here 606 sets the code kCurrent. Neither it nor a refused element marks the reply as
        // faulty, so the request can still end as done.
        if (elementCode == 606) {
            if (result)
                result->codes[at] = 2;
            continue;
        }
        if (elementCode != 0) {
            if (result)
                result->codes[at] = 3;
            continue;
        }
        const TavJSONValue* data = nullptr;
        if (!TavJSON::GetObjectByName(element, &data, "responseData")) {
            Report(0, kUnexpected, "Invalid/missing dataType JSON node: \"responsData\" (responseCode=0)");
            faulty = true;
            continue;
        }
        TavDictionary document(nullptr, kTavDictionaryObject);
        document.ImportJSONObject(data, document.GetRoot());
        // The stamp must be this application's version, as CreateType compares it when it reads
        // the cache; one sent by the server is removed first so that it cannot stand in for it.
        if (TavDictionaryEntry* old = TavDictionaryEntry::GetEntry(document.GetRoot(), "appVersion", 1))
            TavDictionaryEntry::Delete(old);
        document.AddString(document.GetRoot(), "appVersion", productVersion);
        TavStringT written;
        document.WriteToString(&written, document.GetRoot(), 1);
        if (result) {
            result->codes[at] = 1;
            result->texts[at] = written;
        }
        if (write) {
            TavStringT cache;
            CachePath(types[at]->name.CStr(), cache);
            TavSvcsCommon::StorageDataSave(cache.CStr(), written.CStr(), written.GetLength(), M().storageKey);
        }
    }
    if (result)
        result->count = static_cast<int32_t>(dataType->count);
    TavStringT version;
    // A missing label is reported with severity 1 and leaves the old one in place; the documents
    // still count.
    if (!TavJSON::GetStringByName(root, &version, "metaVersion")) {
        Report(1, kUnexpected, "Could not find \"metaVersion\" JSON node");
    } else {
        *newVersion = version;
        *outHasVersion = true;
        if (write) {
            TavStringT file;
            file.AppendCString("{\"metaVersion\":");
            TavJSON::AppendEscaped(&file, version.CStr(), version.GetLength());
            file.AppendByte('}');
            TavStringT path;
            VersionPath(path);
            TavSvcsCommon::StorageDataSave(path.CStr(), file.CStr(), file.GetLength(), M().storageKey);
        }
    }
    return faulty ? 3 : 5;
}

} // namespace TavSvcsGameMetadata
