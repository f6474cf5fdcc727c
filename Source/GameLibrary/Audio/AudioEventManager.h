#pragma once

// An owner's set of audio events, kept sorted by event id (unsigned order)
// and searched by binary search. It owns its events.

#include "TavHashId.h"

#include <cstdint>
#include <utility>
#include <vector>

class AudioEvent;

class AudioEventManager {
public:
    AudioEventManager() = default;
    // Destroys every event.
    ~AudioEventManager();
    AudioEventManager(const AudioEventManager&) = delete;
    AudioEventManager& operator=(const AudioEventManager&) = delete;

    // The new event; null when one with that id exists (it is left alone).
    AudioEvent* AddEvent(TavHashId eventId, TavHashId soundId);
    AudioEvent* FindEvent(TavHashId eventId) const;
    // The event when it played (AudioEvent::Play answered 1), else null.
    AudioEvent* PlayEvent(TavHashId eventId, uint32_t flags);
    // 1 when an instance was stopped.
    int32_t StopEvent(TavHashId eventId, bool immediate);
    void SetEventPaused(TavHashId eventId, bool paused);
    bool HasActiveEvent(TavHashId eventId) const;
    // Advances every cooldown.
    void Update(float dt);

    uint32_t GetCount() const { return static_cast<uint32_t>(m_events.size()); }

private:
    std::vector<std::pair<uint32_t, AudioEvent*>> m_events;
};
