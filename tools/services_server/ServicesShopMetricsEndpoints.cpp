// The stand-in server's shop catalogue ("shop.php"), metrics upload
// ("/metrics"), group messaging ("group.php"), friends and leaderboards
// ("leaderboard.php") endpoints.

#include "ServicesServer.h"
#include "internal/ProfileData.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tav_services_server {

namespace {

// Lower-case hex of the digest, two characters a byte with the high half first: byte 0xAF becomes
// "af". MD5 gives 32 characters and SHA-1 gives 40.
std::string HexDigest(const std::string& text, const EVP_MD* md)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, md, nullptr);
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

// A gzip body inflated; any other body as it came. Empty when a gzip body is
// broken.
std::string Inflated(const std::string& body)
{
    // The casts matter where char is signed: the byte 0x8b would read as -117 and never equal
    // 0x8b, so a gzip body would pass through still packed.
    if (body.size() < 2 || static_cast<unsigned char>(body[0]) != 0x1f || static_cast<unsigned char>(body[1]) != 0x8b)
        return body;
    z_stream stream{};
    // 31 is the largest window (15) plus 16, which makes zlib expect a gzip header and trailer and
    // check the trailer's CRC.
    if (inflateInit2(&stream, 31) != Z_OK)
        return std::string();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    std::string out;
    char piece[16384];
    int result = Z_OK;
    // One round fills at most one piece. When the input ends early, inflate can make no more
    // progress and returns Z_BUF_ERROR, so a truncated body ends the loop instead of spinning.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(piece);
        stream.avail_out = sizeof piece;
        result = inflate(&stream, Z_NO_FLUSH);
        // avail_out is what is left unused of the piece: with 16384 offered and 6384 left, 10000
        // bytes are appended.
        out.append(piece, sizeof piece - stream.avail_out);
        // A small body can inflate to about a thousand times its size, so the output is bounded
        // too. The check follows the append, so the text may pass 64 MB by less than one piece
        // before it is given up. The error also replaces a Z_STREAM_END from the same round.
        if (out.size() > 64u * 1024u * 1024u)
            result = Z_DATA_ERROR;
    }
    inflateEnd(&stream);
    // Partial output is dropped. A caller can't tell a broken body from one that inflates to
    // nothing, as both come back empty.
    return result == Z_STREAM_END ? out : std::string();
}

std::string TrimmedText(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n");
    const size_t end = text.find_last_not_of(" \t\r\n");
    // Text of nothing but white space has no first character to keep and gives an empty string.
    // For "  {} " begin is 2 and end is 3, so two characters are kept.
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

} // namespace

// The catalogue file is read again for each request, so a replaced file counts from the next
// request on. With no data folder or no readable file the text stays empty, fails to parse and
// ends in the 606 reply.
std::string ServicesServer::ShopReply(const std::map<std::string, std::string>& form)
{
    std::string text;
    if (!m_settings.dataFolder.empty()) {
        std::ifstream in(m_settings.dataFolder + "/shop/shop.json", std::ios::binary);
        std::stringstream read;
        read << in.rdbuf();
        // Trimmed before signing, so a newline at the end of the file is neither sent nor hashed.
        text = TrimmedText(read.str());
    }
    // With exceptions off, bad JSON yields a discarded value that is not an object. The parsed
    // form serves only the check below; the reply uses the text.
    const nlohmann::json shop = nlohmann::json::parse(text, nullptr, false);
    int64_t lastUpdate = 0;
    const auto field = form.find("lastUpdate");
    if (field != form.end())
        lastUpdate = std::strtoll(field->second.c_str(), nullptr, 10);
    // contains must come before the lookups, since operator[] on a const object requires the key
    // to exist. The comparison is strict: with an updatetime of 100, a lastUpdate of 99 gets the
    // catalogue and 100 gets 606. A request without lastUpdate counts as 0.
    const bool newer = shop.is_object() && shop.contains("updatetime") && shop["updatetime"].is_number() &&
                       shop["updatetime"].get<double>() > static_cast<double>(lastUpdate);
    if (!newer)
        return R"({"responseCode":606,"responseMessage":"No newer shop"})";
    std::string version;
    {
        // Held just for the copy, so file reading and hashing don't keep other handlers waiting.
        std::lock_guard<std::mutex> lock(m_mutex);
        version = m_shopVersion;
    }
    // The catalogue goes out as the file spells it and is signed over exactly
    // those bytes.
    const std::string hash = HexDigest(m_settings.servicesKey + HexDigest(text, EVP_md5()), EVP_sha1());
    // Joined as text because dumping the parsed catalogue could change spacing, key order or
    // number spelling, and the hash would no longer match what is sent.
    std::string reply = "{\"responseCode\":0,\"responseMessage\":\"OK\",\"shop\":" + text + ",\"securityHash\":\"" +
                        hash + "\"";
    // dump adds the quotes and escapes the version. This member lies outside the signed bytes.
    if (!version.empty())
        reply += ",\"shopVersion\":" + nlohmann::json(version).dump();
    return reply + "}";
}

