#pragma once

// The level table: "Media/Environment/Levels.json" read once at game start
// into one record per level, and the index of the current level. Every part
// that needs level data reads the current record through GetCurrentLevel.
//
// The table is built by Initialise on the boot thread and only read
// afterwards; the current index is atomic because the state workers read it.

#include "Audio/AudioEventList.h"

#include "TavString.h"

#include <cstdint>
#include <vector>

struct TavJSONValue;

// The camera values of a level record: the "Camera" object's focal points
// (x, y, z; the camera uses x and z), bank percentages (fractions of the
// framing box's width) and largest bank angles (degrees). The focal points
// are NaN and the four floats 0 when the level has no "Camera".
struct GameWorldCameraSpec {
    float leftFocalPoint[3] = {0.0f, 0.0f, 0.0f};
    float rightFocalPoint[3] = {0.0f, 0.0f, 0.0f};
    float leftBankPercentage = 0.0f;
    float rightBankPercentage = 0.0f;
    float maxLeftBankAngle = 0.0f;
    float maxRightBankAngle = 0.0f;
};

// One falling-particle weather effect of a level ("Leaves", "Snow" or
// "Blossom" by name).
struct ParticleEffectFallingDesc {
    TavStringT name;
    int32_t maxParticles = 0;
    float centre[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float extents[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float minScale = 0.0f;
    float maxScale = 0.0f;
    float maxSpeed = 0.0f;
    float maxSpinSpeed = 0.0f;
};

// One level record, in the file's field order. Vectors are four floats with
// the fourth spare (the dust colour uses all four). A key missing from the
// file leaves the field as constructed.
struct LevelSpec {
    LevelSpec();

    TavStringT name;
    std::vector<TavStringT> rendererPaths; // count 0 without "Renderers"
    std::vector<TavStringT> entityPaths;   // count 0 without "Entities"
    TavStringT spare;                      // not filled by the file
    TavStringT sfxTriggerPath;
    TavStringT hotspotPath;                // "Hotspots" (optional): the level's fixed hotspots
    TavStringT environmentDbPath;
    TavStringT decorationsPath;
    TavStringT navConfigPath;
    TavStringT collisionPath;
    TavStringT aiScenePath;
    float entryPosition[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float diffuseDirection[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float diffuseColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float dustColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t soundSampleIndex = 0;
    float nearClip = 0.0f;
    float farClip = 0.0f;
    float shadowAmbience = 0.0f;
    float shadowLightmapThreshold = 0.0f;
    // Focal points NaN in all four components, bank values 0.
    float leftFocalPoint[4];
    float leftBankPercentage = 0.0f;
    float maxLeftBankAngle = 0.0f;
    float rightFocalPoint[4];
    float rightBankPercentage = 0.0f;
    float maxRightBankAngle = 0.0f;
    AudioEventList ambientAudio;
    AudioEventList objectAudio;
    TavStringT gameplayMusicCue;
    std::vector<ParticleEffectFallingDesc> particleEffects;
    TavStringT unlockableItemName;
    float playAreaMin[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float playAreaMax[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// A parsed level table.
struct LevelTable {
    TavStringT unlockableGroupName;
    std::vector<LevelSpec> levels;
};

namespace GameWorldSpec {

inline constexpr const char* kLevelsPath = "Media/Environment/Levels.json";

enum class ReadStatus : int32_t {
    kOk = 0,
    kNoLevels,         // no "Levels" array, or an empty one
    kBadSoundSample,   // a level's "SoundSampleIndex" missing or not above 0
};

// Fills `out` from a parsed "Levels.json" root (null counts as no levels).
// On a refusal `outMessage` names the cause and `out` holds what was read so
// far; nothing global changes. The audio files a level names are read
// through the engine's file paths. Any thread.
ReadStatus ReadTable(const TavJSONValue* root, LevelTable& out, TavStringT* outMessage);

// Reads the file at `path` into the table, sets the fourth-wall depth to the
// largest float and leaves no level current. A missing or unparsable file,
// no levels, or a bad "SoundSampleIndex" stops the process at once with a
// message naming the file (or the level).
void Initialise(const char* path = kLevelsPath);
// Destroys every record; no level is current.
void Deinitialise();
// Installs an already read table (tests and tools), as Initialise does.
void InstallTable(LevelTable&& table);

// Makes the first level of exactly that name (bytes, case-sensitive)
// current: 1. 0, and nothing changes, when none matches.
int32_t SelectLevel(const char* name);
// -1 until a level is selected.
int32_t GetCurrentLevelIndex();
// An index outside the table is ignored.
void SetCurrentLevelIndex(int32_t index);
// No level is current (the table stays).
void ForgetCurrentLevel();

// The current record; null while none is current.
const LevelSpec* GetCurrentLevel();
int32_t GetLevelCount();
// Null outside the table.
const LevelSpec* GetLevel(int32_t index);
const TavStringT& GetUnlockableGroupName();

// The depth of the level's fourth wall (the largest finite float until the
// collision loader sets one).
float GetFourthWallDepth();
void SetFourthWallDepth(float depth);

// Shortcuts on the current record ("" and empty lists while none is
// current).
const char* GetCurrentLevelName();
const char* GetCurrentMusicCue();
const AudioEventList* GetCurrentAmbientAudio();
const AudioEventList* GetCurrentObjectAudio();
GameWorldCameraSpec GetCurrentCameraSpec();

} // namespace GameWorldSpec
