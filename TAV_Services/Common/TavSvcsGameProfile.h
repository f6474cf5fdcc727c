#pragma once

// The profile service's local profile file: the whole profile (its server
// identity, its revision and the game's data as one JSON object) with a "sec"
// digest that binds it to the device.
//
// The file is a storage data file (TavSvcsCommon) at
// "<game-services folder>/Profile/<product>.profile" holding compact JSON
// with exactly these members in this order:
//   {"id":..,"username":"..","revision":{"version":..,"timestamp":..,
//    "device":".."},"gamedataVersion":..,"gamedata":{..},"sec":"..",
//    "lastChangeset":..}
// "sec" is the SHA-1, in 40 lower-case hex digits, of the device identifier,
// the id, the revision version, the lastChangeset and the gamedataVersion in
// decimal ("%s%ld%ld%ld%d") followed by the gamedata text. The older form,
// still accepted when reading, leaves out lastChangeset and gamedataVersion.
// A file carried to another device fails the check.
//
// The check runs over the gamedata bytes exactly as the file stores them, so
// a file verifies whatever the writer's number spelling was.
//
// Every operation holds the service's recursive mutex.
//
// The online side (TavSvcsGameProfileService.cpp) keeps the profile in step
// with the server's "profile.php": a commit exports the game's data, a
// worker task writes the file, and past the sync back-off a sync starts (a
// list request for a new session or a profile without id, else directly a
// gzip update). Conflicts, the list of the player's profiles, an
// incompatible profile and waiting changesets become messages for the game.
// The tokens file "<product>.profile.tokens" beside the profile keeps the
// heads of the player's profiles the server listed.

#include "TavString.h"

#include <cstddef>
#include <cstdint>

class TavDictionary;

// The head of a profile as the server knows it.
struct TavSvcsProfileEntry {
    int64_t revisionVersion = 0;
    int64_t revisionTimestamp = 0; // seconds, as the server gave it
    TavStringT device;             // name of the device that wrote the revision
    int64_t id = -1;               // -1 until the server gives one
    TavStringT username;
};

// The local profile.
struct TavSvcsProfileRecord {
    TavSvcsProfileEntry entry;
    TavStringT gamedata;          // the game's profile, compact JSON (an object)
    int32_t gamedataVersion = -1; // -1 unknown
    int64_t lastChangeset = -1;   // -1 none
};

// The game's side of the profile: fills a dictionary with the game's profile
// (export) and takes one in (import). Export modes: 1 a fresh profile, 2 a
// regular save. Import modes: 1 the local file, 2 the server's copy, 0 a copy
// the player chose. Both answer true on success.
class TavSvcsGameProfileInterface {
public:
    virtual ~TavSvcsGameProfileInterface() = default;
    virtual bool Save(int32_t* outVersion, TavDictionary* document, int32_t mode) = 0;
    virtual bool Load(int32_t version, TavDictionary* document, int32_t mode) = 0;
};

// Where the profile lives and what binds it to this device.
struct TavSvcsGameProfileSettings {
    const char* gameServicesFolder = "DOCUMENTS:TavSvcsData/1/Game";
    const char* productName = "Tumbo";
    const char* storageKey = "";       // empty: plain storage files
    const char* deviceIdentifier = ""; // the device's persistent identifier
    const char* deviceName = "";       // the name the system gives the device
    // The online side: the key of the request and reply hashes and the
    // protocol version every request carries.
    const char* servicesKey = "";
    const char* protocolVersion = "1";
    // The device clock in seconds (null: TavSvcsCommon::GetTime kind 1) and
    // the frame time in seconds (null: TavTimer::GetFrameTime); tests set
    // their own.
    // optional: a test seam; empty, the services' device clock
    int64_t (*clock)() = nullptr;
    // optional: a test seam; empty, the engine timer
    float (*frameSeconds)() = nullptr;
};

// A caller-owned status record of a commit or a get request.
struct TavSvcsProfileRequest {
    enum Status : int32_t {
        kNone = 0,
        kPending = 1,
        kDone = 2,
        kFailed = 3,
        kFailedWithReason = 4,
        kCancelled = 5, // cancelled or replaced by a newer request
    };
    int32_t status = kNone;
    int32_t reason = 0; // 1 not built or the task refused it, 2 HTTP status not 200
    // A get request's results: one dictionary per requested id, in request
    // order; owned by the service until the next get request or shutdown.
    TavDictionary* const* results = nullptr;
    int32_t resultCount = 0;
};

// The payload of a kind-1 message: the player's profiles as the list reply
// named them, the local profile first, then the others newest first.
class TavSvcsProfileList {
public:
    int32_t GetCount() const { return count; }
    const TavSvcsProfileEntry* GetEntry(int32_t n) const;
    // Loads entry n's game data into the dictionary (cleared first). 1 when
    // found and parsed.
    int32_t FindEntryGameData(int32_t n, TavDictionary* outDocument) const;

