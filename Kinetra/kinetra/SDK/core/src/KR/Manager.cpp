/*
 * Keeps the runtime's registrations in one heap record, reached through g_manager, and answers
 * lookups from it. initLibrary creates the record and starts the core registrations; termLibrary
 * frees it together with the tables it points to. Function registries are indexed by a 1-based
 * identifier, attribute data types directly by type number, and the other keyed lists are scanned
 * from the front. Semantics take two passes: a count that sizes the tables, then the names and
 * kinds that fill them. Located objects come from a fixed pool and hang on a linked list in
 * registration order. The anim-set-changed hook sits outside the record, so it can be set while no
 * manager exists.
 */
#include "KR/Manager.h"

#include "KR/CoreRegistration.h"
#include "Nodes/NodeStateMachine.h"
#include "QMP/Assert.h"
#include "QMP/Memory.h"

#include <cstring>
#include <new>

namespace KR {

namespace {

// Not part of ManagerRecord, so the zeroing in constructManager does not reach it and a hook
// installed before initLibrary survives start-up.
AnimSetChangedFn g_animSetChangedHook = nullptr;

// Append-only table of functions. Entries are not removed or reordered, because an identifier is
// simply a position plus one and would otherwise start to name another function. It has no
// constructor and relies on the zeroing of the whole record to start with count at 0.
template <typename Fn, uint32_t Capacity>
struct FnRegistry
{
    struct Entry
    {
        uint32_t id;
        Fn fn;
        // Held as a pointer, not copied, so the string must outlive the manager; a literal is the
        // natural argument.
        const char* name;
    };
    Entry entries[Capacity];
    uint32_t count;

