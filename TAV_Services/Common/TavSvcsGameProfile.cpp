/*
 * Stores the player's profile as one JSON text with the game's data, an id, a revision and a SHA-1
 * check digest that also covers the device identifier. Saving lets the registered game profile
 * export into the shared record, then writes the profile file and after it a good copy; loading
 * runs the other way and turns to the good copy when the main file fails. The shared state has one
 * recursive mutex, and helpers ending in Locked expect the caller to hold it. Initialise sets
 * paths and keys, and a game profile has to be set before loading or saving.
 */
#include "TavSvcsGameProfile.h"

#include "TavSvcsCommon.h"
#include "internal/TavSvcsGameProfileState.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavJSON.h"
#include "TavMemory.h"
#include "TavSHA1.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

namespace TavSvcsGameProfileInternal {

ServiceState& State()
{
    static ServiceState s_state;
    return s_state;
}

} // namespace TavSvcsGameProfileInternal

namespace {

using TavSvcsGameProfileInternal::ServiceState;
using TavSvcsGameProfileInternal::State;

TavMemoryId* MemoryId()
{
    static TavMemoryId s_id("TavSvcsGameProfile");
    return &s_id;
}

void AppendInt64(TavStringT* out, int64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    out->AppendCString(text);
}

void AppendEscaped(TavStringT* out, const TavStringT& text)
{
    TavStringT escaped;
    TavSvcsCommon::EscapeJSONString(text, escaped);
    out->AppendByte('"');
    out->AppendString(escaped);
    out->AppendByte('"');
}

// Hashes the device identifier, a head of decimal numbers and the raw game data, in that order.
// The numbers follow each other without separators: id 12, revision 3, last changeset 7 and data
// version 2 give the head "12372", and in the older form, which stops after the revision, "123". A
// change to order or format makes stored files fail their check.
void ComputeDigestOver(const char* deviceIdentifier, const TavSvcsProfileRecord& record, const char* gamedata,
                       size_t gamedataLength, bool olderForm, char outHex[41])
{
    char head[256];
    int headLength = 0;
    if (olderForm) {
        headLength = std::snprintf(head, sizeof head, "%" PRId64 "%" PRId64, record.entry.id,
                                   record.entry.revisionVersion);
    } else {
        headLength = std::snprintf(head, sizeof head, "%" PRId64 "%" PRId64 "%" PRId64 "%d", record.entry.id,
                                   record.entry.revisionVersion, record.lastChangeset, record.gamedataVersion);
    }
    TavSHA1 sha;
    sha.Update(deviceIdentifier, std::strlen(deviceIdentifier));
    sha.Update(head, static_cast<size_t>(headLength));
    sha.Update(gamedata, gamedataLength);
    sha.Finish();
    // Each word prints as eight hex digits plus a terminator that the next word overwrites. Five
    // words fill 40 characters, and the last terminator lands in outHex[40].
    const uint32_t* words = sha.GetDigest();
    for (uint32_t i = 0; i < TavSHA1::kDigestWords; ++i)
        std::snprintf(outHex + i * 8, 9, "%08x", words[i]);
}

// Skips white space; returns the new offset.
size_t SkipSpace(const char* text, size_t length, size_t at)
{
    while (at < length && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
    return at;
}

// At a '"': the offset after the closing quote, or 0 when it never closes.
size_t SkipString(const char* text, size_t length, size_t at)
{
    // A backslash skips the character after it, so an escaped quote does not close the string: in
    // the six characters "a\"b" starting at 0 the closing quote is at 5 and the result is 6.
    for (++at; at < length; ++at) {
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return at + 1;
    }
    return 0;
}

// The offset after the value starting at `at`, or 0 when it does not end.
size_t SkipValue(const char* text, size_t length, size_t at)
{
    if (at >= length)
        return 0;
    if (text[at] == '"')
        return SkipString(text, length, at);
    if (text[at] == '{' || text[at] == '[') {
        // One counter serves braces and brackets alike, without checking that they pair up;
        // ReadRecord has parsed the text as JSON before it comes here.
        size_t depth = 0;
        while (at < length) {
            const char c = text[at];
            if (c == '"') {
                at = SkipString(text, length, at);
                if (!at)
                    return 0;
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return at + 1;
            }
            ++at;
        }
        return 0;
    }
    // A number, true, false or null runs to the next delimiter. strchr also matches its own
    // terminator, so a zero byte ends the value as well; a value with no characters counts as an
    // error.
    const size_t start = at;
    while (at < length && !std::strchr(",}] \t\r\n", text[at]))
        ++at;
    return at > start ? at : 0;
}

// Required members of a local profile file.
bool GetInteger(const TavJSONValue* value, int64_t* out)
{
    if (!value || value->type != kTavJSONNumber || !(value->numberFlags & TavJSONValue::kIntValid))
        return false;
    *out = value->integer;
    return true;
}

const TavJSONValue* Member(const TavJSONValue* object, const char* name)
{
    const char* path[] = {name, nullptr};
    return TavJSON::Find(object, path);
}

// Goes over the text twice: TavJSON checks the members and their types, then FindMemberText cuts
// the game data out of the same text. A failure can leave the record partly filled, so the caller
// must look at the status before using it.
TavSvcsGameProfile::LoadStatus ReadRecord(const char* text, size_t length, TavSvcsProfileRecord* record,
                                          TavStringT* outSec)
{
    TavJSON json;
    if (!json.Parse(text, length) || !json.GetRoot() || json.GetRoot()->type != kTavJSONObject)
        return TavSvcsGameProfile::kNotJSON;
    const TavJSONValue* root = json.GetRoot();
    const TavJSONValue* revision = Member(root, "revision");
    const TavJSONValue* username = Member(root, "username");
    const TavJSONValue* device = revision && revision->type == kTavJSONObject ? Member(revision, "device") : nullptr;
    const TavJSONValue* gamedata = Member(root, "gamedata");
    const TavJSONValue* sec = Member(root, "sec");
    int64_t gamedataVersion = 0;
    // The order of the tests matters: revision has to be known as an object before its members are
    // looked up. The data version is read as 64 bits and range-checked here, so the later cast to
    // int32 loses nothing.
    if (!GetInteger(Member(root, "id"), &record->entry.id) || !username || username->type != kTavJSONString ||
        !revision || revision->type != kTavJSONObject ||
        !GetInteger(Member(revision, "version"), &record->entry.revisionVersion) ||
        !GetInteger(Member(revision, "timestamp"), &record->entry.revisionTimestamp) || !device ||
        device->type != kTavJSONString || !GetInteger(Member(root, "gamedataVersion"), &gamedataVersion) ||
        gamedataVersion < INT32_MIN || gamedataVersion > INT32_MAX || !gamedata ||
        gamedata->type != kTavJSONObject || !sec || sec->type != kTavJSONString)
        return TavSvcsGameProfile::kMissingMember;
    record->entry.username.AssignCString(username->string);
    record->entry.device.AssignCString(device->string);
    record->gamedataVersion = static_cast<int32_t>(gamedataVersion);
    const TavJSONValue* lastChangeset = Member(root, "lastChangeset");
    if (lastChangeset && !GetInteger(lastChangeset, &record->lastChangeset))
        return TavSvcsGameProfile::kMissingMember;
    size_t offset = 0;
    size_t span = 0;
    if (!TavSvcsGameProfile::FindMemberText(text, length, "gamedata", &offset, &span))
        return TavSvcsGameProfile::kMissingMember;
    // The game data is kept as the stored bytes and not printed again from the parsed tree,
    // because the digest is taken over exactly these bytes and other spacing would change it.
    record->gamedata.AssignCString(text + offset, static_cast<int32_t>(span));
    outSec->AssignCString(sec->string);
    return TavSvcsGameProfile::kLoaded;
}

} // namespace

const char* TavSvcsGameProfile::DescribeLoadStatus(LoadStatus status)
{
    switch (status) {
    case TavSvcsGameProfile::kLoaded: return "loaded";
    case TavSvcsGameProfile::kMissing: return "no file";
    case TavSvcsGameProfile::kUnreadable: return "unreadable";
    case TavSvcsGameProfile::kNotJSON: return "not JSON";
    case TavSvcsGameProfile::kMissingMember: return "a member missing or of the wrong type";
    case TavSvcsGameProfile::kDigestMismatch: return "its check digest does not match";
    case TavSvcsGameProfile::kImportRefused: return "the game refused its data";
    }
    return "?";
}

namespace {

// True when the storage file at the engine path reads back as the text.
bool HoldsText(const TavStringT& path, const TavStringT& text, const TavStringT& storageKey)
{
    void* data = nullptr;
    uint32_t size = 0;
    const bool same = TavSvcsCommon::StorageDataLoad(path.CStr(), &data, &size, storageKey) &&
                      size == static_cast<uint32_t>(text.GetLength()) && std::memcmp(data, text.CStr(), size) == 0;
    TavSvcsCommon::StorageDataFree(data);
    return same;
}

bool EnginePathExists(const TavStringT& path)
{
    char resolved[TavFile::kPathCapacity];
    if (!TavFile::ResolvePath(resolved, TavFile::kPathCapacity, path.CStr()) || !resolved[0])
        return false;
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(resolved, error));
}

// Fills the state's record from one file and hands the data to the game. The status names the
// check that failed, and the digest is compared before the game sees anything. Once the file has
// been read the record is replaced, even when a later check fails.
TavSvcsGameProfile::LoadStatus LoadLocked(ServiceState& state, const TavStringT& path)
{
    // A file that is absent is told apart from one that cannot be loaded, as ProfileLoad has
    // nothing to move aside in the first case.
    if (!EnginePathExists(path))
        return TavSvcsGameProfile::kMissing;
    void* data = nullptr;
    uint32_t size = 0;
    if (!TavSvcsCommon::StorageDataLoad(path.CStr(), &data, &size, state.storageKey))
        return TavSvcsGameProfile::kUnreadable;
    state.record = TavSvcsProfileRecord{};
    TavStringT sec;
    TavSvcsGameProfile::LoadStatus status = ReadRecord(static_cast<const char*>(data), size, &state.record, &sec);
    TavSvcsCommon::StorageDataFree(data);
    if (status != TavSvcsGameProfile::kLoaded)
        return status;
    char current[41];
    char older[41];
    TavSvcsGameProfile::ComputeDigest(state.record, state.deviceIdentifier.c_str(), false, current);
    TavSvcsGameProfile::ComputeDigest(state.record, state.deviceIdentifier.c_str(), true, older);
    // Either digest form is accepted: files with the older one load too, and WriteRecordText puts
    // the current form in when the record is next written. A file made with another device
    // identifier matches neither.
    if (!(sec == current) && !(sec == older))
        return TavSvcsGameProfile::kDigestMismatch;
    if (!state.gameProfile)
        return TavSvcsGameProfile::kImportRefused;
    TavDictionary document(MemoryId(), kTavDictionaryObject);
    if (!document.LoadFromString(state.record.gamedata, document.GetRoot()))
        return TavSvcsGameProfile::kNotJSON;
    if (!state.gameProfile->Load(state.record.gamedataVersion, &document, 1))
        return TavSvcsGameProfile::kImportRefused;
    return TavSvcsGameProfile::kLoaded;
}

} // namespace

