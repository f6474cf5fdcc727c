/*
 * Writes test text to a file below a given folder, replacing what was there; the level table goes
 * to the path GameWorldSpec names.
 */
#include "WorldFixtures.h"

#include "GameWorldSpec.h"

#include <fstream>

namespace worldtest {

void WriteFile(const std::filesystem::path& folder, const char* relativePath, std::string_view text)
{
    const std::filesystem::path path = folder / relativePath;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps line ends as given.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void WriteLevelsFile(const std::filesystem::path& folder, std::string_view text)
{
    WriteFile(folder, GameWorldSpec::kLevelsPath, text);
}

} // namespace worldtest
