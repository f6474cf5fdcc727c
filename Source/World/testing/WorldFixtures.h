#pragma once

// Small data files the world reads, written into a test's resource folder.

#include "Entity/Entity.h"

#include <filesystem>
#include <string_view>

namespace worldtest {

// The smallest concrete entity: named "test", at (1, 2, 3), still.
class TestEntity final : public Entity {
public:
    const char* GetName() const override { return "test"; }
    QMP::Vector3 GetPosition() const override { return {1.0f, 2.0f, 3.0f, 9.0f}; }
    void GetPositionInto(QMP::Vector3* out) const override { *out = GetPosition(); }
    QMP::Quat GetOrientation() const override { return {}; }
    void GetOrientationInto(QMP::Quat* out) const override { *out = GetOrientation(); }
    void GetLinearVelocity(QMP::Vector3* out) const override { *out = {}; }
    void SetLinearVelocity(const QMP::Vector3&) override {}
};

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