// The handlers outlive this call, so they copy answer and readBody instead of keeping the
// references. Each one reads the body, logs it and then asks Admit, so refused requests are logged
// too. Admit has already filled in the response when it returns false, and the handler must add
// nothing.
void ServicesServer::InstallShopMetricsEndpoints(const AnswerFn& answer, const ReadBodyFn& readBody)
{
    m_server->Post("/game/shop.php", [this, answer, readBody](const httplib::Request& request,
                                                              httplib::Response& response,
                                                              const httplib::ContentReader& reader) {
        LoggedRequest logged{"POST", request.path, readBody(reader), {}};
        logged.form = ParseForm(logged.body);
        Log(logged);
        if (Admit(logged.form, response))
            answer("shop", response, ShopReply(logged.form));
    });
    m_server->Post("/game/group.php", [this, answer, readBody](const httplib::Request& request,
                                                               httplib::Response& response,
                                                               const httplib::ContentReader& reader) {
        LoggedRequest logged{"POST", request.path, readBody(reader), {}};
        logged.form = ParseForm(logged.body);
        Log(logged);
        if (!Admit(logged.form, response))
            return;
        const int code = GetScript("group").responseCode;
        std::string reply = "{\"responseCode\":" + std::to_string(code) + ",\"responseMessage\":\"OK\"";
        const auto operation = logged.form.find("group_request");
        // The messages go out only while the scripted code is 0; a scripted failure answers the
        // code alone.
        if (code == 0 && operation != logged.form.end() && operation->second == "get_messages") {
            std::lock_guard<std::mutex> lock(m_mutex);
            reply += ",\"results\":" + m_groupMessages + ",\"message_polling_interval\":\"30000\"";
        }
        answer("group", response, reply + "}");
    });
    // The six paths share one script, "friends", so scripting it changes them all at once.
    for (const char* endpoint : {"friends_get", "friends_update", "friends_remove", "user_find", "facebook_users",
                                 "gamecenter_users"}) {
        const std::string name = endpoint;
        m_server->Post("/game/" + name + ".php", [this, answer, readBody, name](const httplib::Request& request,
                                                                               httplib::Response& response,
                                                                               const httplib::ContentReader& reader) {
            LoggedRequest logged{"POST", request.path, readBody(reader), {}};
            logged.form = ParseForm(logged.body);
            Log(logged);
            if (!Admit(logged.form, response))
                return;
            const int code = GetScript("friends").responseCode;
            std::string reply = "{\"responseCode\":" + std::to_string(code) + ",\"responseMessage\":\"OK\"";
            {
                // Unlike group messages, the list is added whatever the scripted code is. The
                // block ends the lock before answer runs.
                std::lock_guard<std::mutex> lock(m_mutex);
                if (name == "user_find")
                    reply += ",\"users\":" + m_friendSearch;
                else if (name == "facebook_users" || name == "gamecenter_users")
                    reply += ",\"profiles\":[]";
                else
                    reply += ",\"friends\":" + m_friends;
            }
            answer("friends", response, reply + "}");
        });
    }
    m_server->Post("/game/leaderboard.php", [this, answer, readBody](const httplib::Request& request,
                                                                     httplib::Response& response,
                                                                     const httplib::ContentReader& reader) {
        // Inflated before parsing, so the log holds the readable form. A broken gzip body becomes
        // an empty form, which then goes to Admit like any other.
        LoggedRequest logged{"POST", request.path, Inflated(readBody(reader)), {}};
        logged.form = ParseForm(logged.body);
        Log(logged);
        if (Admit(logged.form, response))
            answer("leaderboard", response, LeaderboardReply(logged.form));
    });
    m_server->Post("/metrics", [this, answer, readBody](const httplib::Request& request, httplib::Response& response,
                                                        const httplib::ContentReader& reader) {
        LoggedRequest logged{"POST", request.path, Inflated(readBody(reader)), {}};
        logged.form = ParseForm(logged.body);
        Log(logged);
        if (!Admit(logged.form, response))
            return;
        {
            // Reached only by admitted requests, and before the script is looked at, so an upload
            // answered with a scripted failure is still kept.
            std::lock_guard<std::mutex> lock(m_mutex);
            // The latest only: tests read them, nothing else does.
            if (m_metricsBodies.size() >= 256)
                m_metricsBodies.erase(m_metricsBodies.begin());
            m_metricsBodies.push_back(logged.body);
        }
        const int code = GetScript("metrics").responseCode;
        std::string reply = "{\"responseCode\":" + std::to_string(code) + ",\"responseMessage\":\"OK\"";
        if (code == 21)
            reply += ",\"dataReceived\":true";
        answer("metrics", response, reply + "}");
    });
}

