#pragma once

// The game's audio switches: start and stop the game's audio with the main
// game, keep the categories and the music in line with the player's options,
// other applications' audio, advertisements and the world pause, and start
// the level's ambience. What the rules read each frame comes from above this
// library through GameAudio::Inputs, installed by the program.

#include <cstdint>

class AudioEventList;
struct TavAppCallbackData;

namespace GameAudio {

struct Inputs {
    // True while an advertising provider is showing something.
    bool (*isAdvertisingBusy)() = nullptr;
    // False when there is no player profile; otherwise the two switches.
    bool (*getOptions)(bool* outSoundEffects, bool* outMusic) = nullptr;
    // The game manager's world-pause flag.
    bool (*isWorldPaused)() = nullptr;
    // False without a main camera; otherwise its position (x, y, z) and its
    // orientation quaternion (x, y, z, w).
    bool (*getCamera)(float outPosition[3], float outOrientation[4]) = nullptr;
    // The current level's gameplay music cue name (null: none).
    const char* (*getMusicCueName)() = nullptr;
    // Mutes the UI kit's own sound output.
    void (*setUiSoundMuted)(bool muted) = nullptr;
};
// Missing functions read as "no": no advertising, no profile, not paused,
// no camera, no cue.
void SetInputs(const Inputs& inputs);

// Categories, listener 0, the level's music cue, everything muted until the
// first UpdateAmbience applies the options; the application background and
// foreground callbacks. On the Initialise Game worker.
void Initialise();
// Undoes Initialise, on the Deinitialise Game worker.
void Deinitialise();
// Creates (and unless flag bit 0 is set, starts) the sound of every entry's
// TAG, in list order; the instances are not kept.
void PlayEventList(const AudioEventList* list, uint32_t flags);
// Stops every event of "ambience", "SFX", "UI" and "VO_Tumbo".
void StopCategoryEvents();
// Per frame, before AudioManager::Update: mutes, world-pause fades, category
// fades, listener 0 from the camera.
void UpdateAmbience(float dt);

// Both mute everything at once; the next UpdateAmbience restores the state.
void OnAppBackground(int32_t event, const TavAppCallbackData* data);
void OnAppForeground(int32_t event, const TavAppCallbackData* data);

} // namespace GameAudio
