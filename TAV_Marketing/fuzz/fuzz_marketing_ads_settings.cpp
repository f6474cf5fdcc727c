// Hostile bytes as the online settings text the sandbox switch is read
// from: the switch is on only for a settings object whose "adsSandbox" is
// true, and what was applied is what was answered.

#include "AdsEnvironment.h"
#include "TavMarketingAdsSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool on = TavMarketingAdsSettings::ApplyFromSettingsText(reinterpret_cast<const char*>(data), size);
    if (on != platform::ads::IsSandbox())
        std::abort();
    platform::ads::SetSandbox(false);
    return 0;
}
