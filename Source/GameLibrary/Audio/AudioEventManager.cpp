#include "AudioEventManager.h"

#include "Audio/AudioEvent.h"

#include "TavSoundEvent.h"

#include <algorithm>

namespace {

using Entry = std::pair<uint32_t, AudioEvent*>;

bool idLess(const Entry& entry, uint32_t id)
{
    return entry.first < id;
}

} // namespace

AudioEventManager::~AudioEventManager()
{
    for (Entry& entry : m_events)
        AudioEvent::Destroy(entry.second);
    m_events.clear();
}

AudioEvent* AudioEventManager::FindEvent(TavHashId eventId) const
{
    const auto it = std::lower_bound(m_events.begin(), m_events.end(), eventId.GetId(), idLess);
    return it != m_events.end() && it->first == eventId.GetId() ? it->second : nullptr;
}

AudioEvent* AudioEventManager::AddEvent(TavHashId eventId, TavHashId soundId)
{
    if (FindEvent(eventId))
        return nullptr;
    AudioEvent* event = AudioEvent::Create(eventId, soundId);
    const auto at = std::upper_bound(m_events.begin(), m_events.end(), eventId.GetId(),
                                     [](uint32_t id, const Entry& entry) { return id < entry.first; });
    const size_t index = static_cast<size_t>(at - m_events.begin());
    if (m_events.size() == m_events.capacity())
        m_events.reserve(std::max<size_t>(m_events.size() + 1, m_events.capacity() + m_events.capacity() / 2));
    m_events.insert(m_events.begin() + static_cast<std::ptrdiff_t>(index), Entry(eventId.GetId(), event));
    return event;
}

AudioEvent* AudioEventManager::PlayEvent(TavHashId eventId, uint32_t flags)
{
    AudioEvent* event = FindEvent(eventId);
    return event && event->Play(flags) ? event : nullptr;
}

int32_t AudioEventManager::StopEvent(TavHashId eventId, bool immediate)
{
    AudioEvent* event = FindEvent(eventId);
    return event ? event->Stop(immediate) : 0;
}

void AudioEventManager::SetEventPaused(TavHashId eventId, bool paused)
{
    if (AudioEvent* event = FindEvent(eventId); event && event->GetInstance())
        TavSoundEvent::SetPaused(event->GetInstance(), paused);
}

bool AudioEventManager::HasActiveEvent(TavHashId eventId) const
{
    const AudioEvent* event = FindEvent(eventId);
    return event && event->GetInstance();
}

void AudioEventManager::Update(float dt)
{
    for (Entry& entry : m_events)
        entry.second->Update(dt);
}