    const TavSvcsProfileEntry* entries = nullptr;
    // Parallel, in reply order (the local profile last when it was added).
    const TavStringT* gamedata = nullptr;
    const int32_t* gamedataVersions = nullptr;
    const TavStringT* pendingChanges = nullptr;
    const int64_t* ids = nullptr;
    int32_t count = 0;
};

// The payload of a kind-2 message.
class TavSvcsProfileConflict {
public:
    // 1 when the server's revision is newer than the local one, else 2.
    int32_t GetRelation() const { return relation; }
    const TavDictionary* GetGameData() const { return gamedata; }

    int32_t relation = 0;
    const TavDictionary* gamedata = nullptr;
};

class TavSvcsProfileChangesetList;

// One queued message of the profile service.
class TavSvcsProfileMessage {
public:
    enum Kind : int32_t {
        kFree = 0,
        kProfileList = 1,  // the player chooses a profile (AcceptRemote)
        kConflict = 2,     // the server holds another revision (AcceptLocal)
        kIncompatible = 3, // the server refused the profile
        kChangesets = 4,   // changesets wait (ApplyChangesets)
    };
    int32_t GetType() const { return kind; }
    const TavSvcsProfileList* GetProfileList() const { return kind == kProfileList ? &list : nullptr; }
    const TavSvcsProfileConflict* GetConflict() const { return kind == kConflict ? &conflict : nullptr; }
    const TavSvcsProfileChangesetList* GetChangesets() const { return kind == kChangesets ? changesets : nullptr; }

    int32_t kind = kFree;
    TavSvcsProfileList list;
    TavSvcsProfileConflict conflict;
    const TavSvcsProfileChangesetList* changesets = nullptr;
};

class TavSvcsGameProfile {
public:
    // Why ProfileLoad did not load.
    enum LoadStatus : int32_t {
        kLoaded = 0,
        kMissing = 1,    // no file: a first start
        kUnreadable = 2, // present but not a storage data file we can read
        kNotJSON = 3,
        kMissingMember = 4,
        kDigestMismatch = 5,
        kImportRefused = 6,
    };

    // Copies the settings, makes the profile folder (with its parents) and
    // marks it as not to be backed up. The record starts fresh.
    static void Initialise(const TavSvcsGameProfileSettings& settings);
    // Forgets the settings, the record and the bound game profile.
    static void Deinitialise();
    // The game profile that ProfileLoad imports into and ProfileSave exports
    // from; borrowed, may be null.
    static void SetGameProfile(TavSvcsGameProfileInterface* profile);

    // Reads, verifies and imports the local profile file (import mode 1).
    // 1 when loaded; 0 otherwise, with the reason in outStatus when given.
    // On failure the record may be partly filled; the file is never changed.
    // A missing or damaged file falls back to the good copy (the last file
    // that was written and read back, "<file>.good"): the damaged file is
    // kept aside first, the load answers 1 and TakeRestoredFromGoodCopy
    // answers true once; outStatus then holds kLoaded.
    static int32_t ProfileLoad(LoadStatus* outStatus = nullptr);
    // Whether the last load fell back to the good copy; true once.
    static bool TakeRestoredFromGoodCopy();
    // The good copy's engine path.
    static const TavStringT& GetGoodCopyPath();
    // A short English text for a status, for messages.
    static const char* DescribeLoadStatus(LoadStatus status);
    // Exports the game's data (fresh 1: the record reset and export mode 1;
    // else export mode 2) and writes the local profile file; once it reads
    // back as written it is also the new good copy. 1 when written;
    // on a failed write the previous file is kept byte for byte and the
    // record keeps its new values.
    static int32_t ProfileSave(int32_t fresh);

    // Renames the local profile file aside to "<file>.damaged-<n>" with the
    // first free n. 1 with the new engine path in outAsidePath.
    static int32_t KeepProfileFileAside(TavStringT* outAsidePath);

    // The local profile file's engine path.
    static const TavStringT& GetProfilePath();
    // A copy of the record (under the mutex).
    static TavSvcsProfileRecord GetRecord();
    static void SetRecordForTest(const TavSvcsProfileRecord& record);

    // The record as file text, with or without the digest.
    static void WriteRecordText(const TavSvcsProfileRecord& record, const char* deviceIdentifier, bool withDigest,
                                TavStringT* out);
    // The digest of the record in the current (or older) form as 40 hex
    // digits.
    static void ComputeDigest(const TavSvcsProfileRecord& record, const char* deviceIdentifier, bool olderForm,
                              char outHex[41]);