    // Appends without looking for duplicates: adding the same function twice yields two
    // identifiers. `what` serves only the assert text.
    uint32_t add(Fn fn, const char* name, const char* what)
    {
        QMP_ASSERT(count < Capacity, "%s registry full (%u)", what, Capacity);
        // On an empty registry id is 1, the entry goes to entries[0] and count becomes 1; the next
        // call gets 2 and entries[1]. Identifier 0 is therefore never handed out, and find answers
        // null for it.
        const uint32_t id = count + 1;
        entries[count] = {id, fn, name};
        count = id;
        return id;
    }
    // Identifiers are the registration order, so the entry of `id` is at id - 1.
    const Entry* find(uint32_t id) const { return (id == 0 || id > count) ? nullptr : &entries[id - 1]; }
    Fn get(uint32_t id) const
    {
        const Entry* entry = find(id);
        return entry ? entry->fn : nullptr;
    }
    const char* getName(uint32_t id) const
    {
        const Entry* entry = find(id);
        return entry ? entry->name : nullptr;
    }
};

struct DataItemEntry
{
    // Lookups hand back these pointers as stored, so a null function registered here looks the
    // same to the caller as a type that was not registered.
    DataItemLocateFn locate;
    DataItemLocateFn dislocate;
    uint16_t itemType;
};

struct MessageTypeEntry
{
    MessageLocateFn locate;
    MessageLocateFn dislocate;
    uint32_t messageType;
};

struct AssetLocatorEntry
{
    uint32_t assetType;
    // The 1-based registration number, as returned by registerAssetLocator. Lookup goes by
    // assetType and does not consult it.
    uint32_t locatorID;
    AssetLocateFn locate;
};

// The object pool: one counted block holding its header, a stack of free
// entries and the entries.
struct ObjectPool
{
    uint32_t entrySize;
    uint32_t alignment;
    uint32_t capacity;
    // Doubles as the stack pointer: freeStack[0] to freeStack[freeCount - 1] are the free entries,
    // and the next one handed out is at freeCount - 1.
    uint32_t freeCount;
    Manager::ObjectEntry* freeStack[Manager::kMaxObjects];
    // List links and the free stack point straight into this array, so the pool must stay at one
    // address while it is in use.
    Manager::ObjectEntry entries[Manager::kMaxObjects];
};

// Everything the manager knows, in one block. It is created by memset rather than by constructors,
// so its members must be plain data for which all-zero bytes are a valid empty state.
struct ManagerRecord
{
    uint8_t initialised;
    AnimRequestFn animRequestFn;
    AnimReleaseFn animReleaseFn;
    void* animUserData;
    ObjectPool* objectPool;
    // Head of the object list, not an object itself. Since it is always there, the first real
    // entry has a predecessor like the others, and linking or unlinking needs no empty-list case.
    Manager::ObjectEntry sentinel;
    FnRegistry<QueueAttrTaskFn, Manager::kMaxQueuingFns> queuingFns;
    FnRegistry<OutputCPTaskFn, Manager::kMaxOutputCPTasks> outputCPTasks;
    DataItemEntry dataItemTypes[Manager::kMaxDataItemTypes];
    uint32_t dataItemTypeCount;
    // Indexed by type number instead of being appended to, so unregistered numbers leave zeroed
    // gaps.
    Manager::AttribDataTypeEntry attribDataTypes[Manager::kMaxAttribDataTypes];
    uint32_t highestAttribDataType;
    // One more than the highest semantic counted, not the number of distinct semantics: counting
    // just 3 and 9 gives 10.
    uint32_t semanticCount;
    // This table and the two after it stay null until allocateSemanticTables. They have
    // semanticCount + 1 slots and are indexed by semantic.
    const char** semanticNames;
    uint32_t* semanticKinds;
    uint32_t* createReferenceTaskIDs;
    Manager::TransitCondTypeEntry transitCondTypes[Manager::kMaxTransitCondTypes];
    uint32_t transitCondTypeCount;
    FnRegistry<InitNodeInstanceFn, Manager::kMaxNodeFns> initNodeInstanceFns;
    FnRegistry<DeleteNodeInstanceFn, Manager::kMaxNodeFns> deleteNodeInstanceFns;
    FnRegistry<UpdateNodeConnectionsFn, Manager::kMaxNodeFns> updateNodeConnectionsFns;
    FnRegistry<FindGeneratingNodeForSemanticFn, Manager::kMaxNodeFns> findGeneratingNodeFns;
    MessageTypeEntry messageTypes[Manager::kMaxMessageTypes];
    uint32_t messageTypeCount;
    FnRegistry<MessageHandlerFn, Manager::kMaxNodeFns> messageHandlerFns;
    AssetLocatorEntry assetLocators[Manager::kMaxAssetLocators];
    uint32_t assetLocatorCount;
    Manager::AnimFormatEntry animFormats[Manager::kMaxAnimFormats];
    uint32_t animFormatCount;
};

ManagerRecord* g_manager = nullptr;

// Common gate to the record: a registration or lookup that comes before initLibrary or after
// termLibrary stops at this assert instead of dereferencing null.
ManagerRecord& manager()
{
    QMP_ASSERT(g_manager, "the animation runtime library is not initialised");
    return *g_manager;
}

// The zeroing gives unfilled semantics a defined answer: a null name, kind 0 and task identifier
// 0.
void* allocateTable(size_t bytes)
{
    void* table = QMP::Memory::allocateCounted(bytes, 4);
    QMP_ASSERT(table, "out of memory for a manager table of %zu bytes", bytes);
    std::memset(table, 0, bytes);
    return table;
}

// Takes the pointer by reference so that it can be nulled after the free; a null table is skipped,
// which covers a shutdown before allocateSemanticTables has run. The two casts let one template
// accept tables whatever the constness of their elements.
template <typename T>
void releaseTable(T*& table)
{
    if (table)
    {
        QMP::Memory::freeCounted(const_cast<void*>(static_cast<const void*>(table)));
        table = nullptr;
    }
}

// Walks the list from the sentinel's successor, so the cost grows with the number of registered
// objects. outPrevious is written only on a hit and may then be the sentinel itself, which is what
// lets unregisterObject unlink the first entry.
Manager::ObjectEntry* findEntry(uint32_t objectID, Manager::ObjectEntry** outPrevious = nullptr)
{
    ManagerRecord& m = manager();
    Manager::ObjectEntry* previous = &m.sentinel;
    for (Manager::ObjectEntry* entry = m.sentinel.next; entry; entry = entry->next)
    {
        if (entry->objectID == objectID)
        {
            if (outPrevious)
                *outPrevious = previous;
            return entry;
        }
        previous = entry;
    }
    return nullptr;
}

// Brings a raw block to the empty, usable state. The zeroing must come first, since it would wipe
// the pool pointer, the sentinel and the initialised flag if they were set before it.
void constructManager(ManagerRecord& m)
{
    // Zeroing clears every count, the highest attribute type, the semantic
    // tables, all attribute type slots and both clip callbacks.
    std::memset(static_cast<void*>(&m), 0, sizeof(ManagerRecord));
    m.objectPool = static_cast<ObjectPool*>(QMP::Memory::allocateCounted(sizeof(ObjectPool), 4));
    QMP_ASSERT(m.objectPool, "out of memory for the object registry");
    ObjectPool& pool = *m.objectPool;
    pool.entrySize = sizeof(Manager::ObjectEntry);
    pool.alignment = 4;
    pool.capacity = Manager::kMaxObjects;
    pool.freeCount = Manager::kMaxObjects;
    for (uint32_t i = 0; i < Manager::kMaxObjects; ++i)
    {
        pool.entries[i] = {};
        // The stack is filled in reverse so that entries are handed out in ascending order: with
        // 4096 entries, the top slot freeStack[4095] holds &entries[0], the first to be taken, and
        // freeStack[4094] holds &entries[1].
        pool.freeStack[i] = &pool.entries[Manager::kMaxObjects - 1 - i];
    }
    m.sentinel = {Manager::kInvalidObjectID, Manager::kInvalidObjectID, nullptr, 0, 0, nullptr};
    m.initialised = 1;
    registerCoreAnimFormats();
}

} // namespace

// Calling it again without termLibrary in between hits the assert, while a platform that is not
// ready returns early and leaves nothing to undo.
uint32_t Manager::initLibrary()
{
    const uint32_t ready = QMP::Memory::isPlatformReady();
    if (ready != 1)
        return ready;
    QMP_ASSERT(!g_manager, "the animation runtime library is already initialised");
    void* block = QMP::Memory::allocateCounted(sizeof(ManagerRecord), alignof(ManagerRecord));
    QMP_ASSERT(block, "out of memory for the runtime manager");
    // Published before construction, because Manager calls made while the core registrations run
    // go through manager(), which asserts on this pointer.
    g_manager = static_cast<ManagerRecord*>(block);
    constructManager(*g_manager);
    // The sequence of core registrations matters for function identifiers, which follow from order
    // alone: swapping or inserting a step can renumber later functions.
    registerCoreQueuingFnsAndOutputCPTasks();
    registerDataItemType(0, locateStateMachineRequest, dislocateStateMachineRequest);
    registerCoreAttribDataTypes();
    registerCoreTransitConditions();
    registerCoreAssetLocators();
    // The semantic tables do not exist yet, so at this stage semantics can only be counted;
    // registering a name would hit the assert in registerAttribSemantic.
    return registerCoreAttribSemantics(true) ? 1u : 0u;
}

// May be called without a manager or twice in a row; it then just clears the hook. Pointers
// obtained from lookups, such as an AnimFormatEntry or a TransitCondTypeEntry, dangle afterwards
// because they point into the freed record.
void Manager::termLibrary()
{
    g_animSetChangedHook = nullptr;
    if (!g_manager)
        return;
    ManagerRecord& m = *g_manager;
    m.initialised = 0;
    // The tables and the pool are separate blocks known only through the record, so they have to
    // go before the record does.
    releaseTable(m.semanticNames);
    releaseTable(m.semanticKinds);
    releaseTable(m.createReferenceTaskIDs);
    releaseTable(m.objectPool);
    QMP::Memory::freeCounted(g_manager);
    g_manager = nullptr;
}

// Reads g_manager directly instead of through manager(), so it can be asked at any time without
// tripping the assert.
bool Manager::isInitialised()
{
    return g_manager && g_manager->initialised;
}

// Ends the counting pass. The tables are sized once and do not grow, so the highest semantic must
// be counted before this call. The assert on semanticNames stops a second call from dropping the
// first set of tables.
void Manager::allocateSemanticTables()
{
    ManagerRecord& m = manager();
    QMP_ASSERT(!m.semanticNames, "semantic tables allocated twice");
    // If the highest counted semantic is 9, semanticCount is 10 and 11 slots are made, indices 0
    // to 10. That spare slot is why the range checks below accept semantic <= semanticCount.
    const size_t slots = static_cast<size_t>(m.semanticCount) + 1;
    m.semanticNames = static_cast<const char**>(allocateTable(slots * sizeof(const char*)));
    m.semanticKinds = static_cast<uint32_t*>(allocateTable(slots * sizeof(uint32_t)));
    m.createReferenceTaskIDs = static_cast<uint32_t*>(allocateTable(slots * sizeof(uint32_t)));
}

uint32_t Manager::getNumSemantics()
{
    return manager().semanticCount + 1;
}

// Node function registries.
uint32_t Manager::registerQueuingFn(QueueAttrTaskFn fn, const char* name)
{
    return manager().queuingFns.add(fn, name, "queuing function");
}
// A null answer covers both identifier 0 and one above the current count, so the caller has to
// test it before calling through.
QueueAttrTaskFn Manager::getQueuingFn(uint32_t id)
{
    return manager().queuingFns.get(id);
}
const char* Manager::getQueuingFnName(uint32_t id)
{
    return manager().queuingFns.getName(id);
}
uint32_t Manager::getNumQueuingFns()
{
    return manager().queuingFns.count;
}
uint32_t Manager::registerOutputCPTask(OutputCPTaskFn fn, const char* name)
{
    return manager().outputCPTasks.add(fn, name, "output control-parameter task");
}
OutputCPTaskFn Manager::getOutputCPTask(uint32_t id)
{
    return manager().outputCPTasks.get(id);
}
const char* Manager::getOutputCPTaskName(uint32_t id)
{
    return manager().outputCPTasks.getName(id);
}
uint32_t Manager::getNumOutputCPTasks()
{
    return manager().outputCPTasks.count;
}
// The init, delete, update-connections, find-generating-node and message handler registries number
// independently: identifier 1 in one has no relation to identifier 1 in another.
uint32_t Manager::registerInitNodeInstanceFn(InitNodeInstanceFn fn, const char* name)
{
    return manager().initNodeInstanceFns.add(fn, name, "node instance initialise");
}
InitNodeInstanceFn Manager::getInitNodeInstanceFn(uint32_t id)
{
    return manager().initNodeInstanceFns.get(id);
}
const char* Manager::getInitNodeInstanceFnName(uint32_t id)
{
    return manager().initNodeInstanceFns.getName(id);
}
uint32_t Manager::getNumInitNodeInstanceFns()
{
    return manager().initNodeInstanceFns.count;
}
uint32_t Manager::registerDeleteNodeInstanceFn(DeleteNodeInstanceFn fn, const char* name)
{
    return manager().deleteNodeInstanceFns.add(fn, name, "node instance delete");
}
DeleteNodeInstanceFn Manager::getDeleteNodeInstanceFn(uint32_t id)
{
    return manager().deleteNodeInstanceFns.get(id);
}
const char* Manager::getDeleteNodeInstanceFnName(uint32_t id)
{
    return manager().deleteNodeInstanceFns.getName(id);
}
uint32_t Manager::getNumDeleteNodeInstanceFns()
{
    return manager().deleteNodeInstanceFns.count;
}
uint32_t Manager::registerUpdateNodeConnectionsFn(UpdateNodeConnectionsFn fn, const char* name)
{
    return manager().updateNodeConnectionsFns.add(fn, name, "update-connections");
}
UpdateNodeConnectionsFn Manager::getUpdateNodeConnectionsFn(uint32_t id)
{
    return manager().updateNodeConnectionsFns.get(id);
}
const char* Manager::getUpdateNodeConnectionsFnName(uint32_t id)
{
    return manager().updateNodeConnectionsFns.getName(id);
}
uint32_t Manager::getNumUpdateNodeConnectionsFns()
{
    return manager().updateNodeConnectionsFns.count;
}
uint32_t Manager::registerFindGeneratingNodeForSemanticFn(FindGeneratingNodeForSemanticFn fn, const char* name)
{
    return manager().findGeneratingNodeFns.add(fn, name, "find-generating-node");
}
FindGeneratingNodeForSemanticFn Manager::getFindGeneratingNodeForSemanticFn(uint32_t id)
{
    return manager().findGeneratingNodeFns.get(id);
}
const char* Manager::getFindGeneratingNodeForSemanticFnName(uint32_t id)
{
    return manager().findGeneratingNodeFns.getName(id);
}
uint32_t Manager::getNumFindGeneratingNodeForSemanticFns()
{
    return manager().findGeneratingNodeFns.count;
}
uint32_t Manager::registerMessageHandlerFn(MessageHandlerFn fn, const char* name)
{
    return manager().messageHandlerFns.add(fn, name, "message handler");
}
MessageHandlerFn Manager::getMessageHandlerFn(uint32_t id)
{
    return manager().messageHandlerFns.get(id);
}
const char* Manager::getMessageHandlerFnName(uint32_t id)
{
    return manager().messageHandlerFns.getName(id);
}
uint32_t Manager::getNumMessageHandlerFns()
{
    return manager().messageHandlerFns.count;
}

// Types keyed by the caller's identifier.
bool Manager::registerAttribDataType(uint32_t typeID, const char*, AttribLocateFn locate, AttribDislocateFn dislocate,
                                     AttribRelocateFn relocate)
{
    // The name argument is unnamed in the signature and is not stored. Registering the same typeID
    // again replaces its three functions, unlike the scanned lists, where the first registration
    // keeps answering.
    ManagerRecord& m = manager();
    QMP_ASSERT(typeID < kMaxAttribDataTypes, "attribute data type %u outside 0 to %u", typeID,
               kMaxAttribDataTypes - 1);
    m.attribDataTypes[typeID] = {locate, dislocate, relocate};
    // Raises the mark but never lowers it, so registration order is free: types 5, 2 and 7 leave
    // it at 7. It is also 0 while nothing is registered.
    if (typeID > m.highestAttribDataType)
        m.highestAttribDataType = typeID;
    return true;
}
AttribLocateFn Manager::getAttribDataTypeLocateFn(uint32_t typeID)
{
    // The range test keeps a bad typeID from reading past the array. An in-range type that was not
    // registered also answers null, from its zeroed slot.
    return typeID < kMaxAttribDataTypes ? manager().attribDataTypes[typeID].locate : nullptr;
}
AttribDislocateFn Manager::getAttribDataTypeDislocateFn(uint32_t typeID)
{
    return typeID < kMaxAttribDataTypes ? manager().attribDataTypes[typeID].dislocate : nullptr;
}
AttribRelocateFn Manager::getAttribDataTypeRelocateFn(uint32_t typeID)
{
    return typeID < kMaxAttribDataTypes ? manager().attribDataTypes[typeID].relocate : nullptr;
}
uint32_t Manager::getHighestAttribDataType()
{
    return manager().highestAttribDataType;
}

bool Manager::registerTransitCondType(uint32_t typeID, TransitCondDefLocateFn defLocate,
                                      TransitCondDefDislocateFn defDislocate, TransitCondDefRelocateFn defRelocate,
                                      TransitCondMemReqsFn memReqs, TransitCondInstanceInitFn instanceInit,
                                      TransitCondUpdateFn update, TransitCondQueueDepsFn queueDeps,
                                      TransitCondResetFn reset)
{
    ManagerRecord& m = manager();
    QMP_ASSERT(m.transitCondTypeCount < kMaxTransitCondTypes, "transit condition registry full");
    // The initialiser follows the member order of TransitCondTypeEntry, with the instance
    // functions first and the definition functions after them, which differs from the parameter
    // order. A new member must be added at the matching place here.
    m.transitCondTypes[m.transitCondTypeCount++] = {memReqs,   instanceInit, update,      queueDeps, reset,
                                                    defLocate, defDislocate, defRelocate, typeID};
    return true;
}
// Type numbers may be sparse, hence the scan. Duplicates are not refused at registration, and the
// earliest entry wins.
const Manager::TransitCondTypeEntry* Manager::findTransitCondType(uint32_t typeID)
{
    ManagerRecord& m = manager();
    for (uint32_t i = 0; i < m.transitCondTypeCount; ++i)
        if (m.transitCondTypes[i].typeID == typeID)
            return &m.transitCondTypes[i];
    return nullptr;
}
uint32_t Manager::getNumTransitCondTypes()
{
    return manager().transitCondTypeCount;
}
// Takes a position from 0 to getNumTransitCondTypes() - 1, in registration order, for enumerating
// types whose numbers the caller does not know.
uint32_t Manager::getTransitCondTypeID(uint32_t index)
{
    ManagerRecord& m = manager();
    QMP_ASSERT(index < m.transitCondTypeCount, "transit condition index %u", index);
    return m.transitCondTypes[index].typeID;
}

bool Manager::registerMessageDataType(uint32_t messageType, MessageLocateFn locate, MessageLocateFn dislocate)
{
    ManagerRecord& m = manager();
    QMP_ASSERT(m.messageTypeCount < kMaxMessageTypes, "message type registry full");
    m.messageTypes[m.messageTypeCount++] = {locate, dislocate, messageType};
    return true;
}
// Null means either that the type is unknown or that it was registered without a locate function;
// the two cannot be told apart here.
MessageLocateFn Manager::getMessageDataLocateFn(uint32_t messageType)
{
    ManagerRecord& m = manager();
    for (uint32_t i = 0; i < m.messageTypeCount; ++i)
        if (m.messageTypes[i].messageType == messageType)
            return m.messageTypes[i].locate;
    return nullptr;
}
MessageLocateFn Manager::getMessageDataDislocateFn(uint32_t messageType)
{
    ManagerRecord& m = manager();
    for (uint32_t i = 0; i < m.messageTypeCount; ++i)
        if (m.messageTypes[i].messageType == messageType)
            return m.messageTypes[i].dislocate;
    return nullptr;
}
uint32_t Manager::getNumMessageDataTypes()
{
    return manager().messageTypeCount;
}

// initLibrary has already used one of the kMaxDataItemTypes places for item type 0. A later
// registration of type 0 would not take effect, since the scans below stop at the first match.
void Manager::registerDataItemType(uint16_t itemType, DataItemLocateFn locate, DataItemLocateFn dislocate)
{
    ManagerRecord& m = manager();
    QMP_ASSERT(m.dataItemTypeCount < kMaxDataItemTypes, "data item type registry full");
    m.dataItemTypes[m.dataItemTypeCount++] = {locate, dislocate, itemType};
}
DataItemLocateFn Manager::getDataItemLocateFn(uint16_t itemType)
{
    ManagerRecord& m = manager();
    for (uint32_t i = 0; i < m.dataItemTypeCount; ++i)
        if (m.dataItemTypes[i].itemType == itemType)
            return m.dataItemTypes[i].locate;
    return nullptr;
}
DataItemLocateFn Manager::getDataItemDislocateFn(uint16_t itemType)
{
    ManagerRecord& m = manager();
    for (uint32_t i = 0; i < m.dataItemTypeCount; ++i)
        if (m.dataItemTypes[i].itemType == itemType)
            return m.dataItemTypes[i].dislocate;
    return nullptr;
}

// Position and identifier differ by one: the first locator is stored at index 0 with identifier 1.
// With kMaxAssetLocators at 13, the last identifier possible is 13.
uint32_t Manager::registerAssetLocator(uint32_t assetType, AssetLocateFn locate)
{
    ManagerRecord& m = manager();
    QMP_ASSERT(m.assetLocatorCount < kMaxAssetLocators, "asset locator registry full");
    const uint32_t id = m.assetLocatorCount + 1;
    m.assetLocators[m.assetLocatorCount] = {assetType, id, locate};
    m.assetLocatorCount = id;
    return id;
}
AssetLocateFn Manager::getAssetLocator(uint32_t assetType)
{
    ManagerRecord& m = manager();
    for (uint32_t i = 0; i < m.assetLocatorCount; ++i)
        if (m.assetLocators[i].assetType == assetType)
            return m.assetLocators[i].locate;
    return nullptr;
}
uint32_t Manager::getNumAssetLocators()
{
    return manager().assetLocatorCount;
}

// Semantics.
void Manager::registerAttribSemantic(uint32_t semantic, const char* name, bool countOnly, uint32_t kind)
{
    ManagerRecord& m = manager();
    if (countOnly)
    {
        // Keeps a maximum, so the order of counting is free and repeats change nothing: semantics
        // 4, 9 and 4 again leave the count at 10.
        if (semantic + 1 > m.semanticCount)
            m.semanticCount = semantic + 1;
        return;
    }
    QMP_ASSERT(m.semanticNames, "semantic names registered before the semantic tables exist");
    QMP_ASSERT(semantic <= m.semanticCount, "semantic %u was not counted before the tables were made", semantic);
    m.semanticNames[semantic] = name;
    m.semanticKinds[semantic] = kind;
}
uint32_t Manager::getAttribSemanticKind(uint32_t semantic)
{
    ManagerRecord& m = manager();
    QMP_ASSERT(m.semanticKinds && semantic <= m.semanticCount, "semantic %u has no kind", semantic);
    return m.semanticKinds[semantic];
}
// Unlike getAttribSemanticKind, which asserts, this answers null when the tables are missing or
// the semantic is out of range.
const char* Manager::getAttribSemanticName(uint32_t semantic)
{
    ManagerRecord& m = manager();
    if (!m.semanticNames || semantic > m.semanticCount)
        return nullptr;
    return m.semanticNames[semantic];
}
uint32_t Manager::getSemanticCount()
{
    return manager().semanticCount;
}
void Manager::setCreateReferenceTaskID(uint32_t semantic, uint32_t taskID)
{
    ManagerRecord& m = manager();
    QMP_ASSERT(m.createReferenceTaskIDs && semantic <= m.semanticCount, "semantic %u has no task slot", semantic);
    m.createReferenceTaskIDs[semantic] = taskID;
}
// Answers 0 for a semantic whose task identifier has not been set, because the table starts
// zeroed.
uint32_t Manager::getCreateReferenceTaskID(uint32_t semantic)
{
    ManagerRecord& m = manager();
    QMP_ASSERT(m.createReferenceTaskIDs && semantic <= m.semanticCount, "semantic %u has no task slot", semantic);
    return m.createReferenceTaskIDs[semantic];
}

// Objects.
bool Manager::registerObject(void* object, uint32_t assetType, uint32_t objectID)
{
    ManagerRecord& m = manager();
    // The duplicate test runs before an entry is taken, so a refusal leaves the pool and the list
    // unchanged.
    if (findEntry(objectID))
        return false;
    ObjectPool& pool = *m.objectPool;
    if (pool.freeCount == 0)
        return false;
    // Pops the top of the free stack. The new entry starts with a reference count of 0:
    // registering an object does not itself count as a reference.
    ObjectEntry* entry = pool.freeStack[--pool.freeCount];
    *entry = {objectID, assetType, object, 0, 1, nullptr};
    // Appending at the tail, rather than pushing at the head, is what keeps listObjectIDs in
    // registration order; the price is a second walk over the list.
    ObjectEntry* last = &m.sentinel;
    while (last->next)
        last = last->next;
    last->next = entry;
    return true;
}
bool Manager::unregisterObject(uint32_t objectID)
{
    ObjectEntry* previous = nullptr;
    ObjectEntry* entry = findEntry(objectID, &previous);
    if (!entry)
        return false;
    // Unlink first, while entry->next still leads to the rest of the list; clearing it earlier
    // would cut off the entries behind this one.
    previous->next = entry->next;
    entry->inUse = 0;
    entry->next = nullptr;
    ObjectPool& pool = *manager().objectPool;
    // The entry goes on top of the stack, so it is the next one registerObject reuses. Only the
    // bookkeeping is released; the object it pointed to is left alone.
    pool.freeStack[pool.freeCount++] = entry;
    return true;
}
void* Manager::findObjectByID(uint32_t objectID)
{
    ObjectEntry* entry = findEntry(objectID);
    return entry ? entry->object : nullptr;
}
void* Manager::findObjectByID(uint32_t objectID, uint32_t assetType)
{
    ObjectEntry* entry = findEntry(objectID);
    return entry && entry->assetType == assetType ? entry->object : nullptr;
}
// Reverse lookup by address. If one address is registered under several identifiers, the earliest
// registration still present is returned.
uint32_t Manager::findObjectID(const void* object)
{
    for (ObjectEntry* entry = manager().sentinel.next; entry; entry = entry->next)
        if (entry->object == object)
            return entry->objectID;
    return kInvalidObjectID;
}
// Returns the count after the change, so the first call on a newly registered object gives 1. An
// unknown identifier gives -1.
int32_t Manager::incObjectRefCount(uint32_t objectID)
{
    ObjectEntry* entry = findEntry(objectID);
    return entry ? ++entry->refCount : -1;
}
// Reaching 0 has no side effect here: the entry stays registered and findable until
// unregisterObject is called.
int32_t Manager::decObjectRefCount(uint32_t objectID)
{
    ObjectEntry* entry = findEntry(objectID);
    return entry ? --entry->refCount : -1;
}
uint32_t Manager::listObjectIDs(uint32_t* outIDs, uint32_t capacity)
{
    uint32_t count = 0;
    for (ObjectEntry* entry = manager().sentinel.next; entry; entry = entry->next)
    {
        if (count < capacity)
            outIDs[count] = entry->objectID;
        // Counts past capacity on purpose, so a result larger than capacity tells the caller how
        // big the array must be. With capacity 0 nothing is written, and the call just measures.
        ++count;
    }
    return count;
}

// Clip formats.
uint32_t Manager::registerAnimFormat(const char* name, uint8_t formatID, AnimFormatLocateFn locate,
                                     AnimFormatDislocateFn dislocate, QueueAttrTaskFn queueSampleTransforms,
                                     QueueAttrTaskFn queueUpdateDeltaTrajectory,
                                     QueueAttrTaskFn queueTrajectoryDeltaAndTransforms)
{
    ManagerRecord& m = manager();
    QMP_ASSERT(m.animFormatCount < kMaxAnimFormats, "clip format registry full");
    // Strictly less than 19, so the longest name is 18 characters and the copy below, which takes
    // length + 1 bytes, still fits its terminator.
    QMP_ASSERT(std::strlen(name) < kAnimFormatNameLength, "clip format name \"%s\" too long", name);
    AnimFormatEntry& entry = m.animFormats[m.animFormatCount];
    std::memset(&entry, 0, sizeof(entry));
    // The name is copied into the entry, so the caller's string need not outlive this call, in
    // contrast to the names in the function registries.
    std::memcpy(entry.name, name, std::strlen(name) + 1);
    entry.formatID = formatID;
    entry.locate = locate;
    entry.dislocate = dislocate;
    entry.queueSampleTransforms = queueSampleTransforms;
    entry.queueUpdateDeltaTrajectory = queueUpdateDeltaTrajectory;
    entry.queueTrajectoryDeltaAndTransforms = queueTrajectoryDeltaAndTransforms;
    // Returns the 0-based index that getAnimFormat takes, not a 1-based identifier; the first
    // format gets 0. The count rises only now, once the entry is complete.
    return m.animFormatCount++;
}
const Manager::AnimFormatEntry* Manager::getAnimFormat(uint32_t index)
{
    ManagerRecord& m = manager();
    QMP_ASSERT(index < m.animFormatCount, "clip format index %u of %u", index, m.animFormatCount);
    return &m.animFormats[index];
}
const Manager::AnimFormatEntry* Manager::findAnimFormat(const char* name)
{
    ManagerRecord& m = manager();
    for (uint32_t i = 0; i < m.animFormatCount; ++i)
        if (std::strcmp(m.animFormats[i].name, name) == 0)
            return &m.animFormats[i];
    return nullptr;
}
// Goes by formatID, the number chosen at registration, which need not equal the index that
// getAnimFormat expects.
const Manager::AnimFormatEntry* Manager::findAnimFormatByID(uint8_t formatID)
{
    uint8_t index = 0;
    return findAnimFormatIndex(formatID, &index) ? &manager().animFormats[index] : nullptr;
}
// outIndex is written only when the answer is true. The index fits uint8_t because there are at
// most kMaxAnimFormats, 16, entries.
bool Manager::findAnimFormatIndex(uint8_t formatID, uint8_t* outIndex)
{
    ManagerRecord& m = manager();
    for (uint32_t i = 0; i < m.animFormatCount; ++i)
    {
        if (m.animFormats[i].formatID == formatID)
        {
            *outIndex = static_cast<uint8_t>(i);
            return true;
        }
    }
    return false;
}
uint32_t Manager::getNumAnimFormats()
{
    return manager().animFormatCount;
}
// Replaces both callbacks and the user data together; userData is handed back unchanged as the
// last argument of either callback.
void Manager::setAnimFileHandlingFunctions(AnimRequestFn request, AnimReleaseFn release, void* userData)
{
    ManagerRecord& m = manager();
    m.animRequestFn = request;
    m.animReleaseFn = release;
    m.animUserData = userData;
}
AnimSourceBase* Manager::requestAnim(uint32_t animationID, uint32_t* outSize)
{
    ManagerRecord& m = manager();
    QMP_ASSERT(m.animRequestFn, "no animation request callback set");
    *outSize = 0;
    // The size is zeroed before the call, so a callback that does not write it reports 0, and
    // again when it returns null, so a size written alongside a failed request does not reach the
    // caller.
    AnimSourceBase* source = m.animRequestFn(animationID, outSize, m.animUserData);
    if (!source)
        *outSize = 0;
    return source;
}
// Passes the source on to the host's callback without keeping any record of it, so matching
// releases to requests is up to the caller.
void Manager::releaseAnim(uint32_t animationID, AnimSourceBase* source)
{
    ManagerRecord& m = manager();
    QMP_ASSERT(m.animReleaseFn, "no animation release callback set");
    m.animReleaseFn(animationID, source, m.animUserData);
}

bool nodeScaleCharacterMessageLocate(Message*)
{
    return true;
}

bool nodeScaleCharacterMessageDislocate(Message*)
{
    return true;
}

} // namespace KR

namespace KR {

void Manager::setAnimSetChangedHook(AnimSetChangedFn hook)
{
    g_animSetChangedHook = hook;
}

// Answers null while no hook is installed, so the result must be tested before it is called.
AnimSetChangedFn Manager::getAnimSetChangedHook()
{
    return g_animSetChangedHook;
}

} // namespace KR
