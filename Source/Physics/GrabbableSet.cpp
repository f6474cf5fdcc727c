/*
 * Keeps one counted word per grabbable shape in the behaviour runtime's registry. A record starts
 * in CreateRecord, passes to Insert, which either registers or frees it, and ends in Remove, which
 * unregisters before freeing. After Insert the caller must go on with the returned pointer,
 * because the one it passed in may be gone.
 */
#include "GrabbableSet.h"

#include "SR/ContactFeedback.h"

#include "QMP/Memory.h"

uint32_t* GrabbableSet::CreateRecord()
{
    if (!SR::getGrabbableActorSet())
        return nullptr;
    auto* record = static_cast<uint32_t*>(QMP::Memory::allocateCounted(sizeof(uint32_t), alignof(uint32_t)));
    if (record)
        *record = 0;
    return record;
}

void GrabbableSet::DestroyRecord(uint32_t* record)
{
    QMP::Memory::freeCounted(record);
}

bool GrabbableSet::Exists()
{
    return SR::getGrabbableActorSet() != nullptr;
}

uint32_t* GrabbableSet::Lookup(const platform::physics::Shape* shape)
{
    SR::GrabbableActorMap* map = SR::getGrabbableActorSet();
    if (!map || !shape)
        return nullptr;
    // The registry answers with the address of its stored pointer, so a missing key (null) is told
    // apart before the record itself is read.
    void* const* stored = map->find(shape);
    return stored ? static_cast<uint32_t*>(*stored) : nullptr;
}

uint32_t* GrabbableSet::Insert(uint32_t* record, const platform::physics::Shape* shape)
{
    if (!record)
        return nullptr;
    *record = 0;
    // A shape already registered keeps its record: looking it up first means
    // a second insert can never store the key twice.
    if (uint32_t* first = Lookup(shape)) {
        // Inserting the same record twice for its shape must not free it, since the registry still
        // points at it.
        if (first != record)
            DestroyRecord(record);
        return first;
    }
    // Insert takes the record over even when it fails: it is freed here, and the null answer tells
    // the caller not to use it again.
    if (!shape || !SR::registerGrabbableShape(shape, record)) {
        DestroyRecord(record);
        return nullptr;
    }
    return record;
}

void GrabbableSet::Remove(uint32_t* record, const platform::physics::Shape* shape)
{
    if (!record)
        return;
    // Only the owner of the entry may take it out; another record for the same shape must not
    // unregister the first. The entry goes before the memory, so the registry never keeps a
    // pointer to a freed record.
    if (shape && Lookup(shape) == record)
        SR::unregisterGrabbableShape(shape);
    DestroyRecord(record);
}
