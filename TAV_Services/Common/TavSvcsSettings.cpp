/*
 * Reads the online settings from a file and decides which URLs the program may use. Load checks
 * the file itself, then hands its text to Parse, which fills a local settings object, tests the
 * addresses with IsURLAllowed and assigns the output only when everything passed. IsURLAllowed
 * relies on GetURLHost for a lower-cased host, so the same rules serve while loading and for later
 * requests. No state is kept here.
 */
#include "TavSvcsSettings.h"

#include "TavDictionary.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Larger than any settings file; a bigger one is not ours.
constexpr long kMaxFileBytes = 64 * 1024;

// Changes ASCII letters only and does not depend on the locale; other bytes pass through
// unchanged.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Expects a host as GetURLHost returns it: lower-cased, without port, and with the brackets kept
// on an IPv6 address.
bool IsLoopback(const std::string& host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// A string member: true and its text, or true and untouched when absent and
// optional; false for the wrong type or a missing required one.
bool ReadString(const TavDictionaryEntry* root, const char* name, bool required, std::string& out)
{
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(root, name, 1);
    if (!entry)
        return !required;
    TavStringT text;
    if (TavDictionaryEntry::GetString(entry, &text) != 1)
        return false;
    out.assign(text.CStr(), text.GetLength());
    // A required member that is present but empty fails like a missing one; an optional one may be
    // empty.
    return !required || !out.empty();
}

} // namespace

namespace TavSvcsSettingsFile {

bool GetURLHost(const std::string& url, std::string& outHost, bool& outHttps)
{
    const std::string lower = Lower(url);
    size_t start = 0;
    if (lower.rfind("https://", 0) == 0) {
        outHttps = true;
        start = 8;
    } else if (lower.rfind("http://", 0) == 0) {
        outHttps = false;
        start = 7;
    } else {
        return false;
    }
    const size_t end = lower.find_first_of("/?#", start);
    std::string authority = lower.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // No address of ours carries credentials, and parsers disagree on where
    // a user part with a backslash ends: such a URL is refused outright.
    if (authority.find_first_of("@\\") != std::string::npos)
        return false;
    std::string host;
    // An IPv6 address has colons of its own, so it is cut at the bracket: "[::1]:8080" gives
    // "[::1]", where a cut at the first colon would leave just "[".
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        host = authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty())
        return false;
    for (const char c : host)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\\')
            return false;
    outHost = host;
    return true;
}

bool IsURLAllowed(const TavSvcsSettings& settings, const std::string& url)
{
    std::string host;
    bool https = false;
    if (!GetURLHost(url, host, https))
        return false;
    // Loopback only excuses plain http; the host must still be the portal's or a listed one below.
    if (!https && !IsLoopback(host))
        return false;
    std::string portalHost;
    bool portalHttps = false;
    if (GetURLHost(settings.portalURL, portalHost, portalHttps) && host == portalHost)
        return true;
    // Entries are kept as written in the file and lower-cased here. They must be bare hosts: one
    // with a port, such as "cdn.example:443", cannot match, because the port was removed from the
    // URL's host.
    for (const std::string& allowed : settings.allowedHosts)
        if (host == Lower(allowed))
            return true;
    return false;
}

