#pragma once

// The profile service's requests to "profile.php" and the checks of their
// replies. Every request is a form-encoded POST selected by "profileRequest":
// list (the player's profiles), update (send the device's profile, gzip),
// getChanges (changesets since the last one applied) and get (other
// profiles' game data by id). Replies are JSON; those that carry data are
// accepted only when "securityHash" equals the reply hash (services key over
// the compact JSON of the named member).
//
// The parsers here only read and check: they never touch the service's
// state, so they run on the worker thread without locks and are what the
// fuzz targets drive.

#include "TavSvcsGameProfile.h"
#include "TavSvcsProfileChangesets.h"
#include "TavString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TavDictionary;
struct TavJSONValue;

namespace TavSvcsProfileRequests {

// Task results the machines read.
enum Result : int32_t {
    kCancelled = 1,
    kFailed = 3,
    kForGame = 4,
    kDone = 5,
};

// What every request carries.
struct Common {
    TavStringT coreId;
    TavStringT protocolVersion; // "1"
    TavStringT productName;
    TavStringT productVersion;
    TavStringT servicesKey;
    TavStringT playerId;
    int64_t clientUtc = 0;      // device clock, seconds
    float utcOffsetHours = 0.0f;
    int64_t lastChangeset = -1;
};

constexpr int32_t kMaxGetIds = 32;

// The common query: "qmCoreId=", "&protocolVersion=", "&productName=",
// "&productVersion=", "&clientUtc=", "&utcOffset=", "&securityHash=",
// "&latestChangeset=", "&playerId=". Every text value is URL-encoded (the
// core id too: a crafted id must not add form fields). False, with `out`
// untouched, when the base URL or the core id is empty.
bool BuildCommonQuery(const Common& common, const TavStringT& baseURL, TavStringT& out);
// "...&profileRequest=list&listLimit=<limit>".
bool BuildListBody(const Common& common, const TavStringT& baseURL, int32_t listLimit, TavStringT& out);
// "...&deviceId=<encoded id>&profileRequest=update&profileData=<encoded
// profile data>&a=1" (uncompressed).
bool BuildUpdateBody(const Common& common, const TavStringT& baseURL, const char* deviceId,
                     const TavStringT& profileData, TavStringT& out);
// "...&profileRequest=getChanges&profileId=<id>"; false also for a negative
// id.
bool BuildGetChangesBody(const Common& common, const TavStringT& baseURL, int64_t profileId, TavStringT& out);
// "...&profileRequest=get&profileIds=<encoded [a,b,...]>"; false also for no
// ids or more than kMaxGetIds.
bool BuildGetBody(const Common& common, const TavStringT& baseURL, const int64_t* ids, int32_t count,
                  TavStringT& out);
// The whole text as one gzip stream into a buffer sized by the deflate bound
// (a small profile compresses to more than its own size). False only when
// zlib fails.
bool GzipBody(const TavStringT& text, std::vector<uint8_t>& out);

// A listed profile.
struct ListedProfile {
    TavSvcsProfileEntry entry;
    TavStringT gamedata;       // compact JSON object
    int32_t gamedataVersion = -1;
    TavStringT pendingChanges; // compact JSON array of changesets
};

using TavSvcsProfileChangesets::Reporter;

// The list reply: 5 with the profiles (maybe none), or 3 after a report.
// Any responseCode but 0 is 3 without a report.
int32_t ParseListReply(const char* body, size_t size, const TavStringT& servicesKey,
                       std::vector<ListedProfile>& outProfiles, const Reporter& reporter);

// The update reply. Code 0: the server's head (and outPending filled from
// "pendingChanges" when present, an array root). Code 510: the server's head
// and its game data (an object root), only with a valid hash over
// "profileData", since the game may replace the player's profile with it.
// Code 514: nothing more. Answers 5 for codes 0, 510 and 514 with the code in
// outCode, else 3 (reported unless it is another code).
int32_t ParseUpdateReply(const char* body, size_t size, const TavStringT& servicesKey, int32_t* outCode,
                         TavSvcsProfileEntry& outHead, TavDictionary& outGamedata, TavDictionary& outPending,
                         bool* outHasPending, const Reporter& reporter);

// The getChanges reply: 5 with the changesets (an array root), else 3. The
// poll interval is given whenever the code is 0 and "pollFrequency" is an
// integer, even when the changesets were refused.
int32_t ParseChangesReply(const char* body, size_t size, const TavStringT& servicesKey, TavDictionary& outChangesets,
                          bool* outHasPollFrequency, int32_t* outPollFrequency, const Reporter& reporter);

// The get reply: 5 with one object per requested id (in request order), else
// 3. `outResults` must hold `count` dictionaries.
int32_t ParseGetReply(const char* body, size_t size, const TavStringT& servicesKey, const int64_t* ids, int32_t count,
                      TavDictionary* const* outResults, const Reporter& reporter);

// Reads "id", "username" and "revision" ("version", "timestamp", "device")
// of a profile object. False when one is missing or of the wrong type.
bool ReadHead(const TavJSONValue* object, TavSvcsProfileEntry& out);

} // namespace TavSvcsProfileRequests
