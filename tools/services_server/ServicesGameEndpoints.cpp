// The stand-in server's game services: "profile.php" (list, update,
// getChanges, get) and "meta.php" (metadata sections).

#include "ServicesServer.h"
#include "internal/FormFields.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <ctime>
#include <fstream>
#include <sstream>

namespace tav_services_server {

namespace {

std::string DigestHex(const std::string& text, const EVP_MD* md)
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

// The reply hash: SHA-1 of the key and the MD5 (hex) of the member's text.
std::string ReplyHash(const std::string& text, const std::string& key)
{
    return DigestHex(key + DigestHex(text, EVP_md5()), EVP_sha1());
}

// Compact JSON spelled as the client writes it back ('/' escaped inside
// strings), so the hash the client computes over its copy matches.
std::string ClientText(const nlohmann::json& value)
{
    const std::string dumped = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < dumped.size(); ++i) {
        const char c = dumped[i];
        if (inString && c == '\\') {
            out += c;
            out += dumped[++i];
            continue;
        }
        if (c == '"')
            inString = !inString;
        if (inString && c == '/')
            out += '\\';
        out += c;
    }
    return out;
}

std::string Signed(int code, const char* member, const nlohmann::json& value, const std::string& key,
                   const std::string& extra = std::string())
{
    const std::string text = ClientText(value);
    return "{\"responseCode\":" + std::to_string(code) + ",\"responseMessage\":\"OK\",\"" + member + "\":" + text +
           ",\"securityHash\":\"" + ReplyHash(text, key) + "\"" + extra + "}";
}

nlohmann::json Head(const nlohmann::json& profile)
{
    return {{"id", profile["id"]}, {"username", profile["username"]}, {"revision", profile["revision"]}};
}

int64_t Int64(const std::string& text, int64_t fallback)
{
    try {
        size_t used = 0;
        const long long value = std::stoll(text, &used);
        return used == text.size() ? value : fallback;
    } catch (...) {
        return fallback;
    }
}

} // namespace

std::string ServicesServer::ProfileReply(const std::map<std::string, std::string>& form, const EndpointScript& script)
{
    const std::string& key = m_settings.servicesKey;
    if (script.responseCode != 0)
        return "{\"responseCode\":" + std::to_string(script.responseCode) + ",\"responseMessage\":\"scripted\"}";
    std::lock_guard<std::mutex> lock(m_mutex);
    nlohmann::json store = nlohmann::json::parse(m_profileStore);
    nlohmann::json changesets = nlohmann::json::parse(m_profileChangesets);
    const std::string coreId = Field(form, "qmCoreId");
    const std::string request = Field(form, "profileRequest");
    nlohmann::json& profiles = store[coreId];
    if (!profiles.is_array())
        profiles = nlohmann::json::array();
    auto pendingOf = [&](int64_t id, int64_t after) {
        nlohmann::json list = nlohmann::json::array();
        const nlohmann::json& queued = changesets[std::to_string(id)];
        if (queued.is_array())
            for (const auto& changeset : queued)
                if (changeset.value("id", int64_t{0}) > after)
                    list.push_back(changeset);
        return list;
    };
    const int64_t latest = Int64(Field(form, "latestChangeset"), -1);
    std::string reply;
    if (request == "list") {
        nlohmann::json listed = nlohmann::json::array();
        for (const auto& profile : profiles) {
            nlohmann::json entry = profile;
            entry["pendingChanges"] = pendingOf(profile["id"].get<int64_t>(), -1);
            listed.push_back(entry);
        }
        reply = Signed(0, "profiles", listed, key);
    } else if (request == "update") {
        const nlohmann::json sent = nlohmann::json::parse(Field(form, "profileData"), nullptr, false);
        if (!sent.is_object() || !sent.contains("gamedata") || !sent["id"].is_number_integer())
            return R"({"responseCode":500,"responseMessage":"bad profileData"})";
        int64_t id = sent["id"].get<int64_t>();
        nlohmann::json* stored = nullptr;
        for (auto& profile : profiles)
            if (profile["id"].get<int64_t>() == id)
                stored = &profile;
        if (stored && sent["revision"]["version"] != (*stored)["revision"]["version"]) {
            // Another device wrote a newer revision: the server's copy comes
            // back for the player to choose.
            reply = Signed(510, "profileData", *stored, key);
        } else {
            if (!stored) {
                if (id < 0)
                    id = m_nextProfileId++;
                profiles.push_back({{"id", id},
                                    {"revision", {{"version", 0}, {"timestamp", 0}, {"device", ""}}}});
                stored = &profiles.back();
            }
            (*stored)["username"] = sent.value("username", std::string());
            (*stored)["revision"] = {{"version", (*stored)["revision"]["version"].get<int64_t>() + 1},
                                     {"timestamp", static_cast<int64_t>(std::time(nullptr))},
                                     {"device", sent["revision"].value("device", std::string())}};
            (*stored)["gamedataVersion"] = sent.value("gamedataVersion", -1);
            (*stored)["gamedata"] = sent["gamedata"];
            nlohmann::json head = Head(*stored);
            const nlohmann::json pending = pendingOf(id, latest);
            if (!pending.empty())
                head["pendingChanges"] = pending;
            reply = Signed(0, "profileData", head, key);
        }
    } else if (request == "getChanges") {
        const int64_t id = Int64(Field(form, "profileId"), -1);
        const std::string poll =
            m_profilePollFrequency >= 0 ? ",\"pollFrequency\":" + std::to_string(m_profilePollFrequency) : "";
        reply = Signed(0, "pendingChangesets", pendingOf(id, latest), key, poll);
    } else if (request == "get") {
        const nlohmann::json ids = nlohmann::json::parse(Field(form, "profileIds"), nullptr, false);
        nlohmann::json results = nlohmann::json::array();
        if (ids.is_array())
            for (const auto& [core, list] : store.items())
                for (const auto& profile : list)
                    for (const auto& wanted : ids)
                        if (profile["id"] == wanted)
                            results.push_back({{"id", profile["id"]}, {"gamedata", profile["gamedata"]}});
        reply = Signed(0, "results", results, key);
    } else {
        return R"({"responseCode":501,"responseMessage":"unknown profileRequest"})";
    }
    m_profileStore = store.dump();
    return reply;
}

