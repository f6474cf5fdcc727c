#pragma once

// The portal client: asks the portal endpoint who this device's user is on
// the servers (the core id), which bucket it belongs to, where the other
// services live ("urls"), how they are tuned ("switches") and what extra
// configuration blocks there are ("objects").
//
// One form-encoded POST (TavSvcsPortalBody) goes to the portal URL; the
// services worker thread checks the reply and stores it in a cache file
// ("<data folder>/Portal/<product>.portal", a storage data file) that the
// next start uses while it is fresh. A module of plain functions over one
// state, driven once a frame from the main thread.
//
// The security frame: the request goes only to the portal URL the settings
// give, with the settings' certificate authorities, a reply size limit and
// a total deadline; a "urls" entry is handed out only when it passes the
// settings' address check (https, the portal's or an allowed host), else it
// counts as missing and is logged.
//
// Caller status words (RequestRefresh): 1 pending, 2 succeeded (the
// configuration is applied by the next Update), 3 the transport failed (no
// connection, dropped, too slow, too big, an untrusted certificate), 4 the
// server answered but not with a usable reply (status other than 200, not
// JSON, a non-zero "responseCode"), 5 cancelled. The caller retries 3 and 4
// after its retry interval and 5 at once.

#include "TavString.h"

#include <cstdint>
#include <string>
#include <vector>

class TavDictionary;
struct TavDictionaryEntry;
struct TavSvcsPortalDevice;
struct TavSvcsSettings;

struct TavSvcsPortalSettings {
    const char* portalURL = "";
    // Goes only into the request's securityHash.
    const char* portalKey = "";
    const char* productName = "";
    const char* productDescription = "";
    // Engine path of the active user's data folder; the cache lives in its
    // "Portal" folder.
    const char* dataFolder = "DOCUMENTS:TavSvcsData/1";
    // Empty: plain cache file; otherwise keyed.
    const char* storageKey = "";
    // Platform path of the PEM authorities the portal's certificate must
    // chain to; empty: the system's.
    const char* caFile = "";
    // Hosts besides the portal's that "urls" may point at.
    std::vector<std::string> allowedHosts;
    // Largest reply accepted, bytes.
    int32_t maxReplyBytes = 256 * 1024;
    // Seconds the whole request may take.
    int32_t deadlineSeconds = 20;
    // The device values the body carries; null: the running device's.
    const TavSvcsPortalDevice* device = nullptr;
};

class TavSvcsPortalMessage {
public:
    static constexpr int32_t kKindApplied = 1;
    int32_t GetType() const { return kind; }
    TavSvcsPortalMessage* GetData() { return this; }
    bool IsForceClientUpdate() const { return (forceClientUpdate & 1) != 0; }

    uint8_t forceClientUpdate = 0;
    int32_t kind = 0; // 0 while free
};

namespace TavSvcsPortal {

enum State : int32_t {
    kStateIdle = 0,
    kStateRequested = 1,
    kStateDraining = 2,
    kStateInFlight = 3,
    kStateReplyTask = 4,
    kStateReady = 5,
};

enum Word : int32_t {
    kWordPending = 1,
    kWordDone = 2,
    kWordTransportFailed = 3,
    kWordRejected = 4,
    kWordCancelled = 5,
};

// Copies the settings, makes the Portal folder (0700), starts a reachability
// monitor of the portal's host, builds the device part of the body and loads
// the cache; *outCacheValid (may be null) tells whether the cache is usable
// (the module is then in state 5 and applies it at the next Update).
// Answers 1. Requires the services worker thread.
int32_t Initialise(const TavSvcsPortalSettings& settings, bool* outCacheValid);
// Aborts a refresh (waiting for it), frees the messages, clears the push
// data and the configuration; state 0.
void Shutdown();
// For a user change: aborts, resets the messages and push data, points the
// cache at the new data folder and loads it.
int32_t Reload(const char* dataFolder, bool* outCacheValid);
// Deletes the Portal folder of a data folder.
void DeleteCache(const char* dataFolder);

// One step of the state machine, then: 2 no valid configuration, 1 valid
// and the portal's host unreachable, 3 valid and reachable.
int32_t GetStatus();
// Starts a refresh when idle: stores 1 in the word, remembers it and answers
// 1; otherwise answers 0 and leaves the word alone.
int32_t RequestRefresh(int32_t* statusWord);
// Makes the configuration invalid (empties "urls", "switches", "objects";
// the core id, bucket and last update stay readable) and drops a reply not
// yet applied, so the next refresh sends the current inputs. With `abort`,
// a refresh in flight is cancelled (the caller's word ends at 5).
void Invalidate(bool abort);
// Stops a refresh and waits for it (steps of 33 ms).
void Abort();
void SetValid(bool valid);
bool IsValid();
int32_t GetState();

// Null when missing or empty.
const char* GetCoreId();
const char* GetBucket();
const char* GetLastUpdate();
// A "urls" entry that passes the address check; null otherwise (a "urls"
// that is not an object holds none).
const char* GetURL(const char* name);
const char* GetSwitch(const char* name);
// An "objects" entry with children.
const TavDictionaryEntry* GetObject(const char* name);
// Seconds after which an applied configuration is dropped (at least 60).
int32_t GetRefreshTime();

// Request inputs; a change takes effect with the next refresh.
void SetPlayer(const char* id, const char* name, const char* source);
void SetPushData(const char* token, bool badges, bool alerts, bool sounds);
void SetSocialData(const char* key, const char* value);
// The body the next request posts (for tests and diagnostics).
void BuildBody(TavStringT& out);

// Messages: at most one pending (kind 1), carrying the latest
// configuration's force-client-update switch.
TavSvcsPortalMessage* GetFirstMessage();
TavSvcsPortalMessage* GetNextMessage(TavSvcsPortalMessage* message);
// Frees the message; answers the one that followed it.
TavSvcsPortalMessage* ProcessMessage(TavSvcsPortalMessage* message);

// Checks a reply body and loads it into `out` (emptied first): 5 when it
// is a JSON object whose "responseCode" is 0, else 3 with `out` empty. The
// reply task runs it on the worker thread.
int32_t ParseReply(const char* body, int32_t size, TavDictionary& out);

} // namespace TavSvcsPortal
