#pragma once
#ifndef TAV_INTERNALS_TavServicesServer
#error "AccountStore.h is internal to the services server"
#endif

// What the services server keeps: the accounts the portal hands out (a core
// id, the player who owns it when one signed in, and the devices that hold
// it), each account's profiles with their revisions, and the changesets
// queued for a profile. SQLite in "<data folder>/services.db" (memory only
// without a folder); every write is one transaction, committed (and synced)
// before the caller answers, so a reply the server sent is never lost by a
// kill.
//
// Not thread safe: the server calls it under its own lock.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace tav_services_server {

struct Account {
    std::string coreId;
    // "" while anonymous; else "<source>:<player id>".
    std::string player;
    // The product name of the sign-in: the request hash covers it.
    std::string product;
};

// One profile as stored: its head, its revision and the game data (compact
// JSON text of an object).
struct StoredProfile {
    int64_t id = -1;
    std::string coreId;
    std::string username;
    int64_t version = 0;
    int64_t timestamp = 0;
    std::string device;
    int64_t gamedataVersion = -1;
    std::string gamedata = "{}";
};

// A profile row as read back, refused when a column has the wrong type or
// the game data is not a JSON object (a damaged or foreign database).
struct ProfileRow {
    int64_t id = 0;
    std::string coreId;
    std::string username;
    int64_t version = 0;
    int64_t timestamp = 0;
    std::string device;
    int64_t gamedataVersion = 0;
    std::string gamedata;
};
std::optional<StoredProfile> CheckProfileRow(const ProfileRow& row);

class AccountStore {
public:
    AccountStore() = default;
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // Opens (or creates, 0600) the database in `folder` ("" : in memory).
    // False with `outError` set when it cannot be opened or is not ours.
    bool Open(const std::string& folder, std::string& outError);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }

    std::optional<Account> FindAccount(const std::string& coreId);
    // The core id a player owns, if any.
    std::optional<std::string> FindPlayerAccount(const std::string& player);
    bool HoldsAccount(const std::string& coreId, const std::string& clientId);
    // A new account held by one device; false on a write failure.
    bool CreateAccount(const Account& account, const std::string& clientId);
    // An anonymous account becomes the player's.
    bool GiveToPlayer(const std::string& coreId, const std::string& player);
    bool AddDevice(const std::string& coreId, const std::string& clientId);

    std::vector<StoredProfile> ProfilesOf(const std::string& coreId);
    std::optional<StoredProfile> FindProfile(int64_t id);
    // Inserts or replaces (by id).
    bool PutProfile(const StoredProfile& profile);

    // The changesets (JSON object texts) of a profile whose "id" is above
    // `after`, oldest first.
    std::vector<std::string> ChangesetsAfter(int64_t profileId, int64_t after);
    bool AddChangeset(int64_t profileId, int64_t changesetId, const std::string& json);

private:
    bool Execute(const char* sql);

    sqlite3* m_db = nullptr;
};

} // namespace tav_services_server
