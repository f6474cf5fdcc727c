/*
 * Turns profile requests into form bodies and turns the service's JSON replies into checked data.
 * The body builders start from BuildCommonQuery, add their own fields to a local string and assign
 * the output as the last step; GzipBody can then pack the text. The reply parsers run in a fixed
 * order: ParseRoot, the response code, the type of the member that carries the data, HashMatches
 * over that member, and then the copy into the caller's objects. Nothing is kept between calls, so
 * whatever a call needs comes in through its arguments. A refusal is described through the
 * reporter, except for a response code that a parser does not handle, which fails silently.
 */
#include "TavSvcsProfileRequests.h"

#include "TavSvcsCommon.h"

#include "TavDictionary.h"
#include "TavJSON.h"

#include <zlib.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace TavSvcsProfileRequests {

namespace {

// Encodes into a temporary and appends the result, so the "&" and "=" already in `out` stay as
// separators. Field names are appended plainly by the callers and values go through here.
void AppendEncoded(TavStringT& out, const TavStringT& value)
{
    TavStringT encoded;
    TavStringT::URLEncode(value, encoded);
    out.AppendString(encoded);
}

void AppendEncoded(TavStringT& out, const char* value)
{
    // A null pointer is sent as an empty value, so the field name still appears in the body.
    AppendEncoded(out, TavStringT(value ? value : ""));
}

// Looks one level deep; the path array ends with a null pointer. A null or non-object parent gives
// null, which lets callers nest lookups such as "revision" then "device" and test just the final
// result.
const TavJSONValue* Member(const TavJSONValue* object, const char* name)
{
    if (!object || object->type != kTavJSONObject)
        return nullptr;
    const char* path[] = {name, nullptr};
    return TavJSON::Find(object, path);
}

// A JSON number alone is not enough: the parser must also have marked its integer form as valid.
// On false `*out` keeps its value, so callers set a default first.
bool Integer(const TavJSONValue* value, int64_t* out)
{
    if (!value || value->type != kTavJSONNumber || !(value->numberFlags & TavJSONValue::kIntValid))
        return false;
    *out = value->integer;
    return true;
}

// The first checks every reply shares: JSON, a "responseCode". Answers the
// root or null after the report.
const TavJSONValue* ParseRoot(TavJSON& json, const char* body, size_t size, const char* badJSONMessage,
                              const char* badJSONDetail, const char* noCodeMessage, int64_t* outCode,
                              const Reporter& reporter)
{
    // The caller owns `json` because the returned root points into its tree: the parser object
    // must outlive every value taken from the reply. An array or a bare value at the top counts as
    // bad JSON here.
    if (!body || !json.Parse(body, size) || !json.GetRoot() || json.GetRoot()->type != kTavJSONObject) {
        reporter(badJSONMessage, badJSONDetail);
        return nullptr;
    }
    const TavJSONValue* root = json.GetRoot();
    // Any integer is accepted as a code at this point; which codes mean success differs by request
    // and is decided by the calling parser.
    if (!Integer(Member(root, "responseCode"), outCode)) {
        reporter(noCodeMessage, "Invalid/missing JSON node: \"responseCode\"");
        return nullptr;
    }
    return root;
}

// "securityHash" against the reply hash over the member's compact JSON.
bool HashMatches(const TavJSONValue* root, const TavJSONValue* member, const TavStringT& servicesKey,
                 const char* failedMessage, const Reporter& reporter)
{
    const TavJSONValue* hash = Member(root, "securityHash");
    if (!hash || hash->type != kTavJSONString) {
        reporter("Unexpected server response", "Could not find \"securityHash\" JSON node");
        return false;
    }
    TavStringT text;
    // The member is written out again instead of hashing the received bytes, so spacing in the
    // reply does not matter. The writer's output must match, byte for byte, the text the server
    // hashed; a change to how TavJSON writes numbers or escapes would make good replies fail.
    TavJSON::WriteToString(member, &text);
    TavStringT expected;
    TavSvcsCommon::ComputeReplyHash(text.CStr(), static_cast<uint32_t>(text.GetLength()), servicesKey, expected);
    // The comparison is exact, letter case included.
    if (std::strcmp(expected.CStr(), hash->string) != 0) {
        reporter(failedMessage, "Bad hash");
        return false;
    }
    return true;
}

} // namespace

