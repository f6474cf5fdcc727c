#include "ContentService.h"

#include "ServicesServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace tav_services_server {

namespace {

constexpr const char* kSignatureHeader = "X-Content-Signature";
// Callbacks and ranges kept for tests: the latest only.
constexpr size_t kKeptRecords = 512;

std::string Hex(const unsigned char* data, size_t size)
{
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}

std::string DigestHex(const EVP_MD* type, const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, type, nullptr);
    return Hex(digest, length);
}

std::string ReadFile(const fs::path& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ok = static_cast<bool>(in) || in.eof();
    return text.str();
}

bool WritePrivate(const fs::path& path, const std::string& bytes)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    const std::string temporary = path.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    size_t written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        ok = n > 0;
        if (ok)
            written += static_cast<size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

bool IsPlain(const std::string& part)
{
    return !part.empty() && part != "." && part != ".." && part.find_first_of("/\\:") == std::string::npos;
}

std::string RandomHex(size_t bytes)
{
    std::vector<unsigned char> data(bytes);
    RAND_bytes(data.data(), static_cast<int>(bytes));
    return Hex(data.data(), bytes);
}

} // namespace

struct ContentService::Key {
    ~Key() { EVP_PKEY_free(key); }
    EVP_PKEY* key = nullptr;
};

ContentService::ContentService() : m_key(std::make_unique<Key>()) {}
ContentService::~ContentService() = default;

bool ContentService::Initialise(const std::string& dataFolder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dataFolder = dataFolder;
    const fs::path keyPath = dataFolder.empty() ? fs::path() : fs::path(dataFolder) / "content_key.pem";
    if (!dataFolder.empty() && fs::exists(keyPath)) {
        std::FILE* file = std::fopen(keyPath.c_str(), "rb");
        if (file) {
            m_key->key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
            std::fclose(file);
        }
        if (!m_key->key)
            return false;
    } else {
        m_key->key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        if (!m_key->key)
            return false;
        if (!dataFolder.empty()) {
            BIO* bio = BIO_new(BIO_s_mem());
            PEM_write_bio_PrivateKey(bio, m_key->key, nullptr, nullptr, 0, nullptr, nullptr);
            char* data = nullptr;
            const long size = BIO_get_mem_data(bio, &data);
            const bool written = WritePrivate(keyPath, std::string(data, static_cast<size_t>(size)));
            BIO_free(bio);
            if (!written)
                return false;
        }
    }
    const fs::path saltPath = dataFolder.empty() ? fs::path() : fs::path(dataFolder) / "content_salts.json";
    bool ok = false;
    if (!dataFolder.empty() && fs::exists(saltPath)) {
        const nlohmann::json salts = nlohmann::json::parse(ReadFile(saltPath, ok), nullptr, false);
        if (salts.is_object())
            for (const auto& [version, salt] : salts.items())
                if (salt.is_string())
                    m_salts[version] = salt.get<std::string>();
    }
    if (m_salts.size() != 3) {
        m_salts = {{"1", RandomHex(16)}, {"2", RandomHex(24)}, {"3", RandomHex(48)}};
        if (!dataFolder.empty() && !WritePrivate(saltPath, nlohmann::json(m_salts).dump()))
            return false;
    }
    return LoadStored();
}

bool ContentService::LoadStored()
{
    if (m_dataFolder.empty())
        return true;
    const fs::path root = fs::path(m_dataFolder) / "content";
    std::error_code error;
    if (!fs::is_directory(root, error))
        return true;
    for (const auto& entry : fs::directory_iterator(root, error)) {
        if (!entry.is_directory())
            continue;
        Bundle bundle;
        bool ok = false;
        bundle.manifest = ReadFile(entry.path() / "manifest.json", ok);
        bundle.signature = ReadFile(entry.path() / "manifest.sig", ok);
        const fs::path files = entry.path() / "files";
        for (const auto& file : fs::recursive_directory_iterator(files, error))
            if (file.is_regular_file())
                bundle.files[fs::relative(file.path(), files).generic_string()] = ReadFile(file.path(), ok);
        m_bundles[entry.path().filename().string()] = std::move(bundle);
    }
    bool ok = false;
    const nlohmann::json state = nlohmann::json::parse(ReadFile(fs::path(m_dataFolder) / "content_state.json", ok),
                                                        nullptr, false);
    if (state.is_object()) {
        m_active = state.value("active", std::string());
        m_pending = state.value("pending", std::string());
    }
    return true;
}

std::string ContentService::GetPublicKeyHex() const
{
    unsigned char raw[32];
    size_t size = sizeof(raw);
    if (!m_key->key || EVP_PKEY_get_raw_public_key(m_key->key, raw, &size) != 1)
        return std::string();
    return Hex(raw, size);
}

std::map<std::string, std::string> ContentService::GetSalts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_salts;
}

std::string ContentService::Sign(const std::string& bytes) const
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char signature[64];
    size_t size = sizeof(signature);
    std::string out;
    if (context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key->key) == 1 &&
        EVP_DigestSign(context, signature, &size, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size()) == 1)
        out = Hex(signature, size);
    EVP_MD_CTX_free(context);
    return out;
}

