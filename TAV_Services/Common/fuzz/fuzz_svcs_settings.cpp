// Hostile bytes as an online settings file: the JSON members, the host list
// and the address check of the portal and crash logger addresses. A loaded
// file must pass its own check.

#include "TavSvcsSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavSvcsSettings settings;
    const char* text = reinterpret_cast<const char*>(data);
    if (TavSvcsSettingsFile::Parse(text, size, settings) == TavSvcsSettingsFile::kLoaded) {
        if (!TavSvcsSettingsFile::IsURLAllowed(settings, settings.portalURL))
            std::abort();
        for (const std::string& host : settings.allowedHosts)
            TavSvcsSettingsFile::IsURLAllowed(settings, "https://" + host + "/x");
    }
    // The bytes as an address, too.
    TavSvcsSettingsFile::IsURLAllowed(settings, std::string(text, size));
    return 0;
}
