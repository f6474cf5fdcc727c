#include "TavSvcsPortal.h"

#include "TavAssert.h"
#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavHTTPResponse.h"
#include "TavJSON.h"
#include "TavReachability.h"
#include "TavSvcsCommon.h"
#include "TavSvcsPortalBody.h"
#include "TavSvcsPortalSwitches.h"
#include "TavSvcsSettings.h"
#include "TavSvcsThread.h"
#include "TavTimer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kDefaultRefreshSeconds = 86400;
constexpr uint64_t kAbortPollMicroseconds = 33000;

struct PortalState {
    TavSvcsSettings security; // portal URL and allowed hosts for the "urls" check
    TavStringT portalURL;
    TavStringT productName;
    TavStringT productDescription;
    TavStringT storageKey;
    TavStringT caFile;
    TavStringT cachePath;
    TavStringT deviceQuery;
    int32_t maxReplyBytes = 256 * 1024;
    int32_t deadlineSeconds = 20;
    TavSvcsPortalDevice device;
    TavSvcsPortalRequestInputs inputs;
    TavSvcsStringDictionary social{3};

    // The applied (or loaded) configuration, read on the main thread only.
    std::unique_ptr<TavDictionary> config;
    // Filled by the reply task on the worker thread while the state is 4,
    // swapped into `config` on the main thread once the task is done, so
    // the accessors never see a half-built tree.
    std::unique_ptr<TavDictionary> incoming;
    bool valid = false;

    int32_t state = TavSvcsPortal::kStateIdle;
    int32_t* callerWord = nullptr;
    int32_t httpId = -1;
    TavHTTPResponse response;
    std::atomic<int32_t> taskId{-1};
    int32_t taskStatus = 0;
    int32_t monitor = TavReachability::kNoMonitor;
    int32_t reachability = TavReachability::kNotReachable;
    int32_t refreshTime = kDefaultRefreshSeconds;

    TavSvcsPortalMessage messages[2];
    // Pending messages in order; a message not listed here is free.
    TavSvcsPortalMessage* pending[2] = {nullptr, nullptr};
    int32_t pendingCount = 0;
};

PortalState* g_portal = nullptr;

const TavDictionaryEntry* Member(const TavDictionaryEntry* parent, const char* name)
{
    return parent ? TavDictionaryEntry::GetEntry(parent, name, 1) : nullptr;
}

const char* StringOf(const TavDictionaryEntry* entry)
{
    if (!entry || entry->type != kTavDictionaryString || !entry->stringValue || entry->stringValue->IsEmpty())
        return nullptr;
    return entry->stringValue->CStr();
}

const TavDictionaryEntry* ObjectMember(const char* name)
{
    if (!g_portal || !g_portal->config)
        return nullptr;
    const TavDictionaryEntry* entry = Member(g_portal->config->GetRoot(), name);
    return entry && entry->type == kTavDictionaryObject ? entry : nullptr;
}

// An integer from an integer entry, a truncated float or a numeric string;
// anything else gives 0.
int64_t IntegerOf(const TavDictionaryEntry* entry)
{
    if (!entry)
        return 0;
    switch (entry->type) {
    case kTavDictionaryInt:
        return entry->intValue;
    case kTavDictionaryFloat:
        return static_cast<int64_t>(entry->floatValue);
    case kTavDictionaryString:
        return entry->stringValue ? TavSvcsPortalSwitches::ReadInteger(entry->stringValue->CStr()) : 0;
    default:
        return 0;
    }
}

void FinishCaller(int32_t word)
{
    if (g_portal->callerWord)
        *g_portal->callerWord = word;
    g_portal->callerWord = nullptr;
}

// Only a word still pending is overwritten: an outcome already delivered
// stays.
void CancelCaller()
{
    if (g_portal->callerWord && *g_portal->callerWord == TavSvcsPortal::kWordPending)
        *g_portal->callerWord = TavSvcsPortal::kWordCancelled;
    g_portal->callerWord = nullptr;
}

