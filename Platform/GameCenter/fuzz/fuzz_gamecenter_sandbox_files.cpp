// Hostile bytes as the sandbox's settings or achievements file (the first
// byte picks); read achievements write back to text that reads the same.

#include "GameKitSandbox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace platform::gamecenter;
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        SandboxSettings settings;
        ParseSandboxSettings(text, settings, nullptr);
        return 0;
    }
    std::vector<Achievement> achievements;
    if (!ParseAchievementsFile(text, achievements, nullptr))
        return 0;
    const std::string written = WriteAchievementsFile(achievements);
    std::vector<Achievement> again;
    if (!ParseAchievementsFile(written, again, nullptr) || WriteAchievementsFile(again) != written)
        std::abort();
    return 0;
}
