#pragma once

// The base of everything that stands in the world as a physical thing the
// game talks to (dynamic objects, animals, the player character's entity):
// an optional physics component, a label set with a kind id, an audio
// component, a hotspot container, and membership of one global list of live
// entities in construction order.
//
// An entity is in the global list from the end of its base construction to
// the start of its base destruction. The list has no lock: entities are made,
// destroyed and searched on one thread at a time (the main thread, or a
// state worker while the main thread only shows the loading screen).

#include "Entity/EntityLabel.h"

#include "Audio/ObjectAudio.h"
#include "Environment/Hotspots/HotspotsContainer.h"

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

class PhysicsEntity;
struct TavDictionaryEntry;
struct TavJSONValue;

namespace platform::physics {
class RigidActor;
class Shape;
}

class Entity {
public:
    // Appends the entity at the tail of the global list.
    Entity();
    // Unlinks it from the global list. The physics component is the
    // subclass's to release before.
    virtual ~Entity();
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    virtual const char* GetName() const = 0;
    // World position (w = 0) and orientation.
    virtual QMP::Vector3 GetPosition() const = 0;
    virtual void GetPositionInto(QMP::Vector3* outPosition) const = 0;
    virtual QMP::Quat GetOrientation() const = 0;
    virtual void GetOrientationInto(QMP::Quat* outOrientation) const = 0;
    virtual void GetLinearVelocity(QMP::Vector3* outVelocity) const = 0;
    virtual void SetLinearVelocity(const QMP::Vector3& velocity) = 0;
    // One contact record between this entity (side 0 or 1 of the record) and
    // the other (null when its actor belongs to no entity).
    virtual void OnContact(const void* contact, Entity* other, int32_t side);
    // The position with w = 0, valid: answers 0.
    virtual int32_t GetTargetPoint(QMP::Vector3* outPoint, bool* outValid);
    virtual void RewardUse();
    virtual void Hook10();
    virtual void LoadState(const TavJSONValue* state);
    virtual void SaveState(TavDictionaryEntry* state);
    virtual bool IsSaved() const { return m_saved != 0; }

    void SetKind(uint32_t kind) { m_labels->SetKind(kind); }
    uint32_t GetKind() const { return m_labels->GetKind(); }
    EntityLabel& GetLabels() { return *m_labels; }
    const EntityLabel& GetLabels() const { return *m_labels; }
    PhysicsEntity* GetPhysics() const { return m_physics; }
    ObjectAudio& GetAudio() { return m_audio; }
    HotspotsContainer& GetHotspots() { return m_hotspots; }

    // The oldest entity of that kind; for kind 0 the oldest whose kind was
    // never set. Null when none.
    static Entity* FindByKind(uint32_t kind);
    // The entity that owns a physics actor (through its actor record), or
    // null.
    static Entity* FromActor(const platform::physics::RigidActor* actor);
    static Entity* FromShape(const platform::physics::Shape* shape);

    // Sends the world's character to stand at `range` (metres, plus a band
    // of 0.5 to 2.0) from the entity, on its side of it; nothing when it
    // already stands in the band, or without a character.
    static void MoveCharacterToRange(Entity* entity, float range);

    // The global list, oldest first.
    static Entity* GetHead();
    static Entity* GetTail();
    static int32_t GetCount();
    Entity* GetNext() const { return m_next; }
    Entity* GetPrevious() const { return m_previous; }

protected:
    PhysicsEntity* m_physics = nullptr;
    uint8_t m_saved = 0;

private:
    EntityLabel* m_labels = nullptr;
    ObjectAudio m_audio;
    HotspotsContainer m_hotspots;
    Entity* m_next = nullptr;
    Entity* m_previous = nullptr;
};
