#pragma once

// The interactive music of the sound event system: global volume, mute and
// pause, a reset, parameters by name and cues picked by name.

#include "platform/audio/Audio.h"

struct TavSoundMusicCue {
    platform::audio::PromptHandle prompt;  // null when no cue matched
};

class TavSoundMusic {
public:
    static void Initialise();
    static void Shutdown();
    static void Reset();
    static void SetVolume(float volume);
    static void SetMute(bool mute);
    static void SetPaused(bool paused);
    // Sets the first music parameter of that name.
    static void SetParameter(const char* name, float value);
    // Prepares one of the cues of that name, chosen at random; the holder has
    // no cue when none matched. Give it back with DestroyCue.
    static TavSoundMusicCue* CreateCue(const char* name);
    static void DestroyCue(TavSoundMusicCue* cue);
    static void BeginCuePrompt(TavSoundMusicCue* cue);
    static void EndCuePrompt(TavSoundMusicCue* cue);
};
