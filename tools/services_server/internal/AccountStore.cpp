#include "internal/AccountStore.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav_services_server {

namespace {

constexpr int kSchemaVersion = 1;

// One prepared statement, finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            m_statement = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return m_statement != nullptr; }
    Statement& Bind(int index, const std::string& text)
    {
        if (m_statement)
            sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, int64_t value)
    {
        if (m_statement)
            sqlite3_bind_int64(m_statement, index, value);
        return *this;
    }
    // True while rows come; Done() tells a clean end from an error.
    bool Step()
    {
        if (!m_statement)
            return false;
        m_last = sqlite3_step(m_statement);
        return m_last == SQLITE_ROW;
    }
    bool Done() const { return m_last == SQLITE_DONE; }
    bool Run()
    {
        while (Step()) {
        }
        return Done();
    }
    int Type(int column) const { return sqlite3_column_type(m_statement, column); }
    int64_t Integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    std::string Text(int column) const
    {
        const unsigned char* text = sqlite3_column_text(m_statement, column);
        const int size = sqlite3_column_bytes(m_statement, column);
        return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : std::string();
    }

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_last = SQLITE_OK;
};

// A row's column as text or integer, noting a column of another type.
struct RowReader {
    const Statement& row;
    bool ok = true;
    std::string Text(int column)
    {
        ok = ok && row.Type(column) == SQLITE_TEXT;
        return row.Text(column);
    }
    int64_t Integer(int column)
    {
        ok = ok && row.Type(column) == SQLITE_INTEGER;
        return row.Integer(column);
    }
};

constexpr const char* kProfileColumns =
    "id, core_id, username, version, timestamp, device, gamedata_version, gamedata";

std::optional<StoredProfile> ReadProfile(const Statement& statement)
{
    RowReader reader{statement};
    ProfileRow row;
    row.id = reader.Integer(0);
    row.coreId = reader.Text(1);
    row.username = reader.Text(2);
    row.version = reader.Integer(3);
    row.timestamp = reader.Integer(4);
    row.device = reader.Text(5);
    row.gamedataVersion = reader.Integer(6);
    row.gamedata = reader.Text(7);
    if (!reader.ok)
        return std::nullopt;
    return CheckProfileRow(row);
}

} // namespace

std::optional<StoredProfile> CheckProfileRow(const ProfileRow& row)
{
    if (row.id < 0 || row.coreId.empty() || row.version < 0)
        return std::nullopt;
    const nlohmann::json data = nlohmann::json::parse(row.gamedata, nullptr, false);
    if (!data.is_object())
        return std::nullopt;
    StoredProfile profile;
    profile.id = row.id;
    profile.coreId = row.coreId;
    profile.username = row.username;
    profile.version = row.version;
    profile.timestamp = row.timestamp;
    profile.device = row.device;
    profile.gamedataVersion = row.gamedataVersion;
    profile.gamedata = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return profile;
}

AccountStore::~AccountStore()
{
    Close();
}

bool AccountStore::Open(const std::string& folder, std::string& outError)
{
    Close();
    std::string path = ":memory:";
    if (!folder.empty()) {
        path = folder + "/services.db";
        // Made private before SQLite opens it: it holds every player's data.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            outError = "cannot open " + path;
            return false;
        }
        const bool privateFile = ::fchmod(fd, 0600) == 0;
        ::close(fd);
        if (!privateFile) {
            outError = "cannot make " + path + " private";
            return false;
        }
    }
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        outError = "cannot open " + path + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
        Close();
        return false;
    }
    sqlite3_busy_timeout(m_db, 2000);
    // The write-ahead log with a sync at each commit: a commit that
    // returned survives a kill and a power cut.
    const bool ready = Execute("PRAGMA journal_mode=WAL") && Execute("PRAGMA synchronous=FULL") &&
                       Execute("PRAGMA foreign_keys=ON") &&
                       Execute("CREATE TABLE IF NOT EXISTS accounts("
                               "core_id TEXT PRIMARY KEY NOT NULL, player TEXT UNIQUE, product TEXT NOT NULL)") &&
                       Execute("CREATE TABLE IF NOT EXISTS devices("
                               "core_id TEXT NOT NULL REFERENCES accounts(core_id), client_id TEXT NOT NULL, "
                               "PRIMARY KEY(core_id, client_id))") &&
                       Execute("CREATE TABLE IF NOT EXISTS profiles("
                               "id INTEGER PRIMARY KEY NOT NULL, core_id TEXT NOT NULL REFERENCES accounts(core_id), "
                               "username TEXT NOT NULL, version INTEGER NOT NULL, timestamp INTEGER NOT NULL, "
                               "device TEXT NOT NULL, gamedata_version INTEGER NOT NULL, gamedata TEXT NOT NULL)") &&
                       Execute("CREATE INDEX IF NOT EXISTS profiles_by_core ON profiles(core_id)") &&
                       Execute("CREATE TABLE IF NOT EXISTS changesets("
                               "profile_id INTEGER NOT NULL, id INTEGER NOT NULL, document TEXT NOT NULL, "
                               "PRIMARY KEY(profile_id, id))");
    if (!ready) {
        outError = path + " is not a services database: " + sqlite3_errmsg(m_db);
        Close();
        return false;
    }
    Statement version(m_db, "PRAGMA user_version");
    const int64_t stored = version.Step() ? version.Integer(0) : -1;
    if (stored == 0) {
        Execute(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
    } else if (stored != kSchemaVersion) {
        outError = path + " has schema " + std::to_string(stored) + ", not " + std::to_string(kSchemaVersion);
        Close();
        return false;
    }
    return true;
}

