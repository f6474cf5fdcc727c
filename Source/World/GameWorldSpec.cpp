/*
 * Reads the level table from JSON into one LevelSpec per level, and keeps it with the index of the
 * current level in a single process-wide state. Initialise parses the file through ReadTable into
 * a local table and hands it to InstallTable, which leaves no level selected. SelectLevel or
 * SetCurrentLevelIndex must then choose one before the GetCurrent queries have a level to answer
 * from. Those queries go through GetLevel, whose range check turns "no level" into null, and the
 * wrappers above it answer with empty or default values instead.
 */
#include "GameWorldSpec.h"

#include "JsonHelpers.h"

#include "TavAssert.h"
#include "TavJSON.h"

#include <atomic>
#include <cstring>
#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Only the index is atomic. Nothing guards the table or the depth, so replacing the table while
// another thread reads a level is not covered. The index is -1 while no level is selected.
struct State {
    LevelTable table;
    std::atomic<int32_t> current{-1};
    float fourthWallDepth = FLT_MAX;
};

State& GetState()
{
    // Built at the first call, so code that runs during static initialisation can use it too.
    static State state;
    return state;
}

// Gives the audio queries something to point at when no level is current, so their callers get a
// list and not null.
const AudioEventList& EmptyAudio()
{
    static const AudioEventList empty;
    return empty;
}

// The list is replaced, not extended, and only when the array is found; otherwise it keeps what it
// held. Each element adds one entry, since the result of reading its text is not checked, so entry
// i of the list belongs to element i of the array.
void ReadStringArray(const TavJSONValue* object, const char* key, std::vector<TavStringT>& out)
{
    const TavJSONValue* array = nullptr;
    if (!JsonHelpers::GetArray(object, key, &array))
        return;
    out.clear();
    out.reserve(array->count);
    for (size_t i = 0; i < array->count; ++i) {
        TavStringT text;
        TavJSON::ValueGetString(array->values[i], &text);
        out.push_back(std::move(text));
    }
}

// The "AUDIO_EVENTS" files a table names, each read once: the levels share
// one object audio file, which was read (and waited for) once a level.
using AudioFiles = std::map<std::string, AudioEventList, std::less<>>;

// The named "AUDIO_EVENTS" file into the list; an unreadable file leaves it
// empty.
void ReadAudioFile(const TavJSONValue* audio, const char* key, AudioFiles& files, AudioEventList& out)
{
    TavStringT path;
    if (!JsonHelpers::GetString(audio, key, &path))
        return;
    // The map's transparent comparison lets the path be looked up without building a std::string.
    auto read = files.find(std::string_view(path.CStr()));
    if (read == files.end()) {
        // The list is stored even when the file could not be loaded, so a bad path named by five
        // levels is tried once, not five times.
        AudioEventList list;
        TavJSON file;
        if (JsonHelpers::LoadFile(path.CStr(), &file, 0, nullptr))
            AudioEventList::Load(file.GetRoot(), &list);
        read = files.emplace(path.CStr(), std::move(list)).first;
    }
    // A copy: each level owns its list, and the map can go when the table has been read.
    out = read->second;
}

// Adds one effect per call whichever keys are present, as no result is checked here.
void ReadParticleEffect(const TavJSONValue* element, LevelSpec& level)
{
    ParticleEffectFallingDesc effect;
    JsonHelpers::GetString(element, "Name", &effect.name);
    JsonHelpers::GetInt(element, "MaxNumParticles", &effect.maxParticles);
    JsonHelpers::GetVector3(element, "ParticleGenerationCentrePosition", effect.centre);
    JsonHelpers::GetVector3(element, "ParticleGenerationExtents", effect.extents);
    JsonHelpers::GetFloat(element, "MinParticleScale", &effect.minScale);
    JsonHelpers::GetFloat(element, "MaxParticleScale", &effect.maxScale);
    JsonHelpers::GetFloat(element, "MaxParticleSpeed", &effect.maxSpeed);
    JsonHelpers::GetFloat(element, "MaxParticleSpinSpeed", &effect.maxSpinSpeed);
    level.particleEffects.push_back(std::move(effect));
}