// Keeps copies of the strings, with null ones mostly turned into empty ones, and derives the
// paths. With folder "base" and product "game" the profile is "base/Profile/game.profile" and its
// good copy adds ".good". A record in memory is dropped, so ProfileLoad comes after this.
void TavSvcsGameProfile::Initialise(const TavSvcsGameProfileSettings& settings)
{
    ServiceState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    state.folder = std::string(settings.gameServicesFolder ? settings.gameServicesFolder : "") + "/Profile";
    state.productName = settings.productName ? settings.productName : "";
    state.storageKey.AssignCString(settings.storageKey ? settings.storageKey : "");
    state.deviceIdentifier = settings.deviceIdentifier ? settings.deviceIdentifier : "";
    state.deviceName = settings.deviceName ? settings.deviceName : "";
    state.profilePath.AssignCString((state.folder + "/" + state.productName + ".profile").c_str());
    state.tokensPath.AssignCString((state.folder + "/" + state.productName + ".profile.tokens").c_str());
    state.goodCopyPath.AssignCString((state.folder + "/" + state.productName + ".profile.good").c_str());
    state.restoredFromGoodCopy = false;
    state.record = TavSvcsProfileRecord{};
    state.servicesKey.AssignCString(settings.servicesKey ? settings.servicesKey : "");
    state.protocolVersion.AssignCString(settings.protocolVersion ? settings.protocolVersion : "1");
    state.clock = settings.clock;
    state.frameSeconds = settings.frameSeconds;
    // Private to the user (0700, parents too) and not backed up.
    TavSvcsCommon::CreatePrivateFolder(state.folder.c_str());
    TavSvcsGameProfileInternal::InitialiseOnline();
}

