/*
 * Builds a fixed table of behaviour characters up front, then lends them out and takes them back
 * without rebuilding them. Initialise fills the table through BuildRecord and keeps the good
 * records packed at the front; Acquire wires a free one into a character's controller and
 * animation network, and Release undoes that wiring and marks the record free again. One state
 * block holds the table and has no locks. The behaviour networks come from TavKinetra's behaviour
 * library, so TavKinetra::Initialise has to run before this Initialise, and this Shutdown before
 * TavKinetra::Shutdown.
 */
#include "SomatraPool.h"

#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "Character.h"
#include "CharacterController.h"
#include "PhysXUtils.h"
#include "TavKinetra.h"

#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "PhysX3/PhysicsRigPhysX3Articulation.h"
#include "PhysX3/PhysicsScenePhysX3.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "QMBipedBehaviours/Grab/EdgeObjectRegistry.h"
#include "QMBipedBehaviours/Network/Library.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMP/Matrix34.h"
#include "QMP/Memory.h"
#include "SR/Character.h"
#include "SR/ContactFeedback.h"
#include "SR/NetworkCharacter.h"
#include "SR/RigPhysicsAccessPhysX3.h"

#include <cstdio>
#include <new>

namespace SomatraPool {

namespace {

using Rig = KR::PhysicsRigPhysX3Articulation;

// The articulation's collision client and behaviour bits, and the two
// collision words its parts carry.
constexpr uint8_t kRigClient = 0;
constexpr uint32_t kRigBehaviourBits = 15;
constexpr uint32_t kRigCollisionWord = 16;
constexpr uint32_t kRigCollisionMask = 41;
// The behaviour character's user value; pooled characters carry no debug
// interface of their own.
constexpr int32_t kCharacterUserValue = 9;
// Behaviour networks are seeded alike so that runs repeat.
constexpr uint32_t kBehaviourSeed = 7;

// Built records lie at indices 0 to count - 1, so count may be smaller than the number of slots
// allocated. The scene is kept for unregistering the contact feedback, and pluginStarted keeps the
// plug-in's start and release paired.
struct State {
    Record* records = nullptr;
    int32_t count = 0;
    StateChangeHook hook = nullptr;
    KR::PhysicsScenePhysX3* scene = nullptr;
    bool pluginStarted = false;
};

State s_state;
// The objects every pooled network's holds may name: it outlives the
// networks, and its entries go with the objects, not the pool.
QMBipedBehaviours::EdgeObjectRegistry s_holdObjects;

// Takes a record apart with the character first, because the character was created over the rig
// and the network. Each part is checked on its own, so a half-built record can be passed too.
// characterDef must be the one that created the character.
void DestroyRecord(Record& record, SR::CharacterDef* characterDef)
{
    if (record.character && characterDef)
        characterDef->destroyInstance(record.character);
    record.character = nullptr;
    // The network goes back to the library that made it, so that library must still exist here.
    if (record.behaviourNetwork)
        if (QMBipedBehaviours::QMBehaviourLibrary* library = TavKinetra::GetBehaviourLibrary())
            library->destroyNetwork(&record.behaviourNetwork);
    record.behaviourNetwork = nullptr;
    if (record.rig) {
        // Brings the count to zero before term and the destructor run, whoever still held a
        // reference.
        while (record.rig->getRefCount() > 0)
            record.rig->removeReference();
        record.rig->term();
        // The rig was built inside a block from allocateCounted, so its destructor is called by
        // hand and the block is freed separately; a plain delete would not match that allocation.
        record.rig->~Rig();
        QMP::Memory::freeCounted(record.rig);
        record.rig = nullptr;
    }
}

// Moves every part of the rig by `offset` (the rig's parking and return).
void MoveRig(Rig& rig, const QMP::Vector3& offset)
{
    // Only the translation changes, so the parts keep their orientation and their places relative
    // to each other.
    for (uint32_t p = 0; p < rig.getNumParts(); ++p) {
        Rig::PartPhysX3Articulation* part = rig.getArticulationPart(p);
        QMP::Matrix34 tm = part->getTransform();
        tm.translation = tm.translation + offset;
        part->setTransform(tm);
    }
}

// Stops at the first part that cannot be made and leaves the earlier ones in the record, so after
// false the caller must pass the record to DestroyRecord.
bool BuildRecord(Record& record, KR::PhysicsScenePhysX3& scene, const KR::NetworkDef& networkDef,
                 SR::CharacterDef& characterDef, const QMP::Vector3& up)
{
    KR::PhysicsRigDef* rigDef = KR::getPhysicsRigDef(&networkDef, 0);
    KR::AnimToPhysicsMap* map = KR::getAnimToPhysicsMap(&networkDef, 0);
    const KR::AnimRigDef* animRig = networkDef.getRig(0);
    if (!rigDef || !map || !animRig)
        return false;
    const QMP::Memory::Requirements req = Rig::getMemoryRequirements(rigDef);
    // Raises the alignment to at least 16 bytes: a requirement of 8 becomes 16, one of 32 stays
    // 32.
    const uint32_t alignment = req.alignment < 16 ? 16 : req.alignment;
    void* block = QMP::Memory::allocateCounted(req.size, alignment);
    if (!block)
        return false;
    QMP::Memory::Resource resource{static_cast<uint8_t*>(block), req.size};
    record.rig = Rig::init(resource, rigDef, &scene, kRigClient, kRigBehaviourBits, animRig, map, kRigCollisionWord,
                           kRigCollisionMask);
    if (!record.rig) {
        // The record holds no rig at this point, so DestroyRecord could not find this block; it
        // has to be freed here.
        QMP::Memory::freeCounted(block);
        return false;
    }
    // This is a shift from where init placed the parts, not an absolute position: with up at (0,
    // 1, 0) each part moves by (0, -1000, 0).
    MoveRig(*record.rig, up * -kParkingDepth);
    QMBipedBehaviours::QMBehaviourLibrary* library = TavKinetra::GetBehaviourLibrary();
    record.behaviourNetwork = library ? library->createNetwork(kBehaviourSeed) : nullptr;
    if (!record.behaviourNetwork)
        return false;
    // All pooled networks share this one registry, so a handle from AddHoldObject names the same
    // actor whichever record is lent.
    record.behaviourNetwork->holdActionBehaviourInterface()->setEdgeObjects(&s_holdObjects);
    record.character =
        characterDef.createInstance(animRig, record.rig, record.behaviourNetwork, kCharacterUserValue, nullptr);
    return record.character != nullptr;
}

} // namespace

void Initialise(KR::PhysicsScenePhysX3* scene, AnimNetworkDef* definition, SR::CharacterDef* characterDef,
                StateChangeHook hook, int32_t count)
{
    s_state.hook = hook;
    // The runtime calls it for every network, so it is installed even when
    // no record can be built.
    KR::Network::setStateChangeHook(hook);
    if (!scene || !definition || !definition->GetNetworkDef() || !characterDef || count < 1)
        return;
    void* block = QMP::Memory::allocateCounted(sizeof(Record) * static_cast<size_t>(count), alignof(Record));
    if (!block) {
        std::fprintf(stderr, "error: Out of memory for %d pooled behaviour characters!\n", count);
        return;
    }
    s_state.records = static_cast<Record*>(block);
    // The block is raw memory, so each slot is constructed in place before anything reads or
    // assigns it.
    for (int32_t i = 0; i < count; ++i)
        new (s_state.records + i) Record();
    s_state.scene = scene;
    if (!s_state.pluginStarted) {
        // The behaviour runtime reaches the rigs' bodies and contacts through
        // the scene's physics.
        SR::startBehaviourPlugin(PhysXUtils::GetPhysics());
        // The client number must match the one BuildRecord gives the rigs.
        SR::registerContactFeedback(scene, kRigClient);
        s_state.pluginStarted = true;
    }
    const QMP::Vector3 up = scene->getWorldUpDirection();
    int32_t built = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Indexed by built, not by i, so a failed build leaves no gap: with count 3 and the second
        // build failing, the third character goes into slot 1 and the final count is 2.
        Record& record = s_state.records[built];
        if (!BuildRecord(record, *scene, *definition->GetNetworkDef(), *characterDef, up)) {
            std::fprintf(stderr, "error: Pooled behaviour character %d could not be built!\n", i);
            DestroyRecord(record, characterDef);
            // Returns the slot to its defaults, since the next build reuses it.
            record = Record();
            continue;
        }
        record.free = 1;
        ++built;
    }
    s_state.count = built;
}