void EmptyChildren(TavDictionaryEntry* entry)
{
    if (entry && (entry->type == kTavDictionaryObject || entry->type == kTavDictionaryArray))
        TavDictionaryEntry::Clear(entry);
}

void SetCachePath(const char* dataFolder)
{
    TavStringT folder;
    folder.Printf("%s/Portal", dataFolder ? dataFolder : "");
    TavSvcsCommon::CreatePrivateFolder(folder.CStr());
    g_portal->cachePath.Printf("%s/%s.portal", folder.CStr(), g_portal->productName.CStr());
}

bool LoadCache()
{
    TavSvcsPortal::SetValid(false);
    void* data = nullptr;
    uint32_t size = 0;
    if (!TavSvcsCommon::StorageDataLoad(g_portal->cachePath.CStr(), &data, &size, g_portal->storageKey))
        return false;
    auto loaded = std::make_unique<TavDictionary>();
    const int32_t parsed = TavSvcsPortal::ParseReply(static_cast<const char*>(data), static_cast<int32_t>(size), *loaded);
    TavSvcsCommon::StorageDataFree(data);
    if (parsed != 5)
        return false;
    const TavDictionaryEntry* root = loaded->GetRoot();
    const int64_t age = TavSvcsCommon::GetTime(TavSvcsCommon::kTimeDevice) - IntegerOf(Member(root, "cacheTimestamp"));
    const int64_t frequency = IntegerOf(Member(root, "updateFrequency"));
    if (age > frequency)
        return false;
    if (const TavDictionaryEntry* version = Member(root, "cacheAppVersion")) {
        TavStringT current;
        TavSvcsCommon::GetProductVersion(current);
        TavStringT stored;
        if (TavDictionaryEntry::GetString(version, &stored) != 1 || !(stored == current.CStr()))
            return false;
    }
    g_portal->config = std::move(loaded);
    return true;
}

int32_t ReplyTask(void*)
{
    if (TavSvcsThread::IsTaskCancelled(g_portal->taskId.load()))
        return 1;
    TavDictionary& incoming = *g_portal->incoming;
    if (TavSvcsPortal::ParseReply(g_portal->response.GetData(), g_portal->response.GetSize(), incoming) != 5)
        return 3;
    TavDictionaryEntry* root = incoming.GetRoot();
    if (TavDictionaryEntry* old = TavDictionaryEntry::GetEntry(root, "cacheAppVersion", 1))
        TavDictionaryEntry::Delete(old);
    if (TavDictionaryEntry* old = TavDictionaryEntry::GetEntry(root, "cacheTimestamp", 1))
        TavDictionaryEntry::Delete(old);
    TavStringT version;
    TavSvcsCommon::GetProductVersion(version);
    incoming.AddString(root, "cacheAppVersion", version);
    incoming.AddInt64(root, "cacheTimestamp", TavSvcsCommon::GetTime(TavSvcsCommon::kTimeDevice));
    TavStringT text;
    incoming.WriteToString(&text, root, 1);
    // A cache that cannot be written only costs a request at the next start.
    TavSvcsCommon::StorageDataSave(g_portal->cachePath.CStr(), text.CStr(), static_cast<uint32_t>(text.GetLength()),
                                   g_portal->storageKey);
    return 5;
}

void StartRequest()
{
    TavStringT body;
    body.Reserve(512);
    TavSvcsPortal::BuildBody(body);
    TavHTTPRequestOptions options;
    options.timeout = g_portal->deadlineSeconds;
    options.totalTimeout = g_portal->deadlineSeconds;
    options.maxBodySize = g_portal->maxReplyBytes;
    options.caFile = g_portal->caFile.CStr();
    options.followRedirects = 0;
    g_portal->response.Reset();
    g_portal->httpId = TavHTTP::PostAsync(g_portal->portalURL.CStr(), body.CStr(), static_cast<int32_t>(body.GetLength()),
                                          &options, 0);
    if (g_portal->httpId < 0) {
        // No free HTTP request: a transport failure, retried later.
        FinishCaller(TavSvcsPortal::kWordTransportFailed);
        g_portal->state = TavSvcsPortal::kStateIdle;
        return;
    }
    g_portal->state = TavSvcsPortal::kStateInFlight;
}

