/*
 * Keeps started sounds in a small fixed table, keyed by the hash of their tag, so that they can be
 * paused and stopped by name. Start fills a place and hooks Forget to the record's finished and
 * stolen callbacks, which empties the place once the record is no longer ours. Stop and StopAll
 * detach those callbacks themselves.
 */
#include "Audio/NamedSounds.h"

#include "Audio/AudioManager.h"
#include "TavHashId.h"

#include "TavDebug.h"
#include "TavSoundEvent.h"

#include <set>

namespace {

struct Kept {
    uint32_t id = 0;
    TavSoundEventHandle* handle = nullptr;
};

Kept g_kept[NamedSounds::kMaxKept];

// A record that finished or was stolen goes back to the sound system's pool.
void Forget(TavSoundEventHandle* record)
{
    for (Kept& kept : g_kept)
        if (kept.handle == record)
            kept = Kept{};
}

Kept* Find(const char* tag)
{
    const uint32_t id = TavHashId(tag).GetId();
    // The handle is tested as well because an empty place has id 0, which alone does not mark it
    // as free.
    for (Kept& kept : g_kept)
        if (kept.handle && kept.id == id)
            return &kept;
    return nullptr;
}

TavSoundEventHandle* Create(const char* tag)
{
    if (!tag)
        return nullptr;
    const TavHashId id(tag);
    TavSoundEventHandle* handle = AudioManager::CreateEvent(&id, 0);
    // With no sounds loaded every name would fail, so nothing is reported then. The insert
    // succeeds only the first time an id is seen.
    if (!handle && AudioManager::GetSoundCount() > 0) {
        static std::set<uint32_t> reported;
        if (reported.insert(id.GetId()).second)
            TavDebug::Printf("NamedSounds: no sound plays \"%s\"", tag);
    }
    return handle;
}

} // namespace

bool NamedSounds::Play(const char* tag)
{
    return Create(tag) != nullptr;
}

bool NamedSounds::Start(const char* tag)
{
    // Stopping first frees the old place, so restarting a kept name works even when the table was
    // full.
    Stop(tag);
    Kept* place = nullptr;
    for (Kept& kept : g_kept)
        if (!kept.handle) {
            place = &kept;
            break;
        }
    // Checked before the sound is created, so a full table does not start one that could not be
    // stopped by name.
    if (!place)
        return false;
    TavSoundEventHandle* handle = Create(tag);
    if (!handle)
        return false;
    handle->onFinished = Forget;
    handle->onStolen = Forget;
    *place = Kept{TavHashId(tag).GetId(), handle};
    return true;
}

void NamedSounds::Stop(const char* tag)
{
    if (Kept* kept = tag ? Find(tag) : nullptr) {
        // The handle is copied out before the place is cleared, and the callbacks are detached
        // before the stop so that it cannot call back into Forget.
        TavSoundEventHandle* handle = kept->handle;
        *kept = Kept{};
        handle->onFinished = nullptr;
        handle->onStolen = nullptr;
        TavSoundEvent::Stop(handle, false);
    }
}

void NamedSounds::SetPaused(const char* tag, bool paused)
{
    if (Kept* kept = tag ? Find(tag) : nullptr)
        TavSoundEvent::SetPaused(kept->handle, paused);
}

bool NamedSounds::IsPlaying(const char* tag)
{
    const Kept* kept = tag ? Find(tag) : nullptr;
    return kept && kept->handle->playing;
}

void NamedSounds::StopAll()
{
    for (Kept& kept : g_kept)
        if (kept.handle) {
            TavSoundEventHandle* handle = kept.handle;
            kept = Kept{};
            handle->onFinished = nullptr;
            handle->onStolen = nullptr;
            TavSoundEvent::Stop(handle, true);
        }
}