// The records go first, while the plug-in and contact feedback they were built under are still
// running. The scene must still exist as well, because the rigs live in it and it is passed to the
// unregistering call.
void Shutdown(SR::CharacterDef* characterDef)
{
    for (int32_t i = 0; i < s_state.count; ++i)
        DestroyRecord(s_state.records[i], characterDef);
    QMP::Memory::freeCounted(s_state.records);
    s_state.records = nullptr;
    s_state.count = 0;
    if (s_state.pluginStarted) {
        SR::unregisterContactFeedback(s_state.scene);
        SR::releaseBehaviourPlugin();
        s_state.pluginStarted = false;
    }
    s_state.scene = nullptr;
    // Takes the hook out only if it is still the installed one; a hook set by other code since
    // then is left alone.
    if (s_state.hook && KR::Network::getStateChangeHook() == s_state.hook)
        KR::Network::setStateChangeHook(nullptr);
    s_state.hook = nullptr;
}

// Nothing is changed until both a free record and a network instance are found, so a null result
// leaves the character as it was. The character must already have a controller.
Record* Acquire(Character& character)
{
    Record* record = nullptr;
    for (int32_t i = 0; i < s_state.count && !record; ++i)
        if (s_state.records[i].free)
            record = &s_state.records[i];
    AnimNetworkInstance* instance = character.GetNetworkInstance();
    if (!record || !instance) {
        std::fprintf(stderr, "SomatraPool: no free behaviour character to lend\n");
        return nullptr;
    }
    character.GetController()->SetPhysicsRig(record->rig);
    KR::Network* network = instance->GetNetwork();
    KR::setPhysicsRig(network, record->rig);
    SR::setCharacter(network, record->character);
    character.SetSomatraCharacter(record->character, record->behaviourNetwork);
    record->free = 0;
    return record;
}

