#pragma once

// The downloadable content service: keeps the game's content bundles.
//
// A module of plain functions over one state. On the main thread Update runs
// once a frame: it follows the endpoint's reachability, queues a bundle check
// when the period has passed (or at once when asked), hands at most one task
// per frame to the worker "TavSvcsDLCThread" and applies the finished ones,
// posting an update-available message for a complete bundle in its window.
// The worker talks to the content endpoint ("update", the manifest fetch,
// "callback"), downloads the bundle in progress file by file (resuming a
// partial file, reusing identical files of the complete or active bundle),
// moves a complete bundle to Complete and, when the game asks, to Active.
//
// Outside data is checked before use: every "update" reply and every
// manifest carries the content server's Ed25519 signature over its exact
// bytes (header "X-Content-Signature", 128 hex digits), checked with the
// content public key of the online settings; a manifest's signature is
// stored beside it ("<name>.manifest.sig") and checked again when the
// registries load. Without a content key the service starts nothing. Every
// file is checked by MD5 and keyed SHA-1 when downloaded or reused, and the
// whole bundle again before it becomes active. A bundle whose downloaded
// files do not match its manifest is dropped and its offer (the signed
// manifest) remembered across starts: it is not downloaded again until the
// server offers another one.
//
// Folders under "<data folder>/DLC": InProgress, Complete, Active (each
// bundle in "<state>/<name>" with "<name>.manifest" and its ".sig"; a
// download's "<name>.manifest.progress" in InProgress) and the registries
// "inprogress.reg", "complete.reg", "active.reg"; the refused offer in
// "refused.offer".

#include <cstdint>
#include <string>

struct TavSvcsDLCDataBundle;

// The install request's record, owned by the caller; one request at a time.
class TavSvcsDLCInstallResult {
public:
    enum Status : int32_t {
        kIdle = 0,
        kPending = 1,
        kInstalled = 2,
        kMoveFailed = 3, // the bundle could not be verified or moved in
        kRefused = 4,
        kCancelled = 5,
    };
    void Reset()
    {
        status = kIdle;
        detail = 0;
    }
    int32_t GetStatus() const { return status; }
    // With status 4: 1 the bundle is already the active one, 2 no complete
    // bundle has that id.
    int32_t GetDetail() const { return detail; }
    // The game's names for the same record.
    int32_t GetState() const { return status; }
    int32_t GetResult() const { return detail; }

    // Written by the service (under its task lock, read once a frame).
    volatile int32_t status = kIdle;
    volatile int32_t detail = 0;
};
using TavSvcsDLCRequest = TavSvcsDLCInstallResult;

// The salts of the bundles' file-security manifests, each for a content
// version. Owned by the game; the values come from the online settings.
class FileSecuritySalts {
public:
    explicit FileSecuritySalts(int32_t capacity);
    ~FileSecuritySalts();
    FileSecuritySalts(const FileSecuritySalts&) = delete;
    FileSecuritySalts& operator=(const FileSecuritySalts&) = delete;

    // Copies the salt in; an entry past the capacity is refused (false).
    bool Add(const char* salt, int32_t version);
    void Clear();
    int32_t GetCount() const { return m_count; }
    // The salt of the first entry with that version, or null.
    const char* Find(int32_t version) const;

private:
    std::string* m_salts;
    int32_t* m_versions;
    int32_t m_count = 0;
    int32_t m_capacity;
};
using TavSvcsDLCSaltList = FileSecuritySalts;

// A pending content message. It owns a copy of the notification text, so
// it stays valid whatever the worker does to the bundle records.
class TavSvcsDLCMessage {
public:
    enum : int32_t { kUpdateAvailable = 1 };
    int32_t GetType() const { return messageType; }
    int32_t GetState() const { return messageType; }
    TavSvcsDLCMessage* GetUpdate() { return this; }
    int32_t GetBundleId() const { return bundleId; }
    // Null when the bundle has no text for the language nor "en-us".
    const char* GetNotificationText() const { return hasText ? text.c_str() : nullptr; }
    // 0 "option-blocker", 1 "option-async", 2 "forced-blocker", 3
    // "forced-async", -1 any other.
    int32_t GetUpdateType() const { return updateType; }

