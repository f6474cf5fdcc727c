/*
 * Keeps a shop catalogue in memory, refreshes it from a server and answers queries on it. LoadData
 * fills the current dictionary from the cached reply or a packaged file. Update then advances a
 * small state machine that posts a request, hands the reply to a background task running
 * CheckReply, and queues a message once a new catalogue lies in the pending dictionary. The game
 * must call TakeNewCatalogue to swap it in, and no further request starts until then. All of this
 * shares the single ShopState behind S(), while the getters at the end only walk the dictionary
 * entries inside the handles they are given.
 */
#include "TavSvcsGameShop.h"

#include "TavSvcsCommon.h"
#include "TavSvcsThread.h"
#include "internal/TavSvcsJSONSpan.h"

#include "TavAssert.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavHTTPResponse.h"
#include "TavJSON.h"
#include "TavSHA1.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Two records let one new message be posted while the game still holds another.
constexpr int32_t kMessageCount = 2;
// In microseconds, as usleep expects, so the blocking loops in AbortUpdate poll about every 33 ms.
constexpr useconds_t kWaitStep = 33000;

// Everything the module remembers between calls. While state is 4 the reply task uses response,
// pending and the reply fields, so other code must leave those alone until the task has ended.
struct ShopState {
    // The catalogue being served. It trades places with pending in TakeNewCatalogue, so neither
    // pointer belongs to one role for good.
    std::unique_ptr<TavDictionary> current;
    std::unique_ptr<TavDictionary> pending;
    // 0 idle, 1 request due, 2 waiting out a released transfer, 3 transfer running, 4 reply task
    // running, 5 new catalogue waiting to be taken.
    int32_t state = 0;
    TavStringT baseURL;
    TavStringT coreId;
    TavStringT bucket;
    TavStringT productSecret;
    TavStringT productName;
    TavStringT folder;
    TavStringT storageKey;
    TavStringT version;
    int32_t http = -1;
    int32_t task = -1;
    int32_t taskStatus = 0;
    // Outlives the transfer because the reply task reads its bytes later, during state 4.
    TavHTTPResponse response;
    int64_t lastRequestTime = 0;
    int64_t interval = TavSvcsGameShop::kDefaultUpdateInterval;
    // Asks for a request at the next idle step whatever the interval says. It stays set through
    // the other states until state 0 consumes it.
    bool refresh = false;
    // Gates Update, RequestUpdate and OnMemoryWarning, so no request runs without a usable
    // catalogue.
    bool loaded = false;
    bool started = false;
    bool initialised = false;
    // Written by the reply task, taken over by the main thread once the task
    // has ended, so GetCurrentShopId never sees a half-written version.
    TavStringT replyVersion;
    bool replyHasVersion = false;
    TavSvcsShopMessage messages[kMessageCount];
    // The pending messages in posting order; the others are free.
    TavSvcsShopMessage* queue[kMessageCount] = {};
    int32_t queued = 0;
    void (*reportHook)(int32_t, const char*, const char*) = nullptr;
    int64_t (*clock)() = nullptr;
    std::string language;
    bool languageSet = false;
};

// Built on first use, which spares callers in other translation units any dependence on static
// initialisation order.
ShopState& S()
{
    static ShopState s_state;
    return s_state;
}

// CheckReply reports through here from the reply task too, so a hook must tolerate being called
// off the main thread.
void Report(int32_t severity, const char* message, const char* detail)
{
    TavSvcsCommon::ReportError(severity, "GameShop", 0, message, detail);
    if (S().reportHook)
        S().reportHook(severity, message, detail);
}

// With folder "/data/Shop" and product "Quiz" the cache is "/data/Shop/Quiz.shop", and VersionPath
// gives the same name with ".ver" added.
void CachePath(TavStringT& out)
{
    out.Printf("%s/%s.shop", S().folder.CStr(), S().productName.CStr());
}

void VersionPath(TavStringT& out)
{
    out.Printf("%s/%s.shop.ver", S().folder.CStr(), S().productName.CStr());
}

int64_t Now()
{
    return S().clock ? S().clock() : TavSvcsCommon::GetTime(TavSvcsCommon::kTimeServerOrDevice);
}

// Frees both records at once. Pointers the game still holds then read as type 0.
void ResetMessages()
{
    ShopState& s = S();
    for (TavSvcsShopMessage& message : s.messages)
        message.type = 0;
    s.queued = 0;
}