// One level object into its record; false when its sound sample index is
// missing or not above 0.
bool ReadLevel(const TavJSONValue* element, AudioFiles& audioFiles, LevelSpec& level)
{
    // Read first so that ReadTable can name the level in its message when a later part fails it.
    JsonHelpers::GetString(element, "Name", &level.name);
    JsonHelpers::GetVector3(element, "EntryPos", level.entryPosition);
    const TavJSONValue* lighting = nullptr;
    if (JsonHelpers::GetObject(element, "Lighting", &lighting)) {
        JsonHelpers::GetVector3(lighting, "DiffuseDir", level.diffuseDirection);
        JsonHelpers::GetVector3(lighting, "DiffuseCol", level.diffuseColour);
        JsonHelpers::GetFloat(lighting, "ShadowAmbience", &level.shadowAmbience);
        JsonHelpers::GetFloat(lighting, "ShadowLMThreshold", &level.shadowLightmapThreshold);
    }
    JsonHelpers::GetVector4(element, "DustCol", level.dustColour);
    const TavJSONValue* clipping = nullptr;
    // Both planes change or neither does: [0.5, 300] sets near 0.5 and far 300, while [0.5] alone
    // leaves the two defaults. The values go through a local array so that a failed read cannot
    // leave just one of them changed.
    if (JsonHelpers::GetArray(element, "Clipping", &clipping) && clipping->count == 2) {
        float values[2] = {level.nearClip, level.farClip};
        if (TavJSON::ValueGetFloatArray(clipping, values, 2)) {
            level.nearClip = values[0];
            level.farClip = values[1];
        }
    }
    JsonHelpers::GetString(element, "UnlockableItemName", &level.unlockableItemName);

    // Stays false when "Filepaths" itself is absent, which fails the level just as a missing index
    // does.
    bool soundSampleRead = false;
    const TavJSONValue* paths = nullptr;
    if (JsonHelpers::GetObject(element, "Filepaths", &paths)) {
        ReadStringArray(paths, "Renderers", level.rendererPaths);
        ReadStringArray(paths, "Entities", level.entityPaths);
        JsonHelpers::GetString(paths, "EnvironmentDB", &level.environmentDbPath);
        JsonHelpers::GetString(paths, "Decorations", &level.decorationsPath);
        JsonHelpers::GetString(paths, "Collision", &level.collisionPath);
        JsonHelpers::GetString(paths, "SFXTriggers", &level.sfxTriggerPath);
        JsonHelpers::GetString(paths, "Hotspots", &level.hotspotPath);
        JsonHelpers::GetString(paths, "AINavConfig", &level.navConfigPath);
        JsonHelpers::GetString(paths, "AIScene", &level.aiScenePath);
        soundSampleRead = JsonHelpers::GetInt(paths, "SoundSampleIndex", &level.soundSampleIndex) != 0;
    }

    const TavJSONValue* camera = nullptr;
    if (JsonHelpers::GetObject(element, "Camera", &camera)) {
        JsonHelpers::GetVector3(camera, "LeftFocalPoint", level.leftFocalPoint);
        JsonHelpers::GetFloat(camera, "LeftBankPercentage", &level.leftBankPercentage);
        JsonHelpers::GetFloat(camera, "MaxLeftBankAngle", &level.maxLeftBankAngle);
        JsonHelpers::GetVector3(camera, "RightFocalPoint", level.rightFocalPoint);
        JsonHelpers::GetFloat(camera, "RightBankPercentage", &level.rightBankPercentage);
        JsonHelpers::GetFloat(camera, "MaxRightBankAngle", &level.maxRightBankAngle);
    }

    const TavJSONValue* audio = nullptr;
    if (JsonHelpers::GetObject(element, "Audio", &audio)) {
        ReadAudioFile(audio, "AmbientAudio", audioFiles, level.ambientAudio);
        ReadAudioFile(audio, "ObjectAudio", audioFiles, level.objectAudio);
        JsonHelpers::GetString(audio, "GameplayMusicCue", &level.gameplayMusicCue);
    }

    const TavJSONValue* effects = nullptr;
    if (JsonHelpers::GetArray(element, "ParticleEffects", &effects)) {
        for (size_t i = 0; i < effects->count; ++i) {
            // Elements that are not objects are skipped without failing the level.
            if (effects->values[i]->type == kTavJSONObject)
                ReadParticleEffect(effects->values[i], level);
        }
    }

    const TavJSONValue* playArea = nullptr;
    if (JsonHelpers::GetObject(element, "PlayAreaExtents", &playArea)) {
        JsonHelpers::GetVector3(playArea, "Min", level.playAreaMin);
        JsonHelpers::GetVector3(playArea, "Max", level.playAreaMax);
    }
    // Both tests are needed: the first catches an absent index whatever the field's default is,
    // the second an index that was read but is 0 or negative.
    return soundSampleRead && level.soundSampleIndex > 0;
}

} // namespace