void TavSvcsGameProfile::Deinitialise()
{
    ServiceState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    state.folder.clear();
    state.productName.clear();
    state.storageKey.Clear();
    state.deviceIdentifier.clear();
    state.deviceName.clear();
    state.profilePath.Clear();
    state.goodCopyPath.Clear();
    state.restoredFromGoodCopy = false;
    state.record = TavSvcsProfileRecord{};
    state.gameProfile = nullptr;
    TavSvcsGameProfileInternal::DeinitialiseOnline();
}

// Only the pointer is kept and nothing here deletes it: the object has to stay alive until another
// one is set or Deinitialise runs.
void TavSvcsGameProfile::SetGameProfile(TavSvcsGameProfileInterface* profile)
{
    std::lock_guard<std::recursive_mutex> lock(State().mutex);
    State().gameProfile = profile;
}

// On failure outStatus tells what was wrong with the main file, not with the good copy. After a
// successful fallback it is overwritten with kLoaded, so TakeRestoredFromGoodCopy is what tells
// the two successes apart.
int32_t TavSvcsGameProfile::ProfileLoad(LoadStatus* outStatus)
{
    ServiceState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    state.restoredFromGoodCopy = false;
    const LoadStatus status = LoadLocked(state, state.profilePath);
    if (outStatus)
        *outStatus = status;
    if (status == kLoaded)
        return 1;
    // The profile is missing or damaged: the last copy that was written and
    // read back takes its place. The damaged file is kept aside first, so
    // that the next save never writes over it.
    if (!EnginePathExists(state.goodCopyPath) || LoadLocked(state, state.goodCopyPath) != kLoaded)
        return 0;
    if (status != kMissing) {
        TavStringT aside;
        if (KeepProfileFileAside(&aside) != 1) {
            TavDebug::Printf("TavSvcsGameProfile: %s (%s) could not be moved aside; the good copy is not used",
                             state.profilePath.CStr(), DescribeLoadStatus(status));
            return 0;
        }
        TavDebug::Printf("TavSvcsGameProfile: %s (%s) is kept as %s; the last good copy %s is loaded",
                         state.profilePath.CStr(), DescribeLoadStatus(status), aside.CStr(),
                         state.goodCopyPath.CStr());
    } else {
        TavDebug::Printf("TavSvcsGameProfile: %s is missing; the last good copy %s is loaded",
                         state.profilePath.CStr(), state.goodCopyPath.CStr());
    }
    state.restoredFromGoodCopy = true;
    if (outStatus)
        *outStatus = kLoaded;
    return 1;
}

