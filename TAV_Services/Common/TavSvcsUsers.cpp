/*
 * Loads, verifies, rebuilds and saves the JSON document that ties each user to a numbered folder.
 * Load passes the stored text to LoadFromText, which accepts it only when the hash, the version
 * and the active entry all hold. Save(true) makes a fresh document from the folders on disk, and
 * Save(false) writes the current one with a new hash. Activate changes only memory and needs a
 * document that was loaded or rebuilt. The active key and the user folder change together through
 * SetActiveKey.
 */
#include "TavSvcsUsers.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavSHA1.h"
#include "TavSvcsCommon.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The position is the source number used in TavSvcsUser, and the text is what the list stores, so
// reordering or renaming would change the meaning of saved lists. "unknown" must stay at
// kSourceUnknown, 4.
constexpr const char* kSourceNames[] = {"email", "facebook", "googleplay", "gamecenter", "unknown"};
// Holds neither "sec" nor "version"; ResetToDefault adds both.
constexpr const char* kDefaultText = R"({"users":{"1":{"id":"","name":"","src":"unknown"}},"active": "1"})";
constexpr int64_t kVersion = 2;
// Far more users than one device ever sees; a folder numbered higher is not
// one of ours and is left alone.
constexpr int32_t kMaxUserKey = 1000;
// Moved-aside lists kept before the oldest name is reused.
constexpr int32_t kMaxAsideNames = 100;

int32_t SourceIndex(const TavStringT& name)
{
    for (int32_t i = 0; i < 5; ++i)
        if (name == kSourceNames[i])
            return i;
    // Not one of ours: treated as a user of unknown source.
    return TavSvcsUser::kSourceUnknown;
}

// Turns an engine path into one std::filesystem can use. A failed or empty resolution gives false
// and leaves `out` untouched.
bool Resolve(const TavStringT& path, std::filesystem::path& out)
{
    char resolved[TavFile::kPathCapacity];
    if (!TavFile::ResolvePath(resolved, TavFile::kPathCapacity, path.CStr()) || !resolved[0])
        return false;
    out = resolved;
    return true;
}

// A positive decimal key without leading zeros ("1", "12"), else 0.
int32_t KeyNumber(const std::string& name)
{
    // Four characters are enough for kMaxUserKey and keep the sum below far from overflow. "12"
    // gives 12, while "012", "1001" and "12a" give 0.
    if (name.empty() || name.size() > 4 || name[0] == '0')
        return 0;
    int32_t value = 0;
    for (const char c : name) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value <= kMaxUserKey ? value : 0;
}

// Adds the member when it is absent, since LoadFromText accepts a version 2 entry without "id",
// "name" or "src".
void SetStringMember(TavDictionary& document, TavDictionaryEntry* object, const char* name, const TavStringT& value)
{
    if (TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(object, name, 1))
        TavDictionaryEntry::SetString(entry, value);
    else
        document.AddString(object, name, value);
}

} // namespace

const char* TavSvcsUserSourceName(int32_t source)
{
    // The range test comes before the table access, so a negative index also ends at "unknown".
    return source >= 0 && source < 5 ? kSourceNames[source] : kSourceNames[TavSvcsUser::kSourceUnknown];
}

TavSvcsUserList::TavSvcsUserList(const TavSvcsUserListSettings& settings)
    : m_document(std::make_unique<TavDictionary>())
{
    m_dataFolder.AssignCString(settings.dataFolder ? settings.dataFolder : "");
    m_listPath.Printf("%s/%s", m_dataFolder.CStr(), "users.dir");
    m_storageKey.AssignCString(settings.storageKey ? settings.storageKey : "");
    m_deviceIdentifier.AssignCString(settings.deviceIdentifier ? settings.deviceIdentifier : "");
    // Until a list is loaded or rebuilt, the folder is that of key 1.
    m_userFolder.Printf("%s/1", m_dataFolder.CStr());
}

TavSvcsUserList::~TavSvcsUserList() = default;

void TavSvcsUserList::WriteDocument(TavStringT& out) const
{
    out.Clear();
    m_document->WriteToString(&out, nullptr, 1);
}

