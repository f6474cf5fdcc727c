// The stand-in server's game services: "profile.php" (list, update,
// getChanges, get) and "meta.php" (metadata sections).

#include "ServicesServer.h"
#include "internal/AccountStore.h"
#include "internal/FormFields.h"
#include "internal/ProfileData.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>

namespace tav_services_server {

namespace {

// Each digest byte becomes two lowercase hex digits, high half first, so 0xAF gives "af"; MD5
// yields 32 characters and SHA-1 yields 40. ReplyHash feeds one result into the next, so the
// letter case affects the outer hash.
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
    // The replace handler turns invalid UTF-8 into U+FFFD; with the default handler dump() would
    // throw on such text.
    const std::string dumped = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < dumped.size(); ++i) {
        const char c = dumped[i];
        // An escape is copied as a pair, so the quote in \" does not flip inString. dump() never
        // ends on a lone backslash, which keeps ++i in range. The value a/b comes out as "a\/b".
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

// The hashed text is the very string spliced into the reply, so both agree byte for byte. Only the
// member's value is covered: the code, the message and extra, which follows the hash, are not.
// member and extra are inserted as they stand, so a non-empty extra must be valid JSON members
// starting with a comma.
std::string Signed(int code, const char* member, const nlohmann::json& value, const std::string& key,
                   const std::string& extra = std::string())
{
    const std::string text = ClientText(value);
    return "{\"responseCode\":" + std::to_string(code) + ",\"responseMessage\":\"OK\",\"" + member + "\":" + text +
           ",\"securityHash\":\"" + ReplyHash(text, key) + "\"" + extra + "}";
}

// Accepts text only when stoll uses all of it: "12" gives 12, but "12x" stops after two of three
// characters and gives the fallback. Empty or out-of-range text makes stoll throw, with the same
// result.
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

nlohmann::json Head(const StoredProfile& profile)
{
    return {{"id", profile.id},
            {"username", profile.username},
            {"revision", {{"version", profile.version}, {"timestamp", profile.timestamp}, {"device", profile.device}}}};
}

nlohmann::json Whole(const StoredProfile& profile)
{
    nlohmann::json whole = Head(profile);
    whole["gamedataVersion"] = profile.gamedataVersion;
    whole["gamedata"] = nlohmann::json::parse(profile.gamedata, nullptr, false);
    return whole;
}

const char* kNotYours = R"({"responseCode":403,"responseMessage":"not this player's profile"})";

} // namespace

// Expects a caller that Admit has accepted. One hold of m_storeMutex spans the whole request, so
// nothing changes a profile between the version check and PutProfile: of two updates that both
// name version 4, the second finds 5 stored and gets 510.
std::string ServicesServer::ProfileReply(const Account& caller, const std::map<std::string, std::string>& form,
                                         const EndpointScript& script)
{
    const std::string& key = m_settings.servicesKey;
    // A scripted code answers before the store is touched, so a scripted update leaves the profile
    // as it was.
    if (script.responseCode != 0)
        return "{\"responseCode\":" + std::to_string(script.responseCode) + ",\"responseMessage\":\"scripted\"}";
    std::lock_guard<std::mutex> lock(m_storeMutex);
    if (!m_store)
        return R"({"responseCode":503,"responseMessage":"stopping"})";
    const std::string request = Field(form, "profileRequest");
    auto pendingOf = [&](int64_t id, int64_t after) {
        nlohmann::json list = nlohmann::json::array();
        for (const std::string& changeset : m_store->ChangesetsAfter(id, after))
            list.push_back(nlohmann::json::parse(changeset));
        return list;
    };
    // The caller's own profile, or none.
    auto ownProfile = [&](int64_t id) {
        // An unknown id and another player's id both end as nullopt, so getChanges and get answer
        // the same for either.
        std::optional<StoredProfile> profile = m_store->FindProfile(id);
        return profile && profile->coreId == caller.coreId ? profile : std::nullopt;
    };
    const int64_t latest = Int64(Field(form, "latestChangeset"), -1);
    if (request == "list") {
        nlohmann::json listed = nlohmann::json::array();
        for (const StoredProfile& profile : m_store->ProfilesOf(caller.coreId)) {
            nlohmann::json entry = Whole(profile);
            entry["pendingChanges"] = pendingOf(profile.id, -1);
            listed.push_back(entry);
        }
        return Signed(0, "profiles", listed, key);
    }
    if (request == "update") {
        SentProfile sent;
        if (!ReadSentProfile(Field(form, "profileData"), sent))
            return R"({"responseCode":500,"responseMessage":"bad profileData"})";
        std::optional<StoredProfile> stored;
        if (sent.id >= 0) {
            stored = m_store->FindProfile(sent.id);
            if (stored && stored->coreId != caller.coreId)
                return kNotYours;
        }
        // Another device wrote a newer revision: the server's copy comes
        // back for the player to choose.
        if (stored && sent.version != stored->version)
            return Signed(510, "profileData", Whole(*stored), key);
        // With version 4 stored, a sent 4 gets here and is written as 5, while a sent 3 has
        // already got the stored copy back with code 510 and nothing written. For a profile that
        // is not stored, the sent version is not compared.
        StoredProfile profile;
        if (stored) {
            profile = *stored;
        } else {
            // A device's profile the server has not seen keeps its id (a
            // free one); a new one gets an id nobody can count to.
            profile.id = sent.id >= 0 ? sent.id : NewProfileId();
            profile.coreId = caller.coreId;
            if (profile.id < 0)
                return R"({"responseCode":500,"responseMessage":"no profile id"})";
        }
        // Tested before the increment because overflow of a signed integer is undefined behaviour.
        if (profile.version == std::numeric_limits<int64_t>::max())
            return R"({"responseCode":500,"responseMessage":"bad revision"})";
        profile.version += 1;
        profile.timestamp = static_cast<int64_t>(std::time(nullptr));
        profile.device = sent.device;
        profile.username = sent.username;
        profile.gamedataVersion = sent.gamedataVersion;
        profile.gamedata = sent.gamedata;
        if (!m_store->PutProfile(profile))
            return R"({"responseCode":500,"responseMessage":"not stored"})";
        nlohmann::json head = Head(profile);
        const nlohmann::json pending = pendingOf(profile.id, latest);
        if (!pending.empty())
            head["pendingChanges"] = pending;
        return Signed(0, "profileData", head, key);
    }
    if (request == "getChanges") {
        const int64_t id = Int64(Field(form, "profileId"), -1);
        if (!ownProfile(id))
            return kNotYours;
        // m_mutex is taken here while m_storeMutex is held. Code that needs both must lock them in
        // this order, or two threads could wait for each other forever.
        std::string poll;
        {
            std::lock_guard<std::mutex> scripts(m_mutex);
            if (m_profilePollFrequency >= 0)
                poll = ",\"pollFrequency\":" + std::to_string(m_profilePollFrequency);
        }
        return Signed(0, "pendingChangesets", pendingOf(id, latest), key, poll);
    }
    if (request == "get") {
        // The game data of the caller's own profiles only.
        const nlohmann::json ids = nlohmann::json::parse(Field(form, "profileIds"), nullptr, false);
        if (!ids.is_array() || ids.empty() || ids.size() > 32)
            return R"({"responseCode":506,"responseMessage":"bad profileIds"})";
        // One id that is not an integer or not the caller's fails the whole request, so the client
        // never gets a partial list.
        nlohmann::json results = nlohmann::json::array();
        for (const auto& wanted : ids) {
            int64_t id = -1;
            // IntegerOf reads a member by name, so the bare array element is wrapped in a
            // one-member object first.
            const std::optional<StoredProfile> profile =
                IntegerOf(nlohmann::json{{"id", wanted}}, "id", id) ? ownProfile(id) : std::nullopt;
            if (!profile)
                return R"({"responseCode":506,"responseMessage":"not this player's profile"})";
            results.push_back({{"id", profile->id}, {"gamedata", nlohmann::json::parse(profile->gamedata)}});
        }
        return Signed(0, "results", results, key);
    }
    return R"({"responseCode":501,"responseMessage":"unknown profileRequest"})";
}

// Each requested section gets its own code: 0 with the data when the file's updatetime is above
// the client's lastUpdate, otherwise 606. With updatetime 20, a lastUpdate of 19 gets the section
// and 20 gets 606. A metaType that is no array gives an empty, still signed, list.
std::string ServicesServer::MetaReply(const std::map<std::string, std::string>& form, const EndpointScript& script)
{
    if (script.responseCode != 0)
        return "{\"responseCode\":" + std::to_string(script.responseCode) + "}";
    const nlohmann::json types = nlohmann::json::parse(Field(form, "metaType"), nullptr, false);
    nlohmann::json dataType = nlohmann::json::array();
    if (types.is_array()) {
        for (const auto& type : types) {
            const std::string name = TextOf(type, "name");
            int64_t lastUpdate = 0;
            IntegerOf(type, "lastUpdate", lastUpdate);
            // A section is a file of its own name: letters, digits, '-', '_'.
            const bool plainName = !name.empty() && name.size() <= 64 &&
                                   name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                          "0123456789-_") == std::string::npos;
            nlohmann::json section;
            // The name becomes part of a path, so it is checked first; a '/' or ".." in it could
            // lead out of the metadata folder.
            if (!m_settings.dataFolder.empty() && plainName) {
                std::ifstream in(m_settings.dataFolder + "/metadata/" + name + ".json");
                std::stringstream text;
                text << in.rdbuf();
                // A file that cannot be opened leaves the text empty, which parses to a discarded
                // value, so it ends in 606 just as broken JSON does.
                section = nlohmann::json::parse(text.str(), nullptr, false);
            }
            int64_t updateTime = 0;
            // A section without a numeric updatetime counts as 0 and so is not newer than a
            // lastUpdate of 0.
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

// Both handlers log before they admit, so refused requests are counted too. The reply is built
// before answer applies a scripted stall or cut, so an update can be stored although its client
// never receives the reply. The lambdas hold copies of answer and readBody because they run after
// the installing call has returned.
void ServicesServer::InstallGameEndpoints(const AnswerFn& answer, const ReadBodyFn& readBody)
{
    m_server->Post("/game/profile.php", [this, answer, readBody](const httplib::Request& request,
                                                                 httplib::Response& response,
                                                                 const httplib::ContentReader& reader) {
        LoggedRequest logged{"POST", request.path, readBody(reader), {}};
        logged.form = ParseForm(logged.body);
        Log(logged);
        Account caller;
        if (Admit(logged.form, response, &caller))
            answer("profile", response, ProfileReply(caller, logged.form, GetScript("profile")));
    });
    m_server->Post("/game/meta.php", [this, answer, readBody](const httplib::Request& request,
                                                              httplib::Response& response,
                                                              const httplib::ContentReader& reader) {
        LoggedRequest logged{"POST", request.path, readBody(reader), {}};
        logged.form = ParseForm(logged.body);
        Log(logged);
        if (Admit(logged.form, response))
            answer("meta", response, MetaReply(logged.form, GetScript("meta")));
    });
}

std::string ServicesServer::GetStoredProfile(const std::string& coreId, int64_t profileId) const
{
    std::lock_guard<std::mutex> lock(m_storeMutex);
    if (!m_store)
        return std::string();
    const std::optional<StoredProfile> profile = m_store->FindProfile(profileId);
    return profile && profile->coreId == coreId ? Whole(*profile).dump() : std::string();
}

// Stores the version as given, without the comparison and increment of an update, so a client that
// last saw another version gets 510 on its next update. Input that lacks the id, revision version
// or gamedata object stores no profile, and the caller is not told.
void ServicesServer::PutStoredProfile(const std::string& coreId, const std::string& profileJson)
{
    std::lock_guard<std::mutex> lock(m_storeMutex);
    const nlohmann::json sent = nlohmann::json::parse(profileJson, nullptr, false);
    if (!m_store || !sent.is_object())
        return;
    if (!m_store->FindAccount(coreId) && !m_store->CreateAccount(Account{coreId, std::string(), "Tumbo"}, ""))
        return;
    StoredProfile profile;
    profile.coreId = coreId;
    const auto revision = sent.find("revision");
    const auto gamedata = sent.find("gamedata");
    if (!IntegerOf(sent, "id", profile.id) || revision == sent.end() || !revision->is_object() ||
        !IntegerOf(*revision, "version", profile.version) || gamedata == sent.end() || !gamedata->is_object())
        return;
    IntegerOf(*revision, "timestamp", profile.timestamp);
    profile.device = TextOf(*revision, "device");
    profile.username = TextOf(sent, "username");
    IntegerOf(sent, "gamedataVersion", profile.gamedataVersion);
    profile.gamedata = gamedata->dump();
    const std::optional<StoredProfile> stored = m_store->FindProfile(profile.id);
    if (!stored || stored->coreId == coreId)
        m_store->PutProfile(profile);
}

// Anything but an object with an integer id is dropped without notice. Storing a fresh dump of the
// parsed value guarantees valid JSON, which ProfileReply relies on: it parses changesets with
// exceptions on.
void ServicesServer::AddProfileChangeset(int64_t profileId, const std::string& changesetJson)
{
    std::lock_guard<std::mutex> lock(m_storeMutex);
    const nlohmann::json changeset = nlohmann::json::parse(changesetJson, nullptr, false);
    int64_t id = 0;
    if (m_store && changeset.is_object() && IntegerOf(changeset, "id", id))
        m_store->AddChangeset(profileId, id, changeset.dump());
}

// A negative value leaves pollFrequency out of getChanges replies; zero is still sent.
void ServicesServer::SetProfilePollFrequency(int seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_profilePollFrequency = seconds;
}

// An empty version leaves metaVersion out of the replies that follow.
void ServicesServer::SetMetaVersion(const std::string& version)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_metaVersion = version;
}

} // namespace tav_services_server
