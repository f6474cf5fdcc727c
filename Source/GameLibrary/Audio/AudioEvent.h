#pragma once

// One named sound of an owner (an entity, the UI, a scene object): which
// sound to create, through which container, the instance it currently owns,
// and an optional cooldown during which it will not play again.

#include "Audio/IntervalTimer.h"
#include "TavHashId.h"

#include <cstdint>
#include <vector>

class Audio3dContainer;
struct TavSoundEventHandle;

class AudioEvent {
public:
    // No container, no instance, eligible, no cooldown. Give it back with
    // Destroy.
    static AudioEvent* Create(TavHashId eventId, TavHashId soundId);
    // Accepts null. Every instance the event still owns (the current one and
    // a stolen loop the sound system may restart) forgets it first.
    static void Destroy(AudioEvent* event);

    // 1 when a new instance was created: only while eligible and, with
    // kAudioPlayIfIdle, only without a current instance. The previous
    // instance plays on unowned. With a cooldown the event then waits for it.
    int32_t Play(uint32_t flags);
    // Starts the current instance; 1 when there is one.
    int32_t Start();
    // On the current instance; 0 when there is none.
    int32_t Stop(bool immediate);
    int32_t SetVolume(float volume);

    // The finished and stolen callback of the instances it owns.
    static void OnInstanceEnded(TavSoundEventHandle* instance);
    // A markup-event callback: plays as Play(0), also while an instance is
    // live. user is the event.
    static void OnAnimationEvent(void* user);

    TavHashId GetEventId() const { return m_eventId; }
    TavHashId GetSoundId() const { return m_soundId; }
    void SetSoundId(TavHashId soundId) { m_soundId = soundId; }
    Audio3dContainer* GetContainer() const { return m_container; }
    void SetContainer(Audio3dContainer* container) { m_container = container; }
    TavSoundEventHandle* GetInstance() const { return m_instance; }
    bool IsEligible() const { return m_eligible != 0; }
    IntervalTimer& GetCooldown() { return m_cooldown; }
    // Advances the cooldown; the event is eligible again once it elapsed.
    void Update(float dt);

private:
    AudioEvent() = default;
    ~AudioEvent() = default;
    int32_t PlayUnchecked(uint32_t flags);
    void Disown(TavSoundEventHandle* instance);

    TavHashId m_eventId;
    TavHashId m_soundId;
    Audio3dContainer* m_container = nullptr;
    TavSoundEventHandle* m_instance = nullptr;
    uint8_t m_eligible = 1;
    IntervalTimer m_cooldown;
    // Stolen looping instances: the sound system restarts them later, still
    // naming this event as their user, so Destroy must reach them too.
    std::vector<TavSoundEventHandle*> m_stolen;
};
