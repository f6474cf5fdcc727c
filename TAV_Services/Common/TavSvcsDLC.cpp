/*
 * Checks a content server for signed bundles, downloads and verifies them, and switches the game's
 * files over to an installed one. The main thread calls Update, which queues checks, hands one
 * task at a time to a worker thread and turns finished tasks into messages or install results. The
 * worker does the HTTP and file work and moves a bundle from InProgress through Complete to
 * Active, each state having a folder, a list and a registry file. Results cross threads in Task
 * objects under the task lock and as copies in Shared under its own mutex. RequestInstall makes a
 * bundle active; ActivateInstalledBundle then puts its files in force.
 */
#include "TavSvcsDLC.h"

#include "TavAssert.h"
#include "TavDebug.h"
#include "TavEvent.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavHTTPResponse.h"
#include "TavJSON.h"
#include "TavReachability.h"
#include "TavString.h"
#include "TavSvcsCommon.h"
#include "TavSvcsDLCBundle.h"
#include "TavSvcsDLCVerify.h"
#include "TavThread.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace TavSvcsDLCBundleFiles;

namespace {

enum TaskKind : int32_t { kTaskNone = 0, kTaskCheck = 1, kTaskInstall = 2 };
// Checks and installs share these values but read them differently. kIncomplete means files still
// missing or a failed move for a check, and a failed verification or move for an install. kNothing
// means no bundle to offer, or that the requested bundle is already active. kTampered stays inside
// the worker: RunBundleCheck turns it into kNothing or kReady.
enum CheckResult : int32_t { kReady = 1, kIncomplete = 2, kPending = 3, kNothing = 4, kFailed = 5, kTampered = 6 };

// Tasks live in the module's pool and only their pointers move between the lists. The record
// belongs to whoever requested the install and must stay alive until its status is no longer
// pending.
struct Task {
    int32_t kind = kTaskNone;
    int32_t result = kPending;
    int32_t bundleId = -1;
    TavSvcsDLCInstallResult* record = nullptr;
    // A copy of the first complete bundle (no files) taken when the check
    // ended, so the main thread never reads a record the worker owns.
    std::unique_ptr<TavSvcsDLCDataBundle> offer;
};

// Both threads use these fields, so each access goes through the mutex. Where both locks are
// needed, the task lock is taken first and this one second; the opposite order could deadlock.
// This mutex is not recursive, so Copy, ReadFlag and SetFlag must not be called while it is held.
struct Shared {
    std::mutex mutex;
    std::string url;
    std::string coreId;
    std::string bucket;
    std::string activeName;
    std::string activePath;
    std::string activeVersion;
    std::string activeSecurityManifest;
    int32_t reachability = 0;
    bool installBusy = false;
    bool downloading = false;
    bool wifiOnly = false;
    bool quitRequested = false;
    bool workerRunning = false;
};

struct Module {
    TavSvcsDLCSettings settings;
    TavSvcsDLCManifestKeys keys;
    Shared shared;
    // Platform paths.
    std::string folder;
    // The security manifest the last activation registered with the file
    // system (empty: none); its registration ends with the service.
    std::string activatedManifest;
    std::string stateFolder[3]; // InProgress, Complete, Active
    std::string registryPath[3];
    // Tasks: a fixed pool and four lists, under the recursive task lock.
    std::recursive_mutex taskMutex;
    Task tasks[TavSvcsDLC::kTaskCount];
    std::vector<Task*> freeTasks, queued, dispatched, finished;
    bool checkOutstanding = false;
    bool poolEmptyLogged = false;
    TavEvent wake;
    TavThread* worker = nullptr;
    // The worker's one run (its loop) was started and its end not yet seen.
    bool loopStarted = false;
    // Lets another thread cancel the worker's current transfer.
    TavHTTPTransferToken token;
    TavSvcsDLCMessage messages[TavSvcsDLC::kMessageCount];
    // Head of a list linked through the messages' next pointers, oldest first. The entries are
    // slots of the array above, so nothing is allocated or freed per message.
    TavSvcsDLCMessage* pending = nullptr;
    // Worker-owned while it runs.
    TavSvcsDLCBundleList lists[3];
    int32_t monitor = TavReachability::kNoMonitor;
    int64_t checkPeriod = TavSvcsDLC::kDefaultCheckPeriod;
    // Starting at 0 makes the first check due at once under any ordinary clock.
    int64_t lastCheck = 0;
    bool checkNow = false;
    // Set when the URL changes, so the reachability monitor is replaced on the next Update and not
    // inside SetServerInfo.
    bool endpointChanged = false;
    // Quick rechecks made since the last result that was not kIncomplete.
    int64_t retryCount = 0;
    // The offer whose files did not match its signed manifest (RefusalKey;
    // empty: none), kept in "<DLC>/refused.offer" across starts. The same
    // offer is not fetched again; another one from the server is.
    std::string refusedOffer;
};

// Indexes the lists, the state folders and the registry paths alike, and is also what CountBundles
// takes, so the numbers must keep matching the tables in SetUpFolders.
enum ListIndex : int32_t { kInProgress = 0, kComplete = 1, kActive = 2 };

// Null while the service is off. The helpers below use it mostly unchecked, so the public
// functions test it first, and it may be deleted only after the worker's loop has ended.
Module* g_dlc = nullptr;
bool g_noKeyReported = false;

// Also passed as a plain function to IsBundleAvailable, so a bundle's dates are judged by the same
// replaceable clock as the check timing.
int64_t Now(int32_t kind)
{
    return g_dlc->settings.clock ? g_dlc->settings.clock(kind) : TavSvcsCommon::GetTime(kind);
}

// The hook runs on whichever thread reports, so it has to cope with calls from the worker as well
// as the main thread.
void ReportError(const char* message, const char* detail)
{
    TavDebug::Printf("TavSvcsDLC: %s %s", message, detail ? detail : "");
    if (g_dlc && g_dlc->settings.reportHook)
        g_dlc->settings.reportHook(message, detail ? detail : "");
    TavSvcsCommon::ReportError(TavSvcsCommon::kSeverityError, "DLC", 0, message, detail ? detail : "");
}

void ReportFromParse(const char* message, const char* detail, void*)
{
    ReportError(message, detail);
}

// Taking the argument by reference is essential: the caller names a Shared field without reading
// it, and the actual copy happens under the lock.
std::string Copy(const std::string& field)
{
    std::lock_guard<std::mutex> lock(g_dlc->shared.mutex);
    return field;
}

bool ReadFlag(const bool& flag)
{
    std::lock_guard<std::mutex> lock(g_dlc->shared.mutex);
    return flag;
}

void SetFlag(bool& flag, bool value)
{
    std::lock_guard<std::mutex> lock(g_dlc->shared.mutex);
    flag = value;
}

// ---- Files.

std::string BundlePath(int32_t state, const std::string& name)
{
    return g_dlc->stateFolder[state] + "/" + name;
}

bool Exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

void RemoveFile(const std::string& path)
{
    std::error_code error;
    fs::remove(path, error);
}

void RemoveFolder(const std::string& path)
{
    std::error_code error;
    fs::remove_all(path, error);
}

// Moves a file or folder over whatever is at the destination.
bool MoveReplacing(const std::string& destination, const std::string& source)
{
    std::error_code error;
    if (!fs::exists(source, error))
        return false;
    // A rename cannot replace a folder that has content, so an existing destination folder is
    // deleted first. A destination file needs no such step, because the rename replaces it.
    if (fs::is_directory(destination, error))
        fs::remove_all(destination, error);
    fs::rename(source, destination, error);
    return !error;
}

void MakeFolder(const std::string& path)
{
    std::error_code error;
    fs::create_directories(path, error);
    // The owner-only mode is set on the last folder even if it already existed. Parents created by
    // the line above keep their default modes.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, error);
    TavFile::SetDoNotBackUp(path.c_str());
}

bool StoreData(const std::string& path, const std::string& bytes)
{
    return TavSvcsCommon::StorageDataSave(path.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()),
                                          TavStringT(g_dlc->settings.storageKey.c_str())) == true;
}

bool LoadData(const std::string& path, std::string& out)
{
    void* data = nullptr;
    uint32_t size = 0;
    if (!TavSvcsCommon::StorageDataLoad(path.c_str(), &data, &size, TavStringT(g_dlc->settings.storageKey.c_str())))
        return false;
    // The explicit size keeps zero bytes inside the content. On failure the caller's string is not
    // touched.
    out.assign(static_cast<const char*>(data), size);
    TavSvcsCommon::StorageDataFree(data);
    return true;
}

