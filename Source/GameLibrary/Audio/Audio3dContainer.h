#pragma once

// A position shared by a group of sound instances: everything created
// through the container starts at its 3D attributes and follows them. An
// exclusive container keeps one sound at a time. Members leave when the kit
// reports their end (their records go back to the sound system's pool).

#include "TavLinkedList.h"

#include <cstdint>

class TavHashId;
struct TavSoundEventHandle;

class Audio3dContainer {
public:
    explicit Audio3dContainer(bool exclusive);
    // Unlinks every member; the instances stay with the sound system.
    ~Audio3dContainer();
    Audio3dContainer(const Audio3dContainer&) = delete;
    Audio3dContainer& operator=(const Audio3dContainer&) = delete;

    // Creates the sound through AudioManager::CreateEvent; an exclusive
    // container first stops its members at once. The new instance gets the
    // container's attributes and joins it. Null when nothing was created.
    TavSoundEventHandle* CreateEvent(const TavHashId* soundId, uint32_t flags);
    // Keeps the three 4-float vectors and sends them to every member.
    void SetAttributes(const float* position, const float* orientation, const float* velocity);

    bool IsExclusive() const { return m_exclusive != 0; }
    uint32_t GetMemberCount() const { return m_members.GetCount(); }
    const float* GetPosition() const { return m_position; }

private:
    uint8_t m_exclusive = 0;
    TavLinkedList<TavSoundEventHandle> m_members;
    // NaN until set: a sound made before the owner placed the container is
    // not put at a made-up position.
    float m_position[4];
    float m_orientation[4];
    float m_velocity[4];
};
