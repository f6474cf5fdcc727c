// The stand-in server's social services: the Graph endpoints the Facebook
// module calls, the profile pictures, and the Twitter friendships lookup and
// create. Data comes from "<dataFolder>/social/": me.json, friends.json,
// permissions.json, likes.json (every like; the server pages them),
// scores.json, pictures/<id>.jpg and twitter.json ({"following":[names]}).
// Tokens are checked for presence only and never logged.

#include "ServicesServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace tav_services_server {

namespace {

std::string ReadData(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return std::string();
    std::ifstream in(folder + "/social/" + name, std::ios::binary);
    if (!in)
        return std::string();
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

nlohmann::json ReadJson(const std::string& folder, const std::string& name, const nlohmann::json& fallback)
{
    const nlohmann::json value = nlohmann::json::parse(ReadData(folder, name), nullptr, false);
    return value.is_discarded() ? fallback : value;
}

std::map<std::string, std::string> Params(const httplib::Request& request)
{
    std::map<std::string, std::string> params;
    for (const auto& [key, value] : request.params)
        params.emplace(key, value);
    return params;
}

// The request as logged: secrets left out.
LoggedRequest Logged(const std::string& method, const std::string& path, std::map<std::string, std::string> form)
{
    form.erase("access_token");
    return LoggedRequest{method, path, std::string(), std::move(form)};
}

const char* kNoToken =
    R"({"error":{"message":"An active access token must be used.","type":"OAuthException","code":2500}})";

// Posted objects and follows kept, the latest by id (older ones are
// forgotten, as the memory of a stand-in should be bounded).
constexpr size_t kKeptSocialEntries = 1024;

void Bound(nlohmann::json& entries)
{
    while (entries.is_object() && entries.size() > kKeptSocialEntries)
        entries.erase(entries.begin());
}

bool IsDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

void ServicesServer::InstallSocialEndpoints(const AnswerFn& answer, const ReadBodyFn& readBody)
{
    const std::string data = m_settings.dataFolder;
    // A Graph GET: the reply made by `make` from the query, when a token came.
    auto graphGet = [this, answer](const char* pattern, std::function<std::string(const httplib::Request&)> make) {
        m_server->Get(pattern, [this, answer, make](const httplib::Request& request, httplib::Response& response) {
            const auto params = Params(request);
            Log(Logged("GET", request.path, params));
            const auto token = params.find("access_token");
            if (token == params.end() || token->second.empty()) {
                response.status = 400;
                response.set_content(kNoToken, "application/json");
                return;
            }
            answer("graph", response, make(request));
        });
    };
    auto graphPost = [this, answer, readBody](const char* pattern,
                                              std::function<std::string(const httplib::Request&,
                                                                        const std::map<std::string, std::string>&)>
                                                  make) {
        m_server->Post(pattern, [this, answer, readBody, make](const httplib::Request& request,
                                                               httplib::Response& response,
                                                               const httplib::ContentReader& reader) {
            const auto form = ParseForm(readBody(reader));
            Log(Logged("POST", request.path, form));
            const auto token = form.find("access_token");
            if (token == form.end() || token->second.empty()) {
                response.status = 400;
                response.set_content(kNoToken, "application/json");
                return;
            }
            answer("graph", response, make(request, form));
        });
    };
    auto newId = [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::to_string(m_nextSocialId++);
    };

    graphGet(R"(/me)", [data](const httplib::Request&) {
        return ReadJson(data, "me.json", {{"id", "1000"}, {"name", "Sandbox Player"}}).dump();
    });
    graphGet(R"(/me/friends)", [data](const httplib::Request&) {
        return ReadJson(data, "friends.json", {{"data", nlohmann::json::array()}}).dump();
    });
    graphGet(R"(/me/permissions)", [data](const httplib::Request&) {
        const nlohmann::json granted = {{"data", {{{"permission", "public_profile"}, {"status", "granted"}}}}};
        return ReadJson(data, "permissions.json", granted).dump();
    });
    graphGet(R"(/me/likes/?)", [this, data](const httplib::Request& request) {
        const nlohmann::json all = ReadJson(data, "likes.json", {{"data", nlohmann::json::array()}});
        const nlohmann::json list = all.contains("data") && all["data"].is_array() ? all["data"] : nlohmann::json::array();
        auto number = [&request](const char* name, size_t fallback) {
            const std::string text = request.get_param_value(name);
            return IsDigits(text) && text.size() < 7 ? static_cast<size_t>(std::stoul(text)) : fallback;
        };
        const size_t limit = std::max<size_t>(1, number("limit", 25));
        const size_t offset = number("offset", 0);
        nlohmann::json page = {{"data", nlohmann::json::array()}};
        for (size_t i = offset; i < list.size() && i < offset + limit; ++i)
            page["data"].push_back(list[i]);
        if (offset + limit < list.size())
            page["paging"] = {{"next", GetBaseURL() + "/me/likes?limit=" + std::to_string(limit) +
                                           "&offset=" + std::to_string(offset + limit)}};
        return page.dump();
    });
    graphGet(R"(/(\d+)/scores)", [data](const httplib::Request&) {
        return ReadJson(data, "scores.json", {{"data", nlohmann::json::array()}}).dump();
    });
    graphPost(R"(/me/scores)", [](const httplib::Request&, const std::map<std::string, std::string>& form) {
        return form.count("score") ? std::string("true") : std::string(R"({"error":{"message":"no score","code":100}})");
    });
    graphPost(R"(/(\d+)/photos)", [this, newId](const httplib::Request&, const std::map<std::string, std::string>& form) {
        const std::string id = newId();
        std::lock_guard<std::mutex> lock(m_mutex);
        nlohmann::json state = nlohmann::json::parse(m_socialState);
        const auto message = form.find("message");
        state["objects"][id] = {{"id", id},
                                {"source", "photo"},
                                {"bytes", form.count("source") ? form.at("source").size() : 0},
                                {"name", message == form.end() ? "" : message->second.substr(0, 1024)}};
        Bound(state["objects"]);
        m_socialState = state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return nlohmann::json({{"id", id}, {"post_id", "1000_" + id}}).dump();
    });
    graphPost(R"(/me/objects/([^/]+))", [this, newId](const httplib::Request& request,
                                                      const std::map<std::string, std::string>& form) {
        const std::string id = newId();
        std::lock_guard<std::mutex> lock(m_mutex);
        nlohmann::json state = nlohmann::json::parse(m_socialState);
        const auto object = form.find("object");
        state["objects"][id] = {{"id", id},
                                {"type", request.matches[1].str()},
                                {"object", object == form.end() ? "" : object->second.substr(0, 4096)}};
        Bound(state["objects"]);
        m_socialState = state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return nlohmann::json({{"id", id}}).dump();
    });
    graphPost(R"(/me/([A-Za-z0-9_]+):([A-Za-z0-9_]+))",
              [newId](const httplib::Request&, const std::map<std::string, std::string>&) {
                  return nlohmann::json({{"id", newId()}}).dump();
              });
    graphGet(R"(/(\d+))", [this](const httplib::Request& request) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const nlohmann::json state = nlohmann::json::parse(m_socialState);
        const std::string id = request.matches[1].str();
        if (state.contains("objects") && state["objects"].contains(id))
            return state["objects"][id].dump();
        return std::string(R"({"error":{"message":"Unsupported get request.","type":"GraphMethodException","code":100}})");
    });
    m_server->Post(R"(/(\d+)/activities)", [this, readBody](const httplib::Request& request,
                                                            httplib::Response& response,
                                                            const httplib::ContentReader& reader) {
        Log(Logged("POST", request.path, ParseForm(readBody(reader))));
        response.set_content("true", "application/json");
    });
    m_server->Get(R"(/(\d+)/picture)", [this, answer, data](const httplib::Request& request,
                                                            httplib::Response& response) {
        Log(Logged("GET", request.path, Params(request)));
        const std::string bytes = ReadData(data, "pictures/" + request.matches[1].str() + ".jpg");
        EndpointScript script = GetScript("picture");
        if (bytes.empty() && !script.body && script.hugeSize == 0) {
            response.status = 404;
            return;
        }
        answer("picture", response, bytes);
    });

    auto authorised = [](const httplib::Request& request) {
        const std::string header = request.get_header_value("Authorization");
        return header.rfind("Bearer ", 0) == 0 && header.size() > 7;
    };
    m_server->Get("/1.1/friendships/lookup.json", [this, answer, data, authorised](const httplib::Request& request,
                                                                                   httplib::Response& response) {
        Log(Logged("GET", request.path, Params(request)));
        if (!authorised(request)) {
            response.status = 401;
            response.set_content(R"({"errors":[{"code":215,"message":"Bad Authentication data."}]})",
                                 "application/json");
            return;
        }
        const std::string name = request.get_param_value("screen_name");
        bool following = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const nlohmann::json state = nlohmann::json::parse(m_socialState);
            if (state.contains("follows") && state["follows"].contains(name))
                following = true;
        }
        const nlohmann::json file = ReadJson(data, "twitter.json", nlohmann::json::object());
        if (file.contains("following") && file["following"].is_array())
            for (const auto& entry : file["following"])
                following = following || (entry.is_string() && entry.get<std::string>() == name);
        const nlohmann::json reply = nlohmann::json::array(
            {{{"screen_name", name}, {"connections", following ? nlohmann::json{"following"} : nlohmann::json{"none"}}}});
        answer("twitter", response, reply.dump());
    });
    m_server->Post("/1.1/friendships/create.json", [this, answer, readBody, authorised](
                                                       const httplib::Request& request, httplib::Response& response,
                                                       const httplib::ContentReader& reader) {
        const auto form = ParseForm(readBody(reader));
        Log(Logged("POST", request.path, form));
        if (!authorised(request)) {
            response.status = 401;
            return;
        }
        const auto name = form.find("screen_name");
        if (name == form.end() || name->second.empty()) {
            response.status = 403;
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            nlohmann::json state = nlohmann::json::parse(m_socialState);
            state["follows"][name->second.substr(0, 64)] = true;
            Bound(state["follows"]);
            m_socialState = state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
        answer("twitter", response, nlohmann::json({{"screen_name", name->second}}).dump());
    });
}

} // namespace tav_services_server
