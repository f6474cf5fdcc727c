/*
 * Writes the seeds to numbered files and stops at the first failure, leaving the earlier files in
 * place.
 */
#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>

namespace tavtest {

int WriteSeedFiles(const char* dir, std::span<const std::string_view> seeds, const char* extension)
{
    for (size_t index = 0; index < seeds.size(); ++index) {
        const std::string_view seed = seeds[index];
        const std::string path = std::string(dir) + "/seed" + std::to_string(index) + extension;
        FILE* file = std::fopen(path.c_str(), "wb");
        bool ok = file != nullptr;
        if (file) {
            ok = seed.empty() || std::fwrite(seed.data(), 1, seed.size(), file) == seed.size();
            // fclose comes first so that it runs even after a short write, and a failed final
            // flush counts too.
            ok = std::fclose(file) == 0 && ok;
        }
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace tavtest