// NaN marks a focal point as not given, since any real coordinate could be a valid one. A level
// without a "Camera" object keeps it. NaN compares unequal even to itself, so test for it with
// std::isnan and not with ==.
LevelSpec::LevelSpec()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 4; ++i) {
        leftFocalPoint[i] = nan;
        rightFocalPoint[i] = nan;
    }
}

// Stops at the first bad level, leaving the table partly filled: use it only on kOk. An element
// that is not an object gets the same status and message as a bad sample index. The message counts
// from 0, so the second level is "level 1".
GameWorldSpec::ReadStatus GameWorldSpec::ReadTable(const TavJSONValue* root, LevelTable& out, TavStringT* outMessage)
{
    out = LevelTable();
    JsonHelpers::GetString(root, "LevelsUnlockableGroupName", &out.unlockableGroupName);
    const TavJSONValue* levels = nullptr;
    if (!JsonHelpers::GetArray(root, "Levels", &levels) || levels->count == 0) {
        if (outMessage)
            outMessage->AssignCString("the level table has no \"Levels\"");
        return ReadStatus::kNoLevels;
    }
    // Sized up front so each level is read in place, and its name can still be reached for the
    // message after a failure.
    out.levels.resize(levels->count);
    AudioFiles audioFiles;
    for (size_t i = 0; i < levels->count; ++i) {
        const TavJSONValue* element = levels->values[i];
        if (element->type != kTavJSONObject || !ReadLevel(element, audioFiles, out.levels[i])) {
            if (outMessage)
                outMessage->Printf("level %u (\"%s\") has no \"SoundSampleIndex\" above 0",
                                   static_cast<unsigned>(i), out.levels[i].name.CStr());
            return ReadStatus::kBadSoundSample;
        }
    }
    return ReadStatus::kOk;
}

void GameWorldSpec::Initialise(const char* path)
{
    TavJSON file;
    if (!JsonHelpers::LoadFile(path, &file, 1, nullptr))
        TAV_FATAL("the level table \"%s\" is missing or is not JSON", path);
    // Filled apart from the installed table, which changes only once the whole file has been read.
    LevelTable table;
    TavStringT message;
    if (ReadTable(file.GetRoot(), table, &message) != ReadStatus::kOk)
        TAV_FATAL("the level table \"%s\": %s", path, message.CStr());
    InstallTable(std::move(table));
}

// Takes over the table and drops the selection first, so that an old index is not applied to the
// new levels. Pointers from GetLevel into the former table are dead afterwards. The fourth wall
// depth returns to FLT_MAX until a level's collision load stores another.
void GameWorldSpec::InstallTable(LevelTable&& table)
{
    State& state = GetState();
    state.current = -1;
    state.table = std::move(table);
    state.fourthWallDepth = FLT_MAX;
}

