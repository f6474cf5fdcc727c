/*
 * Holds the process-wide settings, reads them from JSON and decides which addresses may be
 * contacted. Loading checks the file, then ParseSettings fills a copy and hands it out only when
 * every check has passed; SetSettings is a separate step that puts it in force. Both the base
 * addresses and the request URLs are taken apart by GetURLHost, so the two are compared in the
 * same form.
 */
#include "SocialSettings.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <sstream>

namespace platform::social {

namespace {

Settings g_settings;

std::string Lower(std::string text)
{
    // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
    // have.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "host:port" of the address (port written out, default by scheme).
bool GetAuthority(const std::string& url, std::string& outAuthority, bool& outHttps)
{
    std::string host;
    if (!GetURLHost(url, host, outHttps))
        return false;
    // The search cannot fail here, because GetURLHost accepted the address and so "://" is
    // present.
    const size_t start = url.find("://") + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = url.size();
    const std::string authority = url.substr(start, end - start);
    std::string port = outHttps ? "443" : "80";
    const size_t bracket = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    // A colon inside brackets belongs to an IPv6 address. In "[::1]:8080" the last colon follows
    // the bracket and gives 8080; in "[::1]" it lies before it and the default port stays.
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        port = authority.substr(colon + 1);
        // The port stays text and is compared as text: ":443" equals the https default, "0443"
        // does not.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return false;
    }
    outAuthority = host + ":" + port;
    return true;
}

bool IsLoopback(const std::string& host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

bool IsBaseAllowed(const std::string& url)
{
    // Empty means the service is not configured, which is allowed.
    if (url.empty())
        return true;
    std::string host;
    bool https = false;
    return GetURLHost(url, host, https) && (https || IsLoopback(host));
}

} // namespace

void SetSettings(const Settings& settings)
{
    g_settings = settings;
}

const Settings& GetSettings()
{
    return g_settings;
}

bool GetURLHost(const std::string& url, std::string& outHost, bool& outHttps)
{
    const std::string lower = Lower(url.substr(0, 8));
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
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = url.size();
    const std::string authority = url.substr(start, end - start);
    if (authority.empty() || authority.find_first_of("@\\ \t\r\n") != std::string::npos)
        return false;
    std::string host = authority;
    // The brackets stay in the result; cutting "[::1]:8080" at its first colon would leave "[".
    if (host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos)
            return false;
        host = host.substr(0, close + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty())
        return false;
    outHost = Lower(host);
    return true;
}

bool IsURLAllowed(const Settings& settings, const std::string& url)
{
    std::string authority;
    bool https = false;
    if (!GetAuthority(url, authority, https))
        return false;
    std::string host;
    GetURLHost(url, host, https);
    if (!https && !IsLoopback(host))
        return false;
    for (const std::string* base : {&settings.graphURL, &settings.pictureURL, &settings.twitterURL}) {
        std::string baseAuthority;
        bool baseHttps = false;
        if (!base->empty() && GetAuthority(*base, baseAuthority, baseHttps) && baseHttps == https &&
            baseAuthority == authority)
            return true;
    }
    return false;
}

std::string URLEncode(const std::string& text)
{
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Made unsigned so that the shift and the table index stay within 0 to 15. A space, 0x20,
        // becomes "%20".
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

bool ParseSettings(const std::string& text, Settings& out, std::string* error)
{
    auto fail = [error](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (!root.is_object())
        return fail("the settings are not a JSON object");
    // Starts from the caller's values, so members the file lacks, such as the user name, and those
    // it cannot set, such as tokenCacheFile, survive.
    Settings settings = out;
    // The addresses are the exception: one not named in the file means none, not the previous one.
    settings.graphURL.clear();
    settings.pictureURL.clear();
    settings.twitterURL.clear();
    if (root.contains("caFile")) {
        if (!root["caFile"].is_string())
            return fail("\"caFile\" is not a string");
        settings.caFile = root["caFile"].get<std::string>();
    }
    if (root.contains("social")) {
        const nlohmann::json& social = root["social"];
        if (!social.is_object())
            return fail("\"social\" is not an object");
        const std::pair<const char*, std::string*> strings[] = {
            {"graph", &settings.graphURL},          {"pictures", &settings.pictureURL},
            {"twitter", &settings.twitterURL},      {"user", &settings.userName},
            {"twitterAccount", &settings.twitterAccount}, {"twitterToken", &settings.twitterToken},
        };
        for (const auto& [key, field] : strings) {
            if (!social.contains(key))
                continue;
            if (!social[key].is_string())
                return fail("a social member is not a string");
            *field = social[key].get<std::string>();
        }
        if (social.contains("answer")) {
            if (!social["answer"].is_string())
                return fail("\"answer\" is not a string");
            const std::string answer = social["answer"].get<std::string>();
            if (answer == "ask")
                settings.answer = Answer::Ask;
            else if (answer == "accept")
                settings.answer = Answer::Accept;
            else if (answer == "refuse")
                settings.answer = Answer::Refuse;
            else
                return fail("\"answer\" is not ask, accept or refuse");
        }
    }
    // Checked after all members are read and before out is written, so one bad address rejects the
    // whole file.
    for (const std::string* url : {&settings.graphURL, &settings.pictureURL, &settings.twitterURL})
        if (!IsBaseAllowed(*url))
            return fail("a social address is not https (or http to a loopback host)");
    out = settings;
    return true;
}

bool LoadSettings(const std::string& path, Settings& out, std::string* error)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        if (error)
            *error = "the settings file is missing";
        return false;
    }
    // Any group or other bit refuses the file: 0640 & 077 is 040.
    if ((info.st_mode & 077) != 0) {
        if (error)
            *error = "the settings file may be read or written by other users";
        return false;
    }
    // A device, a pipe or a huge file would be read without end.
    if (!S_ISREG(info.st_mode) || info.st_size < 0 || static_cast<uint64_t>(info.st_size) > kMaxSettingsFileBytes) {
        if (error)
            *error = "the settings file is not a regular file of at most 1 MB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<size_t>(info.st_size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // The buffer has the size stat reported, so a file that has shrunk since then fails here. An
    // empty file passes and is turned down by ParseSettings.
    if (!in || in.gcount() != static_cast<std::streamsize>(text.size())) {
        if (error)
            *error = "the settings file cannot be read";
        return false;
    }
    return ParseSettings(text, out, error);
}

} // namespace platform::social