void PollRequest()
{
    const int32_t result = TavHTTP::GetResponse(g_portal->httpId, g_portal->response);
    if (result == TavHTTP::kResponsePending)
        return;
    g_portal->httpId = -1;
    // A transfer that did not complete (refused, dropped, too slow, too big,
    // an untrusted certificate) may still be reported done, with its
    // transfer result.
    if (result != TavHTTP::kResponseDone || g_portal->response.GetTransferResult() != 0 ||
        g_portal->response.GetStatusCode() <= 0) {
        TavDebug::Printf("TavSvcsPortal: request failed (%s)", g_portal->response.GetCurlErrorText());
        FinishCaller(TavSvcsPortal::kWordTransportFailed);
        g_portal->state = TavSvcsPortal::kStateIdle;
        return;
    }
    if (g_portal->response.GetStatusCode() != 200) {
        TavDebug::Printf("TavSvcsPortal: HTTP status %d", g_portal->response.GetStatusCode());
        FinishCaller(TavSvcsPortal::kWordRejected);
        g_portal->state = TavSvcsPortal::kStateIdle;
        return;
    }
    g_portal->incoming = std::make_unique<TavDictionary>();
    g_portal->taskStatus = 0;
    const int32_t id = TavSvcsThread::AddTask(&ReplyTask, nullptr, &g_portal->taskStatus);
    if (id < 0) {
        FinishCaller(TavSvcsPortal::kWordTransportFailed);
        g_portal->state = TavSvcsPortal::kStateIdle;
        return;
    }
    g_portal->taskId.store(id);
    g_portal->state = TavSvcsPortal::kStateReplyTask;
}

void EndTask()
{
    g_portal->taskStatus = 0;
    g_portal->taskId.store(-1);
    g_portal->response.Reset();
}

void PollTask()
{
    const int32_t status = TavSvcsThread::ReadStatus(&g_portal->taskStatus);
    if (status == TavSvcsThread::kStatusPending)
        return;
    if (status == 5) {
        g_portal->config = std::move(g_portal->incoming);
        FinishCaller(TavSvcsPortal::kWordDone);
        g_portal->state = TavSvcsPortal::kStateReady;
    } else {
        FinishCaller(status == 1 ? TavSvcsPortal::kWordCancelled : TavSvcsPortal::kWordRejected);
        g_portal->state = TavSvcsPortal::kStateIdle;
    }
    g_portal->incoming.reset();
    EndTask();
}

void DrainRequest()
{
    const int32_t result = TavHTTP::GetResponse(g_portal->httpId, g_portal->response);
    if (result == TavHTTP::kResponsePending)
        return;
    CancelCaller();
    g_portal->httpId = -1;
    g_portal->state = TavSvcsPortal::kStateIdle;
}

void ApplyConfiguration()
{
    const TavSvcsSwitchValues values = TavSvcsPortalSwitches::Read(
        [](const char* name, void*) { return TavSvcsPortal::GetSwitch(name); }, nullptr);
    if (values.portalRefreshSeconds)
        g_portal->refreshTime = *values.portalRefreshSeconds;
    const char* force = TavSvcsPortal::GetSwitch("TAVForceClientUpdate");
    const uint8_t forceFlag = force && TavSvcsPortalSwitches::ReadInteger(force) != 0 ? 1 : 0;
    TavSvcsPortalMessage* message = nullptr;
    for (int32_t i = 0; i < g_portal->pendingCount; ++i)
        if (g_portal->pending[i]->kind == TavSvcsPortalMessage::kKindApplied)
            message = g_portal->pending[i];
    if (!message) {
        for (TavSvcsPortalMessage& candidate : g_portal->messages)
            if (candidate.kind == 0) {
                message = &candidate;
                break;
            }
        if (message)
            g_portal->pending[g_portal->pendingCount++] = message;
    }
    if (message) {
        message->kind = TavSvcsPortalMessage::kKindApplied;
        message->forceClientUpdate = forceFlag;
    }
    TavSvcsPortal::SetValid(true);
    g_portal->state = TavSvcsPortal::kStateIdle;
}