// Common front part of the four request bodies. Working in a local string means an early return
// leaves the caller's `out` as it was.
bool BuildCommonQuery(const Common& common, const TavStringT& baseURL, TavStringT& out)
{
    if (baseURL.IsEmpty() || common.coreId.IsEmpty())
        return false;
    TavStringT text;
    text.AppendCString("qmCoreId=");
    AppendEncoded(text, common.coreId);
    text.AppendCString("&protocolVersion=");
    AppendEncoded(text, common.protocolVersion);
    text.AppendCString("&productName=");
    AppendEncoded(text, common.productName);
    text.AppendCString("&productVersion=");
    AppendEncoded(text, common.productVersion);
    // Used twice. The longer use is "&latestChangeset=" with 17 characters plus at most 20 for a
    // 64-bit value and the terminator, 38 in all.
    char number[64];
    std::snprintf(number, sizeof number, "&clientUtc=%" PRId64, common.clientUtc);
    text.AppendCString(number);
    TavStringT offset;
    TavSvcsCommon::FormatUtcOffset(common.utcOffsetHours, offset);
    text.AppendCString("&utcOffset=");
    AppendEncoded(text, offset);
    TavStringT hash;
    // The hash is taken over the raw core id and product name, not their URL-encoded forms. The
    // services key goes into the hash and is not itself a field of the body.
    TavSvcsCommon::ComputeSecurityHash(common.coreId, common.productName, common.servicesKey, hash);
    text.AppendCString("&securityHash=");
    text.AppendString(hash);
    // A `Common` whose changeset was not set sends -1, its default.
    std::snprintf(number, sizeof number, "&latestChangeset=%" PRId64, common.lastChangeset);
    text.AppendCString(number);
    text.AppendCString("&playerId=");
    AppendEncoded(text, common.playerId);
    out = text;
    return true;
}

bool BuildListBody(const Common& common, const TavStringT& baseURL, int32_t listLimit, TavStringT& out)
{
    TavStringT text;
    if (!BuildCommonQuery(common, baseURL, text))
        return false;
    char tail[64];
    // The fixed text is 31 characters and a 32-bit number takes at most 11, so the tail fits its
    // buffer.
    std::snprintf(tail, sizeof tail, "&profileRequest=list&listLimit=%d", listLimit);
    text.AppendCString(tail);
    out = text;
    return true;
}

// The profile data can be large and full of quotes, "&" and "="; encoding keeps it inside its one
// field. The result is plain text, which the caller passes to GzipBody when it wants the
// compressed form.
bool BuildUpdateBody(const Common& common, const TavStringT& baseURL, const char* deviceId,
                     const TavStringT& profileData, TavStringT& out)
{
    TavStringT text;
    if (!BuildCommonQuery(common, baseURL, text))
        return false;
    text.AppendCString("&deviceId=");
    AppendEncoded(text, deviceId);
    text.AppendCString("&profileRequest=update&profileData=");
    AppendEncoded(text, profileData);
    text.AppendCString("&a=1");
    out = text;
    return true;
}

bool BuildGetChangesBody(const Common& common, const TavStringT& baseURL, int64_t profileId, TavStringT& out)
{
    TavStringT text;
    // Zero is accepted as an id. The sign test comes first, so no query is built for a negative
    // one.
    if (profileId < 0 || !BuildCommonQuery(common, baseURL, text))
        return false;
    char tail[96];
    std::snprintf(tail, sizeof tail, "&profileRequest=getChanges&profileId=%" PRId64, profileId);
    text.AppendCString(tail);
    out = text;
    return true;
}

bool BuildGetBody(const Common& common, const TavStringT& baseURL, const int64_t* ids, int32_t count, TavStringT& out)
{
    TavStringT text;
    // The count is checked before the loop reads `ids`, which must hold at least `count` entries.
    if (!ids || count < 1 || count > kMaxGetIds || !BuildCommonQuery(common, baseURL, text))
        return false;
    TavStringT list;
    list.AppendByte('[');
    for (int32_t i = 0; i < count; ++i) {
        char number[32];
        // The comma goes before every id but the first, so ids 7 and 12 give "[7,12]" with no
        // trailing comma to remove.
        std::snprintf(number, sizeof number, i ? ",%" PRId64 : "%" PRId64, ids[i]);
        list.AppendCString(number);
    }
    list.AppendByte(']');
    text.AppendCString("&profileRequest=get&profileIds=");
    // The list is encoded as one value, brackets and commas with it.
    AppendEncoded(text, list);
    out = text;
    return true;
}