// Writes a bundle's manifest and its signature into a state folder.
bool StoreManifest(int32_t state, const TavSvcsDLCDataBundle& bundle)
{
    const std::string base = BundlePath(state, bundle.name) + ".manifest";
    // The manifest is kept exactly as the server sent it, because the signature covers those bytes
    // and is checked again when the bundle is loaded at the next start.
    return StoreData(base, bundle.manifestText) && StoreData(base + ".sig", bundle.signatureHex);
}

void DeleteBundleFiles(int32_t state, const std::string& name)
{
    const std::string base = BundlePath(state, name);
    RemoveFile(base + ".manifest.progress");
    RemoveFile(base + ".manifest");
    RemoveFile(base + ".manifest.sig");
    RemoveFolder(base);
}

bool MoveBundle(int32_t to, int32_t from, const std::string& name)
{
    const std::string source = BundlePath(from, name);
    const std::string target = BundlePath(to, name);
    // The folder goes first; if that fails, nothing of this bundle has moved yet. The progress
    // file is not carried along, since a bundle that leaves InProgress has no downloads left.
    if (!MoveReplacing(target, source))
        return false;
    if (!MoveReplacing(target + ".manifest", source + ".manifest") ||
        !MoveReplacing(target + ".manifest.sig", source + ".manifest.sig")) {
        // Put the folder back so that the bundle stays whole where it was.
        MoveReplacing(source, target);
        MoveReplacing(source + ".manifest", target + ".manifest");
        return false;
    }
    return true;
}

bool LoadBundleManifest(const std::string& path, TavSvcsDLCDataBundle& bundle)
{
    std::string text;
    std::string signature;
    if (!LoadData(path, text) || !LoadData(path + ".sig", signature))
        return false;
    // Stored manifests go through the same parser and keys as those fresh from the server, so a
    // file altered on disk is judged like an altered reply. Only an answer of 1 is accepted.
    return ParseManifest(text.data(), text.size(), signature, g_dlc->keys, bundle, &ReportFromParse, nullptr) == 1;
}

void SaveDownloadsToFile(int32_t state)
{
    if (!StoreData(g_dlc->registryPath[state], WriteRegistry(g_dlc->lists[state])))
        TavDebug::Printf("TavSvcsDLC: could not write %s", g_dlc->registryPath[state].c_str());
}

void SaveAllRegistries()
{
    SaveDownloadsToFile(kActive);
    SaveDownloadsToFile(kComplete);
    SaveDownloadsToFile(kInProgress);
}

// Appends to the state's list, which must therefore be empty beforehand, and does so before the
// worker's loop starts. False means there was no usable registry. Single entries that fail are
// left out without failing the rest.
bool LoadDownloadsFromFile(int32_t state)
{
    std::string text;
    if (!LoadData(g_dlc->registryPath[state], text))
        return false;
    std::vector<TavSvcsDLCRegistryEntry> entries;
    if (!ParseRegistry(text.data(), text.size(), entries))
        return false;
    for (const TavSvcsDLCRegistryEntry& entry : entries) {
        auto bundle = std::make_unique<TavSvcsDLCDataBundle>();
        const std::string manifest = BundlePath(state, entry.manifestName) + ".manifest";
        // The name comes from a file and is used to build paths, so it must be a plain name before
        // anything is opened or deleted with it. The manifest must also carry the name it was
        // registered under. For a plain name that fails the other tests, the manifest and
        // signature are removed.
        if (IsPlainName(entry.manifestName) && LoadBundleManifest(manifest, *bundle) &&
            bundle->name == entry.manifestName) {
            bundle->activationTime = entry.activationTime;
            bundle->serverNotified = entry.serverNotified;
            g_dlc->lists[state].push_back(std::move(bundle));
        } else if (IsPlainName(entry.manifestName)) {
            RemoveFile(manifest);
            RemoveFile(manifest + ".sig");
        }
    }
    return true;
}

std::string ProgressPath(const TavSvcsDLCDataBundle& bundle)
{
    return BundlePath(kInProgress, bundle.name) + ".manifest.progress";
}

// The progress file is raw text and not a storage data file, because it grows by appending as
// files finish. False tells the caller that nothing usable was found.
bool LoadDataBundleDownloadProgress(TavSvcsDLCDataBundle& bundle)
{
    std::FILE* file = std::fopen(ProgressPath(bundle).c_str(), "rb");
    if (!file)
        return false;
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, got);
    std::fclose(file);
    return ApplyProgress(text.data(), text.size(), bundle);
}

void AppendDataBundleDownloadProgress(const TavSvcsDLCDataBundle& bundle, const TavSvcsDLCDataBundleFile& file)
{
    if (!file.done)
        return;
    const std::string path = ProgressPath(bundle);
    // Whether the file exists is asked before opening it, since "ab" creates it and the text to
    // append depends on that answer.
    const std::string text = ProgressAppendText(bundle, file, Exists(path));
    std::FILE* out = std::fopen(path.c_str(), "ab");
    if (!out)
        return;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

// An offer as the content server signed it: the same name and version in
// another manifest is another offer.
std::string RefusalKey(const TavSvcsDLCDataBundle& bundle)
{
    return bundle.name + "\n" + bundle.version + "\n" + bundle.signatureHex;
}

std::string RefusedOfferPath()
{
    return g_dlc->folder + "/refused.offer";
}

// The empty test keeps "nothing refused" from being compared as though it were an offer.
bool IsRefusedOffer(const TavSvcsDLCDataBundle& bundle)
{
    return !g_dlc->refusedOffer.empty() && g_dlc->refusedOffer == RefusalKey(bundle);
}

// The bundle's files are not what its manifest vouches for: it is dropped
// and its offer remembered, so that the next checks do not download the
// same bytes again.
void RefuseOffer(const TavSvcsDLCDataBundle& bundle)
{
    g_dlc->refusedOffer = RefusalKey(bundle);
    if (!StoreData(RefusedOfferPath(), g_dlc->refusedOffer))
        ReportError("Failed to store the refused bundle", bundle.name.c_str());
    TavSvcsDLCBundleList& list = g_dlc->lists[kInProgress];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &bundle) {
            // The name is copied because erasing the list entry destroys the bundle that the
            // parameter refers to. After this call the caller must not use its bundle pointer or
            // reference again.
            const std::string name = bundle.name;
            RemoveFile(ProgressPath(**it));
            DeleteBundleFiles(kInProgress, name);
            list.erase(it);
            break;
        }
    }
}

// The worker owns the list, so the main thread works from these copies. It has to be called after
// each change of the active bundle. The shared mutex is released before the common code takes its
// own, so the two are not held together.
void RefreshActiveBundleInfo()
{
    const TavSvcsDLCBundleList& active = g_dlc->lists[kActive];
    const TavSvcsDLCDataBundle* bundle = active.empty() ? nullptr : active.front().get();
    {
        std::lock_guard<std::mutex> lock(g_dlc->shared.mutex);
        g_dlc->shared.activeName = bundle ? bundle->name : std::string();
        g_dlc->shared.activePath = bundle ? BundlePath(kActive, bundle->name) : std::string();
        g_dlc->shared.activeVersion = bundle ? bundle->version : std::string();
        g_dlc->shared.activeSecurityManifest = bundle ? bundle->fsd : std::string();
    }
    TavSvcsCommon::SetDLCBundleName(bundle ? bundle->name.c_str() : "");
}

// ---- Requests.

std::string Encode(const std::string& text)
{
    TavStringT out;
    TavStringT::URLEncode(TavStringT(text.c_str()), out);
    return out.CStr();
}

bool BuildRequest(std::string& body, std::string& url, bool callback)
{
    std::string coreId;
    std::string bucket;
    {
        std::lock_guard<std::mutex> lock(g_dlc->shared.mutex);
        url = g_dlc->shared.url;
        coreId = g_dlc->shared.coreId;
        bucket = g_dlc->shared.bucket;
    }
    // Without a URL or core id no request is made. ClearServerInfo empties both, which is how the
    // service goes quiet until the next SetServerInfo.
    if (url.empty() || coreId.empty())
        return false;
    TavStringT version;
    TavSvcsCommon::GetProductVersion(version);
    TavStringT hash;
    TavSvcsCommon::ComputeSecurityHash(TavStringT(coreId.c_str()), TavStringT(g_dlc->settings.productName.c_str()),
                                       TavStringT(g_dlc->settings.servicesKey.c_str()), hash);
    TavStringT offset;
    TavSvcsCommon::FormatUtcOffset(TavSvcsCommon::GetUtcOffsetHours(), offset);
    char clientUtc[32];
    std::snprintf(clientUtc, sizeof(clientUtc), "%lld", static_cast<long long>(Now(TavSvcsCommon::kTimeDevice)));
    body = "qmCoreId=" + Encode(coreId) + "&bucket=" + Encode(bucket) +
           "&productName=" + Encode(g_dlc->settings.productName) + "&productVersion=" + Encode(version.CStr()) +
           "&securityHash=" + hash.CStr() + "&utcOffset=" + offset.CStr() + "&clientUtc=" + clientUtc +
           "&action=" + (callback ? "callback" : "update");
    return true;
}

