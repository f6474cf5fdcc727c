#pragma once

// The game's audio switches: start and stop the game's audio with the main
// game, keep the categories and the music in line with the player's options,
// other applications' audio, advertisements and the world pause, and start
// the level's ambience. What the rules read each frame comes from above this
// library through GameAudio::Inputs, which the program implements.

#include <cstdint>

class AudioEventList;
struct TavAppCallbackData;

namespace GameAudio {

// What the rules read each frame, answered by the game above this library.
// Every answer left as it is reads as "no": no advertising, no profile, not
// paused, no camera, no cue.
class Inputs {
public:
    virtual ~Inputs() = default;
    // True while an advertising provider is showing something.
    virtual bool IsAdvertisingBusy() { return false; }
    // False when there is no player profile; otherwise the two switches.
    virtual bool GetOptions(bool* /*outSoundEffects*/, bool* /*outMusic*/) { return false; }
    // The game manager's world-pause flag.
    virtual bool IsWorldPaused() { return false; }
    // False without a main camera; otherwise its position (x, y, z) and its
    // orientation quaternion (x, y, z, w).
    virtual bool GetCamera(float /*outPosition*/[3], float /*outOrientation*/[4]) { return false; }
    // The current level's gameplay music cue name (null: none).
    virtual const char* GetMusicCueName() { return nullptr; }
    // Mutes the UI kit's own sound output.
    virtual void SetUiSoundMuted(bool /*muted*/) {}
};
// The answers (not owned; they outlive their use); null: every answer "no".
void SetInputs(Inputs* inputs);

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