std::string ServicesServer::MetaReply(const std::map<std::string, std::string>& form, const EndpointScript& script)
{
    if (script.responseCode != 0)
        return "{\"responseCode\":" + std::to_string(script.responseCode) + "}";
    const nlohmann::json types = nlohmann::json::parse(Field(form, "metaType"), nullptr, false);
    nlohmann::json dataType = nlohmann::json::array();
    if (types.is_array()) {
        for (const auto& type : types) {
            const std::string name = type.value("name", std::string());
            const int64_t lastUpdate = type.value("lastUpdate", int64_t{0});
            nlohmann::json section;
            if (!m_settings.dataFolder.empty() && name.find('/') == std::string::npos) {
                std::ifstream in(m_settings.dataFolder + "/metadata/" + name + ".json");
                std::stringstream text;
                text << in.rdbuf();
                section = nlohmann::json::parse(text.str(), nullptr, false);
            }
            int64_t updateTime = 0;
            if (section.is_object() && section.contains("updatetime") && section["updatetime"].is_number())
                updateTime = section["updatetime"].get<int64_t>();
            if (section.is_object() && updateTime > lastUpdate)
                dataType.push_back({{"requestName", name}, {"responseCode", 0}, {"responseData", section}});
            else
                dataType.push_back({{"requestName", name}, {"responseCode", 606}});
        }
    }
    std::string version;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        version = m_metaVersion;
    }
    const std::string extra = version.empty() ? "" : ",\"metaVersion\":" + nlohmann::json(version).dump();
    return Signed(0, "dataType", dataType, m_settings.servicesKey, extra);
}

void ServicesServer::InstallGameEndpoints(const AnswerFn& answer, const ReadBodyFn& readBody)
{
    m_server->Post("/game/profile.php", [this, answer, readBody](const httplib::Request& request,
                                                                 httplib::Response& response,
                                                                 const httplib::ContentReader& reader) {
        LoggedRequest logged{"POST", request.path, readBody(reader), {}};
        logged.form = ParseForm(logged.body);
        Log(logged);
        answer("profile", response, ProfileReply(logged.form, GetScript("profile")));
    });
    m_server->Post("/game/meta.php", [this, answer, readBody](const httplib::Request& request,
                                                              httplib::Response& response,
                                                              const httplib::ContentReader& reader) {
        LoggedRequest logged{"POST", request.path, readBody(reader), {}};
        logged.form = ParseForm(logged.body);
        Log(logged);
        answer("meta", response, MetaReply(logged.form, GetScript("meta")));
    });
}

std::string ServicesServer::GetStoredProfile(const std::string& coreId, int64_t profileId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const nlohmann::json store = nlohmann::json::parse(m_profileStore);
    if (store.contains(coreId))
        for (const auto& profile : store[coreId])
            if (profile["id"].get<int64_t>() == profileId)
                return profile.dump();
    return std::string();
}

void ServicesServer::PutStoredProfile(const std::string& coreId, const std::string& profileJson)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    nlohmann::json store = nlohmann::json::parse(m_profileStore);
    const nlohmann::json profile = nlohmann::json::parse(profileJson);
    nlohmann::json& list = store[coreId];
    if (!list.is_array())
        list = nlohmann::json::array();
    bool replaced = false;
    for (auto& existing : list)
        if (existing["id"] == profile["id"]) {
            existing = profile;
            replaced = true;
        }
    if (!replaced)
        list.push_back(profile);
    m_profileStore = store.dump();
}

void ServicesServer::AddProfileChangeset(int64_t profileId, const std::string& changesetJson)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    nlohmann::json changesets = nlohmann::json::parse(m_profileChangesets);
    changesets[std::to_string(profileId)].push_back(nlohmann::json::parse(changesetJson));
    m_profileChangesets = changesets.dump();
}

void ServicesServer::SetProfilePollFrequency(int seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_profilePollFrequency = seconds;
}

void ServicesServer::SetMetaVersion(const std::string& version)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_metaVersion = version;
}

} // namespace tav_services_server