// Blocks until the transfer ends, so it belongs on the worker. Any status but 200 counts as
// failure, even when a body arrived.
bool Post(const std::string& url, const std::string& body, TavHTTPResponse& response)
{
    return TavHTTP::SendRequest(url.c_str(), body.data(), static_cast<int32_t>(body.size()), nullptr, response,
                                nullptr) == 1 &&
           response.GetStatusCode() == 200;
}

// The reply's signature header over its exact bytes.
bool IsSigned(const TavHTTPResponse& response)
{
    const char* signature = response.FindHeader(TavSvcsDLC::kSignatureHeader);
    return signature && TavSvcsDLCVerify::VerifySignature(g_dlc->keys.contentPublicKey, response.GetData(),
                                                          static_cast<size_t>(response.GetSize()), signature);
}

using UpdateReply = TavSvcsDLCServerReply;

// Reads a reply; false (the unreadable ones reported) unless it is JSON with
// "responseCode" 0.
bool ReadReply(const TavHTTPResponse& response, const char* action, TavSvcsDLCServerReply& reply)
{
    const std::string message = std::string("Unexpected server response [action=") + action + "]";
    switch (ParseServerReply(response.GetData(), static_cast<size_t>(response.GetSize()), reply)) {
    case kTavSvcsDLCReplyNotJSON:
        ReportError(std::strcmp(action, "update") == 0 ? "Unexpected server response" : message.c_str(),
                    "Invalid JSON");
        return false;
    case kTavSvcsDLCReplyNoCode:
        ReportError(message.c_str(), "Invalid/missing JSON node: \"responseCode\"");
        return false;
    default:
        // A readable reply with a nonzero code is a refusal by the server and not a malformed
        // answer, so it returns false without an error report.
        return reply.responseCode == 0;
    }
}

bool RequestUpdate(UpdateReply& reply)
{
    std::string body;
    std::string url;
    if (!BuildRequest(body, url, false))
        return false;
    TavHTTPResponse response;
    if (!Post(url, body, response))
        return false;
    // The signature is checked before the JSON is parsed, so an unsigned reply never reaches the
    // code that takes manifest URLs from it.
    if (!IsSigned(response)) {
        ReportError("Failed security check", "Bad signature [action=update]");
        return false;
    }
    return ReadReply(response, "update", reply);
}

// Fetches and checks one manifest of the reply; null when it fails.
std::unique_ptr<TavSvcsDLCDataBundle> FetchBundle(const UpdateReply& reply, int32_t which)
{
    // Index 0 is the server's active bundle and index 1 its pending one. A reply without that
    // entry yields null, as a failed download does.
    if (!reply.has[which])
        return nullptr;
    TavStringT version;
    TavSvcsCommon::GetProductVersion(version);
    const std::string body = std::string("productVersion=") + version.CStr();
    TavHTTPResponse response;
    if (!Post(reply.url[which], body, response))
        return nullptr;
    // A missing header is handed on as an empty signature, which leaves the decision and any error
    // report to ParseManifest.
    const char* signature = response.FindHeader(TavSvcsDLC::kSignatureHeader);
    auto bundle = std::make_unique<TavSvcsDLCDataBundle>();
    if (ParseManifest(response.GetData(), static_cast<size_t>(response.GetSize()), signature ? signature : "",
                      g_dlc->keys, *bundle, &ReportFromParse, nullptr) != 1)
        return nullptr;
    return bundle;
}

// Updates what the server may change about an unchanged bundle, mainly its availability dates. The
// file list with its done marks and the activation data stay as they are. Text and signature are
// replaced together, since the stored pair has to verify at the next load.
void Refresh(int32_t state, TavSvcsDLCDataBundle& stored, const TavSvcsDLCDataBundle& fresh)
{
    stored.updateType = fresh.updateType;
    stored.fromDate = fresh.fromDate;
    stored.untilDate = fresh.untilDate;
    stored.fromChecksWithServer = fresh.fromChecksWithServer;
    stored.untilChecksWithServer = fresh.untilChecksWithServer;
    stored.manifestText = fresh.manifestText;
    stored.signatureHex = fresh.signatureHex;
    StoreManifest(state, stored);
}

// The list must not be empty. The files go first because their paths need the name held by the
// record that is erased next.
void Drop(int32_t state)
{
    TavSvcsDLCBundleList& list = g_dlc->lists[state];
    DeleteBundleFiles(state, list.front()->name);
    list.erase(list.begin());
}

// Writes the manifest but not the registry. RunBundleCheck saves the registries before the
// download starts, which is what makes the new entry survive a restart.
void Queue(std::unique_ptr<TavSvcsDLCDataBundle> bundle)
{
    StoreManifest(kInProgress, *bundle);
    g_dlc->lists[kInProgress].push_back(std::move(bundle));
}

// The InProgress, Complete or queueing cases shared by both bundles.
void ApplyServerBundle(std::unique_ptr<TavSvcsDLCDataBundle> bundle)
{
    if (IsRefusedOffer(*bundle))
        return;
    for (int32_t state : {kInProgress, kComplete}) {
        TavSvcsDLCBundleList& list = g_dlc->lists[state];
        if (list.empty())
            continue;
        // Only the first list that holds a bundle is handled, InProgress before Complete. The same
        // bundle is just refreshed, so its progress survives; a different one is dropped and the
        // new offer queued. If a download is replaced while an older bundle sits in Complete, that
        // older bundle stays until CompleteDataBundle replaces it.
        if (list.front()->IsSameAs(*bundle)) {
            Refresh(state, *list.front(), *bundle);
        } else {
            Drop(state);
            Queue(std::move(bundle));
        }
        return;
    }
    Queue(std::move(bundle));
}

// Answers 0 when the bundle could not be fetched or read, and 1 otherwise. The flag is set only if
// the server's active bundle is the installed one, and that is when the pending bundle gets looked
// at.
int32_t ProcessServerActive(const UpdateReply& reply, bool& outActiveCurrent)
{
    outActiveCurrent = false;
    std::unique_ptr<TavSvcsDLCDataBundle> bundle = FetchBundle(reply, 0);
    if (!bundle)
        return 0;
    const TavSvcsDLCBundleList& active = g_dlc->lists[kActive];
    if (!active.empty() && active.front()->IsSameAs(*bundle)) {
        outActiveCurrent = true;
        return 1;
    }
    ApplyServerBundle(std::move(bundle));
    return 1;
}

int32_t ProcessServerPending(const UpdateReply& reply)
{
    std::unique_ptr<TavSvcsDLCDataBundle> bundle = FetchBundle(reply, 1);
    if (!bundle)
        return 0;
    ApplyServerBundle(std::move(bundle));
    return 1;
}

// ---- Download and moves.

bool QuitRequested()
{
    return ReadFlag(g_dlc->shared.quitRequested);
}

// An identical file of the complete or active bundle: same name, folder and
// checksum, and its bytes still have both digests.
bool FindInstalledFile(const TavSvcsDLCDataBundleFile& file, std::string& outPath)
{
    for (int32_t state : {kComplete, kActive}) {
        const TavSvcsDLCBundleList& list = g_dlc->lists[state];
        if (list.empty())
            continue;
        for (const TavSvcsDLCDataBundleFile& other : list.front()->files) {
            if (other.name != file.name || other.destinationFolder != file.destinationFolder ||
                other.checksum != file.checksum)
                continue;
            std::string path;
            std::string md5;
            std::string sha1;
            // The digests are computed from the file on disk and not taken from the record, so a
            // copy that has changed since it was installed is not reused and the file is
            // downloaded instead.
            if (ResolveInside(BundlePath(state, list.front()->name), other.RelativePath(), path) &&
                TavSvcsDLCVerify::FileDigests(path.c_str(), g_dlc->settings.servicesKey, md5, sha1) &&
                md5 == file.checksum && sha1 == file.signature) {
                outPath = path;
                return true;
            }
            // One candidate per bundle is enough: if its bytes fail, the search moves on to the
            // other state's bundle.
            break;
        }
    }
    return false;
}