// Reads and clears the flag in one locked step, so a restore is reported once. The next
// ProfileLoad clears it too.
bool TavSvcsGameProfile::TakeRestoredFromGoodCopy()
{
    ServiceState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    const bool restored = state.restoredFromGoodCopy;
    state.restoredFromGoodCopy = false;
    return restored;
}

const TavStringT& TavSvcsGameProfile::GetGoodCopyPath()
{
    return State().goodCopyPath;
}

// A value of 1 starts from a blank record, which also resets id and revision; any other value
// exports into the existing record. When the game refuses the export, no file is written.
int32_t TavSvcsGameProfile::ProfileSave(int32_t fresh)
{
    ServiceState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (!TavSvcsGameProfileInternal::ExportLocked(state, fresh == 1 ? 1 : 2))
        return 0;
    return TavSvcsGameProfileInternal::WriteRecordLocked(state) ? 1 : 0;
}

int32_t TavSvcsGameProfile::ProfileWrite()
{
    ServiceState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    return TavSvcsGameProfileInternal::WriteRecordLocked(state) ? 1 : 0;
}

bool TavSvcsGameProfileInternal::ExportLocked(ServiceState& state, int32_t mode)
{
    if (mode == 1)
        state.record = TavSvcsProfileRecord{};
    if (!state.gameProfile)
        return false;
    // A refused export leaves the record's data as it was: the next save
    // still has the last good copy to write.
    TavDictionary document(MemoryId(), kTavDictionaryObject);
    int32_t version = -1;
    if (!state.gameProfile->Save(&version, &document, mode))
        return false;
    state.record.gamedataVersion = version;
    state.record.gamedata.Clear();
    document.WriteToString(&state.record.gamedata, document.GetRoot(), 1);
    state.record.entry.device.AssignCString(state.deviceName.c_str());
    return true;
}