// Takes the first record that is not in the queue and appends it, so queue order is posting order
// whichever record is used.
bool PostMessage()
{
    ShopState& s = S();
    for (TavSvcsShopMessage& message : s.messages) {
        bool busy = false;
        for (int32_t i = 0; i < s.queued; ++i)
            busy = busy || s.queue[i] == &message;
        if (busy)
            continue;
        message.type = 1;
        s.queue[s.queued++] = &message;
        return true;
    }
    // Both records still wait for the game: the one already posted says the
    // same thing, so nothing is lost.
    return false;
}

void EmptyPending()
{
    if (S().pending)
        S().pending->Clear();
}

// Reads the packaged catalogue, which is not stored with the storage key. Binary mode keeps the
// bytes unchanged, and an empty file still gives true with an empty string.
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

bool HasChildren(const TavDictionary* dictionary)
{
    return dictionary && dictionary->GetRoot() && dictionary->GetRoot()->children.GetCount() > 0;
}

// A float member truncated toward zero, any other member's 64-bit value cut
// to 32 bits; 0 when the member is missing or not a number.
int32_t TruncatedNumber(const TavDictionaryEntry* entry)
{
    if (!entry)
        return 0;
    // The bound lies just under the int32_t limit of 2147483647, as casting a float outside the
    // range is undefined. 12.9 gives 12, -12.9 gives -12, and NaN or 3e9 gives 0.
    if (entry->type == kTavDictionaryFloat)
        return std::isfinite(entry->floatValue) && std::fabs(entry->floatValue) < 2.1e9f
                   ? static_cast<int32_t>(entry->floatValue)
                   : 0;
    // Going through unsigned types keeps the low 32 bits, so 4294967301 becomes 5.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(entry->intValue)));
}

// Leaves out untouched unless the file loads, parses and holds "shopVersion". LoadData ignores the
// result and then keeps the version it had.
int32_t LoadVersionFile(TavStringT& out)
{
    TavStringT path;
    VersionPath(path);
    void* data = nullptr;
    uint32_t size = 0;
    int32_t result = 0;
    if (TavSvcsCommon::StorageDataLoad(path.CStr(), &data, &size, S().storageKey)) {
        TavJSON json;
        TavStringT version;
        if (json.Parse(static_cast<const char*>(data), size) &&
            TavJSON::GetStringByName(json.GetRoot(), &version, "shopVersion")) {
            out = version;
            result = 1;
        }
    }
    TavSvcsCommon::StorageDataFree(data);
    return result;
}

bool SaveVersionFile(const TavStringT& version)
{
    // Escaped so that a version with a quote still reads back; an ordinary
    // version is written byte for byte as before.
    TavStringT file;
    file.AppendCString("{\"shopVersion\":");
    TavJSON::AppendEscaped(&file, version.CStr(), version.GetLength());
    file.AppendByte('}');
    TavStringT path;
    VersionPath(path);
    return TavSvcsCommon::StorageDataSave(path.CStr(), file.CStr(), file.GetLength(), S().storageKey);
}

// The value returned here is the status UpdateRequest reads in state 4; only 5 means a new
// catalogue.
int32_t ReplyTask(void*)
{
    ShopState& s = S();
    // Cancellation is looked at once, before any work. A task past this point runs to its end,
    // which is why AbortUpdate waits after cancelling.
    if (TavSvcsThread::IsTaskCancelled(s.task))
        return 1;
    return TavSvcsGameShop::CheckReply(s.response.GetData(), s.response.GetSize(), *s.pending, &s.replyVersion,
                                       &s.replyHasVersion, true);
}

// Call only once the task has ended, as it reads what the task wrote. A reply accepted without a
// version leaves the previous one in place.
void EndTask(int32_t status)
{
    ShopState& s = S();
    if (s.replyHasVersion && status == 5)
        s.version = s.replyVersion;
    s.replyHasVersion = false;
    s.taskStatus = 0;
    s.task = -1;
}

