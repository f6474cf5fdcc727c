/*
 * Parses posted profile JSON and copies its members into a SentProfile through two typed lookups,
 * one for integers and one for strings. A missing or mistyped id, version, revision or gamedata
 * refuses the text, while the names and gamedataVersion fall back to "" and -1.
 */
#include "internal/ProfileData.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace tav_services_server {

bool IntegerOf(const nlohmann::json& object, const char* name, int64_t& out)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer())
        return false;
    // The library also counts 9223372036854775808 as an integer, held unsigned; without this check
    // the conversion below would turn it negative.
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return false;
    out = it->get<int64_t>();
    return true;
}

std::string TextOf(const nlohmann::json& object, const char* name)
{
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool ReadSentProfile(const std::string& text, SentProfile& out)
{
    const nlohmann::json sent = nlohmann::json::parse(text, nullptr, false);
    // Text that does not parse gives a discarded value, which is no object either.
    if (!sent.is_object() || !IntegerOf(sent, "id", out.id))
        return false;
    const auto revision = sent.find("revision");
    const auto gamedata = sent.find("gamedata");
    if (revision == sent.end() || !revision->is_object() || !IntegerOf(*revision, "version", out.version) ||
        gamedata == sent.end() || !gamedata->is_object())
        return false;
    out.username = TextOf(sent, "username");
    out.device = TextOf(*revision, "device");
    if (!IntegerOf(sent, "gamedataVersion", out.gamedataVersion))
        out.gamedataVersion = -1;
    out.gamedata = gamedata->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return true;
}

} // namespace tav_services_server