// The members are taken in this fixed order, whatever their order in the document; another order
// would give another hash and reject every saved list. "sec" is left out, so storing the hash does
// not change what it covers.
void TavSvcsUserList::ComputeSec(TavStringT& out) const
{
    const TavDictionaryEntry* root = m_document->GetRoot();
    TavStringT text;
    for (const char* name : {"version", "users", "active"})
        if (const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(root, name, 1))
            TavDictionaryEntry::Write(entry, &text, 0, 1);
    text.AppendString(m_deviceIdentifier);
    TavSHA1::ComputeHexString(out, text.CStr(), text.GetLength());
}

// Sets key and folder as a pair, so that the folder path always ends in the active key.
void TavSvcsUserList::SetActiveKey(const TavStringT& key)
{
    m_activeKey = key;
    m_userFolder.Printf("%s/%s", m_dataFolder.CStr(), key.CStr());
}

bool TavSvcsUserList::Load()
{
    // Cleared before reading, so a failed read leaves no earlier list behind for Activate or Save
    // to work on.
    m_document->Clear();
    void* data = nullptr;
    uint32_t size = 0;
    if (!TavSvcsCommon::StorageDataLoad(m_listPath.CStr(), &data, &size, m_storageKey))
        return false;
    const bool ok = LoadFromText(static_cast<const char*>(data), size);
    // The parser is done with the buffer here, so it is released whether or not the list was
    // accepted.
    TavSvcsCommon::StorageDataFree(data);
    return ok;
}

bool TavSvcsUserList::LoadFromText(const char* text, size_t length)
{
    m_document->Clear();
    TavDictionary& document = *m_document;
    if (!text || document.LoadFromString(text, length, nullptr) != 1 ||
        document.GetRoot()->type != kTavDictionaryObject) {
        document.Clear();
        return false;
    }
    TavDictionaryEntry* root = document.GetRoot();
    TavDictionaryEntry* active = TavDictionaryEntry::GetEntry(root, "active", 1);
    TavDictionaryEntry* users = TavDictionaryEntry::GetEntry(root, "users", 1);
    TavDictionaryEntry* version = TavDictionaryEntry::GetEntry(root, "version", 1);
    TavDictionaryEntry* sec = TavDictionaryEntry::GetEntry(root, "sec", 1);
    TavStringT stored;
    TavStringT expected;
    TavStringT activeKey;
    // All four members must be present, "users" must be an object, and "sec" and "active" must be
    // readable as strings before the hash is worth computing.
    bool ok = active && users && version && sec && TavDictionaryEntry::GetString(sec, &stored) == 1 &&
              users->type == kTavDictionaryObject && TavDictionaryEntry::GetString(active, &activeKey) == 1;
    if (ok) {
        // Must run before the migration below, which rewrites "users" and "version" and so would
        // no longer match the stored hash.
        ComputeSec(expected);
        // Lengths are compared first, so memcmp never reads past the shorter string.
        ok = stored.GetLength() == expected.GetLength() &&
             std::memcmp(stored.CStr(), expected.CStr(), expected.GetLength()) == 0;
    }
    int64_t versionNumber = 0;
    if (ok) {
        // The number may have been parsed as an integer or a float; a float loses its fraction, so
        // 2.0 counts as 2.
        if (version->type == kTavDictionaryInt)
            versionNumber = version->intValue;
        else if (version->type == kTavDictionaryFloat)
            versionNumber = static_cast<int64_t>(version->floatValue);
        else
            ok = false;
        ok = ok && (versionNumber == 1 || versionNumber == kVersion);
    }
    if (ok && versionNumber == 1) {
        // Each old entry keeps its key; its "upid" becomes the id.
        for (TavDictionaryEntry* user = TavDictionaryEntry::GetEntryByIndex(users, 0); user;
             user = TavDictionaryEntry::GetNext(user)) {
            // Copied out before the entry is cleared, as clearing drops the "upid" member. An
            // entry without one gets an empty id.
            TavStringT upid;
            TavDictionaryEntry* upidEntry = TavDictionaryEntry::GetEntry(user, "upid", 1);
            if (upidEntry)
                TavDictionaryEntry::GetString(upidEntry, &upid);
            // One entry that is not an object rejects the whole list.
            if (user->type != kTavDictionaryObject) {
                ok = false;
                break;
            }
            TavDictionaryEntry::Clear(user);
            document.AddString(user, "id", upid);
            document.AddString(user, "name", TavStringT());
            document.AddStringUtf8(user, "src", "unknown");
        }
        // "sec" still holds the version 1 hash after this; Save replaces it before writing.
        TavDictionaryEntry::Clear(version);
        version->type = kTavDictionaryInt;
        version->intValue = kVersion;
    }
    // Looked up after the migration, so lists of both versions are read through the same "id",
    // "name" and "src" members.
    const TavDictionaryEntry* entry = ok ? TavDictionaryEntry::GetEntryByString(users, activeKey, 1) : nullptr;
    TavSvcsUser user;
    if (entry && entry->type == kTavDictionaryObject) {
        TavStringT source;
        const TavDictionaryEntry* idEntry = TavDictionaryEntry::GetEntry(entry, "id", 1);
        const TavDictionaryEntry* nameEntry = TavDictionaryEntry::GetEntry(entry, "name", 1);
        const TavDictionaryEntry* srcEntry = TavDictionaryEntry::GetEntry(entry, "src", 1);
        if (idEntry)
            TavDictionaryEntry::GetString(idEntry, &user.id);
        if (nameEntry)
            TavDictionaryEntry::GetString(nameEntry, &user.name);
        if (srcEntry)
            TavDictionaryEntry::GetString(srcEntry, &source);
        user.source = SourceIndex(source);
    } else {
        ok = false;
    }
    // The key names a folder: only a plain decimal key is one of ours.
    ok = ok && KeyNumber(activeKey.CStr()) > 0;
    if (!ok) {
        document.Clear();
        return false;
    }
    // The members are set only once every check has passed. A rejected list therefore empties the
    // document but leaves the previous active user, state and folder in place.
    m_activeUser = user;
    m_state = user.id.IsEmpty() ? kStateNoUser : kStateConnected;
    SetActiveKey(activeKey);
    return true;
}