bool ContentService::BuildBundle(const std::string& sourceFolder, const BundleRecipe& recipe,
                                 const std::string& servicesKey, const std::string& baseURL, std::string& error)
{
    if (!IsPlain(recipe.name)) {
        error = "the bundle name must be a plain name";
        return false;
    }
    const auto salt = m_salts.find(recipe.version);
    if (salt == m_salts.end()) {
        error = "no salt for version " + recipe.version;
        return false;
    }
    std::error_code fsError;
    if (!fs::is_directory(sourceFolder, fsError)) {
        error = "not a folder: " + sourceFolder;
        return false;
    }
    Bundle bundle;
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(sourceFolder, fsError))
        if (entry.is_regular_file())
            paths.push_back(fs::relative(entry.path(), sourceFolder).generic_string());
    std::sort(paths.begin(), paths.end());
    const std::string fsdName = recipe.name + ".fsd";
    std::string fsd;
    for (const std::string& path : paths) {
        std::stringstream parts(path);
        std::string part;
        while (std::getline(parts, part, '/'))
            if (!IsPlain(part)) {
                error = "not a plain path: " + path;
                return false;
            }
        bool ok = false;
        const std::string bytes = ReadFile(fs::path(sourceFolder) / path, ok);
        if (!ok) {
            error = "cannot read " + path;
            return false;
        }
        bundle.files[path] = bytes;
        fsd += DigestHex(EVP_sha1(), bytes + salt->second) + "  " + path + "\n";
    }
    if (bundle.files.count(fsdName)) {
        error = "the folder already holds " + fsdName;
        return false;
    }
    fsd += DigestHex(EVP_sha1(), fsdName + fsd + salt->second);
    bundle.files[fsdName] = fsd;
    paths.push_back(fsdName);

    nlohmann::ordered_json availability = {
        {"from", {{"date", recipe.fromDate}, {"checkWithServer", recipe.fromCheckWithServer}}},
        {"until", {{"date", recipe.untilDate}, {"checkWithServer", recipe.untilCheckWithServer}}},
    };
    const std::string compact = availability.dump();
    std::string written = compact;
    if (recipe.spacedAvailability) {
        written.clear();
        for (char c : compact) {
            written += c;
            if (c == ':' || c == ',' || c == '{')
                written += ' ';
        }
    }
    const std::string hash =
        DigestHex(EVP_sha1(), servicesKey + DigestHex(EVP_md5(), recipe.name + recipe.version + compact));
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const std::string& path : paths) {
        const std::string& bytes = bundle.files[path];
        const size_t slash = path.rfind('/');
        files.push_back({
            {"name", slash == std::string::npos ? path : path.substr(slash + 1)},
            {"destinationfolder", slash == std::string::npos ? std::string() : path.substr(0, slash)},
            {"size", std::to_string(bytes.size())},
            {"url", baseURL + "/dlc/files/" + recipe.name + "/" + path},
            {"checksum", DigestHex(EVP_md5(), bytes)},
            {"signature", DigestHex(EVP_sha1(), servicesKey + bytes)},
        });
    }
    nlohmann::ordered_json texts = nlohmann::ordered_json::object();
    for (const auto& [language, text] : recipe.notificationText)
        texts[language] = text;
    const nlohmann::ordered_json head = {{"securityHash", hash}, {"name", recipe.name}, {"version", recipe.version}};
    const nlohmann::ordered_json tail = {
        {"fsd", fsdName}, {"notificationText", texts}, {"updateType", recipe.updateType}, {"files", files}};
    std::string headText = head.dump();
    std::string tailText = tail.dump();
    bundle.manifest = headText.substr(0, headText.size() - 1) + ",\"availability\":" + written + "," +
                      tailText.substr(1);
    bundle.signature = Sign(bundle.manifest);

    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_dataFolder.empty()) {
        const fs::path root = fs::path(m_dataFolder) / "content" / recipe.name;
        fs::remove_all(root, fsError);
        bool ok = WritePrivate(root / "manifest.json", bundle.manifest) &&
                  WritePrivate(root / "manifest.sig", bundle.signature);
        for (const auto& [path, bytes] : bundle.files)
            ok = ok && WritePrivate(root / "files" / path, bytes);
        if (!ok) {
            error = "cannot write the bundle under " + root.string();
            return false;
        }
    }
    m_bundles[recipe.name] = std::move(bundle);
    return true;
}

void ContentService::SetActive(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_active = name;
    if (!m_dataFolder.empty())
        WritePrivate(fs::path(m_dataFolder) / "content_state.json",
                     nlohmann::json({{"active", m_active}, {"pending", m_pending}}).dump());
}

void ContentService::SetPending(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending = name;
    if (!m_dataFolder.empty())
        WritePrivate(fs::path(m_dataFolder) / "content_state.json",
                     nlohmann::json({{"active", m_active}, {"pending", m_pending}}).dump());
}

void ContentService::OverrideManifest(const std::string& name, const std::string& text, const std::string& signature)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Bundle& bundle = m_bundles[name];
    bundle.manifest = text;
    bundle.signature = signature;
}

