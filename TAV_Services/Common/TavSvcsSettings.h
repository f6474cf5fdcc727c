#pragma once

// The online settings: where the services live and the keys they use. None
// of these values is built into the program; without a settings file the
// program stays offline and sends nothing.
//
// The file is JSON, readable and writable by its owner only (a file others
// may read or write is refused: it holds the keys):
//   {"portal":"https://host/quillo/portal.php","servicesKey":"..",
//    "storageKey":"..","allowedHosts":["cdn.example"],"caFile":"/path/ca.pem",
//    "crashLogger":"https://host/crash","contentKey":"<64 hex digits>",
//    "contentSalts":{"1":"..","2":"..","3":".."}}
// "portal" and "servicesKey" are required; the rest may be left out.
//
// The security frame: a URL is used only over https (plain http only to a
// loopback host) and only with the portal's host or an allowed host.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TavSvcsSettings {
    std::string portalURL;
    std::string servicesKey;
    std::string storageKey;
    std::vector<std::string> allowedHosts;
    std::string caFile;
    std::string crashLoggerURL;
    // The content server's Ed25519 public key (64 hex digits); empty: no
    // downloadable content.
    std::string contentKey;
    // The salts of the content bundles' file-security manifests, by content
    // version (decimal text, string value).
    std::vector<std::pair<std::string, std::string>> contentSalts;
};

namespace TavSvcsSettingsFile {

enum Status : int32_t {
    kLoaded = 0,
    kMissing = 1,
    kOpenToOthers = 2, // group or other users may read or write it
    kUnreadable = 3,
    kNotJSON = 4,
    kBadMember = 5, // a required member missing, or a member of the wrong type
    kBadURL = 6,    // the portal or crash logger address fails the security frame
};

// Reads the file at a platform path. On any status but kLoaded `out` is
// unchanged.
Status Load(const char* path, TavSvcsSettings& out);
// The same over the text of a file (no permission check).
Status Parse(const char* text, size_t length, TavSvcsSettings& out);
const char* DescribeStatus(Status status);

// The host of an "http://" or "https://" URL, lower-cased, without port;
// false for any other form, and for one with a user part or a backslash
// before the path.
bool GetURLHost(const std::string& url, std::string& outHost, bool& outHttps);
// True when the URL may be used: https, or http to a loopback host
// ("127.0.0.1", "localhost", "[::1]"); and its host is the portal's or one of
// the allowed hosts (ASCII case ignored).
bool IsURLAllowed(const TavSvcsSettings& settings, const std::string& url);

} // namespace TavSvcsSettingsFile