    int32_t bundleId = -1;
    std::string text;
    bool hasText = false;
    int32_t updateType = -1;
    int32_t messageType = 0;
    TavSvcsDLCMessage* next = nullptr;
    bool inUse = false;
};

struct TavSvcsDLCSettings {
    std::string servicesKey;
    std::string productName = "Tumbo";
    // Engine path of the user's folder ("DOCUMENTS:..." or a platform path).
    std::string dataFolder;
    std::string storageKey;
    // The content server's Ed25519 public key, 64 hex digits; empty: the
    // service starts nothing.
    std::string contentPublicKeyHex;
    // Seconds of the file downloads' speed limit.
    int32_t lowSpeedTimeout = 3600;
    // Pause after each file download, milliseconds.
    int32_t downloadPauseMilliseconds = 0;
    // Services time by kind (1 device, 2 server, 3 server else device);
    // null: TavSvcsCommon::GetTime.
    // optional: a test seam; empty, the services' clock
    int64_t (*clock)(int32_t kind) = nullptr;
    // Sees every error the service reports (tests); null: none.
    // optional: tests watch the errors; the service reports them itself
    void (*reportHook)(const char* message, const char* detail) = nullptr;
};

namespace TavSvcsDLC {

constexpr int32_t kTaskCount = 4;
constexpr int32_t kMessageCount = 4;
constexpr int64_t kDefaultCheckPeriod = 3600;
constexpr const char* kSignatureHeader = "X-Content-Signature";

// Sets up the folders, pools and worker and loads the registries. False,
// with nothing started, when there is no usable content key (said once).
bool Initialise(const TavSvcsDLCSettings& settings);
void Deinitialise();
bool IsInitialised();
// Ends the worker loop (cancelling a running download) and saves the
// registries. Queued tasks stay queued.
void Stop();
// Stops, empties and starts again under another data folder (keys kept).
bool Reset(const char* dataFolder);
// Deletes "<data folder>/DLC".
void DeleteStorage(const char* dataFolder);
void Update();
void SetServerInfo(const char* url, const char* coreId, const char* bucket);
void ClearServerInfo();
// Seconds between checks; values below 60 are taken as 60 (a remote 0 must
// not queue a check every frame).
void SetBundleCheckFrequency(int32_t seconds);

TavSvcsDLCMessage* GetFirstMessage();
TavSvcsDLCMessage* GetNextMessage(TavSvcsDLCMessage* message);
TavSvcsDLCMessage* ProcessMessage(TavSvcsDLCMessage* message);

void OnEnteredBackground();
void OnEnteringForeground();
void OnTerminating();
void OnMemoryWarning();

void SetWifiOnly(bool wifiOnly);
// The active bundle's name (the content version); empty when none.
void GetVersion(std::string& out);
// The same as a text valid until the next call (main thread).
const char* GetVersion();
// 1 when queued; 0 while another installation is outstanding (the record is
// left as it is).
int32_t RequestInstall(int32_t bundleId, TavSvcsDLCInstallResult* result);
// Main thread: the active bundle's folder becomes the file override and its
// file-security manifest is registered with the salt of its version. 1 when
// in force; 0 (override off) otherwise.
int32_t ActivateInstalledBundle(const FileSecuritySalts& salts);

// For tests and tools: the DLC folder (platform path) and the lists' sizes.
const std::string& GetFolder();
int32_t CountBundles(int32_t state); // 0 InProgress, 1 Complete, 2 Active
// The worker has no task and is waiting.
bool IsIdle();

} // namespace TavSvcsDLC