void ContentService::ScriptFile(const std::string& key, const FileScript& script)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fileScripts[key] = script;
}

int ContentService::CountFileRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fileRequests;
}

int ContentService::CountUpdateRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_updateRequests;
}

std::vector<std::string> ContentService::GetFileRanges() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fileRanges;
}

std::vector<std::map<std::string, std::string>> ContentService::GetCallbacks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callbacks;
}

std::string ContentService::GetManifestText(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_bundles.find(name);
    return it == m_bundles.end() ? std::string() : it->second.manifest;
}

std::string ContentService::UpdateReply(const std::string& base) const
{
    auto location = [&](const std::string& name) {
        if (name.empty())
            return nlohmann::json::object();
        return nlohmann::json({{"name", name}, {"url", base + "/dlc/manifest/" + name}});
    };
    const nlohmann::json reply = {
        {"responseCode", 0},
        {"responseMessage", "OK"},
        {"manifestLocation", {{"active", location(m_active)}, {"pending", location(m_pending)}}},
    };
    return reply.dump();
}

void ContentService::Install(httplib::Server& server, std::string (*baseURL)(void*), void* context)
{
    auto readBody = [](const httplib::ContentReader& reader) {
        std::string body;
        reader([&body](const char* data, size_t length) {
            if (body.size() + length > 1024 * 1024)
                return false;
            body.append(data, length);
            return true;
        });
        return body;
    };
    server.Post("/dlc", [this, readBody, baseURL, context](const httplib::Request&, httplib::Response& response,
                                                            const httplib::ContentReader& reader) {
        const auto form = ServicesServer::ParseForm(readBody(reader));
        if (m_gate && !m_gate->Admits(form)) {
            response.status = 403;
            return;
        }
        const auto action = form.find("action");
        std::lock_guard<std::mutex> lock(m_mutex);
        if (action != form.end() && action->second == "callback") {
            if (m_callbacks.size() >= kKeptRecords)
                m_callbacks.erase(m_callbacks.begin());
            m_callbacks.push_back(form);
            response.set_content(R"({"responseCode":0,"responseMessage":"OK"})", "application/json");
            return;
        }
        ++m_updateRequests;
        const std::string body = UpdateReply(baseURL(context));
        response.set_header(kSignatureHeader, m_signUpdates ? Sign(body) : std::string(128, '0'));
        response.set_content(body, "application/json");
    });
    server.Post(R"(/dlc/manifest/([^/]+))", [this, readBody](const httplib::Request& request,
                                                             httplib::Response& response,
                                                             const httplib::ContentReader& reader) {
        // A manifest request carries no core id: manifests and files are the
        // same for every client and signed, so they are served to anyone.
        readBody(reader);
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_bundles.find(request.matches[1].str());
        if (it == m_bundles.end()) {
            response.status = 404;
            return;
        }
        response.set_header(kSignatureHeader, it->second.signature);
        response.set_content(it->second.manifest, "application/json");
    });
    server.Get(R"(/dlc/files/([^/]+)/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string name = request.matches[1].str();
        const std::string path = request.matches[2].str();
        std::string bytes;
        FileScript script;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_fileRequests;
            if (m_fileRanges.size() >= kKeptRecords)
                m_fileRanges.erase(m_fileRanges.begin());
            m_fileRanges.push_back(request.get_header_value("Range"));
            const auto bundle = m_bundles.find(name);
            const auto file = bundle == m_bundles.end() ? std::map<std::string, std::string>::const_iterator()
                                                        : bundle->second.files.find(path);
            if (bundle == m_bundles.end() || file == bundle->second.files.end()) {
                response.status = 404;
                return;
            }
            bytes = file->second;
            FileScript& stored = m_fileScripts[name + "/" + path];
            script = stored;
            if (stored.badEncodingCount > 0)
                --stored.badEncodingCount;
            stored.dropAfter.reset();
        }
        if (script.replaceWith)
            bytes = *script.replaceWith;
        if (script.badEncodingCount > 0) {
            response.set_header("Content-Encoding", "gzip");
            response.set_content("this is not gzip", "application/octet-stream");
            return;
        }
        // The library answers a Range request from the whole body (206 and
        // Content-Range, 416 past the end), so downloads resume.
        const std::string body = bytes;
        if (script.dropAfter || script.dripBytesPerSecond > 0) {
            const size_t sendable = script.dropAfter ? std::min(*script.dropAfter, body.size()) : body.size();
            const int rate = script.dripBytesPerSecond;
            response.set_content_provider(body.size(), "application/octet-stream",
                                          [body, sendable, rate](size_t at, size_t, httplib::DataSink& sink) {
                                              if (at >= sendable)
                                                  return false;
                                              size_t piece = sendable - at;
                                              if (rate > 0) {
                                                  piece = std::min<size_t>(piece, static_cast<size_t>(rate) / 10 + 1);
                                                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                              }
                                              return sink.write(body.data() + at, piece);
                                          });
            return;
        }
        response.set_content(body, "application/octet-stream");
    });
}

} // namespace tav_services_server