void ServicesServer::SetGroupMessages(const std::string& messagesJson)
{
    // The text is pasted into replies unparsed, so it must be valid JSON or the whole reply is
    // not. The same holds for the two friends setters below.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_groupMessages = messagesJson;
}

void ServicesServer::SetFriends(const std::string& friendsJson)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_friends = friendsJson;
}

void ServicesServer::SetFriendSearchResults(const std::string& idsJson)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_friendSearch = idsJson;
}

void ServicesServer::SetLeaderboardReplies(int64_t timestamp, const std::vector<std::string>& refused,
                                           const std::string& entriesJson)
{
    // All three change under one lock, so a reply never mixes old and new values.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_leaderboardTime = timestamp;
    m_leaderboardRefused = refused;
    m_leaderboardEntries = entriesJson;
}

// Builds one result for each leaderboard asked for, in the order asked. A "request" of "write" is
// a write; any other value is handled as a read.
std::string ServicesServer::LeaderboardReply(const std::map<std::string, std::string>& form)
{
    const auto request = form.find("request");
    const auto data = form.find("requestData");
    if (request == form.end() || data == form.end())
        return R"({"responseCode":3,"responseMessage":"Bad request"})";
    const nlohmann::json asked = nlohmann::json::parse(data->second, nullptr, false);
    if (!asked.is_object() || !asked.contains("leaderboards") || !asked["leaderboards"].is_array())
        return R"({"responseCode":3,"responseMessage":"Bad request data"})";
    // Held until the reply is built, since the loop and the time stamp read the members directly.
    // m_mutex is not recursive, so nothing called from here on may lock it.
    std::lock_guard<std::mutex> lock(m_mutex);
    nlohmann::json boards = nlohmann::json::array();
    for (const auto& board : asked["leaderboards"]) {
        const std::string name = TextOf(board, "name");
        if (request->second == "write") {
            const bool refused = std::find(m_leaderboardRefused.begin(), m_leaderboardRefused.end(), name) !=
                                 m_leaderboardRefused.end();
            nlohmann::json entries = nlohmann::json::array();
            const auto users = board.is_object() ? board.find("users") : board.end();
            int64_t profileId = 0;
            // Only the first user of a board is ranked. Without a usable profileId there, or when
            // the name is refused, entries stays an empty array.
            if (!refused && users != board.end() && users->is_array() && !users->empty() &&
                IntegerOf((*users)[0], "profileId", profileId))
                entries.push_back({{"profileId", profileId}, {"temp_rank", 3}});
            // With "weekly" refused, a write to "weekly" and "daily" answers code 5 for the first
            // and 0 for the second, while the reply's own responseCode stays 0.
            boards.push_back({{"name", name}, {"responseCode", refused ? 5 : 0}, {"entries", entries}});
        } else {
            // Every board read gets the same entries. They are parsed so that they nest as an
            // array instead of becoming a quoted string.
            boards.push_back({{"name", name},
                              {"entries", nlohmann::json::parse(m_leaderboardEntries, nullptr, false)}});
        }
    }
    const nlohmann::json reply = {{"responseCode", 0},
                                  {"responseMessage", "OK"},
                                  {"result", {{"timestamp", m_leaderboardTime}, {"leaderboards", boards}}}};
    return reply.dump();
}

void ServicesServer::SetShopVersion(const std::string& version)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shopVersion = version;
}

std::vector<std::string> ServicesServer::GetMetricsBodies() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_metricsBodies;
}

// GetMetricsBodies takes the lock and returns a copy, so this method must not hold m_mutex itself;
// the parsing then runs unlocked.
std::vector<std::string> ServicesServer::GetMetricsEvents() const
{
    std::vector<std::string> events;
    for (const std::string& body : GetMetricsBodies()) {
        const auto form = ParseForm(body);
        const auto it = form.find("events");
        // A body without "events" still adds an empty string, so each position matches the body it
        // came from.
        events.push_back(it == form.end() ? std::string() : it->second);
    }
    return events;
}

} // namespace tav_services_server