// True means the list path is free to write: either no file was there or it has been renamed.
// False makes Save stop before it writes.
bool TavSvcsUserList::MoveListAside()
{
    std::filesystem::path list;
    if (!Resolve(m_listPath, list))
        return false;
    std::error_code error;
    // A missing file is success, but a failed check is not, because a list might still be there.
    if (!std::filesystem::exists(list, error))
        return !error;
    for (int32_t i = 0; i < kMaxAsideNames; ++i) {
        std::filesystem::path aside = list;
        // The names tried are "users.dir.bad", then "users.dir.bad.1" up to "users.dir.bad.99";
        // the first free one is used, so lists kept earlier are not overwritten.
        aside += i == 0 ? std::string(".bad") : ".bad." + std::to_string(i);
        if (std::filesystem::exists(aside, error))
            continue;
        std::filesystem::rename(list, aside, error);
        if (error) {
            TavDebug::Printf("TavSvcsUsers: could not move %s aside: %s", list.c_str(), error.message().c_str());
            return false;
        }
        TavDebug::Printf("TavSvcsUsers: unreadable user list kept as %s", aside.c_str());
        return true;
    }
    TavDebug::Printf("TavSvcsUsers: %d unreadable user lists already kept; %s left in place", kMaxAsideNames,
                     list.c_str());
    // With all 100 names taken the list stays where it is and the rebuild fails.
    return false;
}

void TavSvcsUserList::ResetToDefault(int32_t highestFolderKey)
{
    TavDictionary& document = *m_document;
    document.Clear();
    document.LoadFromString(kDefaultText, std::strlen(kDefaultText), nullptr);
    TavDictionaryEntry* root = document.GetRoot();
    // Left empty as a placeholder: Save fills an existing "sec" and refuses a document without
    // one.
    document.AddString(root, "sec", TavStringT());
    document.AddInt64(root, "version", kVersion);
    TavDictionaryEntry* users = TavDictionaryEntry::GetEntry(root, "users", 1);
    // Key 1 comes with the default text, so this starts at 2. A highest key of 3 gives the entries
    // "1", "2" and "3"; a value of 1 adds nothing.
    for (int32_t key = 2; key <= highestFolderKey; ++key) {
        char name[16];
        std::snprintf(name, sizeof name, "%d", key);
        TavDictionaryEntry* entry = document.AddObject(users, name);
        document.AddString(entry, "id", TavStringT());
        document.AddString(entry, "name", TavStringT());
        document.AddStringUtf8(entry, "src", "unknown");
    }
    m_activeUser = TavSvcsUser{};
    m_state = kStateNoUser;
    SetActiveKey(TavStringT("1"));
}

