/*
 * Plays a sound as the owned instance and lets earlier ones play on. PlayUnchecked creates the
 * instance, writes this event into the record's user and callback fields and starts the cooldown,
 * which Update ends. When the sound system ends or steals the instance, OnInstanceEnded drops the
 * pointer. Records are pooled and can pass to another owner, so ownership is tested before those
 * fields are cleared.
 */
#include "AudioEvent.h"

#include "Audio/Audio3dContainer.h"
#include "Audio/AudioManager.h"
#include "Audio/AudioPlayFlags.h"

#include "TavSoundEvent.h"

#include <algorithm>

namespace {

// Whether the record (pooled by the sound system, so always valid memory)
// still belongs to the event: a record given back and reused was reset.
bool ownedBy(const TavSoundEventHandle* record, const AudioEvent* event)
{
    return record->user == event && record->onFinished == AudioEvent::OnInstanceEnded;
}

void clearOwner(TavSoundEventHandle* record)
{
    record->onFinished = nullptr;
    record->onStolen = nullptr;
    record->user = nullptr;
}

} // namespace

AudioEvent* AudioEvent::Create(TavHashId eventId, TavHashId soundId)
{
    auto* event = new AudioEvent();
    event->m_eventId = eventId;
    event->m_soundId = soundId;
    return event;
}

void AudioEvent::Destroy(AudioEvent* event)
{
    if (!event)
        return;
    // Without the test, a record since reused would lose its new owner's callbacks. The sound
    // itself is not stopped.
    if (event->m_instance && ownedBy(event->m_instance, event))
        clearOwner(event->m_instance);
    for (TavSoundEventHandle* record : event->m_stolen)
        if (ownedBy(record, event))
            clearOwner(record);
    delete event;
}

void AudioEvent::Disown(TavSoundEventHandle* instance)
{
    m_stolen.erase(std::remove(m_stolen.begin(), m_stolen.end(), instance), m_stolen.end());
}

int32_t AudioEvent::Play(uint32_t flags)
{
    if ((flags & kAudioPlayIfIdle) && m_instance)
        return 0;
    return PlayUnchecked(flags);
}

int32_t AudioEvent::PlayUnchecked(uint32_t flags)
{
    // Checked here so that animation events respect the cooldown too.
    if (!m_eligible)
        return 0;
    TavSoundEventHandle* instance =
        m_container ? m_container->CreateEvent(&m_soundId, flags) : AudioManager::CreateEvent(&m_soundId, flags);
    // A failed creation leaves the old instance and the cooldown as they were.
    if (!instance)
        return 0;
    if (m_instance && m_instance != instance && ownedBy(m_instance, this))
        clearOwner(m_instance);  // plays on, no longer owned
    m_instance = instance;
    // A record reused from the stolen list is now the current instance and must not stay in both
    // places.
    Disown(instance);
    instance->onFinished = OnInstanceEnded;
    instance->onStolen = OnInstanceEnded;
    instance->user = this;
    if (m_cooldown.HasDuration()) {
        m_eligible = 0;
        m_cooldown.Restart();
    }
    return 1;
}

int32_t AudioEvent::Start()
{
    if (!m_instance)
        return 0;
    TavSoundEvent::Start(m_instance);
    return 1;
}

int32_t AudioEvent::Stop(bool immediate)
{
    if (!m_instance)
        return 0;
    TavSoundEvent::Stop(m_instance, immediate);
    return 1;
}

int32_t AudioEvent::SetVolume(float volume)
{
    if (!m_instance)
        return 0;
    TavSoundEvent::SetVolume(m_instance, volume);
    return 1;
}

void AudioEvent::Update(float dt)
{
    m_cooldown.Update(dt);
    if (m_cooldown.HasElapsed())
        m_eligible = 1;
}

void AudioEvent::OnInstanceEnded(TavSoundEventHandle* instance)
{
    auto* event = static_cast<AudioEvent*>(instance->user);
    if (!event)
        return;
    // An older instance that ends must not clear the pointer to a newer one.
    if (event->m_instance == instance)
        event->m_instance = nullptr;
    // A stolen loop keeps its user and callbacks and is restarted by the
    // sound system; remember it until it ends for good.
    if (instance->stolen && !instance->oneShot) {
        // A loop can be stolen more than once but is listed once. It is no longer m_instance, so
        // Stop and SetVolume do not reach it.
        if (std::find(event->m_stolen.begin(), event->m_stolen.end(), instance) == event->m_stolen.end())
            event->m_stolen.push_back(instance);
    } else {
        event->Disown(instance);
    }
}

void AudioEvent::OnAnimationEvent(void* user)
{
    if (auto* event = static_cast<AudioEvent*>(user))
        event->PlayUnchecked(0);
}
