/*
 * Joins a component's containers, kept as a vector sorted by id, with the events its
 * AudioEventManager holds. Containers come first: AddAudioEvents looks each entry's container up
 * at the moment it makes the event. After that, playing, stopping and updating pass straight
 * through to the event manager.
 */
#include "ObjectAudio.h"

#include "Audio/AnimMarkupTarget.h"
#include "Audio/Audio3dContainer.h"
#include "Audio/AudioEvent.h"

#include <algorithm>

namespace {

constexpr int32_t kMarkupEventType = 200;

} // namespace

ObjectAudio::~ObjectAudio()
{
    // The containers are owned here and deleted by hand; the events go afterwards, when the
    // members are destroyed.
    for (auto& [id, container] : m_containers)
        delete container;
    m_containers.clear();
}

Audio3dContainer* ObjectAudio::CreateAudio3dContainer(TavHashId id, bool exclusive)
{
    auto* container = new Audio3dContainer(exclusive);
    // Keeps the vector sorted, which the binary search in FindAudio3dContainer relies on. Ids may
    // repeat: adding 5 to 3, 5, 7 gives 3, 5, 5, 7, and a lookup of 5 still returns the older one.
    const auto at = std::upper_bound(m_containers.begin(), m_containers.end(), id.GetId(),
                                     [](uint32_t key, const auto& entry) { return key < entry.first; });
    m_containers.insert(at, {id.GetId(), container});
    return container;
}

Audio3dContainer* ObjectAudio::FindAudio3dContainer(TavHashId id) const
{
    const auto it = std::lower_bound(m_containers.begin(), m_containers.end(), id.GetId(),
                                     [](const auto& entry, uint32_t key) { return entry.first < key; });
    return it != m_containers.end() && it->first == id.GetId() ? it->second : nullptr;
}

void ObjectAudio::AddAudioEvents(const AudioEventList& list)
{
    for (const AudioEventListEntry& entry : list.GetEntries()) {
        if (m_events.FindEvent(entry.event))
            continue;
        AudioEvent* event = m_events.AddEvent(entry.event, entry.tag);
        // Null when the container does not exist yet; one created later is not attached to this
        // event.
        event->SetContainer(FindAudio3dContainer(entry.container));
        if (entry.cooldown > 0.0f)
            event->GetCooldown().SetDuration(entry.cooldown);
    }
}

bool ObjectAudio::BindToAnimationEvent(TavHashId id, AnimMarkupTarget* character, int32_t messageId)
{
    AudioEvent* event = m_events.FindEvent(id);
    if (!event || !character)
        return false;
    // A cooldown set from the list is left as it is.
    if (!event->GetCooldown().HasDuration())
        event->GetCooldown().SetDuration(0.0f);
    // The event itself is handed over as the callback's context, so it must live as long as the
    // registration.
    return character->AddMarkupEventCallback(kMarkupEventType, messageId, AudioEvent::OnAnimationEvent, event);
}

// Static, like those below, because the component may be null and a member call through a null
// pointer is undefined.
AudioEvent* ObjectAudio::FindEvent(const ObjectAudio* audio, TavHashId id)
{
    return audio ? audio->m_events.FindEvent(id) : nullptr;
}

AudioEvent* ObjectAudio::PlayEvent(ObjectAudio* audio, TavHashId id, uint32_t flags)
{
    return audio ? audio->m_events.PlayEvent(id, flags) : nullptr;
}

int32_t ObjectAudio::StopEvent(ObjectAudio* audio, TavHashId id, bool immediate)
{
    return audio ? audio->m_events.StopEvent(id, immediate) : 0;
}

void ObjectAudio::SetEventPaused(ObjectAudio* audio, TavHashId id, bool paused)
{
    if (audio)
        audio->m_events.SetEventPaused(id, paused);
}

bool ObjectAudio::HasActiveEvent(const ObjectAudio* audio, TavHashId id)
{
    return audio && audio->m_events.HasActiveEvent(id);
}

void ObjectAudio::Update(ObjectAudio* audio, float dt)
{
    if (audio)
        audio->m_events.Update(dt);
}
