#pragma once

// Stand-in for the calls into the audio manager that the level-up, resource
// and repair code makes by sound name, until those callers play through their
// owners' audio components: each call records itself (StandInRecord.h). The
// audio manager itself is real (GameLibrary, "Audio/AudioManager.h").

#include <cstdint>

namespace AudioManager {
void CreateEvent(const char* name);
void RefreshProjects();
} // namespace AudioManager
