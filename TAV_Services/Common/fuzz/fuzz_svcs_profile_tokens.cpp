// Hostile bytes as the profile service's tokens file.

#include "FuzzFolder.h"
#include "TavSvcsGameProfile.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Stores the input as the tokens file, loads it through the profile service and, when the load
// succeeds, asks for at most four entries.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The service's state outlasts one call, so it is initialised on the first input and then
    // reused.
    static bool started = false;
    const std::string& folder = FuzzDocumentsFolder("fuzz_svcs_profile_tokens");
    if (!started) {
        TavSvcsGameProfileSettings settings;
        settings.deviceIdentifier = "fuzz-device";
        TavSvcsGameProfile::Initialise(settings);
        started = true;
    }
    if (!FuzzWriteFile(folder + "/TavSvcsData/1/Game/Profile/Tumbo.profile.tokens", data, size))
        return 0;
    if (TavSvcsGameProfile::ProfileTokensLoad()) {
        TavSvcsProfileEntry entries[4];
        int32_t count = 0;
        TavSvcsGameProfile::GetTokens(entries, 4, &count);
    }
    return 0;
}
