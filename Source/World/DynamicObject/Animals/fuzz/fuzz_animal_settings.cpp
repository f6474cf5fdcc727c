// Hostile animal settings: the bytes parsed as Animals.json and read into
// the seven cooldowns.

#include "AnimalManager.h"
#include "TavJSON.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavJSON document;
    if (!document.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    const AnimalManager::Settings settings = AnimalManager::ReadSettings(document.GetRoot());
    return settings.chickenSleepingCooldown == 0x7fffffff ? 1 : 0;
}