void AppendBadFile(std::string& list, const TavSvcsDLCDataBundleFile& file, const char* member,
                   const std::string& digest)
{
    TavStringT name;
    const std::string filename = file.destinationFolder + "/" + file.name;
    TavJSON::AppendEscaped(&name, filename.c_str(), filename.size());
    // The first entry opens the array and later ones add a comma. The closing bracket is appended
    // by DownloadDataBundle when it reports, so the text is not complete JSON before that.
    list += list.empty() ? "[" : ",";
    list += std::string("{\"filename\":") + name.CStr() + ",\"" + member + "\":\"" + digest + "\"}";
}

// Goes through the files once, reusing local copies where possible, and records progress after
// each so that a restart continues from there. Files that fail are passed over and the rest still
// tried. The counts at the end decide the result.
int32_t DownloadDataBundle(TavSvcsDLCDataBundle& bundle)
{
    const std::string& key = g_dlc->settings.servicesKey;
    const std::string folder = BundlePath(kInProgress, bundle.name);
    std::string badChecksums;
    std::string badSignatures;
    int32_t checksumCount = 0;
    int32_t signatureCount = 0;
    size_t doneCount = 0;
    bool cancelled = false;
    for (TavSvcsDLCDataBundleFile& file : bundle.files) {
        if (file.done) {
            ++doneCount;
            continue;
        }
        if (QuitRequested()) {
            cancelled = true;
            break;
        }
        std::string path;
        // A path that would leave the bundle's folder is not written. The file stays undone, so
        // the bundle cannot become ready and ends as kIncomplete at best.
        if (!ResolveInside(folder, file.RelativePath(), path)) {
            ReportError("Invalid manifest data format", file.RelativePath().c_str());
            continue;
        }
        MakeFolder(fs::path(path).parent_path().string());
        std::string installed;
        std::error_code error;
        if (FindInstalledFile(file, installed) &&
            fs::copy_file(installed, path, fs::copy_options::overwrite_existing, error)) {
            file.done = true;
        } else {
            // Read afresh for each file, so a change of the Wi-Fi setting or the connection takes
            // effect at the next file. A transfer that is already running is not stopped by it.
            bool wifiOnly;
            int32_t reachability;
            {
                std::lock_guard<std::mutex> lock(g_dlc->shared.mutex);
                wifiOnly = g_dlc->shared.wifiOnly;
                reachability = g_dlc->shared.reachability;
            }
            if (wifiOnly && reachability != TavReachability::kReachableViaWiFi)
                continue;
            for (int32_t attempt = 0;; ++attempt) {
                if (!Exists(path)) {
                    // An empty file is written in place, so a dropped
                    // connection keeps what arrived and the next check
                    // continues from its size.
                    std::FILE* created = std::fopen(path.c_str(), "wb");
                    if (created)
                        std::fclose(created);
                }
                char md5[33] = {};
                TavStringT sha1;
                // Continues from the bytes already on disk and gives back both digests, which are
                // compared with the manifest's checksum and signature below.
                const int32_t result = TavHTTP::GetAndSaveToFile(file.url.c_str(), path.c_str(), 1,
                                                                 g_dlc->settings.lowSpeedTimeout, &g_dlc->token, md5,
                                                                 key.c_str(), &sha1);
                if (g_dlc->settings.downloadPauseMilliseconds > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(g_dlc->settings.downloadPauseMilliseconds));
                // The partial file is kept on purpose, since the next check resumes it.
                if (result == TavHTTP::kAborted) {
                    cancelled = true;
                    break;
                }
                if (result == TavHTTP::kDownloaded) {
                    if (file.checksum != md5) {
                        AppendBadFile(badChecksums, file, "checksum", md5);
                        ++checksumCount;
                        // Wrong bytes must not stay behind, or a later download would resume after
                        // them and fail again.
                        RemoveFile(path);
                    } else if (file.signature != sha1.CStr()) {
                        AppendBadFile(badSignatures, file, "signature", sha1.CStr());
                        ++signatureCount;
                        RemoveFile(path);
                    } else {
                        file.done = true;
                    }
                } else if (result == TavHTTP::kRangeError || result == TavHTTP::kBadContentEncoding) {
                    if (!Exists(path))
                        break;
                    // A file that had already arrived in full can also end in a range error, as
                    // nothing is left to ask for. Matching digests settle that case. Otherwise the
                    // file is deleted and fetched from the start: attempts 0, 1 and 2 continue, so
                    // there are at most four requests.
                    if (file.checksum == md5 && file.signature == sha1.CStr()) {
                        file.done = true;
                    } else {
                        RemoveFile(path);
                        if (attempt < 3)
                            continue;
                    }
                }
                break;
            }
        }
        // Does nothing for a file that is not done, so skipped and failed files leave no entry and
        // are tried again.
        AppendDataBundleDownloadProgress(bundle, file);
        if (file.done)
            ++doneCount;
        if (cancelled)
            break;
    }
    char message[128];
    if (checksumCount > 0) {
        std::snprintf(message, sizeof(message), "%d bad file checksum(s) in bundle \"%s\"", checksumCount,
                      bundle.name.c_str());
        ReportError(message, (badChecksums + "]").c_str());
    }
    if (signatureCount > 0) {
        std::snprintf(message, sizeof(message), "%d bad file signature(s) in bundle \"%s\"", signatureCount,
                      bundle.name.c_str());
        ReportError(message, (badSignatures + "]").c_str());
    }
    // The order of these tests matters. A cancelled run has not seen every file and must not lead
    // to a refused offer, so it comes first. Bad digests come before missing files: with one bad
    // file and one skipped out of five, the result is kTampered and not kIncomplete.
    if (cancelled)
        return kFailed;
    if (checksumCount > 0 || signatureCount > 0)
        return kTampered;
    if (doneCount < bundle.files.size())
        return kIncomplete;
    // The marks are no longer needed once every file is done, and the file is not part of what
    // MoveBundle moves.
    RemoveFile(ProgressPath(bundle));
    return kReady;
}

// The files move before the lists change, so a failed move leaves the bundle in InProgress and
// kIncomplete brings another check. On success the record is the same object, now owned by the
// Complete list, so the pointer stays valid.
int32_t CompleteDataBundle(TavSvcsDLCDataBundle* bundle)
{
    if (!bundle)
        return kFailed;
    const std::string name = bundle->name;
    if (!MoveBundle(kComplete, kInProgress, name))
        return kIncomplete;
    TavSvcsDLCBundleList& progress = g_dlc->lists[kInProgress];
    std::unique_ptr<TavSvcsDLCDataBundle> owned;
    for (auto it = progress.begin(); it != progress.end(); ++it) {
        if (it->get() == bundle) {
            owned = std::move(*it);
            progress.erase(it);
            break;
        }
    }
    TavSvcsDLCBundleList& complete = g_dlc->lists[kComplete];
    if (!complete.empty()) {
        // The replaced bundle's folder and manifest go with its record
        // (unless the new one has just taken their place).
        if (complete.front()->name != name)
            DeleteBundleFiles(kComplete, complete.front()->name);
        complete.erase(complete.begin());
    }
    complete.push_back(std::move(owned));
    return kReady;
}

// Every file of a complete bundle, checked again just before it becomes
// active: the folder may have been changed since it was downloaded.
bool VerifyCompleteBundle(const TavSvcsDLCDataBundle& bundle)
{
    std::string bad;
    if (VerifyFiles(BundlePath(kComplete, bundle.name), bundle, g_dlc->settings.servicesKey, bad))
        return true;
    const std::string detail = "Bundle \"" + bundle.name + "\" file \"" + bad + "\"";
    ReportError("Failed to verify bundle before activation", detail.c_str());
    return false;
}