// The record is found through the rig the controller holds, so the controller must still carry the
// lent rig when this is called.
void Release(Character& character)
{
    KR::PhysicsRig* rig = character.GetController()->GetPhysicsRig();
    Record* record = nullptr;
    for (int32_t i = 0; i < s_state.count && !record; ++i)
        if (rig && s_state.records[i].rig == rig)
            record = &s_state.records[i];
    if (!record) {
        std::fprintf(stderr, "SomatraPool: the character's rig is not the pool's; nothing released\n");
        return;
    }
    record->free = 1;
    character.GetController()->SetPhysicsRig(nullptr);
    // The network instance may already be gone; the record is still taken back, and just the
    // network's steps are skipped.
    KR::Network* network = character.GetNetworkInstance() ? character.GetNetworkInstance()->GetNetwork() : nullptr;
    if (network)
        KR::setPhysicsRig(network, nullptr);
    // Runs after the controller and the network have been told to let go, and drops whatever
    // references remain. The rig itself stays built for the next loan.
    while (record->rig->getRefCount() > 0)
        record->rig->removeReference();
    if (network)
        SR::setCharacter(network, nullptr);
    character.SetSomatraCharacter(nullptr, nullptr);
}

int32_t AddHoldObject(const platform::physics::RigidActor& actor)
{
    return s_holdObjects.add(actor);
}

void RemoveHoldObject(int32_t handle)
{
    s_holdObjects.remove(handle);
}

int32_t GetCount()
{
    return s_state.count;
}

Record* GetRecord(int32_t index)
{
    // With two records built, indices 0 and 1 are valid. A lent record is returned as well, so
    // check its free field.
    return index >= 0 && index < s_state.count ? &s_state.records[index] : nullptr;
}

StateChangeHook GetStateChangeHook()
{
    return s_state.hook;
}

} // namespace SomatraPool
