/*
 * Forwards music requests to the audio kit that TavSoundEvent owns, through one pointer fetched by
 * Initialise and cleared by Shutdown. Outside that span the requests do nothing, though cue
 * holders can still be created and deleted. Kit calls that act on music run under TavSoundEvent's
 * lock, shared with sound events. A cue goes from CreateCue through BeginCuePrompt and
 * EndCuePrompt to DestroyCue.
 */
#include "TavSoundMusic.h"

#include "TavSoundEvent.h"

#include "TavMemory.h"
#include "TavMutex.h"
#include "TavRandom.h"

namespace pa = platform::audio;

static TavMemoryId s_memId("TavSoundMusicSystem");

namespace {
// Borrowed: Shutdown only clears it and releases nothing in the kit.
pa::EventSystem* s_music = nullptr;
}

void TavSoundMusic::Initialise() { s_music = TavSoundEvent::GetKit(); }

void TavSoundMusic::Shutdown() { s_music = nullptr; }

void TavSoundMusic::Reset()
{
    if (!s_music)
        return;
    TavScopedLockRecursive lock(TavSoundEvent::GetLock());
    s_music->MusicReset();
}

void TavSoundMusic::SetVolume(float volume)
{
    if (!s_music)
        return;
    TavScopedLockRecursive lock(TavSoundEvent::GetLock());
    s_music->MusicSetVolume(volume);
}

void TavSoundMusic::SetMute(bool mute)
{
    if (!s_music)
        return;
    TavScopedLockRecursive lock(TavSoundEvent::GetLock());
    s_music->MusicSetMute(mute);
}

void TavSoundMusic::SetPaused(bool paused)
{
    if (!s_music)
        return;
    TavScopedLockRecursive lock(TavSoundEvent::GetLock());
    s_music->MusicSetPaused(paused);
}

void TavSoundMusic::SetParameter(const char* name, float value)
{
    if (!s_music || !name)
        return;
    TavScopedLockRecursive lock(TavSoundEvent::GetLock());
    pa::MusicIterator it;
    pa::MusicEntry entry;
    s_music->MusicGetParameters(name, &it);
    // The entry is read only after an Ok result, so an unknown name changes nothing.
    if (s_music->MusicNextParameter(&it, &entry) == pa::Result::Ok)
        s_music->MusicSetParameterValue(entry.id, value);
}

TavSoundMusicCue* TavSoundMusic::CreateCue(const char* name)
{
    // Allocated before the checks, so with no kit, a null name or no match the caller still gets a
    // holder to destroy; its prompt stays null, which begin and end ignore.
    auto* cue = TAV_NEW(&s_memId) TavSoundMusicCue();
    if (!s_music || !name)
        return cue;
    TavScopedLockRecursive lock(TavSoundEvent::GetLock());
    pa::MusicIterator it;
    pa::MusicEntry entry;
    uint32_t count = 0;
    s_music->MusicGetCues(name, &it);
    while (s_music->MusicNextCue(&it, &entry) == pa::Result::Ok)
        ++count;
    if (count == 0)
        return cue;
    // The return above keeps the modulo from dividing by zero. With 3 matches and a random 7, pick
    // is 1.
    const uint32_t pick = TavRandom::GlobalGetUInt16() % count;
    // Counting used up the iterator, so the search starts again; pick 1 takes two steps and leaves
    // the second match in entry.
    s_music->MusicGetCues(name, &it);
    for (uint32_t i = 0; i <= pick; ++i)
        s_music->MusicNextCue(&it, &entry);
    s_music->MusicPrepareCue(entry.id, &cue->prompt);
    return cue;
}

void TavSoundMusic::DestroyCue(TavSoundMusicCue* cue)
{
    if (!cue)
        return;
    // Without a kit the release is skipped, but the holder is still freed.
    if (!cue->prompt.IsNull() && s_music) {
        TavScopedLockRecursive lock(TavSoundEvent::GetLock());
        s_music->PromptRelease(cue->prompt);
    }
    TAV_DELETE(cue);
}

// Beginning and ending a cue call into the kit like everything else, so they
// take the sound lock too.
void TavSoundMusic::BeginCuePrompt(TavSoundMusicCue* cue)
{
    if (!cue || cue->prompt.IsNull() || !s_music)
        return;
    TavScopedLockRecursive lock(TavSoundEvent::GetLock());
    s_music->PromptBegin(cue->prompt);
}

void TavSoundMusic::EndCuePrompt(TavSoundMusicCue* cue)
{
    if (!cue || cue->prompt.IsNull() || !s_music)
        return;
    TavScopedLockRecursive lock(TavSoundEvent::GetLock());
    s_music->PromptEnd(cue->prompt);
}