    // The local record written as the local profile file (with its digest),
    // under the mutex; any thread. 1 when written.
    static int32_t ProfileWrite();
    // Reads the tokens file into the token list. 1 when it was read and holds
    // a "profiles" array.
    static int32_t ProfileTokensLoad();
    // Writes the token list (entries with id -1 left out); drop 1 empties the
    // list and the kept profile list first. 1 when written.
    static int32_t ProfileTokensSave(int32_t drop);
    // The tokens file's engine path.
    static const TavStringT& GetTokensPath();
    // A copy of the token list (under the mutex).
    static void GetTokens(TavSvcsProfileEntry* outEntries, int32_t capacity, int32_t* outCount);
    static void SetTokensForTest(const TavSvcsProfileEntry* entries, int32_t count);
    // Another user's local profile file ("<folder>/Profile/<product>.profile")
    // as text with its lastChangeset reset to -1 and a "sec" that verifies
    // with it; the game data bytes are kept as stored. 1 when read.
    static int32_t ReadProfileText(const char* gameServicesFolder, TavStringT* out);
    // Stores the text as that folder's local profile file. 1 when written.
    static int32_t WriteProfileText(const char* gameServicesFolder, const TavStringT& text);

    // ---- The online service (main thread unless said otherwise) ----

    // Moves to another game-services folder; a pending commit becomes 5.
    static int32_t Reset(const char* gameServicesFolder);
    // With a profile: LoadProfile must succeed. 1, or 0.
    static int32_t Start(TavSvcsGameProfileInterface* profile);
    static void Stop();
    // Binds the profile, loads the local profile (or writes a fresh one) and
    // the tokens (or writes an empty file). A file that is present but cannot
    // be used is never overwritten: it is moved aside (GetDamagedProfilePath)
    // and the service starts from a fresh profile. 1, or 0 when neither
    // could be done.
    static int32_t LoadProfile(TavSvcsGameProfileInterface* profile);
    // The path a damaged local profile file was moved to by the last
    // LoadProfile ("" when none).
    static const TavStringT& GetDamagedProfilePath();
    // Ends the machines, saves, frees and unbinds.
    static void Shutdown();
    static void Connect(const char* baseURL, const char* coreId, const char* playerId);
    static void Disconnect();
    static void Update();
    static void OnEnteredBackground();
    static void OnEnteringForeground();
    static void OnMemoryWarning();
    static void SetListLimit(int32_t limit);
    static void SetSyncBackoffTime(int64_t seconds);
    static void SetChangesetPolling(int32_t on);
    static void SetChangesetFrequency(float seconds);

    // Asks for a save: 1 accepted (the record becomes 1), 0 while a sync or
    // another commit runs.
    static int32_t Commit(TavSvcsProfileRequest* request);
    static int32_t GetCommitState(const TavSvcsProfileRequest* request);
    // Takes the chosen profile of a kind-1 message.
    static void AcceptRemote(const TavSvcsProfileEntry* entry);
    // Ends a conflict: the server's revision with the game's current data
    // (exported now, so a game that loaded the server copy uploads it).
    static void AcceptLocal();
    // Applies the pending changesets; the applied ones move to `outApplied`.
    static int32_t ApplyChangesets(TavSvcsProfileChangesetList* outApplied);
    static void SetUsername(const char* name);
    static int64_t GetProfileId();
    // Asks the server for other profiles' game data: at most 32 ids; the
    // record's results hold one dictionary per id when it reaches 2. 1 when
    // accepted, 0 while a get request runs or for a bad list.
    static int32_t RequestProfiles(const int64_t* ids, int32_t count, TavSvcsProfileRequest* request);

    // Messages, for the services core's gathering. A message stays queued
    // until ProcessMessage takes it; four records exist, and a post when all
    // are queued waits until one is processed.
    static TavSvcsProfileMessage* GetFirstMessage();
    static TavSvcsProfileMessage* GetNextMessage(TavSvcsProfileMessage* message);
    static TavSvcsProfileMessage* ProcessMessage(TavSvcsProfileMessage* message);

    // Diagnostics and tests.
    static const char* GetBaseURL();
    static const char* GetCoreId();
    static int32_t GetListLimit();
    static int32_t GetMainState();
    static int32_t GetChangesState();
    static int32_t GetGetState();
    static int32_t IsLoaded();
    static int32_t IsInitialised();
    static float GetPollingInterval();
    // Where the service's error reports go besides the error service
    // (message, detail); null: nowhere.
    // optional: tests watch the errors; the service reports them itself
    static void SetReportHook(void (*hook)(const char* message, const char* detail));

    // 1 with the offset and length of the top-level member's raw value in a
    // JSON object text (the first member of that name); 0 when the text is
    // not an object holding it.
    static int32_t FindMemberText(const char* text, size_t length, const char* name, size_t* outOffset,
                                  size_t* outLength);
};