// Moves state 1 to 3, or back to 0 when no request can be built or posted. The request time was
// already noted in state 0, so a failure does not retry on every Update.
void SendRequest()
{
    ShopState& s = S();
    TavStringT body;
    body.Reserve(512);
    if (!TavSvcsGameShop::BuildRequest(body)) {
        s.state = 0;
        return;
    }
    TavStringT url;
    url.Printf("%s/%s", s.baseURL.CStr(), "shop.php");
    s.http = TavHTTP::PostAsync(url.CStr(), body.CStr(), static_cast<int32_t>(body.GetLength()), nullptr, 0);
    // No free HTTP request: this attempt ends and the next waits a full
    // interval, as a failed transfer does.
    s.state = s.http < 0 ? 0 : 3;
}

// Makes at most one transition per call and never blocks, so a full refresh is spread over several
// Update calls.
void UpdateRequest()
{
    ShopState& s = S();
    switch (s.state) {
    case 0: {
        const int64_t now = Now();
        // The comparison is strict: with an interval of 3600 and a last request at 1000, the next
        // falls due at 4601. Initialise sets the last time to 0, which normally makes the first
        // request due at once.
        if (s.refresh || now - s.lastRequestTime > s.interval) {
            s.state = 1;
            s.refresh = false;
            s.lastRequestTime = now;
        }
        break;
    }
    case 1: SendRequest(); break;
    // The transfer was released but its id is still in use. The answer goes into a scratch
    // response and is dropped, whatever it says.
    case 2: {
        TavHTTPResponse scratch;
        if (TavHTTP::GetResponse(s.http, scratch) != TavHTTP::kResponsePending) {
            s.http = -1;
            s.state = 0;
        }
        break;
    }
    case 3: {
        const int32_t polled = TavHTTP::GetResponse(s.http, s.response);
        if (polled == TavHTTP::kResponsePending)
            break;
        // The id is given up as soon as the transfer is no longer pending, so nothing polls or
        // releases it a second time.
        s.http = -1;
        if (polled != TavHTTP::kResponseDone || s.response.GetStatusCode() != 200) {
            s.state = 0;
            break;
        }
        // Cleared before the task starts, so a version from an earlier reply cannot be mistaken
        // for this one's.
        s.replyHasVersion = false;
        s.task = TavSvcsThread::AddTask(ReplyTask, nullptr, &s.taskStatus);
        s.state = s.task < 0 ? 0 : 4;
        break;
    }
    case 4: {
        const int32_t status = TavSvcsThread::ReadStatus(&s.taskStatus);
        if (status == TavSvcsThread::kStatusPending)
            break;
        // Runs before the message is posted, so a game reacting to the message already sees the
        // new shop id.
        EndTask(status);
        if (status == 5) {
            PostMessage();
            s.state = 5;
        } else {
            s.state = 0;
        }
        break;
    }
    // Waits for TakeNewCatalogue. Starting another request here would let its reply overwrite the
    // pending catalogue.
    case 5: break;
    default: TAV_FATAL("shop request state %d", s.state);
    }
}

// Brings any state back to 0 and blocks until no transfer or task is left. Reset depends on this
// before it destroys the dictionaries.
void AbortUpdate()
{
    ShopState& s = S();
    switch (s.state) {
    case 1:
    case 5: s.state = 0; break;
    case 3:
        TavHTTP::ReleaseRequest(s.http);
        s.state = 2;
        [[fallthrough]];
    case 2: {
        TavHTTPResponse scratch;
        // Release alone does not end the transfer here: the loop polls until the id stops being
        // pending. An id of -1 skips the wait.
        while (s.http >= 0) {
            if (TavHTTP::GetResponse(s.http, scratch) != TavHTTP::kResponsePending)
                s.http = -1;
            else
                usleep(kWaitStep);
        }
        s.state = 0;
        break;
    }
    case 4:
        TavSvcsThread::CancelTask(s.task);
        // The task writes into pending and reads response, so both must stay alive until its
        // status is no longer pending. Its result is then discarded, even if it was accepted.
        while (TavSvcsThread::ReadStatus(&s.taskStatus) == TavSvcsThread::kStatusPending)
            usleep(kWaitStep);
        s.replyHasVersion = false;
        s.taskStatus = 0;
        s.task = -1;
        s.state = 0;
        break;
    default: break;
    }
}

// Base of all the getters: an empty handle or a missing member gives null, which the callers pass
// on as null, 0 or an empty handle.
const TavDictionaryEntry* Member(TavSvcsShopHandle handle, const char* name)
{
    return handle.entry ? TavDictionaryEntry::GetEntry(handle.entry, name, 1) : nullptr;
}

