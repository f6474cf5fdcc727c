#pragma once

// Stand-in for GameWorldSpec until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace GameWorldSpec {
void Initialise();
void Deinitialise();
// Makes the named level current (the stand-in keeps its name only).
void SelectLevel(const char* name);
// The current level record's name and its gameplay music cue.
const char* GetCurrentLevelName();
const char* GetCurrentMusicCue();
} // namespace GameWorldSpec
