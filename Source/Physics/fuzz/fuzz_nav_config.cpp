// The level's navigation configuration (XML) read into build settings.

#include "NavConfigFile.h"
#include "NavMeshGenerator.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    NavBuildSettings settings;
    TavStringT error;
    if (NavConfigFile::Parse(text.data(), &settings, &error) == 1) {
        // Whatever was accepted can configure a build.
        if (!(settings.cellSize > 0.0f) || !(settings.cellHeight > 0.0f) || !std::isfinite(settings.tileSize))
            std::abort();
    }
    return 0;
}
