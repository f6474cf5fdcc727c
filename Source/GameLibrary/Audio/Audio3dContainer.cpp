/*
 * Keeps a shared position, orientation and velocity and passes them to its member instances, which
 * are chained through the link inside each instance's own record. CreateEvent gives the current
 * values to a new instance, and SetAttributes sends later changes to those still linked.
 */
#include "Audio3dContainer.h"

#include "Audio/AudioManager.h"

#include "TavSoundEvent.h"

#include <limits>

Audio3dContainer::Audio3dContainer(bool exclusive) : m_exclusive(exclusive ? 1 : 0)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 4; ++i)
        m_position[i] = m_orientation[i] = m_velocity[i] = nan;
}

Audio3dContainer::~Audio3dContainer()
{
    m_members.Clear();
}

TavSoundEventHandle* Audio3dContainer::CreateEvent(const TavHashId* soundId, uint32_t flags)
{
    TavSoundEventHandle* instance = AudioManager::CreateEvent(soundId, flags);
    if (!instance)
        return nullptr;
    if (m_exclusive) {
        // A member waiting for a restart leaves the list when stopped.
        for (auto* node = m_members.GetHead(); node;) {
            auto* next = node->next;
            // The returned record can itself still be a member; stopping it would end the new
            // sound.
            if (node->item != instance)
                TavSoundEvent::Stop(node->item, true);
            node = next;
        }
    }
    TavSoundEvent::Set3DAttributes(instance, m_position, m_velocity, m_orientation);
    // The link holds one list at a time, so it leaves the old one before it is appended here.
    if (instance->containerLink.list)
        instance->containerLink.list->Remove(&instance->containerLink);
    m_members.Append(&instance->containerLink);
    return instance;
}

void Audio3dContainer::SetAttributes(const float* position, const float* orientation, const float* velocity)
{
    for (int i = 0; i < 4; ++i) {
        m_position[i] = position[i];
        m_orientation[i] = orientation[i];
        m_velocity[i] = velocity[i];
    }
    for (auto* node = m_members.GetHead(); node; node = node->next)
        TavSoundEvent::Set3DAttributes(node->item, m_position, m_velocity, m_orientation);
}