// Compresses in one call, so the buffer must be large enough from the start; there is no second
// try with a bigger one.
bool GzipBody(const TavStringT& text, std::vector<uint8_t>& out)
{
    const uLong size = static_cast<uLong>(text.GetLength());
    // The gzip wrapper adds 18 bytes of header and trailer where zlib's adds
    // 6; the bound covers incompressible input.
    out.resize(compressBound(size) + 32);
    bool failed = false;
    const uint32_t written = TavSvcsCommon::GzipCompress(out.data(), static_cast<uint32_t>(out.size()), text.CStr(),
                                                         static_cast<uint32_t>(size), &failed);
    // On failure the vector is emptied, so a partial stream cannot be taken for a body.
    if (failed) {
        out.clear();
        return false;
    }
    // The vector's size is the length of the body, so the unused rest of the bound is cut off.
    out.resize(written);
    return true;
}

// Both the list and update parsers use this. A missing "revision" needs no test of its own, since
// lookups inside it then give null and fail the condition below. Fields are gathered in a local
// entry, so `out` changes only when all of them are good.
bool ReadHead(const TavJSONValue* object, TavSvcsProfileEntry& out)
{
    const TavJSONValue* revision = Member(object, "revision");
    const TavJSONValue* username = Member(object, "username");
    const TavJSONValue* device = Member(revision, "device");
    TavSvcsProfileEntry head;
    if (!Integer(Member(object, "id"), &head.id) || !username || username->type != kTavJSONString ||
        !Integer(Member(revision, "version"), &head.revisionVersion) ||
        !Integer(Member(revision, "timestamp"), &head.revisionTimestamp) || !device ||
        device->type != kTavJSONString)
        return false;
    head.username.AssignCString(username->string);
    head.device.AssignCString(device->string);
    out = head;
    return true;
}

// All or nothing: the output is cleared at the start and filled at the end, so after a failure it
// is empty, even if just one of many profiles was bad.
int32_t ParseListReply(const char* body, size_t size, const TavStringT& servicesKey,
                       std::vector<ListedProfile>& outProfiles, const Reporter& reporter)
{
    constexpr const char* kMessage = "Unexpected server response [profileRequest=list]";
    outProfiles.clear();
    TavJSON json;
    int64_t code = -1;
    const TavJSONValue* root = ParseRoot(json, body, size, kMessage, "Invalid JSON", kMessage, &code, reporter);
    if (!root)
        return kFailed;
    if (code != 0)
        return kFailed;
    const TavJSONValue* profiles = Member(root, "profiles");
    if (!profiles || profiles->type != kTavJSONArray) {
        reporter(kMessage, "Invalid/missing JSON node: \"profiles\" (responseCode=0)");
        return kFailed;
    }
    // The hash covers the whole array and is checked before any element is read.
    if (!HashMatches(root, profiles, servicesKey, "Failed security check [profileRequest=list]", reporter))
        return kFailed;
    // An empty array gives an empty vector and still ends in kDone.
    std::vector<ListedProfile> listed(profiles->count);
    for (size_t i = 0; i < profiles->count; ++i) {
        const TavJSONValue* element = profiles->values[i];
        ListedProfile& profile = listed[i];
        if (!ReadHead(element, profile.entry)) {
            reporter(kMessage, "Bad format: Invalid/missing JSON nodes");
            return kFailed;
        }
        // Problems are collected instead of returning at once, so one bad element can report its
        // version, game data and pending changes together before the reply is refused.
        bool bad = false;
        int64_t version = 0;
        // The range test guards the narrowing below: a version of 3000000000 is a valid 64-bit
        // integer but exceeds 2147483647 and is refused.
        if (!Integer(Member(element, "gamedataVersion"), &version) || version < INT32_MIN || version > INT32_MAX) {
            reporter(kMessage, "Invalid/missing JSON node: \"gamedataVersion\" (integer)");
            bad = true;
        }
        profile.gamedataVersion = static_cast<int32_t>(version);
        const TavJSONValue* gamedata = Member(element, "gamedata");
        if (!gamedata || gamedata->type != kTavJSONObject) {
            reporter(kMessage, "Invalid/missing JSON node: \"gamedata\" (object)");
            bad = true;
        } else {
            TavJSON::WriteToString(gamedata, &profile.gamedata);
        }
        const TavJSONValue* pending = Member(element, "pendingChanges");
        if (!pending || pending->type != kTavJSONArray) {
            reporter(kMessage, "Invalid/missing JSON node: \"pendingChanges\"");
            bad = true;
        } else {
            TavJSON::WriteToString(pending, &profile.pendingChanges);
        }
        if (bad)
            return kFailed;
    }
    outProfiles = std::move(listed);
    return kDone;
}

