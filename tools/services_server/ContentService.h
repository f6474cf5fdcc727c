#pragma once

// The stand-in's downloadable content endpoint: "update" and "callback" on
// POST /dlc, manifests on POST /dlc/manifest/<name>, files on
// GET /dlc/files/<name>/<path> (with Range requests, so downloads resume).
// Every "update" reply and every manifest carries an Ed25519 signature of its
// exact bytes in the header "X-Content-Signature" (128 hex digits).
//
// The key pair is made once and kept in the data folder
// ("content_key.pem", mode 0600), and so are the three file-security salts
// ("content_salts.json"); without a data folder both live in memory. Bundles
// built by BuildBundle are kept under "<data>/content/<name>/" (manifest,
// signature, files) and served again after a restart.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace tav_services_server {

struct BundleRecipe {
    std::string name;
    // Decimal text; selects the salt (1, 2 or 3).
    std::string version = "1";
    std::string updateType = "option-async";
    std::map<std::string, std::string> notificationText = {{"en-us", "New content is ready."}};
    // "date" texts of the window ("0": no bound) and their server flags.
    std::string fromDate = "0";
    std::string untilDate = "0";
    bool fromCheckWithServer = false;
    bool untilCheckWithServer = false;
    // White space written inside "availability" (the hash covers its compact
    // form, so this must not matter).
    bool spacedAvailability = false;
};

// Faults a test can script for one file (by "<bundle>/<relative path>").
struct FileScript {
    // Closes the connection once the file up to this byte has been sent
    // (once; a resumed request is then served whole).
    std::optional<size_t> dropAfter;
    // Answers with a broken gzip body this many times.
    int badEncodingCount = 0;
    // Sends these bytes instead of the file's (the manifest keeps the real
    // digests).
    std::optional<std::string> replaceWith;
    // Sends the body this many bytes a second (0: at once).
    int dripBytesPerSecond = 0;
};

// Decides whether a content request (its form) comes from a client the
// services know; the server that hosts the endpoint supplies it.
class ContentRequestGate {
public:
    virtual ~ContentRequestGate() = default;
    virtual bool Admits(const std::map<std::string, std::string>& form) = 0;
};

class ContentService {
public:
    ContentService();
    ~ContentService();

    // Loads or makes the key pair and salts (in the data folder when given)
    // and loads the stored bundles. False when the key cannot be made or
    // read.
    bool Initialise(const std::string& dataFolder);
    // 64 hex digits.
    std::string GetPublicKeyHex() const;
    // The salts by version ("1", "2", "3").
    std::map<std::string, std::string> GetSalts() const;
    // 128 hex digits.
    std::string Sign(const std::string& bytes) const;

    // Builds a bundle from every regular file under `sourceFolder` (its path
    // inside the folder becomes destination folder and name) plus its
    // file-security manifest "<name>.fsd" made with the version's salt, and a
    // manifest signed with the key and hashed with the services key. `baseURL`
    // is where the files will be served. False with `error` set.
    bool BuildBundle(const std::string& sourceFolder, const BundleRecipe& recipe, const std::string& servicesKey,
                     const std::string& baseURL, std::string& error);
    // Which bundles "update" names (empty: none).
    void SetActive(const std::string& name);
    void SetPending(const std::string& name);
    // Replaces a bundle's served manifest bytes and/or signature (tests).
    void OverrideManifest(const std::string& name, const std::string& text, const std::string& signature);
    void ScriptFile(const std::string& key, const FileScript& script);
    // Answers "update" without a valid signature (tests).
    void SetSignUpdates(bool sign) { m_signUpdates = sign; }
    // File requests served so far (all bundles).
    int CountFileRequests() const;
    // "update" requests answered so far.
    int CountUpdateRequests() const;
    // The "Range" header of each file request ("" without one), in order
    // (the latest).
    std::vector<std::string> GetFileRanges() const;
    // The "callback" forms received (the latest).
    std::vector<std::map<std::string, std::string>> GetCallbacks() const;
    std::string GetManifestText(const std::string& name) const;

    // Checks "update" and "callback" requests (borrowed; none admits every
    // request).
    void SetGate(ContentRequestGate* gate) { m_gate = gate; }
    // Adds the routes; `baseURL` makes the manifest URLs of "update".
    void Install(httplib::Server& server, std::string (*baseURL)(void*), void* context);

private:
    struct Bundle {
        std::string manifest;
        std::string signature;
        std::map<std::string, std::string> files; // relative path -> bytes
    };
    bool LoadStored();
    std::string UpdateReply(const std::string& base) const;

    struct Key;
    std::unique_ptr<Key> m_key;
    std::string m_dataFolder;
    std::map<std::string, std::string> m_salts;
    mutable std::mutex m_mutex;
    std::map<std::string, Bundle> m_bundles;
    std::map<std::string, FileScript> m_fileScripts;
    std::vector<std::map<std::string, std::string>> m_callbacks;
    std::string m_active;
    std::string m_pending;
    bool m_signUpdates = true;
    ContentRequestGate* m_gate = nullptr;
    int m_fileRequests = 0;
    int m_updateRequests = 0;
    std::vector<std::string> m_fileRanges;
};

} // namespace tav_services_server