const TavStringT* StringOf(const TavDictionaryEntry* entry)
{
    return entry && entry->type == kTavDictionaryString ? entry->stringValue : nullptr;
}

int32_t CountOf(TavSvcsShopHandle handle, const char* name)
{
    const TavDictionaryEntry* list = Member(handle, name);
    return list ? static_cast<int32_t>(list->children.GetCount()) : 0;
}

// A negative index is turned away before the cast, which would otherwise make -1 into 4294967295.
TavSvcsShopHandle ChildOf(TavSvcsShopHandle handle, const char* name, int32_t index)
{
    const TavDictionaryEntry* list = Member(handle, name);
    if (!list || index < 0)
        return {};
    return {TavDictionaryEntry::GetEntryByIndex(list, static_cast<uint32_t>(index))};
}

const char* LanguageCode()
{
    const ShopState& s = S();
    return s.languageSet ? TavSvcsCommon::LanguageCodeFor(s.language.c_str()) : TavSvcsCommon::GetLanguageCode();
}

// Falls back to "en-us" only when the current language has no entry at all. An entry that is
// present but not a string gives null without trying the fallback.
const TavStringT* Localized(TavSvcsShopHandle handle, const char* name)
{
    const TavDictionaryEntry* text = Member(handle, name);
    if (!text)
        return nullptr;
    if (const TavDictionaryEntry* own = TavDictionaryEntry::GetEntry(text, LanguageCode(), 1))
        return StringOf(own);
    return StringOf(TavDictionaryEntry::GetEntry(text, "en-us", 1));
}

const TavStringT* AttributeOf(TavSvcsShopHandle handle, const TavStringT& name, bool objectOnly)
{
    const TavDictionaryEntry* attributes = Member(handle, "attributes");
    if (!attributes || (objectOnly && attributes->type != kTavDictionaryObject))
        return nullptr;
    return StringOf(TavDictionaryEntry::GetEntry(attributes, name.CStr(), 1));
}

