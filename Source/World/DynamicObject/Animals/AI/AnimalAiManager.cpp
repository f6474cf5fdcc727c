/*
 * Runs one animal's AI: each step ages the cooldown timers, then drives the state machine, the
 * held items and the species hook. The manager and its animal point at each other, a link made on
 * construction and undone on destruction. Timers live in an array kept sorted by key id, which the
 * insertion maintains and the binary search relies on. Saving and loading go through nested
 * dictionary entries down to the machine. The remaining functions are helpers that search the
 * world's entities and keep an animal's character and physics root placed together.
 */
#include "AnimalAiManager.h"

#include "AnimalBody.h"
#include "AnimalFsm.h"
#include "Scene/Volumes/TargetVolume.h"
#include "TavDictionary.h"
#include "TavString.h"

#include <algorithm>
#include <cmath>

AnimalAiManager::AnimalAiManager(AnimalBody* animal) : m_animal(animal), m_records(AnimalFsm::GetMemoryId())
{
    if (m_animal)
        m_animal->aiManager = this;
}

AnimalAiManager::~AnimalAiManager()
{
    // Clears the link only while it still points here. If another manager has registered with the
    // same animal since, that registration survives.
    if (m_animal && m_animal->aiManager == this)
        m_animal->aiManager = nullptr;
    m_records.Release();
}

void AnimalAiManager::SaveState(TavDictionaryEntry* entry)
{
    if (machine)
        machine->SaveToChild(entry);
}

bool AnimalAiManager::LoadState(const TavDictionaryEntry* entry)
{
    // The machine has to exist before a load: without one the entry is not looked at and the load
    // counts as done.
    if (!machine)
        return true;
    const TavDictionaryEntry* fsm = TavDictionaryEntry::GetEntry(entry, "Fsm", 1);
    if (!fsm)
        return false;
    return machine->LoadState(fsm);
}

void AnimalAiManager::GetBehaviourTimerName([[maybe_unused]] TavStringT* outName) {}

int32_t AnimalAiManager::StartBehaviourTimer()
{
    return -1;
}

void AnimalAiManager::PlaceInOwnTargetVolume()
{
    if (TargetVolume* volume = GetOwnTargetVolume(); volume && m_animal) {
        Vector4 point;
        TargetVolume::GetRandomPoint(*volume, &point);
        // w is 1 because this is a point, not a direction.
        const QMP::Vector3 position(point.x, point.y, point.z, 1.0f);
        const Quaternion& r = volume->pose.rotation;
        const QMP::Quat orientation(r.x, r.y, r.z, r.w);
        // Physics root and character are both moved, so that neither is left at the old place.
        m_animal->SetPhysicsRootPosition(position);
        m_animal->SetCharacterPosition(position);
        m_animal->SetPhysicsRootOrientation(orientation);
        m_animal->SetCharacterOrientation(orientation);
    }
    // Comes after the placement, so a machine created by the species starts with the animal
    // already in its volume.
    Initialise();
}

void AnimalAiManager::Update(float dt)
{
    // Timers advance before the machine, so a state that tests a cooldown in this step sees dt
    // already counted.
    for (BehaviourRecord& record : m_records)
        record.timer.Update(dt);
    if (machine)
        machine->Update(dt);
    if (heldItems)
        heldItems->Update();
    UpdateSpecies(dt);
}

// The manager must have been created with new, and the caller must not use it after this call.
void AnimalAiManager::Destroy()
{
    if (machine) {
        machine->Destroy();
        // Cleared at once, as heldItems is below, so that Deinitialise finds null instead of a
        // stale pointer.
        machine = nullptr;
    }
    if (heldItems) {
        heldItems->DestroyHeldItems();
        delete heldItems;
        heldItems = nullptr;
    }
    // Called here and not from the base destructor, where a virtual call would no longer reach the
    // species' override.
    Deinitialise();
    delete this;
}

void AnimalAiManager::SaveIntoChild(TavDictionaryEntry* entry)
{
    if (!entry || !entry->dictionary)
        return;
    if (TavDictionaryEntry* object = entry->dictionary->AddObject(entry, "AnimalAiManager"))
        SaveState(object);
}

bool AnimalAiManager::LoadFromChild(const TavDictionaryEntry* entry)
{
    const TavDictionaryEntry* object = TavDictionaryEntry::GetEntry(entry, "AnimalAiManager", 1);
    if (!object)
        return false;
    return LoadState(object);
}

// Does not refuse a key that is already there. With ids 3, 7, 9, adding 7 passes 3 and 7 and
// inserts at index 2, after its equal. GetTimer searches first and so avoids such duplicates.
IntervalTimer* AnimalAiManager::AddBehaviourTimer(TavHashId key)
{
    uint32_t index = 0;
    while (index < m_records.GetCount() && m_records[index].key.GetId() <= key.GetId())
        ++index;
    BehaviourRecord record;
    record.key = key;
    if (!m_records.Insert(index, record))
        return nullptr;
    return &m_records[index].timer;
}