// Verifies the complete bundle, moves it into Active and retires the old one. The old record,
// manifest registration and override stay untouched until the move has succeeded. kIncomplete
// means the bundle stays in Complete and can be requested again.
int32_t ActivateDataBundle(TavSvcsDLCDataBundle* bundle)
{
    if (!bundle)
        return kFailed;
    if (!VerifyCompleteBundle(*bundle))
        return kIncomplete;
    MakeFolder(g_dlc->stateFolder[kActive]);
    TavSvcsDLCBundleList& active = g_dlc->lists[kActive];
    const std::string oldName = active.empty() ? std::string() : active.front()->name;
    const std::string oldFsd = active.empty() ? std::string() : active.front()->fsd;
    // The new bundle moves in beside the active one; a bundle of the same
    // name is first set aside so that a failed move can put it back.
    const std::string aside = g_dlc->folder + "/Replaced";
    bool setAside = false;
    // Both bundles would use the same folder, and MoveReplacing deletes an existing destination
    // before it renames. Without this step a failed move would cost the player the bundle that is
    // in use.
    if (!oldName.empty() && oldName == bundle->name) {
        RemoveFolder(aside);
        MakeFolder(aside);
        if (!MoveReplacing(aside + "/" + oldName, BundlePath(kActive, oldName)))
            return kIncomplete;
        setAside = true;
    }
    if (!MoveBundle(kActive, kComplete, bundle->name)) {
        if (setAside)
            MoveReplacing(BundlePath(kActive, oldName), aside + "/" + oldName);
        return kIncomplete;
    }
    if (!active.empty()) {
        // Switch over: the old bundle's manifest and override go before its
        // files do, so nothing reads a folder that is being deleted.
        if (!oldFsd.empty())
            TavFile::RemoveFileProtectionManifest(oldFsd.c_str());
        TavFile::SetOverrideDirectory("");
        TavFile::SetOverrideEnabled(0);
        if (setAside)
            RemoveFolder(aside);
        else
            DeleteBundleFiles(kActive, oldName);
        active.erase(active.begin());
    }
    TavSvcsDLCBundleList& complete = g_dlc->lists[kComplete];
    // The record moves from one list to the other, keeping its address. The activation time is
    // what NotifyActivation sends, and clearing the notified mark is what makes it send.
    for (auto it = complete.begin(); it != complete.end(); ++it) {
        if (it->get() == bundle) {
            (*it)->activationTime = Now(TavSvcsCommon::kTimeServerOrDevice);
            (*it)->serverNotified = false;
            active.push_back(std::move(*it));
            complete.erase(it);
            break;
        }
    }
    return kReady;
}

// ---- Tasks on the worker.

void FinishTask(Task& task, int32_t result, int32_t listForPayload)
{
    // The copy is made before the lock is taken, as the list belongs to the worker. File list and
    // manifest text are dropped because the main thread needs only the id, dates and notification
    // texts. Result and copy are then published together.
    std::unique_ptr<TavSvcsDLCDataBundle> offer;
    const TavSvcsDLCBundleList& list = g_dlc->lists[listForPayload];
    if (!list.empty()) {
        offer = std::make_unique<TavSvcsDLCDataBundle>(*list.front());
        offer->files.clear();
        offer->manifestText.clear();
    }
    std::lock_guard<std::recursive_mutex> lock(g_dlc->taskMutex);
    task.result = result;
    task.offer = std::move(offer);
}

void RunBundleCheck(Task& task)
{
    UpdateReply reply;
    int32_t result = kFailed;
    if (!RequestUpdate(reply)) {
        // Being offline does not hide a bundle that was downloaded earlier: if one is complete it
        // is still offered.
        result = g_dlc->lists[kComplete].empty() ? kFailed : kReady;
        FinishTask(task, result, kComplete);
        return;
    }
    bool activeCurrent = false;
    // The pending bundle is asked for only when the installed bundle is the server's active one.
    // If the active bundle differs, it is fetched first and the pending one waits for a later
    // check.
    if (ProcessServerActive(reply, activeCurrent) == 0 || (activeCurrent && ProcessServerPending(reply) == 0)) {
        FinishTask(task, kFailed, kComplete);
        return;
    }
    // While this is set, UpdateBundleCheck starts no further check.
    SetFlag(g_dlc->shared.downloading, true);
    if (g_dlc->lists[kInProgress].empty()) {
        result = g_dlc->lists[kComplete].empty() ? kNothing : kReady;
    } else {
        // Saved before the long download, so that a process ended halfway finds the bundle and its
        // finished files at the next start.
        SaveAllRegistries();
        TavSvcsDLCDataBundle* bundle = g_dlc->lists[kInProgress].front().get();
        result = DownloadDataBundle(*bundle);
        if (result == kReady) {
            result = CompleteDataBundle(bundle);
        } else if (result == kTampered) {
            RefuseOffer(*bundle);
            // RefuseOffer has destroyed the bundle, so only the lists are consulted from here. An
            // older complete bundle can still be offered.
            result = g_dlc->lists[kComplete].empty() ? kNothing : kReady;
        }
        SaveAllRegistries();
    }
    SetFlag(g_dlc->shared.downloading, false);
    FinishTask(task, result, kComplete);
}

// Looks for the requested id among the complete bundles only. Asking for the bundle that is
// already active gives kNothing, which reaches the caller as refused with detail 1; an unknown id
// gives kFailed and detail 2.
void RunInstall(Task& task)
{
    int32_t result = kFailed;
    TavSvcsDLCDataBundle* found = nullptr;
    for (const auto& bundle : g_dlc->lists[kComplete])
        if (bundle->sequenceId == task.bundleId)
            found = bundle.get();
    if (found) {
        result = ActivateDataBundle(found);
        // Runs whatever the activation returned, so the published copies agree with the list in
        // either case.
        RefreshActiveBundleInfo();
        SaveAllRegistries();
    } else {
        const TavSvcsDLCBundleList& active = g_dlc->lists[kActive];
        result = !active.empty() && active.front()->sequenceId == task.bundleId ? kNothing : kFailed;
    }
    FinishTask(task, result, kActive);
}

// Works through the dispatched list without holding the lock during a task, so Update does not
// stall behind a download. The task stays at the front until it is finished, which keeps IsIdle
// false and lets the main thread append behind it.
void RunTasks()
{
    for (;;) {
        Task* task = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(g_dlc->taskMutex);
            if (g_dlc->dispatched.empty())
                return;
            task = g_dlc->dispatched.front();
        }
        if (task->kind == kTaskInstall)
            RunInstall(*task);
        else
            RunBundleCheck(*task);
        std::lock_guard<std::recursive_mutex> lock(g_dlc->taskMutex);
        g_dlc->dispatched.erase(g_dlc->dispatched.begin());
        g_dlc->finished.push_back(task);
        // Tasks still dispatched at a quit stay in their list.
        if (QuitRequested())
            return;
    }
}

// Tells the server once about an activation. Any failure leaves the mark unset, so it is tried
// again each time the worker wakes, and after a restart as well because the mark is in the
// registry.
void NotifyActivation()
{
    TavSvcsDLCBundleList& active = g_dlc->lists[kActive];
    if (active.empty() || active.front()->serverNotified)
        return;
    TavSvcsDLCDataBundle& bundle = *active.front();
    std::string body;
    std::string url;
    if (!BuildRequest(body, url, true))
        return;
    char time[24];
    std::snprintf(time, sizeof(time), "%d", static_cast<int32_t>(static_cast<uint32_t>(bundle.activationTime)));
    body += "&bundleName=" + Encode(bundle.name) + "&bundleVersion=" + bundle.version +
            "&bundleActivationTime=" + time;
    TavHTTPResponse response;
    if (!Post(url, body, response))
        return;
    TavSvcsDLCServerReply reply;
    if (!ReadReply(response, "callback", reply))
        return;
    bundle.serverNotified = true;
    SaveDownloadsToFile(kActive);
}

// Sleeps until signalled, then runs the tasks and any outstanding notice. Quitting is tested
// before the wait, in case it was requested during the work, and after it, because StopWorker uses
// the same signal to wake the thread.
void WorkerMain(void*)
{
    SetFlag(g_dlc->shared.workerRunning, true);
    TavThread::ApplyWorkerPriority();
    for (;;) {
        if (QuitRequested())
            break;
        g_dlc->wake.Wait();
        if (QuitRequested())
            break;
        RunTasks();
        NotifyActivation();
    }
    SetFlag(g_dlc->shared.workerRunning, false);
}

// ---- Lifecycle.

bool SetUpFolders(const std::string& dataFolder)
{
    char resolved[TavFile::kPathCapacity];
    const std::string engine = dataFolder + "/DLC";
    if (!TavFile::ResolvePath(resolved, sizeof(resolved), engine.c_str()) || !resolved[0])
        return false;
    g_dlc->folder = resolved;
    // Trailing slashes are removed so that joined paths have a single one. The size test leaves a
    // lone "/" as it is.
    while (g_dlc->folder.size() > 1 && g_dlc->folder.back() == '/')
        g_dlc->folder.pop_back();
    static const char* const kStates[3] = {"InProgress", "Complete", "Active"};
    static const char* const kRegistries[3] = {"inprogress.reg", "complete.reg", "active.reg"};
    // Both name tables follow the order of ListIndex.
    for (int32_t i = 0; i < 3; ++i) {
        g_dlc->stateFolder[i] = g_dlc->folder + "/" + kStates[i];
        g_dlc->registryPath[i] = g_dlc->folder + "/" + kRegistries[i];
        MakeFolder(g_dlc->stateFolder[i]);
    }
    return true;
}

