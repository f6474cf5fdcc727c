#pragma once

// Where the social stand-ins may connect and how the sandbox answers.
//
// The hosts come from the online settings file (its "social" object):
//   {"social":{"graph":"https://graph.host","pictures":"https://pics.host",
//    "twitter":"https://api.host","user":"Sandbox Player",
//    "twitterAccount":"player","twitterToken":"...","answer":"ask"}}
// next to the file's "caFile". Without a Graph host every Facebook login
// fails as offline; without a Twitter host every signed request fails.
//
// The security frame: a request goes only to the Graph, picture or Twitter
// host, over https (plain http only to a loopback host), with the
// certificate checked against caFile when given, and never follows a
// redirect.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::social {

// How the sandbox answers its login and dialog boxes.
enum class Answer {
    Ask,    // show the box; the user (or a test pressing its buttons) answers
    Accept, // answered yes on the next turn of the main queue
    Refuse, // answered no (cancel) on the next turn
};

struct Settings {
    // Base addresses ("https://host[:port]"); empty: none.
    std::string graphURL;
    std::string pictureURL;
    std::string twitterURL;
    // PEM file of the certificate authorities; empty: the system's.
    std::string caFile;
    // The name the sandbox logs in as.
    std::string userName = "Sandbox Player";
    // The device's Twitter account; empty: no account.
    std::string twitterAccount;
    // The account's secret; sent only in the request's authorisation
    // header, never logged.
    std::string twitterToken;
    // The Facebook token cache (mode 0600); empty: no cache, every start
    // begins logged out.
    std::string tokenCacheFile;
    Answer answer = Answer::Ask;
    // Whole-transfer limit of one request.
    int timeoutSeconds = 30;
    // Largest reply body taken; a bigger one fails the request.
    size_t maxReplyBytes = 1024 * 1024;
};

void SetSettings(const Settings& settings);
const Settings& GetSettings();

// Reads the "social" object and "caFile" of an online settings file (JSON).
// False, with `out` unchanged and the reason in `error`, when the file is
// missing, open to other users, not a regular file of at most
// kMaxSettingsFileBytes, not JSON or has a member of the wrong type or an
// address outside the security frame. A file without a "social" object loads
// as offline.
inline constexpr uint64_t kMaxSettingsFileBytes = 1024 * 1024;
bool LoadSettings(const std::string& path, Settings& out, std::string* error);
bool ParseSettings(const std::string& text, Settings& out, std::string* error);

// The lower-cased host and port text of an "http://" or "https://" address;
// false for anything else (user part, backslash, empty host).
bool GetURLHost(const std::string& url, std::string& outHost, bool& outHttps);
// True when the address is https (or http to a loopback host) and its host
// and port are those of the Graph, picture or Twitter address.
bool IsURLAllowed(const Settings& settings, const std::string& url);

// Percent-encodes every byte but letters, digits and "-._~".
std::string URLEncode(const std::string& text);

} // namespace platform::social
