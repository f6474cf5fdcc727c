#pragma once

// The services stand-in: a small server on 127.0.0.1 that speaks the online
// services' protocol (the portal, the error log and the trusted time), so
// the client can be run and tested without the real services. HTTP, or
// HTTPS with a given certificate and key.
//
// What it stores (the accounts the portal hands out, the devices holding
// them, profiles with their revisions, changesets) lives in a database in the
// data folder (internal/AccountStore.h), so a restart or a kill loses nothing
// it answered. The portal's core id is the only secret the protocol carries
// back after sign-in, so it is random and every game request must carry one
// the portal issued, with its hash; an account's data answers only its own
// core id.
//
// Connections come in through one event loop (internal/FrontDoor.h) that
// reads each whole request within a deadline and caps connections per
// address before a handler thread sees it. Requests are logged in memory (the
// latest, for tests) and, without secrets or game data, in "requests.log"
// (mode 0600, rotated by size). A test scripts each endpoint: a status, a
// reply code, a raw body, a truncated body, a slow drip, a huge body, a
// connection dropped after the headers, or a stall that lasts until the
// server stops.
//
// Request bodies are read by the handlers themselves (at most 1 MB) and
// parsed as forms here: the library's own form parser refuses bodies over
// 8 KB.

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
class ContentReader;
struct Response;
}

typedef struct ssl_ctx_st SSL_CTX;

namespace tav_services_server {

class AccountStore;
class ContentService;
class FrontDoor;
struct Account;

// Endpoint names for Script: "portal" (POST /quillo/portal.php), "log"
// (POST /log), "time" (GET /time).
struct EndpointScript {
    int status = 200;
    // "responseCode" of the generated reply.
    int responseCode = 0;
    // Sent instead of the generated reply.
    std::optional<std::string> body;
    // Sends only the first bytes of the body (the length header says the
    // whole), then closes.
    std::optional<size_t> truncateAt;
    // Sends the body this many bytes a second (0: at once).
    int dripBytesPerSecond = 0;
    // Sends a body of this many bytes ('x') instead.
    size_t hugeSize = 0;
    bool dropAfterHeaders = false;
    // Sends nothing until the server stops.
    bool stall = false;
    // Extra top-level members merged into the generated portal reply
    // (a JSON object text), e.g. {"urls":[]}.
    std::string replyPatch;
};

struct LoggedRequest {
    std::string method;
    std::string path;
    std::string body;
    std::map<std::string, std::string> form;
};

struct ServerSettings {
    // Holds "services.db" and "requests.log"; empty: memory only.
    std::string dataFolder;
    // HTTPS when both are given (PEM files).
    std::string certFile;
    std::string keyFile;
    // Checks every request's securityHash when not empty (a wrong portal
    // hash answers responseCode 7, any other request HTTP 403). The program
    // refuses to start without one.
    std::string servicesKey;
    // Hosts the generated "urls" point at; empty: this server.
    std::string urlBase;
    // From a request's first byte to the end of its body.
    int requestDeadlineMilliseconds = 10000;
    int maxConnectionsPerAddress = 64;
    int maxConnections = 2048;
    // A request whose "clientUtc" is further than this from the server's
    // clock is refused (0: no window).
    int64_t clockWindowSeconds = 48 * 3600;
    // A device that signs in as a player whose account other devices hold is
    // handed that account. The sign-in proves nothing of the player id, so
    // this lets anyone who knows a player's id into their data: off, such a
    // sign-in is refused.
    bool playersJoinNewDevices = false;
    // "requests.log" is rotated at this size, keeping this many old ones.
    size_t logMaxBytes = 1024 * 1024;
    int logKeptFiles = 2;
};

class ServicesServer {
public:
    ServicesServer();
    ~ServicesServer();
    ServicesServer(const ServicesServer&) = delete;
    ServicesServer& operator=(const ServicesServer&) = delete;

    // Binds a free port on 127.0.0.1 (or `port` when not 0), serves on a
    // thread and waits (at most 5 s) until it runs. False, with nothing
    // left running, when it cannot bind or start.
    bool Start(const ServerSettings& settings, int port = 0);
    // Ends stalls and drips, stops the server and joins its thread.
    void Stop();
    bool IsRunning() const;
    int GetPort() const { return m_port; }
    // "http://127.0.0.1:<port>" or "https://...".
    std::string GetBaseURL() const;
    std::string GetPortalURL() const { return GetBaseURL() + "/quillo/portal.php"; }