// Reads the registries while no worker touches the lists and starts the loop last. From that
// signal on the lists belong to the worker. A loop that is still running makes the call do
// nothing.
void LoadState()
{
    if (ReadFlag(g_dlc->shared.workerRunning))
        return;
    g_dlc->refusedOffer.clear();
    LoadData(RefusedOfferPath(), g_dlc->refusedOffer);
    if (LoadDownloadsFromFile(kActive))
        RefreshActiveBundleInfo();
    LoadDownloadsFromFile(kComplete);
    if (LoadDownloadsFromFile(kInProgress)) {
        // Without readable progress the leftover file is removed, so new entries are not appended
        // to text that could not be read.
        for (const auto& bundle : g_dlc->lists[kInProgress])
            if (!LoadDataBundleDownloadProgress(*bundle))
                RemoveFile(ProgressPath(*bundle));
    }
    // A previous stop leaves this flag set, and the new loop would end at its first test if it
    // were not cleared before the signal.
    SetFlag(g_dlc->shared.quitRequested, false);
    g_dlc->loopStarted = true;
    TavThread::Signal(g_dlc->worker);
}

// The event has to exist before the thread that waits on it. Creating the thread does not yet run
// the loop; LoadState signals it after the lists are filled.
void StartWorker()
{
    g_dlc->wake.Initialise();
    g_dlc->worker = TavThread::Create("TavSvcsDLCThread", &WorkerMain, nullptr, TavThread::kDefaultPriority);
}

// Blocks until the worker's loop has ended. Without a started loop there is no end to wait for, so
// it returns at once.
void StopWorker()
{
    if (!g_dlc->worker || !g_dlc->loopStarted)
        return;
    SetFlag(g_dlc->shared.quitRequested, true);
    g_dlc->wake.Signal();
    // The thread's one run is the whole loop; its end is the done report.
    while (!TavThread::PollDone(g_dlc->worker)) {
        // Tested on every round and not just once, because the worker may begin a transfer after
        // the quit flag was set and before it looks at the flag.
        if (g_dlc->token.IsTransferring())
            g_dlc->token.Cancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    g_dlc->loopStarted = false;
    // With the loop ended the lists belong to the caller again, so they can be written from this
    // thread.
    SaveAllRegistries();
}

void ShutdownWorker()
{
    if (!g_dlc->worker)
        return;
    StopWorker();
    TavThread::Destroy(g_dlc->worker);
    g_dlc->worker = nullptr;
    g_dlc->wake.Destroy();
    // LoadState appends to these lists, so entries left here would appear twice after a Reset.
    for (TavSvcsDLCBundleList& list : g_dlc->lists)
        list.clear();
}

void ResetMessages()
{
    for (TavSvcsDLCMessage& message : g_dlc->messages)
        message = TavSvcsDLCMessage();
    g_dlc->pending = nullptr;
}

// Returns every task to the pool whatever list it was in, so the worker must be stopped. The
// records are forgotten without being told, which is why Reset cancels the waiting installs first.
void ResetTasks()
{
    std::lock_guard<std::recursive_mutex> lock(g_dlc->taskMutex);
    g_dlc->freeTasks.clear();
    g_dlc->queued.clear();
    g_dlc->dispatched.clear();
    g_dlc->finished.clear();
    for (Task& task : g_dlc->tasks) {
        task.kind = kTaskNone;
        task.result = kPending;
        task.bundleId = -1;
        task.record = nullptr;
        task.offer.reset();
        g_dlc->freeTasks.push_back(&task);
    }
    g_dlc->checkOutstanding = false;
}

// The task is in no list once it is returned, so the caller must queue it or it is lost to the
// pool. The lock is recursive because UpdateBundleCheck already holds it here.
Task* TakeFreeTask()
{
    std::lock_guard<std::recursive_mutex> lock(g_dlc->taskMutex);
    if (g_dlc->freeTasks.empty())
        return nullptr;
    Task* task = g_dlc->freeTasks.back();
    g_dlc->freeTasks.pop_back();
    return task;
}

// ---- Main-thread steps.

void UpdateReachability()
{
    // The old monitor is removed before another is added, so at most one is registered. An empty
    // URL leaves none, and the status is then not refreshed.
    if (g_dlc->endpointChanged) {
        if (g_dlc->monitor != TavReachability::kNoMonitor)
            TavReachability::RemoveHost(g_dlc->monitor);
        const std::string url = Copy(g_dlc->shared.url);
        g_dlc->monitor = url.empty() ? TavReachability::kNoMonitor : TavReachability::AddHost(url.c_str());
        g_dlc->endpointChanged = false;
    }
    if (g_dlc->monitor != TavReachability::kNoMonitor) {
        const int32_t status = TavReachability::GetStatus(g_dlc->monitor);
        std::lock_guard<std::mutex> lock(g_dlc->shared.mutex);
        g_dlc->shared.reachability = status;
    }
}

void UpdateBundleCheck()
{
    if (ReadFlag(g_dlc->shared.downloading))
        return;
    const int64_t now = Now(TavSvcsCommon::kTimeServerOrDevice);
    // The comparison is strict: with a period of 60 and a last check at 1000, the next is due at
    // 1061 and not at 1060. A requested check skips the wait.
    if (!g_dlc->checkNow && now - g_dlc->lastCheck <= g_dlc->checkPeriod)
        return;
    std::lock_guard<std::recursive_mutex> lock(g_dlc->taskMutex);
    // One check at a time: a check still queued or running covers the next.
    if (g_dlc->checkOutstanding)
        return;
    Task* task = TakeFreeTask();
    if (!task) {
        // Logged once per shortage, as Update may come back here many times. The request flag
        // stays set, so the check starts as soon as a task is free.
        if (!g_dlc->poolEmptyLogged)
            TavDebug::Printf("TavSvcsDLC: no free task; the bundle check waits");
        g_dlc->poolEmptyLogged = true;
        return;
    }
    g_dlc->poolEmptyLogged = false;
    task->kind = kTaskCheck;
    task->result = kPending;
    g_dlc->queued.push_back(task);
    g_dlc->checkOutstanding = true;
    g_dlc->checkNow = false;
    g_dlc->lastCheck = now;
}

// Hands over at most one task per Update, oldest first, and wakes the worker for it.
void DispatchTask()
{
    std::lock_guard<std::recursive_mutex> lock(g_dlc->taskMutex);
    if (g_dlc->queued.empty())
        return;
    g_dlc->dispatched.push_back(g_dlc->queued.front());
    g_dlc->queued.erase(g_dlc->queued.begin());
    g_dlc->wake.Signal();
}

bool HasPendingUpdateMessage()
{
    for (TavSvcsDLCMessage* message = g_dlc->pending; message; message = message->next)
        if (message->messageType == TavSvcsDLCMessage::kUpdateAvailable)
            return true;
    return false;
}

// Uses the first free slot of the fixed array; with none free the message is dropped. The text is
// looked up in the player's language, then in "en-us". A bundle with neither is reported but still
// announced, with hasText false.
void PostUpdateMessage(const TavSvcsDLCDataBundle& bundle)
{
    TavSvcsDLCMessage* message = nullptr;
    for (TavSvcsDLCMessage& candidate : g_dlc->messages)
        if (!candidate.inUse && !message)
            message = &candidate;
    if (!message)
        return;
    const char* language = TavSvcsCommon::GetLanguageCode();
    const char* text = bundle.FindNotificationText(language);
    if (!text)
        text = bundle.FindNotificationText("en-us");
    *message = TavSvcsDLCMessage();
    message->inUse = true;
    message->bundleId = bundle.sequenceId;
    message->messageType = TavSvcsDLCMessage::kUpdateAvailable;
    message->updateType = UpdateTypeCode(bundle.updateType);
    message->hasText = text != nullptr;
    message->text = text ? text : "";
    if (!text)
        ReportError("Missing Notification Text", (std::string("Language Code: ") + language).c_str());
    // Following the link pointers to the end handles the empty list and the filled one alike.
    TavSvcsDLCMessage** tail = &g_dlc->pending;
    while (*tail)
        tail = &(*tail)->next;
    *tail = message;
}

// Turns worker results into messages and install records on the thread that calls Update, then
// returns the tasks to the pool. The finished list is cleared only after the loop, since erasing
// inside it would invalidate the iteration.
void ProcessFinishedTasks()
{
    std::lock_guard<std::recursive_mutex> lock(g_dlc->taskMutex);
    for (Task* task : g_dlc->finished) {
        if (task->kind == kTaskCheck) {
            g_dlc->checkOutstanding = false;
            switch (task->result) {
            case kReady:
                // The dates are checked at this moment, and one waiting update message is enough,
                // so repeated checks do not pile up notices for the player.
                if (task->offer && IsBundleAvailable(*task->offer, &Now) && !HasPendingUpdateMessage())
                    PostUpdateMessage(*task->offer);
                g_dlc->retryCount = 0;
                break;
            case kIncomplete:
                // Counts 0, 1 and 2 pass, so an incomplete download is followed by three immediate
                // rechecks. After that the normal period applies until some other result resets
                // the count.
                if (g_dlc->retryCount <= 2) {
                    ++g_dlc->retryCount;
                    g_dlc->checkNow = true;
                }
                break;
            default:
                g_dlc->retryCount = 0;
                break;
            }
        } else if (task->kind == kTaskInstall) {
            if (task->record) {
                switch (task->result) {
                case kReady:
                    task->record->detail = 0;
                    task->record->status = TavSvcsDLCInstallResult::kInstalled;
                    break;
                case kIncomplete:
                    task->record->detail = 0;
                    task->record->status = TavSvcsDLCInstallResult::kMoveFailed;
                    break;
                case kNothing:
                    task->record->detail = 1;
                    task->record->status = TavSvcsDLCInstallResult::kRefused;
                    break;
                default:
                    task->record->detail = 2;
                    task->record->status = TavSvcsDLCInstallResult::kRefused;
                    break;
                }
            }
            // Cleared even without a record, because until then RequestInstall refuses every new
            // request.
            SetFlag(g_dlc->shared.installBusy, false);
        }
        task->kind = kTaskNone;
        task->result = kPending;
        task->bundleId = -1;
        task->record = nullptr;
        task->offer.reset();
        g_dlc->freeTasks.push_back(task);
    }
    g_dlc->finished.clear();
}

// Lets callers that are polling an install record see an end to it. It must run before ResetTasks,
// which drops the record pointers.
void CancelInstallWaits()
{
    std::lock_guard<std::recursive_mutex> lock(g_dlc->taskMutex);
    for (auto* list : {&g_dlc->dispatched, &g_dlc->queued, &g_dlc->finished})
        for (Task* task : *list)
            if (task->kind == kTaskInstall && task->record)
                task->record->status = TavSvcsDLCInstallResult::kCancelled;
}

void TurnOverrideOff()
{
    TavFile::SetOverrideDirectory("");
    TavFile::SetOverrideEnabled(0);
}

} // namespace

