#pragma once

// The downloadable content service's records and files: the bundle record
// and its file entries, the manifest document (as the content server sends
// it), the availability window, the registry files and the download
// progress file. Pure functions over text; the service does the file work.
//
// A manifest is accepted only when the content server's Ed25519 signature
// over its exact bytes verifies with the content public key, before any of
// its members is read. The manifest's own "securityHash" (keyed hash over
// the name, the version and the compact "availability") is still checked,
// as the server writes it. Names from a manifest choose paths, so the bundle
// name and every file name must be plain (not empty, no "/", "\", ".." or
// ":"), and a destination folder and the "fsd" path are empty or plain parts
// joined by "/"; otherwise the whole manifest is refused.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct TavSvcsDLCDataBundleFile {
    int32_t size = 0;
    std::string name;
    // Folder inside the bundle's folder; may be empty.
    std::string destinationFolder;
    std::string url;
    // 32 lower-case hex digits: MD5 of the file's bytes.
    std::string checksum;
    // 40 lower-case hex digits: SHA-1 of the services key and the bytes.
    std::string signature;
    // Present and verified.
    bool done = false;

    // "<destination>/<name>", or the name alone without a destination.
    std::string RelativePath() const;
};

struct TavSvcsDLCDataBundle {
    // Takes the next sequence id of the process.
    TavSvcsDLCDataBundle();

    std::string name;
    std::string fsd;
    std::string version;
    std::string updateType;
    // Language code and text, in document order.
    std::vector<std::pair<std::string, std::string>> notificationTexts;
    // Window bounds in seconds; 0 or less: no bound.
    int64_t fromDate = 0;
    int64_t untilDate = 0;
    bool fromChecksWithServer = false;
    bool untilChecksWithServer = false;
    // Services time (kind 3) of activation; 0 until then.
    int64_t activationTime = 0;
    bool serverNotified = false;
    std::vector<TavSvcsDLCDataBundleFile> files;
    // The manifest's exact bytes and their signature (hex), kept so that the
    // stored copy can be checked again.
    std::string manifestText;
    std::string signatureHex;
    // Not stored; the game addresses the bundle by it.
    int32_t sequenceId;

    // The text of the language, or null.
    const char* FindNotificationText(const char* language) const;
    // Same name and same version (exact).
    bool IsSameAs(const TavSvcsDLCDataBundle& other) const;
};

using TavSvcsDLCBundleList = std::vector<std::unique_ptr<TavSvcsDLCDataBundle>>;

// What a manifest is checked with.
struct TavSvcsDLCManifestKeys {
    // Key of the manifest's "securityHash".
    std::string servicesKey;
    // Ed25519 public key (32 bytes); a manifest is never accepted without it.
    std::string contentPublicKey;
};

// Receives each problem found while reading a manifest (message, detail).
using TavSvcsDLCReportFn = void (*)(const char* message, const char* detail, void* context);

namespace TavSvcsDLCBundleFiles {

// The "updateType" codes of the service's message: 0 "option-blocker", 1
// "option-async", 2 "forced-blocker", 3 "forced-async", -1 any other text
// (compared exactly).
int32_t UpdateTypeCode(const std::string& updateType);

// Not empty, not "." or "..", and no "/", "\", ":" or control character.
bool IsPlainName(const std::string& name);
// Empty, or plain names joined by single "/".
bool IsPlainFolder(const std::string& folder);
// The folder and the relative path joined, answered only when the result is
// lexically inside the folder (false otherwise).
bool ResolveInside(const std::string& folder, const std::string& relative, std::string& out);

// Signed decimal text as the manifest spells numbers: leading white space,
// one optional sign, digits up to the first other character, kept to 32 bits
// with wrap-around, widened. "" gives 0.
int64_t ParseDecimal(const std::string& text);

// Reads and checks a manifest into a record the caller constructed:
// signature first (a manifest without a good signature is not read at all),
// then JSON, "securityHash", the members (each missing one is reported and
// left empty), and the names. 1 when accepted; 0 and the record untouched
// otherwise.
int32_t ParseManifest(const char* text, size_t length, const std::string& signatureHex,
                      const TavSvcsDLCManifestKeys& keys, TavSvcsDLCDataBundle& out, TavSvcsDLCReportFn report,
                      void* context);

// The availability test: `now(kind)` gives services time (kind 2: the
// trusted server time, -1 while unknown; kind 3: server else device).
bool IsBundleAvailable(const TavSvcsDLCDataBundle& bundle, int64_t (*now)(int32_t kind));

// Registry text: "[", objects {"manifestName": "<name>", "activationTime": N,
// "serverNotified": true} joined by ", ", "]".
std::string WriteRegistry(const TavSvcsDLCBundleList& list);
struct TavSvcsDLCRegistryEntry {
    std::string manifestName;
    int64_t activationTime = 0;
    bool serverNotified = false;
};
// false when the text is not JSON; an object root gives an empty list.
bool ParseRegistry(const char* text, size_t length, std::vector<TavSvcsDLCRegistryEntry>& out);

// Reads every file of the bundle under `folder` (a platform path) once and
// checks its MD5 and keyed SHA-1 against the manifest. False at the first
// file that is missing, escapes the folder or differs, named in `outBad`.
bool VerifyFiles(const std::string& folder, const TavSvcsDLCDataBundle& bundle, const std::string& servicesKey,
                 std::string& outBad);

// A reply of the content endpoint ("update" or "callback"): the
// "responseCode" and, for "update", "manifestLocation"'s "active" and
// "pending" bundles (a bundle counts only with a non-empty name and URL).
struct TavSvcsDLCServerReply {
    int64_t responseCode = -1;
    std::string name[2];
    std::string url[2];
    bool has[2] = {false, false};
};
enum TavSvcsDLCReplyStatus : int32_t {
    kTavSvcsDLCReplyRead = 1,
    kTavSvcsDLCReplyNotJSON = 0,
    kTavSvcsDLCReplyNoCode = -1,
};
TavSvcsDLCReplyStatus ParseServerReply(const char* text, size_t length, TavSvcsDLCServerReply& out);

// The text one append adds to a progress file for a done file; the header
// {"name": "<bundle>","files":[ comes first when the file does not exist yet.
std::string ProgressAppendText(const TavSvcsDLCDataBundle& bundle, const TavSvcsDLCDataBundleFile& file,
                               bool fileExists);
// Marks the files the progress text lists as done (first match of name and
// destination). False, marking nothing, when the text (closed with "]}")
// does not parse.
bool ApplyProgress(const char* text, size_t length, TavSvcsDLCDataBundle& bundle);

} // namespace TavSvcsDLCBundleFiles
