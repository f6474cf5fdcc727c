/*
 * Turns the answers of one Inputs object into mute, pause and fade states of the audio categories
 * and the music. Initialise and both application callbacks leave everything muted; UpdateAmbience
 * is the one place that lifts the mutes, once the options can be read. Music is switched twice, by
 * its category and by TavSoundMusic, and the code here keeps the two in step.
 */
#include "GameAudio.h"

#include "Audio/AudioCategories.h"
#include "Audio/AudioEventIds.h"
#include "Audio/AudioEventList.h"
#include "Audio/AudioListeners.h"
#include "Audio/AudioManager.h"

#include "TavAppCallback.h"
#include "TavSoundEvent.h"
#include "TavSoundMusic.h"

namespace GameAudio {

namespace {

namespace names = AudioCategoryNames;

constexpr float kPauseFadeOutSeconds = 0.15f;
constexpr float kPauseFadeInSeconds = 0.5f;
constexpr int32_t kAppCallbackPriority = 2;

Inputs* g_audioInputs = nullptr;

// Without installed inputs a default object answers, so callers need no null test.
Inputs& AudioInputs()
{
    static Inputs none;
    return g_audioInputs ? *g_audioInputs : none;
}

// The effects categories: everything but the music.
constexpr const char* kEffects[] = {names::kAmbience, names::kSfx, names::kUi, names::kVoTumbo};

void setEffectsMuted(bool muted)
{
    for (const char* name : kEffects)
        AudioCategories::SetMuted(name, muted);
}

// Nothing is heard until the next update applies the options.
void muteEverything()
{
    AudioCategories::SetMuted(names::kMusic, true);
    // Unconditional, unlike in UpdateAmbience, where the result of SetMuted decides whether the
    // music is touched.
    TavSoundMusic::SetPaused(true);
    setEffectsMuted(true);
}

} // namespace

void SetInputs(Inputs* inputs)
{
    g_audioInputs = inputs;
}

void Initialise()
{
    AudioCategories::Initialise();
    AudioListeners::Enable(0);
    // SetInputs has to come before this, or the default answer is null and no cue is created.
    const char* cue = AudioInputs().GetMusicCueName();
    if (cue && cue[0])
        AudioManager::CreateCue(cue);
    TavSoundMusic::SetVolume(1.0f);
    muteEverything();
    TavAppCallback::Add(kTavAppEventEnteredBackground, OnAppBackground, kAppCallbackPriority);
    TavAppCallback::Add(kTavAppEventEnteringForeground, OnAppForeground, kAppCallbackPriority);
}

void Deinitialise()
{
    AudioCategories::SetAllPaused(false);
    // The callbacks mute categories, so both are removed before the categories are released.
    TavAppCallback::Remove(kTavAppEventEnteringForeground, OnAppForeground);
    TavAppCallback::Remove(kTavAppEventEnteredBackground, OnAppBackground);
    AudioManager::ReleaseCues();
    AudioListeners::Disable(0);
    AudioCategories::Release();
}

void PlayEventList(const AudioEventList* list, uint32_t flags)
{
    if (!list)
        return;
    for (const AudioEventListEntry& entry : list->GetEntries())
        AudioManager::CreateEvent(&entry.tag, flags);
}

void StopCategoryEvents()
{
    for (const char* name : kEffects)
        AudioCategories::StopEvents(name);
}

void UpdateAmbience(float dt)
{
    bool soundEffects = false, music = false;
    // Advertising wins over the options. When neither branch is taken (no advertising, no profile)
    // the mutes stay as they were, so after Initialise the game remains silent until a profile
    // answers.
    if (AudioInputs().IsAdvertisingBusy()) {
        if (AudioCategories::SetMuted(names::kMusic, true))
            TavSoundMusic::SetPaused(true);
        setEffectsMuted(true);
    } else if (AudioInputs().GetOptions(&soundEffects, &music)) {
        // Music on in the options is still muted while another application plays: true || !true
        // gives true.
        const bool musicMuted = TavSoundEvent::IsOtherAudioPlaying() || !music;
        if (AudioCategories::SetMuted(names::kMusic, musicMuted)) {
            TavSoundMusic::SetPaused(musicMuted);
            AudioInputs().SetUiSoundMuted(musicMuted);
        }
        setEffectsMuted(!soundEffects);
    }

    // Only these two categories follow the world pause; ambience, UI and music carry on. The fade
    // is requested every frame, not just when the pause flag changes.
    const bool paused = AudioInputs().IsWorldPaused();
    for (const char* name : {names::kSfx, names::kVoTumbo}) {
        if (paused)
            AudioCategories::FadeCategory(name, AudioCategories::kFadeOut, kPauseFadeOutSeconds);
        else
            AudioCategories::FadeCategory(name, AudioCategories::kFadeIn, kPauseFadeInSeconds);
    }

    // Runs after the mute and fade requests, so they are in place for this frame's step.
    AudioCategories::Update(dt);

    if (AudioCategories::IsPaused(names::kMusic))
        TavSoundMusic::SetMute(true);

    // Without a camera the listener keeps its last position and orientation.
    float position[3], orientation[4];
    if (AudioInputs().GetCamera(position, orientation)) {
        if (AudioListener* listener = AudioListeners::Get(0)) {
            for (int i = 0; i < 3; ++i)
                listener->position[i] = position[i];
            for (int i = 0; i < 4; ++i)
                listener->orientation[i] = orientation[i];
        }
    }
}

void OnAppBackground(int32_t, const TavAppCallbackData*)
{
    muteEverything();
}

void OnAppForeground(int32_t, const TavAppCallbackData*)
{
    // Returning does not unmute directly: another application may have started playing meanwhile,
    // and the next UpdateAmbience checks that first.
    muteEverything();
}

} // namespace GameAudio