// A capacity of zero or less still allocates one element, so both pointers are valid, but it is
// stored as 0 and Add then refuses every entry.
FileSecuritySalts::FileSecuritySalts(int32_t capacity)
    : m_salts(new std::string[capacity > 0 ? capacity : 1]), m_versions(new int32_t[capacity > 0 ? capacity : 1]()),
      m_capacity(capacity > 0 ? capacity : 0)
{
}

FileSecuritySalts::~FileSecuritySalts()
{
    delete[] m_salts;
    delete[] m_versions;
}

// False once the capacity is reached, and the entry is not kept. A null salt is stored as empty
// text, which Find returns as a found salt and not as null.
bool FileSecuritySalts::Add(const char* salt, int32_t version)
{
    if (m_count >= m_capacity)
        return false;
    m_salts[m_count] = salt ? salt : "";
    m_versions[m_count] = version;
    ++m_count;
    return true;
}

void FileSecuritySalts::Clear()
{
    for (int32_t i = 0; i < m_capacity; ++i) {
        m_salts[i].clear();
        m_versions[i] = 0;
    }
    m_count = 0;
}

// The first entry with the version wins if it was added twice. The pointer refers to the stored
// string, so it must not be used after Clear or after the object is gone.
const char* FileSecuritySalts::Find(int32_t version) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (m_versions[i] == version)
            return m_salts[i].c_str();
    return nullptr;
}

