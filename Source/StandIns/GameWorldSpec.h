#pragma once

// Stand-in for GameWorldSpec until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

class AudioEventList;

// The camera values of a level record: the "Camera" object's focal points
// (x, y, z; the camera uses x and z), bank percentages (fractions of the
// framing box's width) and largest bank angles (degrees).
struct GameWorldCameraSpec {
    float leftFocalPoint[3] = {0.0f, 0.0f, 0.0f};
    float rightFocalPoint[3] = {0.0f, 0.0f, 0.0f};
    float leftBankPercentage = 0.0f;
    float rightBankPercentage = 0.0f;
    float maxLeftBankAngle = 0.0f;
    float maxRightBankAngle = 0.0f;
};

namespace GameWorldSpec {
void Initialise();
void Deinitialise();
// Makes the named level current (the stand-in keeps its name only).
// Makes the named level current; false (nothing changes) when the level
// table has no level of that name.
bool SelectLevel(const char* name);
// The current level's index, -1 before a level is selected.
int32_t GetCurrentLevelIndex();
void SetCurrentLevelIndex(int32_t index);
// The current level record's name and its gameplay music cue.
const char* GetCurrentLevelName();
const char* GetCurrentMusicCue();
// The current level's audio, read once per level from
// "Media/Levels/<level>Audio.json": "MUSIC_CUE" (the cue name; without it
// "Music_<level>"), "AMBIENT_AUDIO" and "OBJECT_AUDIO" (objects holding an
// "AUDIO_EVENTS" list each). Empty lists without the file. Main thread.
const AudioEventList* GetCurrentAmbientAudio();
const AudioEventList* GetCurrentObjectAudio();
// The current level record's camera values (the stand-in answers
// standins::GetAnswers().levelCamera).
GameWorldCameraSpec GetCurrentCameraSpec();
} // namespace GameWorldSpec
