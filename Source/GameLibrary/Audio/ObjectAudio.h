#pragma once

// The audio component of a sound owner (embedded in every entity, used by
// the UI and the scenes): its 3D containers by id, and its audio events by
// name, made from AUDIO_EVENTS lists. The free functions accept a null
// component and then do nothing (returning null or 0).

#include "Audio/AudioEventList.h"
#include "Audio/AudioEventManager.h"
#include "TavHashId.h"

#include <cstdint>
#include <utility>
#include <vector>

class AnimMarkupTarget;
class Audio3dContainer;
class AudioEvent;

class ObjectAudio {
public:
    ObjectAudio() = default;
    // Unlinks the members of every container (the instances stay with the
    // sound system), deletes the containers and destroys every event.
    ~ObjectAudio();
    ObjectAudio(const ObjectAudio&) = delete;
    ObjectAudio& operator=(const ObjectAudio&) = delete;

    // A new container, after those with ids not above id.
    Audio3dContainer* CreateAudio3dContainer(TavHashId id, bool exclusive);
    Audio3dContainer* FindAudio3dContainer(TavHashId id) const;
    // For each entry in list order whose EVENT is not here yet: an event
    // (EVENT, TAG), in the entry's container when this component has one of
    // that id, with the entry's cooldown when above 0. An EVENT already here
    // keeps its first definition, so the order of the lists added decides.
    void AddAudioEvents(const AudioEventList& list);
    // Plays the event whenever the character's network emits the markup
    // message (filter 200, messageId); an event without a cooldown gets one
    // of 0 s so it plays at most once per update. False without the event
    // or when the registration failed.
    bool BindToAnimationEvent(TavHashId id, AnimMarkupTarget* character, int32_t messageId);

    static AudioEvent* FindEvent(const ObjectAudio* audio, TavHashId id);
    static AudioEvent* PlayEvent(ObjectAudio* audio, TavHashId id, uint32_t flags);
    static int32_t StopEvent(ObjectAudio* audio, TavHashId id, bool immediate);
    static void SetEventPaused(ObjectAudio* audio, TavHashId id, bool paused);
    static bool HasActiveEvent(const ObjectAudio* audio, TavHashId id);
    static void Update(ObjectAudio* audio, float dt);

    // The component's own list, filled where the owner loads one directly.
    AudioEventList& GetList() { return m_list; }
    AudioEventManager& GetEvents() { return m_events; }

private:
    AudioEventList m_list;
    std::vector<std::pair<uint32_t, Audio3dContainer*>> m_containers;
    AudioEventManager m_events;
};