namespace TavSvcsDLC {

bool Initialise(const TavSvcsDLCSettings& settings)
{
    TAV_ASSERT(!g_dlc, "the content service is initialised twice");
    std::string publicKey;
    // The key must be valid hex for exactly 32 bytes, that is 64 digits. Without it no signature
    // could be checked, so the service stays off and the public functions find no module.
    if (!TavSvcsDLCVerify::FromHex(settings.contentPublicKeyHex, publicKey) || publicKey.size() != 32) {
        if (!g_noKeyReported)
            TavDebug::Printf("TavSvcsDLC: no content key in the online settings; downloadable content stays off");
        g_noKeyReported = true;
        return false;
    }
    auto module = std::make_unique<Module>();
    module->settings = settings;
    module->keys.servicesKey = settings.servicesKey;
    module->keys.contentPublicKey = publicKey;
    // Room for every task in each list means that moving tasks between them does not reallocate.
    for (auto* list : {&module->freeTasks, &module->queued, &module->dispatched, &module->finished})
        list->reserve(kTaskCount);
    // The module has to be in the global before SetUpFolders, which works through it. From here on
    // it is owned by hand, so the failure path deletes it itself.
    g_dlc = module.release();
    if (!SetUpFolders(settings.dataFolder)) {
        TavDebug::Printf("TavSvcsDLC: the content folder under %s cannot be used", settings.dataFolder.c_str());
        delete g_dlc;
        g_dlc = nullptr;
        return false;
    }
    // The pool and messages must be ready before the worker runs, and the thread must exist before
    // LoadState can signal it.
    ResetTasks();
    ResetMessages();
    StartWorker();
    LoadState();
    return true;
}

void Deinitialise()
{
    if (!g_dlc)
        return;
    // The worker uses the module until its loop ends, so it is shut down before anything is
    // released.
    ShutdownWorker();
    ClearServerInfo();
    if (!g_dlc->activatedManifest.empty())
        TavFile::RemoveFileProtectionManifest(g_dlc->activatedManifest.c_str());
    delete g_dlc;
    g_dlc = nullptr;
}

bool IsInitialised()
{
    return g_dlc != nullptr;
}

// Ends the worker but keeps the module and the active bundle's data. The loop does not start again
// until Reset, so tasks queued in between are not run.
void Stop()
{
    if (g_dlc)
        StopWorker();
}

// Restarts the service on another data folder, keeping the keys and settings. It answers true even
// if the new folder cannot be used, which is only logged. The server details are cleared as well,
// so SetServerInfo is needed before checks reach the server again.
bool Reset(const char* dataFolder)
{
    if (!g_dlc)
        return false;
    ShutdownWorker();
    ClearServerInfo();
    CancelInstallWaits();
    ResetTasks();
    // Read before the block below clears it; otherwise the registration of the old folder's
    // manifest could not be found and removed.
    const std::string fsd = Copy(g_dlc->shared.activeSecurityManifest);
    if (!fsd.empty())
        TavFile::RemoveFileProtectionManifest(fsd.c_str());
    {
        std::lock_guard<std::mutex> lock(g_dlc->shared.mutex);
        g_dlc->shared.activeName.clear();
        g_dlc->shared.activePath.clear();
        g_dlc->shared.activeVersion.clear();
        g_dlc->shared.activeSecurityManifest.clear();
        g_dlc->shared.installBusy = false;
        g_dlc->shared.downloading = false;
        g_dlc->shared.wifiOnly = false;
    }
    ResetMessages();
    g_dlc->lastCheck = 0;
    g_dlc->retryCount = 0;
    g_dlc->settings.dataFolder = dataFolder ? dataFolder : "";
    if (!SetUpFolders(g_dlc->settings.dataFolder))
        TavDebug::Printf("TavSvcsDLC: the content folder under %s cannot be used", g_dlc->settings.dataFolder.c_str());
    StartWorker();
    LoadState();
    return true;
}

// Works on the path alone and needs no running service. A null folder deletes nothing, since
// "/DLC" on its own would name an unrelated place.
void DeleteStorage(const char* dataFolder)
{
    char resolved[TavFile::kPathCapacity];
    const std::string engine = std::string(dataFolder ? dataFolder : "") + "/DLC";
    if (dataFolder && TavFile::ResolvePath(resolved, sizeof(resolved), engine.c_str()) && resolved[0])
        RemoveFolder(resolved);
}

// The order lets a check that has just come due be dispatched in the same call. Finished tasks
// come last, so a recheck they ask for starts with the next Update.
void Update()
{
    if (!g_dlc)
        return;
    UpdateReachability();
    UpdateBundleCheck();
    DispatchTask();
    ProcessFinishedTasks();
}

void SetServerInfo(const char* url, const char* coreId, const char* bucket)
{
    if (!g_dlc)
        return;
    const std::string newURL = url ? url : "";
    {
        std::lock_guard<std::mutex> lock(g_dlc->shared.mutex);
        g_dlc->endpointChanged = newURL != g_dlc->shared.url;
        g_dlc->shared.url = newURL;
        g_dlc->shared.coreId = coreId ? coreId : "";
        g_dlc->shared.bucket = bucket ? bucket : "";
    }
    // New server details make a check due at once, whatever time is left of the period.
    g_dlc->checkNow = true;
}

void ClearServerInfo()
{
    if (!g_dlc)
        return;
    {
        std::lock_guard<std::mutex> lock(g_dlc->shared.mutex);
        g_dlc->shared.url.clear();
        g_dlc->shared.coreId.clear();
        g_dlc->shared.bucket.clear();
    }
    // Without a monitor the status would keep its last value, so it is set to not reachable here.
    // Wi-Fi-only downloads then stay blocked until a new monitor reports.
    if (g_dlc->monitor != TavReachability::kNoMonitor) {
        TavReachability::RemoveHost(g_dlc->monitor);
        g_dlc->monitor = TavReachability::kNoMonitor;
        std::lock_guard<std::mutex> lock(g_dlc->shared.mutex);
        g_dlc->shared.reachability = TavReachability::kNotReachable;
    }
}

// Periods under a minute are raised to 60: 10, 0 and negative values all become 60.
void SetBundleCheckFrequency(int32_t seconds)
{
    if (g_dlc)
        g_dlc->checkPeriod = seconds < 60 ? 60 : seconds;
}

TavSvcsDLCMessage* GetFirstMessage()
{
    return g_dlc ? g_dlc->pending : nullptr;
}

TavSvcsDLCMessage* GetNextMessage(TavSvcsDLCMessage* message)
{
    return message ? message->next : nullptr;
}

// Unlinks the message, frees its slot and returns the one after it, so a caller can continue its
// walk. A pointer that is not in the list gives null and changes nothing.
TavSvcsDLCMessage* ProcessMessage(TavSvcsDLCMessage* message)
{
    if (!g_dlc || !message)
        return nullptr;
    for (TavSvcsDLCMessage** link = &g_dlc->pending; *link; link = &(*link)->next) {
        if (*link != message)
            continue;
        // Saved before the slot is reset, because that wipes the next pointer too.
        TavSvcsDLCMessage* next = message->next;
        *link = next;
        *message = TavSvcsDLCMessage();
        return next;
    }
    return nullptr;
}

void OnEnteredBackground() {}

// Wakes the worker even without a new task, which gives an activation notice that failed earlier
// another try.
void OnEnteringForeground()
{
    if (g_dlc && g_dlc->worker)
        g_dlc->wake.Signal();
}

void OnTerminating() {}

void OnMemoryWarning()
{
    // Only a running transfer is cancelled; a cancel with none attached
    // would otherwise stop the next download.
    if (g_dlc && g_dlc->token.IsTransferring())
        g_dlc->token.Cancel();
}

void SetWifiOnly(bool wifiOnly)
{
    if (g_dlc)
        SetFlag(g_dlc->shared.wifiOnly, wifiOnly);
}

void GetVersion(std::string& out)
{
    out = g_dlc ? Copy(g_dlc->shared.activeName) : std::string();
}

const char* GetVersion()
{
    // The returned pointer refers to this one buffer, so it holds only until the next call and the
    // text should be copied if it is kept.
    static std::string s_version;
    GetVersion(s_version);
    return s_version.c_str();
}

// Accepts one install at a time. On 1 the record is pending and gets its final status in a later
// Update, so it must outlive the wait and Update must keep being called. On 0 the record is not
// touched.
int32_t RequestInstall(int32_t bundleId, TavSvcsDLCInstallResult* result)
{
    if (!g_dlc || !result)
        return 0;
    {
        std::lock_guard<std::mutex> lock(g_dlc->shared.mutex);
        if (g_dlc->shared.installBusy)
            return 0;
    }
    Task* task = TakeFreeTask();
    if (!task) {
        TavDebug::Printf("TavSvcsDLC: no free task; the installation is refused");
        return 0;
    }
    SetFlag(g_dlc->shared.installBusy, true);
    result->detail = 0;
    result->status = TavSvcsDLCInstallResult::kPending;
    std::lock_guard<std::recursive_mutex> lock(g_dlc->taskMutex);
    task->kind = kTaskInstall;
    task->result = kPending;
    task->bundleId = bundleId;
    task->record = result;
    g_dlc->queued.push_back(task);
    return 1;
}

// Puts the installed bundle's files in force: override folder first, then the manifest that checks
// them. It works on copies of the shared fields, so the worker is not blocked during the file
// calls. Every path that returns 0 leaves the override off.
int32_t ActivateInstalledBundle(const FileSecuritySalts& salts)
{
    if (!g_dlc) {
        TurnOverrideOff();
        return 0;
    }
    std::string name;
    std::string path;
    std::string fsd;
    std::string version;
    {
        std::lock_guard<std::mutex> lock(g_dlc->shared.mutex);
        name = g_dlc->shared.activeName;
        path = g_dlc->shared.activePath;
        fsd = g_dlc->shared.activeSecurityManifest;
        version = g_dlc->shared.activeVersion;
    }
    // A failure leaves neither the override nor the bundle's manifest of an
    // earlier activation in force: with the override off that manifest
    // would check the application's own files against the bundle's digests.
    auto fail = [&fsd](const std::string& detail) {
        ReportError("Failed to activate installed bundle", detail.c_str());
        if (!fsd.empty())
            TavFile::RemoveFileProtectionManifest(fsd.c_str());
        TurnOverrideOff();
        return 0;
    };
    // No installed bundle is the normal state of a new player, so this ends without an error
    // report.
    if (name.empty()) {
        TurnOverrideOff();
        return 0;
    }
    if (path.empty())
        return fail("Could not find install path for bundle: " + name);
    if (fsd.empty())
        return fail("Could not find security manifest for bundle: " + name);
    // The bundle's version text selects the salt: version "12" needs an entry added with version
    // 12. Without a matching entry the manifest cannot be registered and the activation fails.
    const char* salt = salts.Find(static_cast<int32_t>(ParseDecimal(version)));
    if (!salt)
        return fail("Could not find fsd salt for version: " + version + " for bundle: " + name);
    TavFile::SetOverrideDirectory(path.c_str());
    TavFile::SetOverrideEnabled(1);
    // A second activation of the same bundle replaces its registration.
    TavFile::RemoveFileProtectionManifest(fsd.c_str());
    if (TavFile::AddFileProtectionManifest(fsd.c_str(), salt) != 1)
        return fail("Error activating security manifest for bundle: " + name);
    // The registration of the bundle used before goes only after the new one has succeeded. If
    // both are the same manifest it must stay, as it was registered just above.
    if (g_dlc->activatedManifest != fsd && !g_dlc->activatedManifest.empty())
        TavFile::RemoveFileProtectionManifest(g_dlc->activatedManifest.c_str());
    g_dlc->activatedManifest = fsd;
    return 1;
}

// The reference points into the module, so it must not be kept across Deinitialise. With the
// service off it refers to a constant empty string.
const std::string& GetFolder()
{
    static const std::string kNone;
    return g_dlc ? g_dlc->folder : kNone;
}

// Reads the worker's lists without a lock, so call it when IsIdle is true or the worker is
// stopped. States run from 0 to 2 as in ListIndex; others count as 0.
int32_t CountBundles(int32_t state)
{
    if (!g_dlc || state < 0 || state > 2)
        return 0;
    return static_cast<int32_t>(g_dlc->lists[state].size());
}

// Finished tasks that Update has not yet processed do not count as work, so a message or install
// result may still be on its way when this is true.
bool IsIdle()
{
    if (!g_dlc)
        return true;
    std::lock_guard<std::recursive_mutex> lock(g_dlc->taskMutex);
    return g_dlc->queued.empty() && g_dlc->dispatched.empty();
}

} // namespace TavSvcsDLC