// Three codes count as answered, each with its own outputs: 0 fills the head and maybe the pending
// changes, 510 the head and the game data, 514 just the code. `outCode` is set last, so it stays
// -1 on every failure, a code such as 506 included.
int32_t ParseUpdateReply(const char* body, size_t size, const TavStringT& servicesKey, int32_t* outCode,
                         TavSvcsProfileEntry& outHead, TavDictionary& outGamedata, TavDictionary& outPending,
                         bool* outHasPending, const Reporter& reporter)
{
    *outCode = -1;
    *outHasPending = false;
    TavJSON json;
    int64_t code = -1;
    const TavJSONValue* root = ParseRoot(json, body, size, "Unexpected server response",
                                         "Invalid JSON (profileRequest=update)",
                                         "Unexpected server response [profileRequest=update]", &code, reporter);
    if (!root)
        return kFailed;
    // Returns before the hash check because no data is taken from the reply: the head and both
    // dictionaries stay as the caller passed them.
    if (code == 514) {
        *outCode = 514;
        return kDone;
    }
    if (code != 0 && code != 510)
        return kFailed;
    const TavJSONValue* data = Member(root, "profileData");
    if (code == 510) {
        // This lookup also proves that "profileData" is an object, since a missing or differently
        // typed parent would have given null.
        const TavJSONValue* gamedata = Member(data, "gamedata");
        if (!gamedata || gamedata->type != kTavJSONObject) {
            reporter("Unexpected server response [profileRequest=update]",
                     "Invalid/missing JSON node: \"profileData\".\"gamedata\": responseCode=510");
            return kFailed;
        }
        // The game may put this copy in place of the player's profile, so it
        // must come from the server as surely as an accepted update.
        if (!HashMatches(root, data, servicesKey, "Failed security check [profileRequest=update]", reporter))
            return kFailed;
        // The head is read before the dictionary is cleared, so a reply with a bad head leaves the
        // caller's game data intact.
        TavSvcsProfileEntry head;
        if (!ReadHead(data, head)) {
            reporter("Unexpected server response [profileRequest=update]",
                     "Failed to import profile token (responseCode=510)");
            return kFailed;
        }
        outGamedata.Clear();
        outGamedata.LoadFromJSONValue(gamedata, outGamedata.GetRoot());
        outHead = head;
        *outCode = 510;
        return kDone;
    }
    if (!data || data->type != kTavJSONObject) {
        reporter("Unexpected server response [profileRequest=update]",
                 "Invalid/missing JSON node: \"profileData\" (responseCode=0)");
        return kFailed;
    }
    if (!HashMatches(root, data, servicesKey, "Failed security check [profileRequest=update]", reporter))
        return kFailed;
    TavSvcsProfileEntry head;
    if (!ReadHead(data, head)) {
        reporter("Unexpected server response [profileRequest=update]",
                 "Failed to import profile token (responseCode=0)");
        return kFailed;
    }
    // Pending changes are optional. If they are missing or not an array the update still succeeds,
    // `outHasPending` stays false and `outPending` keeps its old contents, so callers must test
    // the flag first.
    const TavJSONValue* pending = Member(data, "pendingChanges");
    if (pending && pending->type == kTavJSONArray) {
        outPending.Clear();
        outPending.LoadFromJSONValue(pending, outPending.GetRoot());
        *outHasPending = true;
    }
    outHead = head;
    *outCode = 0;
    return kDone;
}

