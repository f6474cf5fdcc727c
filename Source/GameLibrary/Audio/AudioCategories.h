#pragma once

// The sound designer's categories of the loaded projects, addressed by name,
// with mute, pause, volume and timed fades. Every call returns 0 when no
// category has the name. Made by Initialise and given back by Release (the
// game's Initialise and Deinitialise Game workers); everything else runs on
// the main thread.

#include <cstdint>
#include <string_view>

namespace AudioCategories {

enum FadeMode : int32_t { kFadeIn = 0, kFadeOut = 1 };

// One record per category of the sound event system, in index order; a name
// already present is not inserted again.
void Initialise();
// Deletes every record and its kit category holder.
void Release();

// When the state differs: tell the kit and keep it. 1 only when it changed.
int32_t SetMuted(std::string_view name, bool muted);
int32_t SetPaused(std::string_view name, bool paused);
int32_t IsPaused(std::string_view name);
int32_t IsMuted(std::string_view name);
// Sends and keeps the volume (returns 1).
int32_t SetVolume(std::string_view name, float volume);
// The last volume sent; 0 for an unknown name.
float GetVolume(std::string_view name);
// Stops every event of the category (returns 1).
int32_t StopEvents(std::string_view name);
// Mode kFadeOut: from the current volume down to 0 over seconds, then the
// category pauses; refused (0) while paused. Mode kFadeIn: a paused category
// resumes at volume 0 and rises; one already at 1.0 or above is left alone.
// Asking again for the fade that runs does not restart it; asking for the
// other direction restarts the timer from the current volume.
int32_t FadeCategory(std::string_view name, int32_t mode, float seconds);
// A fade-in that leaves a paused category paused.
int32_t FadeIn(std::string_view name, float seconds);
// Every category, sent and kept whatever its state.
void SetAllPaused(bool paused);
// Advances every running fade by dt seconds.
void Update(float dt);

} // namespace AudioCategories
