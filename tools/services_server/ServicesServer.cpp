#include "ServicesServer.h"
#include "internal/FormFields.h"

#include "ContentService.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace tav_services_server {

namespace {

constexpr size_t kMaxRequestBody = 1024 * 1024;
constexpr int kStartWaitMilliseconds = 5000;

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
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    size_t written = 0;
    while (ok && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        ok = n > 0;
        if (ok)
            written += static_cast<size_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

} // namespace

ServicesServer::ServicesServer() : m_content(std::make_unique<ContentService>()) {}

ServicesServer::~ServicesServer()
{
    Stop();
}

bool ServicesServer::Start(const ServerSettings& settings, int port)
{
    if (m_server)
        return false;
    m_settings = settings;
    m_stopping = false;
    m_https = !settings.certFile.empty() && !settings.keyFile.empty();
    if (m_https) {
        auto server = std::make_unique<httplib::SSLServer>(settings.certFile.c_str(), settings.keyFile.c_str());
        if (!server->is_valid())
            return false;
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    if (!settings.dataFolder.empty()) {
        std::ifstream state(settings.dataFolder + "/state.json");
        const nlohmann::json saved = nlohmann::json::parse(state, nullptr, false);
        if (saved.is_object() && saved.contains("coreIds") && saved["coreIds"].is_object()) {
            for (const auto& [key, value] : saved["coreIds"].items())
                if (value.is_string())
                    m_coreIds[key] = value.get<std::string>();
            m_nextCoreId = saved.value("nextCoreId", 1);
        }
    }
    if (!m_contentReady)
        m_contentReady = m_content->Initialise(settings.dataFolder);
    m_server->set_keep_alive_timeout(settings.keepAliveSeconds);
    m_server->set_read_timeout(5, 0);
    m_server->set_write_timeout(5, 0);
    Install();
    m_port = port == 0 ? m_server->bind_to_any_port("127.0.0.1") : (m_server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (m_port <= 0) {
        m_server.reset();
        return false;
    }
    httplib::Server* server = m_server.get();
    m_thread = std::thread([server] { server->listen_after_bind(); });
    // An earlier stop() would be lost: wait until the loop runs.
    for (int waited = 0; !m_server->is_running() && waited < kStartWaitMilliseconds; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!m_server->is_running()) {
        Stop();
        return false;
    }
    return true;
}

void ServicesServer::Stop()
{
    if (!m_server)
        return;
    m_stopping = true;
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
    m_server.reset();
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

EndpointScript ServicesServer::GetScript(const std::string& endpoint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_scripts.find(endpoint);
    return it == m_scripts.end() ? EndpointScript() : it->second;
}

std::vector<LoggedRequest> ServicesServer::GetRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

size_t ServicesServer::CountRequests(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t count = 0;
    for (const LoggedRequest& request : m_requests)
        count += request.path == path ? 1 : 0;
    return count;
}

void ServicesServer::Log(const LoggedRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(request);
    if (m_settings.dataFolder.empty())
        return;
    nlohmann::json line = {{"method", request.method}, {"path", request.path}, {"form", request.form}};
    std::ofstream log(m_settings.dataFolder + "/requests.log", std::ios::app);
    log << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

bool ServicesServer::Sleep(int milliseconds) const
{
    for (int slept = 0; slept < milliseconds; slept += 10) {
        if (m_stopping)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !m_stopping;
}

std::map<std::string, std::string> ServicesServer::ParseForm(const std::string& body)
{
    std::map<std::string, std::string> form;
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
            form.emplace(key, value); // the first of a repeated name wins
        }
        start = end + 1;
    }
    return form;
}

std::string ServicesServer::PortalHash(const std::map<std::string, std::string>& form, const std::string& key)
{
    return Sha1Hex(Field(form, "qmCoreId") + Field(form, "qmClientId") + Field(form, "playerId") +
                   Field(form, "macAddr") + Field(form, "productName") + key);
}

std::string ServicesServer::CoreIdFor(const std::map<std::string, std::string>& form)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string player = Field(form, "playerId");
    const std::string sent = Field(form, "qmCoreId");
    const std::string key = player.empty() ? "client:" + Field(form, "qmClientId") : "player:" + player;
    auto it = m_coreIds.find(key);
    if (it != m_coreIds.end())
        return it->second;
    std::string id;
    // A device's first sign-in keeps the anonymous core id it already has;
    // a core id another player owns is never handed to a second one.
    bool owned = sent.empty();
    for (const auto& [k, v] : m_coreIds)
        owned = owned || (v == sent && k.rfind("player:", 0) == 0);
    if (!player.empty() && !owned)
        id = sent;
    else
        id = "core-" + std::to_string(m_nextCoreId++);
    m_coreIds[key] = id;
    if (!m_settings.dataFolder.empty()) {
        nlohmann::json state = {{"coreIds", m_coreIds}, {"nextCoreId", m_nextCoreId}};
        WritePrivateFile(m_settings.dataFolder + "/state.json", state.dump());
    }
    return id;
}

std::string ServicesServer::PortalReply(const std::map<std::string, std::string>& form, const EndpointScript& script)
{
    const std::string base = m_settings.urlBase.empty() ? GetBaseURL() : m_settings.urlBase;
    int code = script.responseCode;
    if (code == 0 && !m_settings.servicesKey.empty() &&
        Field(form, "securityHash") != PortalHash(form, m_settings.servicesKey))
        code = 7;
    nlohmann::json reply = {
        {"responseCode", code},
        {"responseMessage", code == 0 ? "OK" : "refused"},
        {"qmCoreId", code == 0 ? CoreIdFor(form) : std::string()},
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
            response.set_content_provider(body.size() + 1, "application/json",
                                          [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        if (script.truncateAt || script.dripBytesPerSecond > 0) {
            const size_t sendable = script.truncateAt ? std::min(*script.truncateAt, body.size()) : body.size();
            const int rate = script.dripBytesPerSecond;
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
            if (body.size() + length > kMaxRequestBody)
                return false;
            body.append(data, length);
            return true;
        });
        return body;
    };

    m_server->Post("/quillo/portal.php", [this, answer, readBody](const httplib::Request& request,
                                                                  httplib::Response& response,
                                                                  const httplib::ContentReader& reader) {
        LoggedRequest logged{"POST", request.path, readBody(reader), {}};
        logged.form = ParseForm(logged.body);
        Log(logged);
        answer("portal", response, PortalReply(logged.form, GetScript("portal")));
    });
    m_server->Post("/log", [this, answer, readBody](const httplib::Request& request, httplib::Response& response,
                                                    const httplib::ContentReader& reader) {
        LoggedRequest logged{"POST", request.path, readBody(reader), {}};
        logged.form = ParseForm(logged.body);
        Log(logged);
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
    m_content->Install(
        *m_server,
        [](void* self) {
            auto* server = static_cast<ServicesServer*>(self);
            return server->m_settings.urlBase.empty() ? server->GetBaseURL() : server->m_settings.urlBase;
        },
        this);
}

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