// `outChangesets` is replaced only after the hash matches; on failure it still holds what the
// caller had.
int32_t ParseChangesReply(const char* body, size_t size, const TavStringT& servicesKey, TavDictionary& outChangesets,
                          bool* outHasPollFrequency, int32_t* outPollFrequency, const Reporter& reporter)
{
    constexpr const char* kMessage = "Unexpected server response [profileRequest=getChanges]";
    *outHasPollFrequency = false;
    TavJSON json;
    int64_t code = -1;
    const TavJSONValue* root = ParseRoot(json, body, size, kMessage, "Invalid JSON", kMessage, &code, reporter);
    if (!root || code != 0)
        return kFailed;
    int64_t frequency = 0;
    // A missing, non-integer or out-of-range value is ignored without a report and leaves
    // `outPollFrequency` unwritten, so the flag must be read first.
    if (Integer(Member(root, "pollFrequency"), &frequency) && frequency >= INT32_MIN && frequency <= INT32_MAX) {
        *outHasPollFrequency = true;
        *outPollFrequency = static_cast<int32_t>(frequency);
    }
    const TavJSONValue* changesets = Member(root, "pendingChangesets");
    if (!changesets || changesets->type != kTavJSONArray) {
        reporter(kMessage, "Invalid/missing JSON node: \"pendingChangesets\" (responseCode=0)");
        return kFailed;
    }
    if (!HashMatches(root, changesets, servicesKey, "Failed security check [profileRequest=getChanges]", reporter))
        return kFailed;
    outChangesets.Clear();
    outChangesets.LoadFromJSONValue(changesets, outChangesets.GetRoot());
    return kDone;
}

int32_t ParseGetReply(const char* body, size_t size, const TavStringT& servicesKey, const int64_t* ids, int32_t count,
                      TavDictionary* const* outResults, const Reporter& reporter)
{
    constexpr const char* kMessage = "Unexpected server response [profileRequest=get]";
    TavJSON json;
    int64_t code = -1;
    const TavJSONValue* root = ParseRoot(json, body, size, kMessage, "Invalid JSON", kMessage, &code, reporter);
    if (!root || code != 0)
        return kFailed;
    const TavJSONValue* results = Member(root, "results");
    if (!results || results->type != kTavJSONArray) {
        reporter(kMessage, "Invalid/missing JSON node: \"results\" (responseCode=0)");
        return kFailed;
    }
    if (!HashMatches(root, results, servicesKey, "Failed security check [profileRequest=get]", reporter))
        return kFailed;
    // One result is expected per requested id. A count of zero fails here too, because the results
    // may not be empty.
    if (results->count < 1 || results->count != static_cast<size_t>(count)) {
        reporter(kMessage, "Invalid input (506) detected by client. Empty \"results\" array or Mismatched "
                           "request/response profileId count. (responseCode=0)");
        return kFailed;
    }
    // Clears every slot before filling, so old game data cannot survive a failure further on.
    // Slots filled before a bad element keep their new data, so the contents count only when the
    // call returns kDone.
    for (int32_t i = 0; i < count; ++i)
        outResults[i]->Clear();
    for (size_t r = 0; r < results->count; ++r) {
        int64_t id = 0;
        const TavJSONValue* gamedata = Member(results->values[r], "gamedata");
        // Results are matched by id, not by position. With ids 5 and 9 and a reply listing 9
        // first, that element goes to slot 1 and the next to slot 0. An id that was not requested
        // leaves the slot at -1 and refuses the reply.
        int32_t slot = -1;
        if (Integer(Member(results->values[r], "id"), &id))
            for (int32_t i = 0; i < count && slot < 0; ++i)
                if (ids[i] == id)
                    slot = i;
        if (slot < 0 || !gamedata || gamedata->type != kTavJSONObject) {
            reporter(kMessage, "Invalid input (506) detected by client (responseCode=0)");
            return kFailed;
        }
        outResults[slot]->Clear();
        outResults[slot]->ImportJSONObject(gamedata, outResults[slot]->GetRoot());
    }
    return kDone;
}

} // namespace TavSvcsProfileRequests