    void Script(const std::string& endpoint, const EndpointScript& script);
    void ClearScripts();
    // The latest requests, oldest first (at most 512 and 8 MB of them).
    std::vector<LoggedRequest> GetRequests() const;
    // Every request to a path since the start (for up to 256 paths).
    size_t CountRequests(const std::string& path) const;

    // The online settings file for a client of this server (mode 0600).
    bool WriteSettings(const std::string& path, const std::string& servicesKey, const std::string& storageKey,
                       const std::string& caFile) const;

    // The downloadable content endpoint (ContentService.h); its key pair and
    // salts are made or loaded at the first Start.
    ContentService& Content() { return *m_content; }

    // Signs in as the portal would for a device ("" player: anonymous) and
    // gives the core id ("" when refused), as another device would.
    std::string SignIn(const std::string& clientId, const std::string& playerId,
                       const std::string& productName = "Tumbo");

    // Decodes an application/x-www-form-urlencoded body.
    static std::map<std::string, std::string> ParseForm(const std::string& body);
    // The same, every pair in order (a repeated name kept each time).
    static std::vector<std::pair<std::string, std::string>> ParseFormPairs(const std::string& body);
    // The portal request's expected securityHash (SHA-1 hex of core id,
    // client id, player id, MAC, product name and key).
    static std::string PortalHash(const std::map<std::string, std::string>& form, const std::string& key);
    // Every other request's securityHash (SHA-1 hex of core id, product name
    // and key).
    static std::string RequestHash(const std::string& coreId, const std::string& productName, const std::string& key);

    // The game services' profile and metadata endpoints
    // (ServicesGameEndpoints.cpp): "profile" (POST /game/profile.php) keeps
    // profiles per core id with revisions and pending changesets; "meta"
    // (POST /game/meta.php) answers sections from "<dataFolder>/metadata/
    // <name>.json". Replies with data are signed with the reply hash.
    // A profile as the server stores it: {"id","username","revision",
    // "gamedataVersion","gamedata"} (JSON text); "" when none.
    std::string GetStoredProfile(const std::string& coreId, int64_t profileId) const;
    // Stores (or replaces) a profile for a core id, as another device would
    // (an unknown core id becomes an anonymous account).
    void PutStoredProfile(const std::string& coreId, const std::string& profileJson);
    // Queues a changeset (JSON object text) for a profile.
    void AddProfileChangeset(int64_t profileId, const std::string& changesetJson);
    // The "pollFrequency" of getChanges replies (-1: none).
    void SetProfilePollFrequency(int seconds);
    // The "metaVersion" of meta.php replies ("" leaves it out).
    void SetMetaVersion(const std::string& version);

