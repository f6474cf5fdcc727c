// The message presets reader over hostile bytes: it never crashes, a refusal
// leaves the caller's presets untouched and names the input, and reading the
// same bytes twice gives the same presets.

#include "KinetraMessagePresets.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    KinetraMessagePreset first[KinetraMessagePresets::kPresetCount];
    std::memset(static_cast<void*>(first), 0xA5, sizeof first);
    KinetraMessagePreset before[KinetraMessagePresets::kPresetCount];
    std::memcpy(static_cast<void*>(before), first, sizeof before);
    std::string error;
    if (!KinetraMessagePresets::Parse(text, size, "fuzz.xml", first, error)) {
        if (std::memcmp(first, before, sizeof first) != 0 || error.rfind("fuzz.xml", 0) != 0)
            std::abort();
        return 0;
    }
    KinetraMessagePreset second[KinetraMessagePresets::kPresetCount];
    if (!KinetraMessagePresets::Parse(text, size, "fuzz.xml", second, error))
        std::abort();
    for (uint32_t i = 0; i < KinetraMessagePresets::kPresetCount; ++i)
        if (first[i].rigPartIndex != second[i].rigPartIndex || first[i].deathTriggerOnHeadshot != second[i].deathTriggerOnHeadshot ||
            std::memcmp(&first[i].shotDeathBalanceStrength, &second[i].shotDeathBalanceStrength, sizeof(float)) != 0)
            std::abort();
    return 0;
}