// Writes the main file, reads it back and only then touches the good copy, so a main write that
// went wrong leaves the good copy as it was. The result speaks for the main file: a good copy that
// cannot be written is logged and still gives true.
bool TavSvcsGameProfileInternal::WriteRecordLocked(ServiceState& state)
{
    TavStringT text;
    TavSvcsGameProfile::WriteRecordText(state.record, state.deviceIdentifier.c_str(), true, &text);
    // A record that the file and its good copy already hold is not written
    // again: a save with nothing new (a quit's right after the loading wrote
    // the profile) waits for no disk. Each durable write waits for the disk
    // twice, and the two of them made up much of a quit's time.
    if (HoldsText(state.profilePath, text, state.storageKey) && HoldsText(state.goodCopyPath, text, state.storageKey))
        return true;
    TavSvcsCommon::CreatePrivateFolder(state.folder.c_str());
    if (!TavSvcsCommon::StorageDataSave(state.profilePath.CStr(), text.CStr(), text.GetLength(), state.storageKey)) {
        TavDebug::Printf("TavSvcsGameProfile: could not write %s; the previous file is kept",
                         state.profilePath.CStr());
        return false;
    }
    // Only a file that reads back as written becomes the good copy; the
    // previous good copy stays until then.
    if (!HoldsText(state.profilePath, text, state.storageKey)) {
        TavDebug::Printf("TavSvcsGameProfile: %s does not read back as written; the last good copy is kept",
                         state.profilePath.CStr());
        return false;
    }
    if (!TavSvcsCommon::StorageDataSave(state.goodCopyPath.CStr(), text.CStr(), text.GetLength(), state.storageKey))
        TavDebug::Printf("TavSvcsGameProfile: could not write the good copy %s; the previous one is kept",
                         state.goodCopyPath.CStr());
    return true;
}

// Renames the profile file to the first free name of a numbered row: with ".damaged-1" taken it
// becomes ".damaged-2", and the earlier file keeps its content. Gives 0 when the move fails or the
// names up to 9999 are all taken.
int32_t TavSvcsGameProfile::KeepProfileFileAside(TavStringT* outAsidePath)
{
    ServiceState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    for (int32_t n = 1; n < 10000; ++n) {
        TavStringT aside;
        aside.Printf("%s.damaged-%d", state.profilePath.CStr(), n);
        char resolved[TavFile::kPathCapacity];
        if (!TavFile::ResolvePath(resolved, TavFile::kPathCapacity, aside.CStr()) || !resolved[0])
            return 0;
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(resolved, error)))
            continue;
        if (TavFile::Move(aside.CStr(), state.profilePath.CStr(), 0) != 1)
            return 0;
        if (outAsidePath)
            *outAsidePath = aside;
        return 1;
    }
    return 0;
}

const TavStringT& TavSvcsGameProfile::GetProfilePath()
{
    return State().profilePath;
}

TavSvcsProfileRecord TavSvcsGameProfile::GetRecord()
{
    std::lock_guard<std::recursive_mutex> lock(State().mutex);
    return State().record;
}

void TavSvcsGameProfile::SetRecordForTest(const TavSvcsProfileRecord& record)
{
    std::lock_guard<std::recursive_mutex> lock(State().mutex);
    State().record = record;
}

// Prints the record by hand in a fixed member order. With the digest, "sec" and "lastChangeset"
// follow the game data; ReadRecord requires "sec", so a text made without it cannot be loaded as a
// profile file.
void TavSvcsGameProfile::WriteRecordText(const TavSvcsProfileRecord& record, const char* deviceIdentifier,
                                         bool withDigest, TavStringT* out)
{
    TavStringT text;
    text.AppendCString("{\"id\":");
    AppendInt64(&text, record.entry.id);
    text.AppendCString(",\"username\":");
    AppendEscaped(&text, record.entry.username);
    text.AppendCString(",\"revision\":{\"version\":");
    AppendInt64(&text, record.entry.revisionVersion);
    text.AppendCString(",\"timestamp\":");
    AppendInt64(&text, record.entry.revisionTimestamp);
    text.AppendCString(",\"device\":");
    AppendEscaped(&text, record.entry.device);
    text.AppendCString("},\"gamedataVersion\":");
    AppendInt64(&text, record.gamedataVersion);
    text.AppendCString(",\"gamedata\":");
    // Goes in unescaped because it is JSON text already, and byte for byte because the digest
    // below is taken over the same string.
    text.AppendString(record.gamedata);
    if (withDigest) {
        char hex[41];
        ComputeDigest(record, deviceIdentifier, false, hex);
        text.AppendCString(",\"sec\":\"");
        text.AppendCString(hex);
        text.AppendCString("\",\"lastChangeset\":");
        AppendInt64(&text, record.lastChangeset);
    }
    text.AppendByte('}');
    *out = text;
}