IntervalTimer* AnimalAiManager::FindBehaviourRecord(TavHashId key)
{
    if (m_records.IsEmpty())
        return nullptr;
    // Signed and wider than the index, because `high` reaches -1 when the key is below the first
    // record; an unsigned value would wrap round and keep the loop going. With ids 3, 7, 9 and key
    // 9, the middle is index 1 (7), `low` becomes 2, and index 2 matches.
    int64_t low = 0;
    int64_t high = static_cast<int64_t>(m_records.GetCount()) - 1;
    while (low <= high) {
        const int64_t middle = (low + high) / 2;
        const uint32_t id = m_records[static_cast<uint32_t>(middle)].key.GetId();
        if (id == key.GetId())
            return &m_records[static_cast<uint32_t>(middle)].timer;
        if (id < key.GetId())
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

IntervalTimer* AnimalAiManager::GetTimer(TavHashId key)
{
    if (IntervalTimer* timer = FindBehaviourRecord(key))
        return timer;
    return AddBehaviourTimer(key);
}

int AnimalAiManager::RequestState(AnimalFsm* topMachine, int32_t index, int32_t force)
{
    return topMachine ? topMachine->RequestState(index, force) : 0;
}

int AnimalAiManager::RequestSubState(AnimalFsm* topMachine, int32_t index, int32_t subIndex, int32_t force)
{
    return topMachine ? topMachine->RequestSubState(index, subIndex, force) : 0;
}

int32_t AnimalAiManager::FindBehaviourTimer()
{
    // The base GetBehaviourTimerName leaves this empty, so a species that does not override it
    // gets -1 below.
    TavStringT name;
    GetBehaviourTimerName(&name);
    AnimalWorld* world = m_animal ? m_animal->GetWorld() : nullptr;
    if (!world || name.IsEmpty())
        return -1;
    return world->FindEventTimer(3, name.CStr());
}

const AnimalWorldEntity* AnimalAiManager::FindHabitat(const AnimalBody* animal)
{
    AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    if (!world)
        return nullptr;
    // Built once, on the first call that gets this far, and then reused.
    static const TavHashId kHabitat("Habitat");
    const TavHashId kind = animal->GetKind();
    for (uint32_t i = 0; i < world->GetEntityCount(); ++i) {
        const AnimalWorldEntity* entity = world->GetEntity(i);
        if (entity && entity->HasLabel(kHabitat) && entity->HasLabel(kind))
            return entity;
    }
    return nullptr;
}

const AnimalWorldEntity* AnimalAiManager::FindNearestObject(const AnimalWorldEntity* entity,
                                                            const AnimalWorldEntity* const* objects, uint32_t count)
{
    if (!entity)
        return nullptr;
    const QMP::Vector3 from = entity->GetPosition();
    const AnimalWorldEntity* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const AnimalWorldEntity* object = objects[i];
        if (!object || object->IsDestroyed())
            continue;
        // Squared distances order the same way as real ones, so no square root is needed. The
        // entity itself is not excluded: if it is in the list, its distance is 0.
        const float distance = (object->GetPosition() - from).magnitudeSquared();
        if (!nearest || distance < nearestDistance) {
            nearest = object;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// Pushes the animal out of an upright circle around the character and returns true only if it
// moved. Height plays no part in the test and is left unchanged.
bool AnimalBody::KeepOutOfCharacter(AnimalBody* animal)
{
    const AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    const AnimalWorldEntity* character = world ? world->GetCharacterEntity() : nullptr;
    QMP::Vector3 centre;
    QMP::Vector3 size;
    if (!character || character == animal || !character->GetWorldBounds(centre, size))
        return false;
    // Half the wider horizontal side plus the animal's sphere radius. Bounds 0.6 by 0.4 with
    // radius 0.2 give 0.5, so an animal 0.3 from the centre is moved out to 0.5 in the same
    // direction.
    const float reach = 0.5f * std::max(size.x, size.z) + animal->GetCollisionSphereRadius(0);
    QMP::Vector3 at = animal->GetCharacterPosition();
    const float dx = at.x - centre.x;
    const float dz = at.z - centre.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    // Written as negated comparisons so that a NaN also counts as no overlap and leaves the animal
    // where it is.
    if (!(reach > 0.0f) || !(distance < reach))
        return false;
    // Right on the centre: out backwards from the animal's facing.
    QMP::Vector3 away = distance > 1e-4f ? QMP::Vector3(dx / distance, 0.0f, dz / distance, 0.0f)
                                         : animal->GetCharacterOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, -1.0f));
    at.x = centre.x + away.x * reach;
    at.z = centre.z + away.z * reach;
    animal->SetCharacterPosition(at);
    return true;
}

// The animal must not be null. The character is corrected first and the physics root copies the
// result; in the other order the root would keep the position from before the push.
void AnimalBody::ApplyAnimatedPose(AnimalBody* animal)
{
    KeepOutOfCharacter(animal);
    animal->SetPhysicsRootPosition(animal->GetCharacterPosition());
    animal->SetPhysicsRootOrientation(animal->GetCharacterOrientation());
}

bool AnimalBody::HasSeveralBalloons(const AnimalBody* animal)
{
    const AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    return world && world->CountAttachedBalloons(animal) > 1;
}

void AnimalBody::SetCharacterPose(AnimalBody* animal, const QMP::Vector3& position, const QMP::Quat& orientation)
{
    // w is forced to 1, so a position computed as a difference, with w 0, is still stored as a
    // point. The physics root is not touched here.
    QMP::Vector3 placed = position;
    placed.w = 1.0f;
    animal->SetCharacterPosition(placed);
    animal->SetCharacterOrientation(orientation);
}

