#pragma once

// The game's moments that sound by a TAG of the sound table rather than
// through an object's audio component: popups, the level-up scene,
// purchases, finished repairs, screens. Each plays through the audio
// manager (AudioManager::CreateEvent) from the loaded banks; a name no
// loaded event has plays nothing and says so once per name on the log.
//
// Play is fire and forget. Start keeps the sound under its name, so that
// the moment that started it can pause, resume and stop it; a sound that
// finishes or is stolen is forgotten. Main thread only.

#include <cstdint>

namespace NamedSounds {

inline constexpr int32_t kMaxKept = 8;

// True when the sound started.
bool Play(const char* tag);
// As Play, and kept until Stop; starting a name that is kept stops the old
// one first. False (nothing kept) when it did not start or all kMaxKept
// places are taken.
bool Start(const char* tag);
// Nothing for a name that is not kept.
void Stop(const char* tag);
void SetPaused(const char* tag, bool paused);
// Whether a sound kept under the name is playing.
bool IsPlaying(const char* tag);
// Stops every kept sound (the audio manager's release).
void StopAll();

} // namespace NamedSounds