void ResetMessagesAndPush()
{
    for (TavSvcsPortalMessage& message : g_portal->messages) {
        message.kind = 0;
        message.forceClientUpdate = 0;
    }
    g_portal->pendingCount = 0;
    g_portal->inputs.pushToken.Clear();
    g_portal->inputs.badges = g_portal->inputs.alerts = g_portal->inputs.sounds = false;
}

} // namespace

namespace TavSvcsPortal {

int32_t Initialise(const TavSvcsPortalSettings& settings, bool* outCacheValid)
{
    TAV_ASSERT(!g_portal, "the portal is initialised twice");
    g_portal = new PortalState();
    g_portal->security.portalURL = settings.portalURL ? settings.portalURL : "";
    g_portal->security.allowedHosts = settings.allowedHosts;
    g_portal->portalURL.AssignCString(settings.portalURL ? settings.portalURL : "");
    g_portal->inputs.portalKey.AssignCString(settings.portalKey ? settings.portalKey : "");
    g_portal->productName.AssignCString(settings.productName ? settings.productName : "");
    g_portal->inputs.productName = g_portal->productName;
    g_portal->productDescription.AssignCString(settings.productDescription ? settings.productDescription : "");
    g_portal->storageKey.AssignCString(settings.storageKey ? settings.storageKey : "");
    g_portal->caFile.AssignCString(settings.caFile ? settings.caFile : "");
    g_portal->maxReplyBytes = settings.maxReplyBytes;
    g_portal->deadlineSeconds = settings.deadlineSeconds;
    g_portal->config = std::make_unique<TavDictionary>();
    SetCachePath(settings.dataFolder);
    g_portal->monitor = TavReachability::AddHost(g_portal->portalURL.CStr());
    if (g_portal->monitor != TavReachability::kNoMonitor)
        g_portal->reachability = TavReachability::GetStatus(g_portal->monitor);
    g_portal->device = settings.device ? *settings.device : TavSvcsPortalDevice::FromSystem();
    TavSvcsPortalBody::BuildDeviceQuery(g_portal->device, g_portal->productDescription, g_portal->deviceQuery);
    const bool loaded = LoadCache();
    g_portal->state = loaded ? kStateReady : kStateIdle;
    if (outCacheValid)
        *outCacheValid = loaded;
    return 1;
}

void Shutdown()
{
    if (!g_portal)
        return;
    Abort();
    if (g_portal->monitor != TavReachability::kNoMonitor)
        TavReachability::RemoveHost(g_portal->monitor);
    delete g_portal;
    g_portal = nullptr;
}

int32_t Reload(const char* dataFolder, bool* outCacheValid)
{
    TAV_ASSERT(g_portal, "the portal is not initialised");
    Abort();
    ResetMessagesAndPush();
    SetCachePath(dataFolder);
    g_portal->config = std::make_unique<TavDictionary>();
    const bool loaded = LoadCache();
    g_portal->state = loaded ? kStateReady : kStateIdle;
    if (outCacheValid)
        *outCacheValid = loaded;
    return 1;
}

void DeleteCache(const char* dataFolder)
{
    TavStringT folder;
    folder.Printf("%s/Portal", dataFolder ? dataFolder : "");
    TavFile::DeleteDirectory(folder.CStr());
}

int32_t GetStatus()
{
    if (!g_portal)
        return 2;
    if (g_portal->monitor != TavReachability::kNoMonitor)
        g_portal->reachability = TavReachability::GetStatus(g_portal->monitor);
    switch (g_portal->state) {
    case kStateIdle:
        if (g_portal->valid && g_portal->config) {
            const int64_t stored = IntegerOf(Member(g_portal->config->GetRoot(), "cacheTimestamp"));
            if (TavSvcsCommon::GetTime(TavSvcsCommon::kTimeDevice) - stored > g_portal->refreshTime)
                SetValid(false);
        }
        break;
    case kStateRequested:
        StartRequest();
        break;
    case kStateDraining:
        DrainRequest();
        break;
    case kStateInFlight:
        PollRequest();
        break;
    case kStateReplyTask:
        PollTask();
        break;
    case kStateReady:
        ApplyConfiguration();
        break;
    default:
        TAV_FATAL("portal state %d", g_portal->state);
    }
    if (!g_portal->valid)
        return 2;
    return g_portal->reachability == TavReachability::kNotReachable ? 1 : 3;
}

int32_t RequestRefresh(int32_t* statusWord)
{
    if (!g_portal || g_portal->state != kStateIdle || !statusWord)
        return 0;
    *statusWord = kWordPending;
    g_portal->callerWord = statusWord;
    g_portal->state = kStateRequested;
    return 1;
}

void Invalidate(bool abort)
{
    if (!g_portal)
        return;
    if (abort) {
        if (g_portal->state == kStateRequested) {
            CancelCaller();
            g_portal->state = kStateIdle;
        } else if (g_portal->state == kStateInFlight) {
            TavHTTP::ReleaseRequest(g_portal->httpId);
            g_portal->state = kStateDraining;
        } else if (g_portal->state == kStateReplyTask) {
            TavSvcsThread::CancelTask(g_portal->taskId.load());
        }
    }
    // A reply not yet applied was asked with the old inputs: applying it
    // would make it valid and the new inputs would never be sent.
    if (g_portal->state == kStateReady)
        g_portal->state = kStateIdle;
    SetValid(false);
}

void Abort()
{
    if (!g_portal)
        return;
    switch (g_portal->state) {
    case kStateRequested:
        CancelCaller();
        g_portal->state = kStateIdle;
        break;
    case kStateReady:
        g_portal->state = kStateIdle;
        break;
    case kStateInFlight:
        TavHTTP::ReleaseRequest(g_portal->httpId);
        g_portal->state = kStateDraining;
        [[fallthrough]];
    case kStateDraining:
        while (g_portal->state == kStateDraining) {
            TavTimer::Sleep(kAbortPollMicroseconds);
            DrainRequest();
        }
        break;
    case kStateReplyTask:
        TavSvcsThread::CancelTask(g_portal->taskId.load());
        while (TavSvcsThread::ReadStatus(&g_portal->taskStatus) == TavSvcsThread::kStatusPending) {
            TavSvcsThread::Update();
            TavTimer::Sleep(kAbortPollMicroseconds);
        }
        CancelCaller();
        g_portal->incoming.reset();
        EndTask();
        g_portal->state = kStateIdle;
        break;
    default:
        break;
    }
}

void SetValid(bool valid)
{
    if (!g_portal)
        return;
    g_portal->valid = valid;
    if (valid || !g_portal->config)
        return;
    TavDictionaryEntry* root = g_portal->config->GetRoot();
    for (const char* name : {"urls", "switches", "objects"})
        EmptyChildren(TavDictionaryEntry::GetEntry(root, name, 1));
}

bool IsValid()
{
    return g_portal && g_portal->valid;
}

int32_t GetState()
{
    return g_portal ? g_portal->state : kStateIdle;
}

const char* GetCoreId()
{
    return g_portal && g_portal->config ? StringOf(Member(g_portal->config->GetRoot(), "qmCoreId")) : nullptr;
}

const char* GetBucket()
{
    return g_portal && g_portal->config ? StringOf(Member(g_portal->config->GetRoot(), "bucket")) : nullptr;
}

const char* GetLastUpdate()
{
    return g_portal && g_portal->config ? StringOf(Member(g_portal->config->GetRoot(), "lastUpdate")) : nullptr;
}

const char* GetURL(const char* name)
{
    const char* url = StringOf(Member(ObjectMember("urls"), name));
    if (!url)
        return nullptr;
    if (!TavSvcsSettingsFile::IsURLAllowed(g_portal->security, url)) {
        TavDebug::Printf("TavSvcsPortal: refused the \"%s\" address %s (not https or not an allowed host)", name, url);
        return nullptr;
    }
    return url;
}

const char* GetSwitch(const char* name)
{
    return StringOf(Member(ObjectMember("switches"), name));
}

const TavDictionaryEntry* GetObject(const char* name)
{
    const TavDictionaryEntry* entry = Member(ObjectMember("objects"), name);
    if (!entry || entry->type != kTavDictionaryObject || TavDictionaryEntry::IsEmpty(entry))
        return nullptr;
    return entry;
}

int32_t GetRefreshTime()
{
    return g_portal ? g_portal->refreshTime : kDefaultRefreshSeconds;
}

void SetPlayer(const char* id, const char* name, const char* source)
{
    if (!g_portal)
        return;
    g_portal->inputs.playerId.AssignCString(id ? id : "");
    g_portal->inputs.playerName.AssignCString(name ? name : "");
    g_portal->inputs.playerSource.AssignCString(source ? source : "unknown");
}

void SetPushData(const char* token, bool badges, bool alerts, bool sounds)
{
    if (!g_portal)
        return;
    g_portal->inputs.pushToken.AssignCString(token ? token : "");
    g_portal->inputs.badges = badges;
    g_portal->inputs.alerts = alerts;
    g_portal->inputs.sounds = sounds;
}

void SetSocialData(const char* key, const char* value)
{
    if (g_portal && key)
        g_portal->social.Set(key, value ? value : "");
}

void BuildBody(TavStringT& out)
{
    if (!g_portal) {
        out.Clear();
        return;
    }
    const char* coreId = GetCoreId();
    g_portal->inputs.coreId.AssignCString(coreId ? coreId : "");
    g_portal->inputs.clientUtc = TavSvcsCommon::GetTime(TavSvcsCommon::kTimeDevice);
    TavSvcsPortalBody::BuildRequestBody(g_portal->deviceQuery, g_portal->inputs, g_portal->device, g_portal->social,
                                        out);
}

TavSvcsPortalMessage* GetFirstMessage()
{
    return g_portal && g_portal->pendingCount > 0 ? g_portal->pending[0] : nullptr;
}

TavSvcsPortalMessage* GetNextMessage(TavSvcsPortalMessage* message)
{
    if (!g_portal)
        return nullptr;
    for (int32_t i = 0; i + 1 < g_portal->pendingCount; ++i)
        if (g_portal->pending[i] == message)
            return g_portal->pending[i + 1];
    return nullptr;
}

TavSvcsPortalMessage* ProcessMessage(TavSvcsPortalMessage* message)
{
    if (!g_portal)
        return nullptr;
    for (int32_t i = 0; i < g_portal->pendingCount; ++i) {
        if (g_portal->pending[i] != message)
            continue;
        for (int32_t j = i; j + 1 < g_portal->pendingCount; ++j)
            g_portal->pending[j] = g_portal->pending[j + 1];
        --g_portal->pendingCount;
        message->kind = 0;
        return i < g_portal->pendingCount ? g_portal->pending[i] : nullptr;
    }
    return nullptr;
}

int32_t ParseReply(const char* body, int32_t size, TavDictionary& out)
{
    out.Clear();
    if (!body || size <= 0)
        return 3;
    TavJSON json;
    if (json.Parse(body, static_cast<size_t>(size)) != 1)
        return 3;
    const TavJSONValue* root = json.GetRoot();
    if (!root || root->type != kTavJSONObject)
        return 3;
    int64_t code = -1;
    const char* const codePath[] = {"responseCode", nullptr};
    if (TavJSON::GetInt64(root, &code, codePath) != 1 || code != 0)
        return 3;
    if (out.LoadFromJSON(json, out.GetRoot()) <= 0) {
        out.Clear();
        return 3;
    }
    return 5;
}

} // namespace TavSvcsPortal
