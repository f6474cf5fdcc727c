#pragma once

// Small data files the world reads, written into a test's resource folder.

#include <filesystem>
#include <string_view>

namespace worldtest {

// One level, "Courtyard", with every required key and sound sample index 1.
inline constexpr std::string_view kMinimalLevels = R"({"Levels": [{"Name": "Courtyard",
  "EntryPos": [0, 0, 0], "DustCol": [1, 1, 1, 1], "Clipping": [0.1, 100],
  "Filepaths": {"EnvironmentDB": "", "Decorations": "", "Collision": "", "AIScene": "", "SoundSampleIndex": 1},
  "PlayAreaExtents": {"Min": [-1, 0, -1], "Max": [1, 1, 1]}}]})";

// Writes `text` to <folder>/<relativePath>, making the folders.
void WriteFile(const std::filesystem::path& folder, const char* relativePath, std::string_view text);
// Writes "Media/Environment/Levels.json" (the minimal table by default).
void WriteLevelsFile(const std::filesystem::path& folder, std::string_view text = kMinimalLevels);

} // namespace worldtest
