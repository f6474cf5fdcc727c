#pragma once
#ifndef TAV_INTERNALS_TavServicesServer
#error "ProfileData.h is internal to the services server"
#endif

// The profile data a client posts, read with every type checked: a member of
// the wrong type or out of range is refused, never converted.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace tav_services_server {

// An integer member that fits a signed 64-bit value; false otherwise.
bool IntegerOf(const nlohmann::json& object, const char* name, int64_t& out);
// A string member; "" when missing or not a string.
std::string TextOf(const nlohmann::json& object, const char* name);

// A profile update's data as the client sends it: the head, a revision with
// its version, and an object of game data.
struct SentProfile {
    int64_t id = -1;
    int64_t version = 0;
    std::string username;
    std::string device;
    int64_t gamedataVersion = -1;
    // Compact JSON text of an object.
    std::string gamedata;
};
// False for anything else (not JSON, a member missing or of another type).
bool ReadSentProfile(const std::string& text, SentProfile& out);

} // namespace tav_services_server
