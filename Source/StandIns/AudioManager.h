#pragma once

// Stand-in for AudioManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace AudioManager {
void Initialise(const char* folder, const char* listFile);
void InitialiseScaleformAudio(const char* path);
void Deinitialise();
void BeginCue(const char* cue);
void Update();
void RegisterUiFunctions(const char* path);
void UnregisterUiFunctions();
void CreateEvent(const char* name);
void RefreshProjects();
} // namespace AudioManager