// Skips leading blanks, takes one optional sign and stops at the first non-digit: " -12abc" gives
// -12 and "abc" gives 0.
int32_t ParseDecimal(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // Unsigned arithmetic makes overlong numbers wrap instead of overflowing a signed type;
    // "4294967297" gives 1.
    uint32_t value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10u + static_cast<uint32_t>(*text++ - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

} // namespace

namespace TavSvcsGameShop {

// Call before Connect, since it clears the refresh flag that Connect sets. The catalogue itself is
// loaded later, by Start or LoadData.
int32_t Initialise(const TavStringT& productSecret, const TavStringT& productName, const TavStringT& folder,
                   const TavStringT& storageKey)
{
    ShopState& s = S();
    s.productSecret = productSecret;
    s.productName = productName;
    s.storageKey = storageKey;
    SetStorageFolder(folder.CStr());
    ResetMessages();
    s.lastRequestTime = 0;
    s.interval = TavSvcsGameShop::kDefaultUpdateInterval;
    s.refresh = false;
    s.state = 0;
    s.http = -1;
    s.task = -1;
    s.taskStatus = 0;
    s.initialised = true;
    return 1;
}

void Shutdown()
{
    // The catalogues go with the services, not at process exit after the
    // dictionaries' pool.
    Reset();
    S().initialised = false;
}

// Appends "/Shop", so "/data" becomes "/data/Shop", and creates that folder. A null folder counts
// as an empty string.
void SetStorageFolder(const char* folder)
{
    S().folder.Printf("%s/Shop", folder ? folder : "");
    TavSvcsCommon::CreatePrivateFolder(S().folder.CStr());
}

int32_t SetUserFolder(const char* folder)
{
    SetStorageFolder(folder);
    S().taskStatus = 0;
    S().state = 0;
    return 1;
}

void Connect(const char* baseURL, const char* coreId, const char* bucket)
{
    ShopState& s = S();
    s.baseURL.AssignCString(baseURL ? baseURL : "");
    s.coreId.AssignCString(coreId ? coreId : "");
    s.bucket.AssignCString(bucket ? bucket : "");
    // Kept until Update runs with a catalogue loaded, so connecting before Start still brings an
    // early request.
    s.refresh = true;
}

// Empty addresses make BuildRequest fail, so later attempts end in SendRequest without a transfer.
void Disconnect()
{
    ShopState& s = S();
    s.baseURL.Clear();
    s.coreId.Clear();
    s.bucket.Clear();
    s.refresh = false;
}

void Update()
{
    if (S().loaded)
        UpdateRequest();
}

// An empty path counts as success but loads nothing and leaves started false, so a later Stop does
// nothing either.
int32_t Start(const char* path)
{
    if (!path || !path[0])
        return 1;
    if (LoadData(path) != 1)
        return 0;
    S().started = true;
    return 1;
}

void Stop()
{
    if (!S().started)
        return;
    S().started = false;
    Reset();
}

// Uses the same unit as the clock, because UpdateRequest compares it with a difference of two
// clock readings.
void SetUpdateInterval(int32_t seconds)
{
    S().interval = seconds;
}

int64_t GetUpdateInterval()
{
    return S().interval;
}

void OnEnterBackground() {}

void RequestUpdate()
{
    if (S().loaded)
        S().refresh = true;
}

// Drops the pending catalogue where nobody needs it. States 4 and 5 are left alone: in 4 the task
// is filling it, and in 5 the game has yet to take it.
void OnMemoryWarning()
{
    ShopState& s = S();
    if (!s.loaded)
        return;
    switch (s.state) {
    case 0:
    case 2: EmptyPending(); break;
    case 1:
        // Puts the cancelled attempt off by an extra interval: noted at 1000 with an interval of
        // 600, the time becomes 1600 and the next request is due after 2200.
        s.lastRequestTime += s.interval;
        s.refresh = false;
        EmptyPending();
        s.state = 0;
        break;
    case 3:
        TavHTTP::ReleaseRequest(s.http);
        EmptyPending();
        // State 2 lets Update collect the released transfer over later calls, where AbortUpdate
        // would block for it.
        s.state = 2;
        break;
    default: break;
    }
}

TavSvcsShopMessage* GetFirstMessage()
{
    return S().queued > 0 ? S().queue[0] : nullptr;
}

TavSvcsShopMessage* GetNextMessage(TavSvcsShopMessage* message)
{
    ShopState& s = S();
    for (int32_t i = 0; i + 1 < s.queued; ++i)
        if (s.queue[i] == message)
            return s.queue[i + 1];
    return nullptr;
}

// Closes the gap in the queue and returns the message that followed, so a loop can release while
// it walks. With A and B queued, releasing A returns B; an unknown or already released message
// returns null.
TavSvcsShopMessage* ReleaseMessage(TavSvcsShopMessage* message)
{
    ShopState& s = S();
    for (int32_t i = 0; i < s.queued; ++i) {
        if (s.queue[i] != message)
            continue;
        for (int32_t j = i; j + 1 < s.queued; ++j)
            s.queue[j] = s.queue[j + 1];
        --s.queued;
        message->type = 0;
        return i < s.queued ? s.queue[i] : nullptr;
    }
    return nullptr;
}

int32_t GetMessageType(const TavSvcsShopMessage* message)
{
    return message ? message->type : 0;
}

// Prefers the cached server catalogue and falls back to the file at path. Returns 1 only if the
// chosen one has at least one member, and that result also sets loaded.
int32_t LoadData(const char* path)
{
    ShopState& s = S();
    s.current = std::make_unique<TavDictionary>(nullptr, kTavDictionaryObject);
    s.pending = std::make_unique<TavDictionary>(nullptr, kTavDictionaryObject);
    TavStringT appVersion;
    TavSvcsCommon::GetProductVersion(appVersion);
    bool fromCache = false;
    TavStringT cache;
    CachePath(cache);
    void* data = nullptr;
    uint32_t size = 0;
    if (TavSvcsCommon::StorageDataLoad(cache.CStr(), &data, &size, s.storageKey)) {
        s.current->Clear();
        const bool parsed = s.current->LoadFromString(static_cast<const char*>(data), size, s.current->GetRoot()) == 1;
        const TavDictionaryEntry* written = TavDictionaryEntry::GetEntry(s.current->GetRoot(), "appVersion", 1);
        // CheckReply stamps the cache with the application version. A different stamp means
        // another version wrote it, so the packaged file wins after an application change.
        fromCache = parsed && written && written->type == kTavDictionaryString && written->stringValue &&
                    std::strcmp(written->stringValue->CStr(), appVersion.CStr()) == 0;
    }
    TavSvcsCommon::StorageDataFree(data);
    int32_t result = 0;
    if (fromCache) {
        LoadVersionFile(s.version);
        result = HasChildren(s.current.get()) ? 1 : 0;
    } else {
        s.current->Clear();
        std::string text;
        if (ReadPlainFile(path, text) &&
            s.current->LoadFromString(text.data(), text.size(), s.current->GetRoot()) == 1) {
            // Marks a catalogue that came with the application: version 1.2 gives the shop id
            // "0-1.2".
            s.version.Printf("0-%s", appVersion.CStr());
            result = HasChildren(s.current.get()) ? 1 : 0;
        } else {
            s.current->Clear();
        }
    }
    s.loaded = result == 1;
    s.http = -1;
    s.task = -1;
    s.taskStatus = 0;
    s.state = 0;
    return result;
}

const TavDictionaryEntry* GetCatalogue()
{
    return S().current ? S().current->GetRoot() : nullptr;
}

// Works only in state 5. The swap is cheap and keeps the old catalogue in pending until it is next
// cleared or refilled, so fetch handles anew from GetCatalogue after a 1.
int32_t TakeNewCatalogue()
{
    ShopState& s = S();
    if (s.state != 5 || !HasChildren(s.pending.get()))
        return 0;
    s.state = 0;
    std::swap(s.current, s.pending);
    return 1;
}

const char* GetCurrentShopId()
{
    return S().version.CStr();
}

void Reset()
{
    ShopState& s = S();
    // Must come first: a running reply task still writes to the pending dictionary freed below.
    AbortUpdate();
    ResetMessages();
    s.version.Clear();
    s.current.reset();
    s.pending.reset();
    s.loaded = false;
}

int32_t GetState()
{
    return S().state;
}

void SetReportHook(void (*hook)(int32_t severity, const char* message, const char* detail))
{
    S().reportHook = hook;
}

void SetClock(int64_t (*clock)())
{
    S().clock = clock;
}

void SetLanguageForTests(const char* deviceLanguage)
{
    S().languageSet = deviceLanguage != nullptr;
    S().language = deviceLanguage ? deviceLanguage : "";
}

// Fails without a base URL or core id; an empty bucket is accepted. Product texts are URL-encoded,
// since an '&' in one would otherwise split the form field.
bool BuildRequest(TavStringT& out)
{
    ShopState& s = S();
    if (s.baseURL.IsEmpty() || s.coreId.IsEmpty())
        return false;
    auto encoded = [](const TavStringT& text) {
        TavStringT result;
        TavStringT::URLEncode(text, result);
        return result;
    };
    TavStringT appVersion;
    TavSvcsCommon::GetProductVersion(appVersion);
    TavStringT offset;
    TavSvcsCommon::FormatUtcOffset(TavSvcsCommon::GetUtcOffsetHours(), offset);
    TavStringT joined;
    // The request hash is the SHA-1 of the three texts joined without separators in this order:
    // "12", "Quiz" and "abc" are hashed as "12Quizabc".
    joined.Printf("%s%s%s", s.coreId.CStr(), s.productName.CStr(), s.productSecret.CStr());
    TavStringT hash;
    TavSHA1::ComputeHexString(hash, joined.CStr(), joined.GetLength());
    TavStringT dlc;
    TavSvcsCommon::GetDLCBundleName(dlc);
    const TavDictionaryEntry* updateTime =
        s.current ? TavDictionaryEntry::GetEntry(s.current->GetRoot(), "updatetime", 1) : nullptr;
    // Formatted from a 64-bit value: the request's "%ld" is 64 bits wide.
    const int64_t lastUpdate = TruncatedNumber(updateTime);
    char number[32];
    TavStringT body;
    body.Reserve(512);
    body.AppendCString("protocolVersion=1&qmCoreId=");
    body.AppendString(encoded(s.coreId));
    body.AppendCString("&bucket=");
    body.AppendString(encoded(s.bucket));
    body.AppendCString("&productName=");
    body.AppendString(encoded(s.productName));
    body.AppendCString("&productVersion=");
    body.AppendString(encoded(appVersion));
    body.AppendCString("&clientUtc=");
    std::snprintf(number, sizeof number, "%" PRId64, TavSvcsCommon::GetTime(TavSvcsCommon::kTimeDevice));
    body.AppendCString(number);
    body.AppendCString("&utcOffset=");
    // Encoded: a raw '+' reads as a blank in a form.
    body.AppendString(encoded(offset));
    body.AppendCString("&securityHash=");
    body.AppendString(hash);
    body.AppendCString("&dlc=");
    body.AppendString(encoded(dlc));
    body.AppendCString("&lastUpdate=");
    std::snprintf(number, sizeof number, "%" PRId64, lastUpdate);
    body.AppendCString(number);
    body.AppendCString("&shopRequest=all");
    out = body;
    return true;
}

// Returns 5 for an accepted catalogue, 4 for response code 606 and 3 for any other refusal. The
// pending dictionary is touched only after every check has passed. With write false nothing is
// stored on disk, but pending is still filled.
int32_t CheckReply(const char* body, int32_t size, TavDictionary& pending, TavStringT* newVersion,
                   bool* outHasVersion, bool write)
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
    // -1 stands for a missing or non-numeric code, so a server sending -1 itself is reported the
    // same way.
    int64_t code = -1;
    static const char* const kCodePath[] = {"responseCode", nullptr};
    const TavJSONValue* codeValue = TavJSON::Find(root, kCodePath);
    if (codeValue && codeValue->type == kTavJSONNumber)
        TavJSON::GetInt64(codeValue, &code, nullptr);
    else
        code = -1;
    if (code == -1) {
        Report(0, kUnexpected, "Invalid/missing JSON node: \"responseCode\"");
        return 3;
    }
    if (code == 606)
        return 4;
    if (code != 0)
        return 3;
    const TavJSONValue* shop = nullptr;
    if (!TavJSON::GetObjectByName(root, &shop, "shop") || shop->type != kTavJSONObject) {
        Report(0, kUnexpected, "Invalid/missing JSON node: \"shop\"");
        return 3;
    }
    TavStringT hash;
    if (!TavJSON::GetStringByName(root, &hash, "securityHash")) {
        Report(0, kUnexpected, "Could not find \"securityHash\" JSON node");
        return 3;
    }
    // The hash is accepted over the bytes of "shop" as received, or over its
    // compact rewrite: a server that escapes or spells numbers differently
    // from this client is still understood.
    TavStringT expected;
    bool matched = false;
    size_t spanBegin = 0;
    size_t spanEnd = 0;
    // Looks for the raw bytes first, since parsing and rewriting could change spacing or escapes
    // and with them the hash.
    if (TavSvcsJSONSpan::FindMember(body, static_cast<size_t>(size), "shop", &spanBegin, &spanEnd)) {
        TavSvcsCommon::ComputeReplyHash(body + spanBegin, static_cast<uint32_t>(spanEnd - spanBegin), S().productSecret,
                                        expected);
        matched = expected == hash;
    }
    if (!matched) {
        TavStringT text;
        TavJSON::WriteToString(shop, &text);
        TavSvcsCommon::ComputeReplyHash(text.CStr(), static_cast<uint32_t>(text.GetLength()), S().productSecret,
                                        expected);
        matched = expected == hash;
    }
    if (!matched) {
        Report(0, "Failed security check", "Could not update metadata - Bad hash");
        return 3;
    }
    // An empty catalogue would be stored and announced but never taken, and
    // would shadow the default one until the next application version.
    if (shop->count == 0) {
        Report(0, kUnexpected, "Empty \"shop\" JSON node");
        return 3;
    }
    pending.Clear();
    pending.LoadFromJSONValue(shop, pending.GetRoot());
    // A member of this name sent by the server is removed, so that the stamp LoadData compares is
    // the one added below.
    if (TavDictionaryEntry* old = TavDictionaryEntry::GetEntry(pending.GetRoot(), "appVersion", 1))
        TavDictionaryEntry::Delete(old);
    TavStringT appVersion;
    TavSvcsCommon::GetProductVersion(appVersion);
    pending.AddString(pending.GetRoot(), "appVersion", appVersion);
    if (write) {
        TavStringT text;
        pending.WriteToString(&text, pending.GetRoot(), 1);
        TavStringT path;
        CachePath(path);
        TavSvcsCommon::StorageDataSave(path.CStr(), text.CStr(), text.GetLength(), S().storageKey);
    }
    TavStringT version;
    if (!TavJSON::GetStringByName(root, &version, "shopVersion")) {
        // Only reported: the catalogue is still accepted, and the caller keeps its old version
        // because the flag stays false.
        Report(1, kUnexpected, "Could not find \"shopVersion\" JSON node");
    } else {
        *newVersion = version;
        *outHasVersion = true;
        if (write)
            SaveVersionFile(version);
    }
    return 5;
}

bool IsValid(TavSvcsShopHandle handle)
{
    return handle.entry != nullptr;
}

int32_t GetCategoryCount(TavSvcsShopHandle root)
{
    return CountOf(root, "categories");
}

TavSvcsShopHandle GetCategory(TavSvcsShopHandle root, int32_t index)
{
    return ChildOf(root, "categories", index);
}

const TavStringT* GetCategoryIdentifier(TavSvcsShopHandle category)
{
    return StringOf(Member(category, "identifier"));
}

const TavStringT* GetLocalizedName(TavSvcsShopHandle category)
{
    return Localized(category, "name");
}

const TavStringT* GetCategoryDescription(TavSvcsShopHandle category)
{
    return Localized(category, "description");
}

const TavStringT* GetCategoryAttribute(TavSvcsShopHandle category, const TavStringT& name)
{
    return AttributeOf(category, name, true);
}

// Accepts the order as text or as a number, so "12" and 12.7 both give 12. A missing member gives
// 0, the same as a real order of 0.
int32_t GetDisplayOrder(TavSvcsShopHandle category)
{
    const TavDictionaryEntry* order = Member(category, "display_order");
    if (!order)
        return 0;
    if (order->type == kTavDictionaryString)
        return order->stringValue ? ParseDecimal(order->stringValue->CStr()) : 0;
    return TruncatedNumber(order);
}

int32_t GetCategoryItemCount(TavSvcsShopHandle category)
{
    return CountOf(category, "items");
}

TavSvcsShopHandle GetCategoryItem(TavSvcsShopHandle category, int32_t index)
{
    return ChildOf(category, "items", index);
}

const TavStringT* GetItemIdentifier(TavSvcsShopHandle item)
{
    return StringOf(Member(item, "identifier"));
}

const TavStringT* GetItemName(TavSvcsShopHandle item)
{
    return Localized(item, "name");
}

const TavStringT* GetItemDescription(TavSvcsShopHandle item)
{
    return Localized(item, "description");
}

const TavStringT* GetItemAttribute(TavSvcsShopHandle item, const TavStringT& name)
{
    return AttributeOf(item, name, true);
}

// The return value says whether the flag exists and out receives its value. A missing flag leaves
// out unchanged, so callers can preset a default.
int32_t GetItemFlag(TavSvcsShopHandle item, const TavStringT& name, bool* out)
{
    const TavDictionaryEntry* flags = Member(item, "flags");
    const TavDictionaryEntry* flag = flags ? TavDictionaryEntry::GetEntry(flags, name.CStr(), 1) : nullptr;
    if (!flag)
        return 0;
    if (out)
        *out = flag->boolValue != 0;
    return 1;
}

int32_t GetItemPriceCount(TavSvcsShopHandle item)
{
    return CountOf(item, "prices");
}

TavSvcsShopHandle GetItemPrice(TavSvcsShopHandle item, int32_t index)
{
    return ChildOf(item, "prices", index);
}

bool IsPriceValid(TavSvcsShopHandle price)
{
    return price.entry != nullptr;
}

const TavStringT* GetPriceAttribute(TavSvcsShopHandle price, const TavStringT& name)
{
    // Unlike categories and items, prices also accept an "attributes" member that is not typed as
    // an object.
    return AttributeOf(price, name, false);
}

// Looks up price, then "currency", then the named currency. With "full" at "100" and "reduced" at
// "80", kind 1 gives "80" and any other kind "100". A missing reduced price gives null, not the
// full one.
const TavStringT* GetPriceValue(TavSvcsShopHandle price, const TavStringT& currency, int32_t kind)
{
    const TavDictionaryEntry* currencies = Member(price, "currency");
    const TavDictionaryEntry* entry = currencies ? TavDictionaryEntry::GetEntry(currencies, currency.CStr(), 1) : nullptr;
    if (!entry)
        return nullptr;
    return StringOf(TavDictionaryEntry::GetEntry(entry, kind == 1 ? "reduced" : "full", 1));
}

} // namespace TavSvcsGameShop