// Digest over the record's own game data; a null device identifier counts as an empty one.
// LoadLocked and WriteRecordText both come through here, so files are written and checked by one
// rule.
void TavSvcsGameProfile::ComputeDigest(const TavSvcsProfileRecord& record, const char* deviceIdentifier,
                                       bool olderForm, char outHex[41])
{
    ComputeDigestOver(deviceIdentifier ? deviceIdentifier : "", record, record.gamedata.CStr(),
                      record.gamedata.GetLength(), olderForm, outHex);
}

// Finds the raw text of a top-level member without building a tree. In {"a":1,"gamedata":{"x":2}}
// a search for gamedata gives offset 18 and length 7. Members of nested objects are not seen,
// since SkipValue jumps over each value whole. The outputs are written only on a match.
int32_t TavSvcsGameProfile::FindMemberText(const char* text, size_t length, const char* name, size_t* outOffset,
                                           size_t* outLength)
{
    const size_t nameLength = std::strlen(name);
    size_t at = SkipSpace(text, length, 0);
    if (at >= length || text[at] != '{')
        return 0;
    at = SkipSpace(text, length, at + 1);
    while (at < length && text[at] == '"') {
        const size_t keyStart = at + 1;
        const size_t keyEnd = SkipString(text, length, at);
        if (!keyEnd)
            return 0;
        // Compares the key without its quotes: in the example keyStart is 8 and keyEnd 17, so the
        // length is 17 - 1 - 8 = 8. Keys are compared as written, so one spelled with escapes does
        // not match.
        const bool match = keyEnd - 1 - keyStart == nameLength && std::memcmp(text + keyStart, name, nameLength) == 0;
        at = SkipSpace(text, length, keyEnd);
        if (at >= length || text[at] != ':')
            return 0;
        at = SkipSpace(text, length, at + 1);
        const size_t valueEnd = SkipValue(text, length, at);
        if (!valueEnd)
            return 0;
        if (match) {
            *outOffset = at;
            *outLength = valueEnd - at;
            return 1;
        }
        at = SkipSpace(text, length, valueEnd);
        if (at < length && text[at] == ',')
            at = SkipSpace(text, length, at + 1);
        else
            return 0;
    }
    return 0;
}

namespace {

// Path of this product's profile under another services folder. It reads the product name from the
// shared state, so callers hold the lock.
void OtherProfilePath(const char* gameServicesFolder, TavStringT* out)
{
    out->Printf("%s%s/%s.profile", gameServicesFolder ? gameServicesFolder : "", "/Profile",
                State().productName.c_str());
}

} // namespace

// Reads a profile from the given folder into a local record, so the live record and the game are
// left alone, and prints it again with a digest made for this device identifier.
int32_t TavSvcsGameProfile::ReadProfileText(const char* gameServicesFolder, TavStringT* out)
{
    ServiceState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    TavStringT path;
    OtherProfilePath(gameServicesFolder, &path);
    void* data = nullptr;
    uint32_t size = 0;
    if (!TavSvcsCommon::StorageDataLoad(path.CStr(), &data, &size, state.storageKey))
        return 0;
    TavSvcsProfileRecord record;
    TavStringT sec;
    const LoadStatus status = ReadRecord(static_cast<const char*>(data), size, &record, &sec);
    TavSvcsCommon::StorageDataFree(data);
    if (status != kLoaded)
        return 0;
    // The game data keeps its stored bytes, so the new digest covers exactly
    // what the text carries.
    record.lastChangeset = -1;
    // The last changeset is part of the digest, so it has to be set before the text is made.
    WriteRecordText(record, state.deviceIdentifier.c_str(), true, out);
    return 1;
}

// Stores the given text as it is and touches neither the live record nor a good copy. The folder
// is created first, as it may not exist yet. The path and storage key are the ones ReadProfileText
// uses, so it can load the file again.
int32_t TavSvcsGameProfile::WriteProfileText(const char* gameServicesFolder, const TavStringT& text)
{
    ServiceState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    TavStringT path;
    OtherProfilePath(gameServicesFolder, &path);
    TavStringT folder;
    folder.Printf("%s/Profile", gameServicesFolder ? gameServicesFolder : "");
    TavSvcsCommon::CreatePrivateFolder(folder.CStr());
    return TavSvcsCommon::StorageDataSave(path.CStr(), text.CStr(), text.GetLength(), state.storageKey) ? 1 : 0;
}