Status Parse(const char* text, size_t length, TavSvcsSettings& out)
{
    TavDictionary document;
    if (!text || document.LoadFromString(text, length, nullptr) != 1 ||
        document.GetRoot()->type != kTavDictionaryObject)
        return kNotJSON;
    const TavDictionaryEntry* root = document.GetRoot();
    // Filled in place of `out`, so any early return leaves the caller's settings unchanged.
    TavSvcsSettings settings;
    if (!ReadString(root, "portal", true, settings.portalURL) ||
        !ReadString(root, "servicesKey", true, settings.servicesKey) ||
        !ReadString(root, "storageKey", false, settings.storageKey) ||
        !ReadString(root, "caFile", false, settings.caFile) ||
        !ReadString(root, "crashLogger", false, settings.crashLoggerURL) ||
        !ReadString(root, "contentKey", false, settings.contentKey))
        return kBadMember;
    if (const TavDictionaryEntry* salts = TavDictionaryEntry::GetEntry(root, "contentSalts", 1)) {
        if (salts->type != kTavDictionaryObject)
            return kBadMember;
        for (const TavDictionaryEntry* salt = TavDictionaryEntry::GetEntryByIndex(salts, 0); salt;
             salt = TavDictionaryEntry::GetNext(salt)) {
            TavStringT value;
            // A salt must be a string but may be empty, unlike an allowed host, which must have
            // text.
            if (TavDictionaryEntry::GetString(salt, &value) != 1)
                return kBadMember;
            settings.contentSalts.emplace_back(std::string(salt->name.CStr(), salt->name.GetLength()),
                                               std::string(value.CStr(), value.GetLength()));
        }
    }
    if (const TavDictionaryEntry* hosts = TavDictionaryEntry::GetEntry(root, "allowedHosts", 1)) {
        if (hosts->type != kTavDictionaryArray)
            return kBadMember;
        for (const TavDictionaryEntry* host = TavDictionaryEntry::GetEntryByIndex(hosts, 0); host;
             host = TavDictionaryEntry::GetNext(host)) {
            std::string name;
            TavStringT value;
            if (TavDictionaryEntry::GetString(host, &value) != 1 || value.IsEmpty())
                return kBadMember;
            name.assign(value.CStr(), value.GetLength());
            settings.allowedHosts.push_back(name);
        }
    }
    // The portal names every other address, so it must pass the frame on its
    // own; the crash logger must be the portal's host or an allowed one.
    if (!IsURLAllowed(settings, settings.portalURL))
        return kBadURL;
    // Runs after the allowed hosts are read, since the check depends on them. An empty address
    // means no crash logger was given and is skipped.
    if (!settings.crashLoggerURL.empty() && !IsURLAllowed(settings, settings.crashLoggerURL))
        return kBadURL;
    out = std::move(settings);
    return kLoaded;
}

Status Load(const char* path, TavSvcsSettings& out)
{
    if (!path || !*path)
        return kMissing;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return kMissing;
    // The checks use the open file, not the path, so they describe the same file that is read
    // below even if the path is replaced meanwhile. Directories and pipes are refused.
    struct stat info {};
    if (::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return kUnreadable;
    }
    // Mode 0600 passes and 0644 is refused for its group read bit; execute bits are not looked at.
    if (info.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) {
        std::fclose(file);
        return kOpenToOthers;
    }
    // Tested before the buffer is allocated; exactly 65536 bytes still passes.
    if (info.st_size > kMaxFileBytes) {
        std::fclose(file);
        return kUnreadable;
    }
    std::string text(static_cast<size_t>(info.st_size), '\0');
    // A short read, for example when the file shrank after its size was taken, is refused instead
    // of parsing text padded with zero bytes.
    const bool read = std::fread(text.data(), 1, text.size(), file) == text.size();
    std::fclose(file);
    if (!read)
        return kUnreadable;
    return Parse(text.data(), text.size(), out);
}

// Returns string literals, which the caller must not free. The last return covers a value outside
// the enum.
const char* DescribeStatus(Status status)
{
    switch (status) {
    case kLoaded: return "loaded";
    case kMissing: return "no settings file";
    case kOpenToOthers: return "other users may read or write the file; it holds keys (chmod 600)";
    case kUnreadable: return "the file cannot be read";
    case kNotJSON: return "not a JSON object";
    case kBadMember: return "\"portal\" or \"servicesKey\" missing, or a member of the wrong type";
    case kBadURL: return "an address is neither https nor loopback http, or its host is not allowed";
    }
    return "unknown";
}

} // namespace TavSvcsSettingsFile