void AccountStore::Close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool AccountStore::Execute(const char* sql)
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<Account> AccountStore::FindAccount(const std::string& coreId)
{
    Statement statement(m_db, "SELECT core_id, ifnull(player, ''), product FROM accounts WHERE core_id = ?");
    statement.Bind(1, coreId);
    if (!statement.Step())
        return std::nullopt;
    return Account{statement.Text(0), statement.Text(1), statement.Text(2)};
}

std::optional<std::string> AccountStore::FindPlayerAccount(const std::string& player)
{
    Statement statement(m_db, "SELECT core_id FROM accounts WHERE player = ?");
    statement.Bind(1, player);
    if (!statement.Step())
        return std::nullopt;
    return statement.Text(0);
}

bool AccountStore::HoldsAccount(const std::string& coreId, const std::string& clientId)
{
    Statement statement(m_db, "SELECT 1 FROM devices WHERE core_id = ? AND client_id = ?");
    statement.Bind(1, coreId).Bind(2, clientId);
    return statement.Step();
}

bool AccountStore::CreateAccount(const Account& account, const std::string& clientId)
{
    if (!Execute("BEGIN IMMEDIATE"))
        return false;
    Statement insert(m_db, "INSERT INTO accounts(core_id, player, product) VALUES(?, nullif(?, ''), ?)");
    insert.Bind(1, account.coreId).Bind(2, account.player).Bind(3, account.product);
    Statement device(m_db, "INSERT OR IGNORE INTO devices(core_id, client_id) VALUES(?, ?)");
    device.Bind(1, account.coreId).Bind(2, clientId);
    if (insert.Run() && device.Run() && Execute("COMMIT"))
        return true;
    Execute("ROLLBACK");
    return false;
}

bool AccountStore::GiveToPlayer(const std::string& coreId, const std::string& player)
{
    Statement statement(m_db, "UPDATE accounts SET player = ? WHERE core_id = ? AND player IS NULL");
    statement.Bind(1, player).Bind(2, coreId);
    return statement.Run() && sqlite3_changes(m_db) == 1;
}

bool AccountStore::AddDevice(const std::string& coreId, const std::string& clientId)
{
    Statement statement(m_db, "INSERT OR IGNORE INTO devices(core_id, client_id) VALUES(?, ?)");
    statement.Bind(1, coreId).Bind(2, clientId);
    return statement.Run();
}

std::vector<StoredProfile> AccountStore::ProfilesOf(const std::string& coreId)
{
    std::vector<StoredProfile> profiles;
    Statement statement(m_db, (std::string("SELECT ") + kProfileColumns +
                               " FROM profiles WHERE core_id = ? ORDER BY rowid").c_str());
    statement.Bind(1, coreId);
    while (statement.Step())
        if (auto profile = ReadProfile(statement))
            profiles.push_back(std::move(*profile));
    return profiles;
}

std::optional<StoredProfile> AccountStore::FindProfile(int64_t id)
{
    Statement statement(m_db, (std::string("SELECT ") + kProfileColumns + " FROM profiles WHERE id = ?").c_str());
    statement.Bind(1, id);
    if (!statement.Step())
        return std::nullopt;
    return ReadProfile(statement);
}

bool AccountStore::PutProfile(const StoredProfile& profile)
{
    Statement statement(m_db, (std::string("INSERT OR REPLACE INTO profiles(") + kProfileColumns +
                               ") VALUES(?, ?, ?, ?, ?, ?, ?, ?)").c_str());
    statement.Bind(1, profile.id)
        .Bind(2, profile.coreId)
        .Bind(3, profile.username)
        .Bind(4, profile.version)
        .Bind(5, profile.timestamp)
        .Bind(6, profile.device)
        .Bind(7, profile.gamedataVersion)
        .Bind(8, profile.gamedata);
    return statement.Run();
}

std::vector<std::string> AccountStore::ChangesetsAfter(int64_t profileId, int64_t after)
{
    std::vector<std::string> changesets;
    Statement statement(m_db, "SELECT document FROM changesets WHERE profile_id = ? AND id > ? ORDER BY id");
    statement.Bind(1, profileId).Bind(2, after);
    while (statement.Step()) {
        const nlohmann::json changeset = nlohmann::json::parse(statement.Text(0), nullptr, false);
        if (changeset.is_object())
            changesets.push_back(changeset.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    return changesets;
}

bool AccountStore::AddChangeset(int64_t profileId, int64_t changesetId, const std::string& json)
{
    Statement statement(m_db, "INSERT OR REPLACE INTO changesets(profile_id, id, document) VALUES(?, ?, ?)");
    statement.Bind(1, profileId).Bind(2, changesetId).Bind(3, json);
    return statement.Run();
}

} // namespace tav_services_server
