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
    static int32_t ProfileLoad(LoadStatus* outStatus = nullptr);
    // A short English text for a status, for messages.
    static const char* DescribeLoadStatus(LoadStatus status);
    // Exports the game's data (fresh 1: the record reset and export mode 1;
    // else export mode 2) and writes the local profile file. 1 when written;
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

    // 1 with the offset and length of the top-level member's raw value in a
    // JSON object text (the first member of that name); 0 when the text is
    // not an object holding it.
    static int32_t FindMemberText(const char* text, size_t length, const char* name, size_t* outOffset,
                                  size_t* outLength);
};
