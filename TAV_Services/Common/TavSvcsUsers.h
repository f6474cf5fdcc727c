#pragma once

// The services' user list: which users have played on this device, each with
// a data folder of its own named by its key, and which of them is active.
//
// The list is the storage data file "users.dir" in the data folder, holding
// one compact JSON document whose members stand in this order in a fresh
// list:
//   {"users":{"1":{"id":"","name":"","src":"unknown"}},"active":"1",
//    "sec":"<40 hex digits>","version":2}
// "sec" is the SHA-1 of "\"version\":2", the "users" member and the "active"
// member, each written compact with its name, followed by the device
// identifier: a list verifies only on the device that wrote it. A version 1
// list (a "upid" per user instead of "id", "name", "src") is migrated when
// read and written as version 2 by the next save.
//
// Entries are never removed: a user who played once keeps its key and its
// folder. A list that cannot be read is never a reason to delete data: the
// unreadable file is moved aside and the list is rebuilt from the user
// folders that exist, so every folder and the profile in it survive.

#include "TavString.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class TavDictionary;

// A user's identity. The source indexes TavSvcsUserSourceName.
struct TavSvcsUser {
    static constexpr int32_t kSourceUnknown = 4;
    TavStringT id;
    TavStringT name;
    int32_t source = kSourceUnknown;
};

// "email", "facebook", "googleplay", "gamecenter", "unknown" for 0 to 4; any
// other index gives "unknown".
const char* TavSvcsUserSourceName(int32_t source);

struct TavSvcsUserListSettings {
    // Engine path of the services' data folder.
    const char* dataFolder = "DOCUMENTS:TavSvcsData";
    // Empty: a plain list (marker 10); otherwise keyed (marker 20). The
    // caller builds it from its settings and the device identifier.
    const char* storageKey = "";
    // Binds "sec" to this device.
    const char* deviceIdentifier = "";
};

// The list in memory and what it decides: the active user, the services
// state it starts in and the active user's folder.
class TavSvcsUserList {
public:
    // Services state: 0 no signed-in user, 4 the active user has an id.
    static constexpr int32_t kStateNoUser = 0;
    static constexpr int32_t kStateConnected = 4;

    explicit TavSvcsUserList(const TavSvcsUserListSettings& settings = {});
    ~TavSvcsUserList();
    TavSvcsUserList(const TavSvcsUserList&) = delete;
    TavSvcsUserList& operator=(const TavSvcsUserList&) = delete;

    const TavSvcsUser& GetActiveUser() const { return m_activeUser; }
    // Engine path "<data folder>/<active key>".
    const TavStringT& GetUserFolder() const { return m_userFolder; }
    int32_t GetState() const { return m_state; }
    const TavStringT& GetActiveKey() const { return m_activeKey; }
    // Engine path of "users.dir".
    const TavStringT& GetListPath() const { return m_listPath; }
    // The document as it would be written (compact JSON).
    void WriteDocument(TavStringT& out) const;

    // Reads and verifies "users.dir", migrates version 1 and takes the active
    // user, the state and the user folder from it. False for a missing file,
    // an unreadable one, text that is not JSON, a missing member, a wrong
    // "sec", an unknown version or an "active" key without an entry; the
    // list in memory is then empty and nothing on disk changed.
    bool Load();
    // The same over the text of a list (the file's content after its marker).
    bool LoadFromText(const char* text, size_t length);
    // With `rebuild`: makes the data folder (0700) if needed, moves a present
    // "users.dir" aside ("users.dir.bad", then ".bad.1", ...) and starts from
    // the default list with one entry for every user folder on disk (keys 1
    // up to the highest folder number, ids empty), entry "1" active, state 0.
    // Nothing is deleted. Always: recomputes "sec" and writes the file (0600).
    // True when the file was written.
    bool Save(bool rebuild);
    // Writes the user into the first entry whose id is empty or the user's
    // (or a new entry with the next key) and makes that entry active; sets
    // the user folder and the active user. Nothing is written: callers follow
    // with Save(false).
    void Activate(const TavSvcsUser& user);

private:
    bool MoveListAside();
    void ResetToDefault(int32_t highestFolderKey);
    void ComputeSec(TavStringT& out) const;
    void SetActiveKey(const TavStringT& key);

    TavStringT m_dataFolder;
    TavStringT m_listPath;
    TavStringT m_storageKey;
    TavStringT m_deviceIdentifier;
    std::unique_ptr<TavDictionary> m_document;
    TavSvcsUser m_activeUser;
    TavStringT m_activeKey;
    TavStringT m_userFolder;
    int32_t m_state = kStateNoUser;
};