    // The shop and metrics endpoints (ServicesShopMetricsEndpoints.cpp):
    // "shop" (POST /game/shop.php) answers the catalogue object in
    // "<dataFolder>/shop/shop.json" byte for byte, signed with the reply hash
    // over those bytes, or 606 when its "updatetime" is not newer than the
    // request's lastUpdate (or there is no catalogue); "metrics" (POST
    // /metrics) inflates a gzip body, keeps each request's decoded "events"
    // value and answers the script's responseCode (21 with
    // "dataReceived":true).
    // The "shopVersion" of shop.php replies ("" leaves it out).
    void SetShopVersion(const std::string& version);
    // The decoded "events" values received, oldest first.
    std::vector<std::string> GetMetricsEvents() const;
    // The whole decoded metrics request bodies, oldest first.
    std::vector<std::string> GetMetricsBodies() const;
    // "group" (POST /game/group.php): "get_messages" answers the messages
    // set here (a JSON array text) and "message_polling_interval" "30000";
    // every other operation answers the script's responseCode alone.
    void SetGroupMessages(const std::string& messagesJson);
    // "friends" (POST /game/friends_get.php, friends_update.php,
    // friends_remove.php, user_find.php, facebook_users.php,
    // gamecenter_users.php): the lists answer the friends set here (a JSON
    // array text), a search the ids set here, a lookup no profiles.
    void SetFriends(const std::string& friendsJson);
    void SetFriendSearchResults(const std::string& idsJson);
    // "leaderboard" (POST /game/leaderboard.php, gzip body): a write
    // answers each leaderboard with responseCode 0 and temporary rank 3, or
    // 5 for the names refused here; a read answers each asked leaderboard
    // with the entries set here (a JSON array text). Both carry the time
    // stamp set here.
    void SetLeaderboardReplies(int64_t timestamp, const std::vector<std::string>& refused,
                               const std::string& entriesJson);

private:
    using AnswerFn = std::function<void(const std::string&, httplib::Response&, const std::string&)>;
    using ReadBodyFn = std::function<std::string(const httplib::ContentReader&)>;
    void InstallGameEndpoints(const AnswerFn& answer, const ReadBodyFn& readBody);
    // The social services (SocialEndpoints.cpp): "graph" (the Graph
    // endpoints), "picture" (GET /<id>/picture) and "twitter" (the
    // friendships lookup and create), from "<dataFolder>/social/".
    void InstallSocialEndpoints(const AnswerFn& answer, const ReadBodyFn& readBody);
    std::string m_socialState = "{}"; // created objects and follows, JSON text under m_mutex
    int64_t m_nextSocialId = 900000;
    // The shop catalogue, metrics uploads, group messaging, friends and
    // leaderboards (ServicesShopMetricsEndpoints.cpp).
    void InstallShopMetricsEndpoints(const AnswerFn& answer, const ReadBodyFn& readBody);
    std::string ShopReply(const std::map<std::string, std::string>& form);
    std::string m_shopVersion = "shop-1";
    std::vector<std::string> m_metricsBodies;
    std::string m_groupMessages = "[]";
    std::string m_friends = "[]";
    std::string m_friendSearch = "[]";
    int64_t m_leaderboardTime = 0;
    std::vector<std::string> m_leaderboardRefused;
    std::string m_leaderboardEntries = "[]";
    std::string LeaderboardReply(const std::map<std::string, std::string>& form);
    std::string ProfileReply(const Account& caller, const std::map<std::string, std::string>& form,
                             const EndpointScript& script);
    std::string MetaReply(const std::map<std::string, std::string>& form, const EndpointScript& script);
    int m_profilePollFrequency = -1;
    std::string m_metaVersion = "meta-1";

    EndpointScript GetScript(const std::string& endpoint) const;
    void Log(const LoggedRequest& request);
    void WriteLogLine(const std::string& line);
    // The account a game request speaks for: its core id was issued, its
    // hash and clock check. Call under m_storeMutex.
    bool Caller(const std::map<std::string, std::string>& form, Account& outAccount);
    // The same for a handler: false answers the refusal.
    bool Admit(const std::map<std::string, std::string>& form, httplib::Response& response,
               Account* outAccount = nullptr);
    bool ClockAgrees(const std::map<std::string, std::string>& form) const;
    // The portal request's own checks: only its fields, the signed ones
    // once, no hardware address, the clock and the hash.
    bool PortalRequestHolds(const std::vector<std::pair<std::string, std::string>>& pairs) const;
    // Frees what Start made, in reverse.
    void Release();
    bool MakeHandlersFolder();
    std::string CoreIdFor(const std::map<std::string, std::string>& form);
    std::string NewCoreId();
    int64_t NewProfileId();
    std::string PortalReply(const std::string& body, const EndpointScript& script);
    void Install();
    bool Sleep(int milliseconds) const; // false once stopping

    ServerSettings m_settings;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    int m_port = 0;
    bool m_https = false;
    mutable std::mutex m_mutex;
    std::map<std::string, EndpointScript> m_scripts;
    std::deque<LoggedRequest> m_requests; // the latest, bounded
    size_t m_requestBytes = 0;
    std::map<std::string, size_t> m_requestCounts; // by path, bounded
    size_t m_logFileBytes = 0;
    // The store is used under its own lock, apart from scripts and logs.
    mutable std::mutex m_storeMutex;
    std::unique_ptr<AccountStore> m_store;
    std::unique_ptr<FrontDoor> m_door;
    SSL_CTX* m_tls = nullptr;
    std::string m_backendFolder; // private folder of the handlers' socket
    std::unique_ptr<ContentService> m_content;
    class ContentGate;
    std::unique_ptr<ContentGate> m_contentGate;
    bool m_contentReady = false;
};

} // namespace tav_services_server
