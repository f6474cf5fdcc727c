/*
 * Runs the services server behind two listeners: a FrontDoor takes outside connections, with TLS
 * when a certificate and key are set, and forwards them to an HTTP server on a private Unix
 * socket, where Install registers the handlers. The portal handler gives a device its core id;
 * handlers that call Admit then check that id, a hash and the clock before answering. Scripts set
 * per endpoint can replace or spoil a reply. m_storeMutex guards use of the account store by
 * requests, m_mutex the scripts and the request log. Start brings up the door last, and Stop shuts
 * it first.
 */
#include "ServicesServer.h"
#include "internal/AccountStore.h"
#include "internal/FormFields.h"
#include "internal/FrontDoor.h"

#include "ContentService.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>

namespace tav_services_server {

namespace {

constexpr size_t kMaxRequestBody = 1024 * 1024;
constexpr int kStartWaitMilliseconds = 5000;
// The requests kept in memory for tests: the latest, by count and bytes.
constexpr size_t kKeptRequests = 512;
// Holds next to kKeptRequests: Log drops the oldest requests until both limits are met, so 512
// small requests or a few large ones may remain.
constexpr size_t kKeptRequestBytes = 8 * 1024 * 1024;
// Caps the number of different paths with a counter, so requests for ever new paths cannot grow
// the map without end.
constexpr size_t kCountedPaths = 256;
constexpr size_t kCoreIdBytes = 16;
constexpr const char* kRefused = R"({"responseCode":403,"responseMessage":"refused"})";

// The portal request's fields; the hash covers the first six.
const std::set<std::string> kPortalFields = {
    "qmCoreId", "qmClientId", "playerId", "macAddr", "productName", "securityHash",
    "protocolVersion", "productVersion", "productDesc", "deviceType", "deviceOS", "deviceOSVersion",
    "deviceResolution", "deviceData", "countryCode", "utcOffset", "language", "playerName", "playerSrc",
    "pnsToken", "pnsData", "socialData", "clientUtc", "tpids"};
// The five fields PortalHash joins, and the hash itself. PortalRequestHolds refuses a request that
// repeats one of them.
const std::set<std::string> kPortalSignedFields = {"qmCoreId", "qmClientId", "playerId",
                                                   "macAddr",  "productName", "securityHash"};

// Byte comparison in a time that does not tell how much matched.
bool SameSecret(const std::string& a, const std::string& b)
{
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes must be found
    // equal first.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool ParseSeconds(const std::string& text, int64_t& out)
{
    // At most 18 characters always fit in 64 bits, so strtoll cannot overflow. A '-' is accepted
    // only in front.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("-0123456789") != std::string::npos ||
        text.find('-', 1) != std::string::npos)
        return false;
    out = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes one form name or value: "a+b%21" becomes "a b!". A '%' without two hex digits after it
// stays as it is, so "5%" comes out unchanged. It must run after the split at '&' and '=', or an
// encoded separator would split the value.
std::string DecodeComponent(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string Sha1Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

// Writes a whole file readable by its owner only; false on any failure.
bool WritePrivateFile(const std::string& path, const std::string& text)
{
    // The text goes to a neighbouring file that is renamed over the target only when complete, so
    // a reader finds the old content or the new, never half of it.
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The mode given to open() counts only when the file is created; a leftover temporary file
    // would keep its old permissions without this.
    bool ok = ::fchmod(fd, 0600) == 0;
    size_t written = 0;
    // write() may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (ok && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        ok = n > 0;
        if (ok)
            written += static_cast<size_t>(n);
    }
    // close() stands first in the expression so that the descriptor is released even when writing
    // failed.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

} // namespace

// The content endpoint's requests are checked as the game's are.
class ServicesServer::ContentGate : public ContentRequestGate {
public:
    explicit ContentGate(ServicesServer& server) : m_server(server) {}
    bool Admits(const std::map<std::string, std::string>& form) override
    {
        // Caller reads the store without locking it, so the lock is taken here, as Admit does for
        // the game's requests.
        std::lock_guard<std::mutex> lock(m_server.m_storeMutex);
        Account account;
        return m_server.Caller(form, account);
    }

private:
    ServicesServer& m_server;
};

ServicesServer::ServicesServer()
    : m_content(std::make_unique<ContentService>()), m_contentGate(std::make_unique<ContentGate>(*this))
{
}

ServicesServer::~ServicesServer()
{
    Stop();
}

bool ServicesServer::Start(const ServerSettings& settings, int port)
{
    if (m_server)
        return false;
    m_settings = settings;
    // Stop leaves this flag set; without the reset, each scripted wait after a restart would end
    // at once.
    m_stopping = false;
    m_https = !settings.certFile.empty() && !settings.keyFile.empty();
    if (m_https) {
        m_tls = SSL_CTX_new(TLS_server_method());
        if (!m_tls || SSL_CTX_set_min_proto_version(m_tls, TLS1_2_VERSION) != 1 ||
            SSL_CTX_use_certificate_chain_file(m_tls, settings.certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_tls, settings.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(m_tls) != 1) {
            Release();
            return false;
        }
        SSL_CTX_set_options(m_tls, SSL_OP_NO_RENEGOTIATION);
    }
    std::error_code folderError;
    if (!settings.dataFolder.empty())
        std::filesystem::create_directories(settings.dataFolder, folderError);
    m_store = std::make_unique<AccountStore>();
    std::string error;
    if (!m_store->Open(settings.dataFolder, error)) {
        std::fprintf(stderr, "services_server: %s\n", error.c_str());
        Release();
        return false;
    }
    if (!settings.dataFolder.empty()) {
        struct stat log {};
        // Counting what an earlier run left in the log lets the size limit hold across restarts.
        m_logFileBytes = ::stat((settings.dataFolder + "/requests.log").c_str(), &log) == 0
                             ? static_cast<size_t>(log.st_size)
                             : 0;
    }
    if (!MakeHandlersFolder()) {
        Release();
        return false;
    }
    // Failure here does not stop the server; WriteSettings then leaves out the content key and
    // salts. After one success, a later Start does not repeat it.
    if (!m_contentReady)
        m_contentReady = m_content->Initialise(settings.dataFolder);
    m_server = std::make_unique<httplib::Server>();
    m_server->set_address_family(AF_UNIX);
    // The door sends one request a connection and closes it after the answer.
    m_server->set_keep_alive_max_count(1);
    m_server->set_read_timeout(5, 0);
    m_server->set_write_timeout(5, 0);
    Install();
    if (!m_server->bind_to_port((m_backendFolder + "/handlers.sock").c_str(), 80)) {
        Release();
        return false;
    }
    httplib::Server* server = m_server.get();
    // The thread uses a plain pointer, so the server object must outlive it: Stop joins the thread
    // before Release destroys the server. From here on, a failing Start must call Stop and not
    // just Release, because destroying a joinable std::thread ends the process.
    m_thread = std::thread([server] { server->listen_after_bind(); });
    // An earlier stop() would be lost: wait until the loop runs.
    for (int waited = 0; !m_server->is_running() && waited < kStartWaitMilliseconds; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!m_server->is_running()) {
        Stop();
        return false;
    }
    FrontDoorSettings door;
    door.backendPath = m_backendFolder + "/handlers.sock";
    door.tls = m_tls;
    door.requestDeadlineMilliseconds = settings.requestDeadlineMilliseconds;
    door.maxConnectionsPerAddress = settings.maxConnectionsPerAddress;
    door.maxConnections = settings.maxConnections;
    door.maxBodyBytes = kMaxRequestBody;
    m_door = std::make_unique<FrontDoor>();
    // The door opens last, when the handlers already listen, so no outside request arrives too
    // early. Its result is the port in use, which GetBaseURL needs; zero or less means failure.
    m_port = m_door->Start(door, port);
    if (m_port <= 0) {
        Stop();
        return false;
    }
    return true;
}

void ServicesServer::Stop()
{
    if (!m_server) {
        Release();
        return;
    }
    // Set before anything is waited for: handlers inside Sleep see it within about 10 ms, whereas
    // a stalled one would otherwise hold up the join for as long as a day.
    m_stopping = true;
    if (m_door)
        m_door->Stop();
    if (m_thread.joinable()) {
        // stop() only reaches a loop that runs (an earlier one is lost), and
        // only once: wait (bounded) for the loop, then stop it.
        for (int waited = 0; waited < kStartWaitMilliseconds; waited += 5) {
            if (m_server->is_running()) {
                m_server->stop();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_thread.join();
    }
    Release();
}

bool ServicesServer::MakeHandlersFolder()
{
    // The handlers listen on a socket in a folder only this user can enter:
    // every outside connection comes through the door. In the data folder
    // when its name fits a socket address, so that a killed server leaves
    // nothing elsewhere and a second server on the same data is refused.
    const std::string inData = m_settings.dataFolder + "/handlers";
    // The comparison is strict because the path also needs its terminating zero: where sun_path
    // has 108 bytes, 107 characters fit, and a longer path falls back to a folder under /tmp.
    if (!m_settings.dataFolder.empty() && (inData + "/handlers.sock").size() < sizeof(sockaddr_un::sun_path)) {
        if ((::mkdir(inData.c_str(), 0700) != 0 && errno != EEXIST) || ::chmod(inData.c_str(), 0700) != 0)
            return false;
        const std::string socket = inData + "/handlers.sock";
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        // A socket file alone does not show that a server is alive. connect() succeeds only if
        // something listens; a file left by a killed process refuses, and is then unlinked because
        // bind() fails on an existing path.
        const bool inUse = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (probe >= 0)
            ::close(probe);
        if (inUse) {
            std::fprintf(stderr, "services_server: another server uses %s\n", m_settings.dataFolder.c_str());
            return false;
        }
        ::unlink(socket.c_str()); // left by a server that was killed
        // Set only on success, because Release deletes whatever folder this names. When another
        // server was found, it is still empty and that server's folder stays.
        m_backendFolder = inData;
        return true;
    }
    char folder[] = "/tmp/tav-services-XXXXXX";
    if (!::mkdtemp(folder))
        return false;
    m_backendFolder = folder;
    return true;
}

void ServicesServer::Release()
{
    // The door goes first because it works with m_tls and the handlers' socket; the context is
    // freed last. The method also runs on a half-built or already stopped server: reset() and
    // SSL_CTX_free() accept null, and an empty folder name is skipped.
    m_door.reset();
    m_server.reset();
    if (!m_backendFolder.empty()) {
        std::error_code error;
        std::filesystem::remove_all(m_backendFolder, error);
        m_backendFolder.clear();
    }
    m_store.reset();
    SSL_CTX_free(m_tls);
    m_tls = nullptr;
}

bool ServicesServer::IsRunning() const
{
    return m_server && m_server->is_running();
}

std::string ServicesServer::GetBaseURL() const
{
    return std::string(m_https ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

void ServicesServer::Script(const std::string& endpoint, const EndpointScript& script)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripts[endpoint] = script;
}

void ServicesServer::ClearScripts()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripts.clear();
}

// Returns a copy, so m_mutex is not held while a reply stalls or drips. An endpoint without a
// script gets a default EndpointScript.
EndpointScript ServicesServer::GetScript(const std::string& endpoint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_scripts.find(endpoint);
    return it == m_scripts.end() ? EndpointScript() : it->second;
}

std::vector<LoggedRequest> ServicesServer::GetRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<LoggedRequest>(m_requests.begin(), m_requests.end());
}

// Counts go on after a request has dropped out of the kept list, so the number can exceed what
// GetRequests returns.
size_t ServicesServer::CountRequests(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_requestCounts.find(path);
    return it == m_requestCounts.end() ? 0 : it->second;
}

namespace {

// Log adds this size when it keeps a request and subtracts it when it drops one, so it must give
// the same result both times or m_requestBytes drifts.
size_t LoggedSize(const LoggedRequest& request)
{
    size_t bytes = request.method.size() + request.path.size() + request.body.size();
    for (const auto& [key, value] : request.form)
        bytes += key.size() + value.size();
    return bytes;
}

} // namespace

void ServicesServer::Log(const LoggedRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_requestCounts.size() < kCountedPaths || m_requestCounts.count(request.path))
        ++m_requestCounts[request.path];
    const size_t bytes = LoggedSize(request);
    // A request above the whole byte limit is not kept at all; pushing it would make the loop
    // throw out all the others and then the request itself.
    if (bytes <= kKeptRequestBytes) {
        m_requests.push_back(request);
        m_requestBytes += bytes;
        while (m_requests.size() > kKeptRequests || m_requestBytes > kKeptRequestBytes) {
            m_requestBytes -= LoggedSize(m_requests.front());
            m_requests.pop_front();
        }
    }
    if (m_settings.dataFolder.empty())
        return;
    // What came, not what it said: forms carry hashes, ids and game data.
    const nlohmann::json line = {{"time", static_cast<int64_t>(std::time(nullptr))},
                                 {"method", request.method},
                                 {"path", request.path.substr(0, 200)},
                                 {"bytes", request.body.size()}};
    // Cutting the path at 200 bytes can split a UTF-8 character; the replace handler keeps dump()
    // from throwing on the rest.
    WriteLogLine(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

// Needs m_mutex held, as Log does, since it changes m_logFileBytes and renames files. When a line
// would pass the limit, files shift from the oldest on: with two kept, .1 becomes .2, then the log
// becomes .1. The other way round, each rename would overwrite a file not yet moved. With none
// kept, remove() simply drops the log.
void ServicesServer::WriteLogLine(const std::string& line)
{
    const std::string path = m_settings.dataFolder + "/requests.log";
    if (m_logFileBytes + line.size() > m_settings.logMaxBytes) {
        for (int kept = m_settings.logKeptFiles; kept > 0; --kept) {
            const std::string older = path + "." + std::to_string(kept);
            const std::string newer = kept == 1 ? path : path + "." + std::to_string(kept - 1);
            std::rename(newer.c_str(), older.c_str());
        }
        std::remove(path.c_str());
        m_logFileBytes = 0;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::fchmod(fd, 0600) == 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()))
        m_logFileBytes += line.size();
    ::close(fd);
}

// Waits in steps of 10 ms so that Stop can cut it short. True means the full time passed without a
// stop; a wait of zero just reports whether the server is stopping.
bool ServicesServer::Sleep(int milliseconds) const
{
    for (int slept = 0; slept < milliseconds; slept += 10) {
        if (m_stopping)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !m_stopping;
}

// Keeps repeated names and their order, which PortalRequestHolds needs to notice a field sent
// twice. "a=1&&b" gives (a, 1) and (b, empty): empty pieces are skipped, and a name without '='
// gets an empty value.
std::vector<std::pair<std::string, std::string>> ServicesServer::ParseFormPairs(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const size_t equals = pair.find('=');
            const std::string key = DecodeComponent(pair.substr(0, equals));
            const std::string value = equals == std::string::npos ? std::string() : DecodeComponent(pair.substr(equals + 1));
            pairs.emplace_back(key, value);
        }
        start = end + 1;
    }
    return pairs;
}

std::map<std::string, std::string> ServicesServer::ParseForm(const std::string& body)
{
    std::map<std::string, std::string> form;
    for (auto& [key, value] : ParseFormPairs(body))
        form.emplace(std::move(key), std::move(value)); // the first of a repeated name wins
    return form;
}

std::string ServicesServer::PortalHash(const std::map<std::string, std::string>& form, const std::string& key)
{
    return Sha1Hex(Field(form, "qmCoreId") + Field(form, "qmClientId") + Field(form, "playerId") +
                   Field(form, "macAddr") + Field(form, "productName") + key);
}

// Gives 32 hex characters, or an empty string when no random bytes are to be had; CoreIdFor then
// creates no account.
std::string ServicesServer::NewCoreId()
{
    unsigned char bytes[kCoreIdBytes];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return std::string();
    static const char* kHex = "0123456789abcdef";
    std::string id;
    for (unsigned char byte : bytes) {
        id += kHex[byte >> 4];
        id += kHex[byte & 15];
    }
    return id;
}

// The caller must hold m_storeMutex, and m_store must be open. The remainder is below 2^53 - 2^40,
// so adding 2^40 gives ids from 2^40 up to 2^53 - 1. An id in use is drawn again, up to 16 times;
// -1 means no id was found.
int64_t ServicesServer::NewProfileId()
{
    // Within JSON's exact integers, and far from any count.
    for (int attempt = 0; attempt < 16; ++attempt) {
        uint64_t random = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&random), sizeof random) != 1)
            return -1;
        const int64_t id = static_cast<int64_t>((uint64_t{1} << 40) + random % ((uint64_t{1} << 53) - (uint64_t{1} << 40)));
        if (!m_store->FindProfile(id))
            return id;
    }
    return -1;
}

// Picks the account for a sign-in, with m_storeMutex held and m_store open; an empty result means
// refused. Without a player, the device keeps a core id it holds or gets a new account. A known
// player gets the account it owns, if this device holds it or playersJoinNewDevices lets the
// device be added. A new player takes over the held account while that has no player, and
// otherwise gets a new one.
std::string ServicesServer::CoreIdFor(const std::map<std::string, std::string>& form)
{
    const std::string client = Field(form, "qmClientId");
    const std::string playerId = Field(form, "playerId");
    // The source is part of the player's name, so the id "7" from two sources means two players.
    const std::string player = playerId.empty() ? std::string() : Field(form, "playerSrc") + ":" + playerId;
    const std::string sent = Field(form, "qmCoreId");
    // The device holds the core id it sends back when the portal gave it to
    // this device: knowing a core id is not enough.
    const bool holds = !sent.empty() && m_store->HoldsAccount(sent, client);
    const std::optional<Account> held = holds ? m_store->FindAccount(sent) : std::nullopt;
    auto create = [&](const std::string& owner) {
        Account account{NewCoreId(), owner, Field(form, "productName")};
        return !account.coreId.empty() && m_store->CreateAccount(account, client) ? account.coreId : std::string();
    };
    if (player.empty())
        return held ? sent : create(std::string());
    if (const std::optional<std::string> owned = m_store->FindPlayerAccount(player)) {
        if (m_store->HoldsAccount(*owned, client))
            return *owned;
        if (!m_settings.playersJoinNewDevices)
            return std::string();
        return m_store->AddDevice(*owned, client) ? *owned : std::string();
    }
    // A player new to the server takes the anonymous account of the device
    // signing in (its first sign-in keeps its core id); an account that is
    // someone else's, or that this device was not given, is never handed on.
    if (held && held->player.empty() && m_store->GiveToPlayer(sent, player))
        return sent;
    return create(player);
}

// Takes the same decision as a portal sign-in, but without the hash and clock checks that
// PortalReply makes first.
std::string ServicesServer::SignIn(const std::string& clientId, const std::string& playerId,
                                   const std::string& productName)
{
    std::lock_guard<std::mutex> lock(m_storeMutex);
    if (!m_store)
        return std::string();
    return CoreIdFor({{"qmClientId", clientId},
                      {"playerId", playerId},
                      {"playerSrc", playerId.empty() ? "unknown" : "email"},
                      {"productName", productName}});
}

// A window of zero or less turns the check off. Otherwise both ends count: with a window of 300
// and the time at 10000, 9700 and 10300 pass and 10301 does not. A missing or malformed clientUtc
// fails.
bool ServicesServer::ClockAgrees(const std::map<std::string, std::string>& form) const
{
    if (m_settings.clockWindowSeconds <= 0)
        return true;
    int64_t clientUtc = 0;
    if (!ParseSeconds(Field(form, "clientUtc"), clientUtc))
        return false;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    return clientUtc >= now - m_settings.clockWindowSeconds && clientUtc <= now + m_settings.clockWindowSeconds;
}

std::string ServicesServer::RequestHash(const std::string& coreId, const std::string& productName,
                                       const std::string& key)
{
    return Sha1Hex(coreId + productName + key);
}

// Must be called with m_storeMutex held. The hash is computed with the product stored with the
// account, not with one named in the request. An empty servicesKey skips the hash but not the
// clock check. outAccount is written only on success.
bool ServicesServer::Caller(const std::map<std::string, std::string>& form, Account& outAccount)
{
    const std::string coreId = Field(form, "qmCoreId");
    if (coreId.empty() || !m_store)
        return false;
    const std::optional<Account> account = m_store->FindAccount(coreId);
    if (!account)
        return false;
    const std::string& key = m_settings.servicesKey;
    if (!key.empty() && !SameSecret(Field(form, "securityHash"), RequestHash(coreId, account->product, key)))
        return false;
    if (!ClockAgrees(form))
        return false;
    outAccount = *account;
    return true;
}

// On refusal the 403 reply is already set, so a handler must add nothing. The inner block gives up
// m_storeMutex before returning, because handlers such as the profile one lock it again for their
// reply, and a std::mutex cannot be taken twice by one thread.
bool ServicesServer::Admit(const std::map<std::string, std::string>& form, httplib::Response& response,
                           Account* outAccount)
{
    Account account;
    {
        std::lock_guard<std::mutex> lock(m_storeMutex);
        if (!Caller(form, account)) {
            response.status = 403;
            response.set_content(kRefused, "application/json");
            return false;
        }
    }
    if (outAccount)
        *outAccount = account;
    return true;
}

bool ServicesServer::PortalRequestHolds(const std::vector<std::pair<std::string, std::string>>& pairs) const
{
    std::map<std::string, std::string> form;
    std::set<std::string> seen;
    for (const auto& [key, value] : pairs) {
        // Fields the hash does not cover are refused: nothing rides along
        // unsigned. The signed ones come once.
        if (!kPortalFields.count(key))
            return false;
        if (!seen.insert(key).second && kPortalSignedFields.count(key))
            return false;
        // emplace keeps the first of a repeated field, as ParseForm does, so the values checked
        // here are the ones CoreIdFor later works with.
        form.emplace(key, value);
    }
    // The device's hardware address is always sent empty; a value there
    // would only shift bytes between the hashed fields.
    if (!Field(form, "macAddr").empty() || !ClockAgrees(form))
        return false;
    const std::string& key = m_settings.servicesKey;
    return key.empty() || SameSecret(Field(form, "securityHash"), PortalHash(form, key));
}

// A scripted code skips both the checks and the sign-in, so no account is created. Otherwise a
// failed check or a sign-in without a core id gives code 7. The URLs are sent in either case,
// built on urlBase or, when that is empty, on this server's own address.
std::string ServicesServer::PortalReply(const std::string& body, const EndpointScript& script)
{
    const auto pairs = ParseFormPairs(body);
    const std::map<std::string, std::string> form = ParseForm(body);
    const std::string base = m_settings.urlBase.empty() ? GetBaseURL() : m_settings.urlBase;
    int code = script.responseCode;
    if (code == 0 && !PortalRequestHolds(pairs))
        code = 7;
    std::string coreId;
    if (code == 0) {
        std::lock_guard<std::mutex> lock(m_storeMutex);
        coreId = m_store ? CoreIdFor(form) : std::string();
        if (coreId.empty())
            code = 7;
    }
    nlohmann::json reply = {
        {"responseCode", code},
        {"responseMessage", code == 0 ? "OK" : "refused"},
        {"qmCoreId", coreId},
        {"bucket", "a"},
        {"lastUpdate", "1"},
        {"updateFrequency", 3600},
        {"urls",
         {{"game", base + "/game"},
          {"metrics", base + "/metrics"},
          {"dlc", base + "/dlc"},
          {"logging", base + "/log"},
          {"time", base + "/time"}}},
        {"switches", {{"TAVPortalRefreshTime", "3600"}, {"TAVForceClientUpdate", "0"}}},
        {"objects", nlohmann::json::object()},
    };
    // Replaces whole top-level members: a patch with "urls" drops all the default URLs instead of
    // merging into them. Applied last, it can override even the code.
    if (!script.replyPatch.empty()) {
        const nlohmann::json patch = nlohmann::json::parse(script.replyPatch, nullptr, false);
        if (patch.is_object())
            for (const auto& [key, value] : patch.items())
                reply[key] = value;
    }
    return reply.dump();
}

void ServicesServer::Install()
{
    // Answers a request by its script; `generated` makes the default body.
    auto answer = [this](const std::string& endpoint, httplib::Response& response, const std::string& generated) {
        // The script's settings take effect in a fixed order: a stall wins over everything,
        // hugeSize replaces any body, and dropAfterHeaders comes before truncation and dripping.
        // With a default script the generated body goes out whole.
        const EndpointScript script = GetScript(endpoint);
        response.status = script.status;
        if (script.stall) {
            Sleep(24 * 3600 * 1000);
            response.status = 503;
            return;
        }
        std::string body = script.body ? *script.body : generated;
        if (script.hugeSize > 0)
            body.assign(script.hugeSize, 'x');
        if (script.dropAfterHeaders) {
            // Announcing one byte more than the body keeps the length above zero even for an empty
            // one; the provider then sends nothing, so the connection breaks after the headers.
            response.set_content_provider(body.size() + 1, "application/json",
                                          [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        if (script.truncateAt || script.dripBytesPerSecond > 0) {
            const size_t sendable = script.truncateAt ? std::min(*script.truncateAt, body.size()) : body.size();
            const int rate = script.dripBytesPerSecond;
            // The full length is announced even when less will follow: for 50 bytes cut at 10, the
            // provider sends 10 and then returns false, which ends the connection early. A rate of
            // 4 sends one byte every 250 ms. The body is captured by value because the provider
            // runs after answer has returned.
            response.set_content_provider(
                body.size(), "application/json",
                [this, body, sendable, rate](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset >= sendable)
                        return false;
                    const size_t piece = rate > 0 ? 1 : sendable - offset;
                    if (rate > 0 && !Sleep(1000 / rate))
                        return false;
                    return sink.write(body.data() + offset, piece);
                });
            return;
        }
        response.set_content(body, "application/json");
    };
    auto readBody = [](const httplib::ContentReader& reader) {
        std::string body;
        reader([&body](const char* data, size_t length) {
            // Tested before appending, so the body never grows past kMaxRequestBody; returning
            // false ends the reading.
            if (body.size() + length > kMaxRequestBody)
                return false;
            body.append(data, length);
            return true;
        });
        return body;
    };

    // Does not go through Admit: a new device has no account yet, and PortalReply makes its own
    // checks.
    m_server->Post("/quillo/portal.php", [this, answer, readBody](const httplib::Request& request,
                                                                  httplib::Response& response,
                                                                  const httplib::ContentReader& reader) {
        LoggedRequest logged{"POST", request.path, readBody(reader), {}};
        logged.form = ParseForm(logged.body);
        Log(logged);
        answer("portal", response, PortalReply(logged.body, GetScript("portal")));
    });
    m_server->Post("/log", [this, answer, readBody](const httplib::Request& request, httplib::Response& response,
                                                    const httplib::ContentReader& reader) {
        LoggedRequest logged{"POST", request.path, readBody(reader), {}};
        logged.form = ParseForm(logged.body);
        Log(logged);
        if (Admit(logged.form, response))
            answer("log", response, R"({"responseCode":0})");
    });
    m_server->Get("/time", [this, answer](const httplib::Request& request, httplib::Response& response) {
        Log(LoggedRequest{"GET", request.path, std::string(), {}});
        const nlohmann::json reply = {{"responseCode", 0}, {"time", static_cast<int64_t>(std::time(nullptr))}};
        answer("time", response, reply.dump());
    });
    InstallGameEndpoints(answer, readBody);
    InstallSocialEndpoints(answer, readBody);
    InstallShopMetricsEndpoints(answer, readBody);
    m_content->SetGate(m_contentGate.get());
    // The base URL is passed as a function, not as text, because Install runs before the door has
    // started and m_port is known. The lambda captures nothing so that it can be a plain function
    // pointer, and gets the server back through the void pointer.
    m_content->Install(
        *m_server,
        [](void* self) {
            auto* server = static_cast<ServicesServer*>(self);
            return server->m_settings.urlBase.empty() ? server->GetBaseURL() : server->m_settings.urlBase;
        },
        this);
}

// Call it after Start has succeeded, since the URLs contain the port the door got. The file holds
// keys, hence the owner-only write.
bool ServicesServer::WriteSettings(const std::string& path, const std::string& servicesKey,
                                   const std::string& storageKey, const std::string& caFile) const
{
    nlohmann::json settings = {
        {"portal", GetPortalURL()},
        {"servicesKey", servicesKey},
        {"storageKey", storageKey},
        {"allowedHosts", nlohmann::json::array()},
        {"crashLogger", GetBaseURL() + "/log"},
    };
    if (!caFile.empty())
        settings["caFile"] = caFile;
    if (m_contentReady) {
        settings["contentKey"] = m_content->GetPublicKeyHex();
        settings["contentSalts"] = m_content->GetSalts();
    }
    return WritePrivateFile(path, settings.dump(2) + "\n");
}

} // namespace tav_services_server