void GameWorldSpec::Deinitialise()
{
    State& state = GetState();
    state.current = -1;
    state.table = LevelTable();
}

// Returns 1 when found, else 0 with the previous selection kept. The comparison is case-sensitive,
// and the first of two equal names wins.
int32_t GameWorldSpec::SelectLevel(const char* name)
{
    State& state = GetState();
    if (!name)
        return 0;
    for (size_t i = 0; i < state.table.levels.size(); ++i) {
        if (std::strcmp(state.table.levels[i].name.CStr(), name) == 0) {
            state.current = static_cast<int32_t>(i);
            return 1;
        }
    }
    return 0;
}

int32_t GameWorldSpec::GetCurrentLevelIndex()
{
    return GetState().current;
}

// An index outside the table is ignored, so -1 does not clear the selection; ForgetCurrentLevel
// does that.
void GameWorldSpec::SetCurrentLevelIndex(int32_t index)
{
    State& state = GetState();
    if (index >= 0 && index < static_cast<int32_t>(state.table.levels.size()))
        state.current = index;
}

void GameWorldSpec::ForgetCurrentLevel()
{
    GetState().current = -1;
}

// The pointer leads into the installed table and holds only until InstallTable or Deinitialise.
const LevelSpec* GameWorldSpec::GetLevel(int32_t index)
{
    const State& state = GetState();
    if (index < 0 || index >= static_cast<int32_t>(state.table.levels.size()))
        return nullptr;
    return &state.table.levels[static_cast<size_t>(index)];
}

const LevelSpec* GameWorldSpec::GetCurrentLevel()
{
    // The index is loaded once and passed by value, so the one checked is the one used even if the
    // selection changes meanwhile.
    return GetLevel(GetState().current);
}

int32_t GameWorldSpec::GetLevelCount()
{
    return static_cast<int32_t>(GetState().table.levels.size());
}

const TavStringT& GameWorldSpec::GetUnlockableGroupName()
{
    return GetState().table.unlockableGroupName;
}

float GameWorldSpec::GetFourthWallDepth()
{
    return GetState().fourthWallDepth;
}

void GameWorldSpec::SetFourthWallDepth(float depth)
{
    GetState().fourthWallDepth = depth;
}

const char* GameWorldSpec::GetCurrentLevelName()
{
    const LevelSpec* level = GetCurrentLevel();
    return level ? level->name.CStr() : "";
}

const char* GameWorldSpec::GetCurrentMusicCue()
{
    const LevelSpec* level = GetCurrentLevel();
    return level ? level->gameplayMusicCue.CStr() : "";
}

const AudioEventList* GameWorldSpec::GetCurrentAmbientAudio()
{
    const LevelSpec* level = GetCurrentLevel();
    return level ? &level->ambientAudio : &EmptyAudio();
}

const AudioEventList* GameWorldSpec::GetCurrentObjectAudio()
{
    const LevelSpec* level = GetCurrentLevel();
    return level ? &level->objectAudio : &EmptyAudio();
}

// Returned by value, so it outlives a change of table. Without a current level it holds the
// struct's own defaults; with one, a focal point the level did not give arrives as NaN.
GameWorldCameraSpec GameWorldSpec::GetCurrentCameraSpec()
{
    GameWorldCameraSpec camera;
    const LevelSpec* level = GetCurrentLevel();
    if (!level)
        return camera;
    // Only x, y and z are taken; the level's focal points have a fourth component.
    for (int i = 0; i < 3; ++i) {
        camera.leftFocalPoint[i] = level->leftFocalPoint[i];
        camera.rightFocalPoint[i] = level->rightFocalPoint[i];
    }
    camera.leftBankPercentage = level->leftBankPercentage;
    camera.rightBankPercentage = level->rightBankPercentage;
    camera.maxLeftBankAngle = level->maxLeftBankAngle;
    camera.maxRightBankAngle = level->maxRightBankAngle;
    return camera;
}
