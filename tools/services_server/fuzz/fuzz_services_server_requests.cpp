// Hostile bytes as a request head (first byte 0 mod 3), a form body (1) or
// the profile data of an update (2).

#include "ServicesServer.h"
#include "internal/FrontDoor.h"
#include "internal/ProfileData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: {
        tav_services_server::RequestHead head;
        const auto verdict = tav_services_server::ReadRequestHead(text, 1024 * 1024, head);
        if (verdict == tav_services_server::HeadVerdict::Ok &&
            (head.bodyLength > 1024 * 1024 || head.forwarded.find("Connection: close\r\n\r\n") == std::string::npos))
            std::abort();
        break;
    }
    case 1: {
        const auto pairs = tav_services_server::ServicesServer::ParseFormPairs(text);
        const auto form = tav_services_server::ServicesServer::ParseForm(text);
        if (form.size() > pairs.size())
            std::abort();
        break;
    }
    default: {
        tav_services_server::SentProfile profile;
        if (tav_services_server::ReadSentProfile(text, profile) && profile.gamedata.empty())
            std::abort();
        break;
    }
    }
    return 0;
}