bool TavSvcsUserList::Save(bool rebuild)
{
    if (rebuild) {
        std::filesystem::path folder;
        if (!Resolve(m_dataFolder, folder))
            return false;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error || !std::filesystem::is_directory(folder, error))
            return false;
        ::chmod(folder.c_str(), 0700);
        TavFile::SetDoNotBackUp(folder.c_str());
        // Has to come before the new list is written to the same path. If the old file cannot be
        // moved, the save ends here and that file is kept.
        if (!MoveListAside())
            return false;
        // Every numbered folder is a user's data: give each an entry, and
        // fill the gaps so a new user's key never lands on an existing folder.
        int32_t highest = 1;
        // Names that KeyNumber rejects count as 0 and change nothing. Folders "1", "4" and "cache"
        // give 4, so entries 1 to 4 are made, with 2 and 3 as fillers.
        for (const auto& item : std::filesystem::directory_iterator(folder, error))
            if (item.is_directory(error))
                highest = std::max(highest, KeyNumber(item.path().filename().string()));
        ResetToDefault(highest);
    }
    TavDictionaryEntry* root = m_document->GetRoot();
    TavDictionaryEntry* sec = TavDictionaryEntry::GetEntry(root, "sec", 1);
    // A document emptied by a failed load has no "sec", so Save(false) cannot overwrite the file
    // on disk with an empty list.
    if (!sec)
        return false;
    TavStringT hash;
    // Computed after all changes to the document and just before it is written, so that the next
    // Load finds a matching hash.
    ComputeSec(hash);
    TavDictionaryEntry::SetString(sec, hash);
    TavStringT text;
    WriteDocument(text);
    return TavSvcsCommon::StorageDataSave(m_listPath.CStr(), text.CStr(), text.GetLength(), m_storageKey);
}

// Reuses or adds an entry for the user and points "active" at it. m_state is not changed here;
// loading and rebuilding set it.
void TavSvcsUserList::Activate(const TavSvcsUser& user)
{
    TavDictionary& document = *m_document;
    TavDictionaryEntry* root = document.GetRoot();
    TavDictionaryEntry* users = TavDictionaryEntry::GetEntry(root, "users", 1);
    TavDictionaryEntry* active = TavDictionaryEntry::GetEntry(root, "active", 1);
    if (!users || !active) {
        // Only a list that loaded or was rebuilt can take a user.
        TavDebug::Printf("TavSvcsUsers: no user list to activate a user in");
        return;
    }
    TavDictionaryEntry* taken = nullptr;
    int32_t count = 0;
    int32_t highestKey = 0;
    for (TavDictionaryEntry* entry = TavDictionaryEntry::GetEntryByIndex(users, 0); entry;
         entry = TavDictionaryEntry::GetNext(entry), ++count) {
        highestKey = std::max(highestKey, KeyNumber(entry->name.CStr()));
        // Once an entry is taken the rest need no look. Entries that are not objects cannot be
        // taken, but their keys still count towards the next free one.
        if (taken || entry->type != kTavDictionaryObject)
            continue;
        TavStringT id;
        const TavDictionaryEntry* idEntry = TavDictionaryEntry::GetEntry(entry, "id", 1);
        if (idEntry)
            TavDictionaryEntry::GetString(idEntry, &id);
        // The first match in document order wins. After a rebuild every id is empty, so the first
        // user activated gets entry "1" and its folder.
        if (id.IsEmpty() || (id.GetLength() == user.id.GetLength() &&
                             std::memcmp(id.CStr(), user.id.CStr(), id.GetLength()) == 0))
            taken = entry;
    }
    if (!taken) {
        // The next key after the entries, and never the key of an existing
        // entry, whose folder holds another user's data.
        char name[16];
        // Entries "1" and "5" give max(2, 5) + 1, so the new key is "6"; the count alone would
        // give "3".
        std::snprintf(name, sizeof name, "%d", std::max(count, highestKey) + 1);
        taken = document.AddObject(users, name);
    }
    // An entry with an empty id is claimed for the user here; one that already has the user's id
    // gets its name and source refreshed.
    SetStringMember(document, taken, "id", user.id);
    SetStringMember(document, taken, "name", user.name);
    SetStringMember(document, taken, "src", TavStringT(TavSvcsUserSourceName(user.source)));
    // The document's "active" member and the key and folder in memory must name the same entry, or
    // the next load would open another user's folder.
    TavDictionaryEntry::SetString(active, taken->name);
    SetActiveKey(taken->name);
    m_activeUser = user;
}
