#pragma once

// The per-animal AI manager: it owns the animal's top state machine and runs
// it every world step, keeps the animal's cooldown timers (records sorted by
// key), carries the flags interactions set on the animal (touched,
// confused), and is the factory through which the shared states get the
// species' states, target volumes and requests. AnimalSpeciesAiManager
// implements the operations from a species' record; a species adds its
// walker, its random actions and its machine.

#include "Audio/IntervalTimer.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"
#include "TavArray.h"
#include "TavHashId.h"

#include <cstdint>

class AnimalBody;
class AnimalFsm;
class AnimalFsmState;
class AnimalHeldItems;
class AnimalWorldEntity;
class TargetVolume;
class TavStringT;
struct TavDictionaryEntry;

class AnimalAiManager {
public:
    struct BehaviourRecord {
        TavHashId key;
        IntervalTimer timer;
    };

    // Registers itself as the animal's manager; no machine, no held items,
    // no records, all flags clear.
    explicit AnimalAiManager(AnimalBody* animal);
    AnimalAiManager(const AnimalAiManager&) = delete;
    AnimalAiManager& operator=(const AnimalAiManager&) = delete;

    // The machine's shape under "Fsm" when there is a machine.
    virtual void SaveState(TavDictionaryEntry* entry);
    // True without a machine; false without "Fsm"; else the machine's result.
    virtual bool LoadState(const TavDictionaryEntry* entry);
    // The name of the species' animal-behaviour (sleep) event timer; the base
    // leaves the string as it is.
    virtual void GetBehaviourTimerName(TavStringT* outName);
    // Starts that event timer unless it exists; the base returns -1.
    virtual int32_t StartBehaviourTimer();
    virtual TargetVolume* GetSharedTargetVolume() = 0;
    virtual TargetVolume* GetOwnTargetVolume() = 0;
    virtual AnimalFsmState* CreateAnimationState(AnimalFsm* machine, const char* name) = 0;
    virtual AnimalFsmState* CreateTurnToTargetState(AnimalFsm* machine, const char* name) = 0;
    virtual AnimalFsmState* CreateGoToTargetAndStopState(AnimalFsm* machine, const char* name, float number) = 0;
    virtual AnimalFsmState* CreateGoToTargetWaypointsState(AnimalFsm* machine, const char* name, float number) = 0;
    virtual AnimalFsmState* CreateRandomActionFsm(AnimalFsm* machine, const char* name) = 0;
    // Top state 1, 2, 3 and sub-state 4 of the animated behaviour, with force;
    // 0 when refused.
    virtual int RequestAnimatedBehaviour() = 0;
    virtual int RequestPhysicalBehaviour() = 0;
    virtual int RequestStaticBehaviour() = 0;
    virtual int RequestResourceAction() = 0;
    virtual int RequestPhysicalBehaviourUnlessStatic() = 0;
    // Clears the animal's pointer to the manager.
    virtual ~AnimalAiManager();
    // The species create their machine here; the base returns true.
    virtual bool Initialise() { return true; }
    // Called by Destroy before the object is deleted.
    virtual void Deinitialise() {}
    // Called last in every Update.
    virtual void UpdateSpecies([[maybe_unused]] float dt) {}

    // Puts the animal at a random point of the species' own target volume
    // (physics root, character and controller, then the volume's
    // orientation), when there is one; then Initialise, in every case.
    void PlaceInOwnTargetVolume();
    // Every record's timer by dt (in key order), the machine, the held
    // items, then UpdateSpecies.
    void Update(float dt);
    // Destroys the machine and the held items, Deinitialise, then deletes
    // the manager.
    void Destroy();
    // The object "AnimalAiManager" under the entry, holding SaveState.
    void SaveIntoChild(TavDictionaryEntry* entry);
    // False without "AnimalAiManager"; else LoadState of it.
    bool LoadFromChild(const TavDictionaryEntry* entry);

    void BeginInteraction() { touched = 1; }
    void EndInteraction() { touched = 0; }

    // A new record with a zeroed timer after every record whose key is not
    // greater; its timer (valid until the next record is added), or null
    // when out of memory.
    IntervalTimer* AddBehaviourTimer(TavHashId key);
    // Binary search; null when the key is absent.
    IntervalTimer* FindBehaviourRecord(TavHashId key);
    // The record's timer, added (zeroed, in key order) when absent; null only
    // when out of memory.
    IntervalTimer* GetTimer(TavHashId key);
    // AnimalFsm::RequestState and RequestSubState on a given (top) machine;
    // 0 without one.
    static int RequestState(AnimalFsm* machine, int32_t index, int32_t force);
    static int RequestSubState(AnimalFsm* machine, int32_t index, int32_t subIndex, int32_t force);
    // The species' animal-behaviour event timer (kind 3), or -1.
    int32_t FindBehaviourTimer();

    AnimalBody* GetAnimal() const { return m_animal; }
    const TavArray<BehaviourRecord>& GetBehaviourRecords() const { return m_records; }

    // Utilities of the animals' states.
    // The first object labelled "Habitat" that also carries the animal's kind.
    static const AnimalWorldEntity* FindHabitat(const AnimalBody* animal);
    // The object, not destroyed, nearest the entity (earlier wins a tie);
    // null for none.
    static const AnimalWorldEntity* FindNearestObject(const AnimalWorldEntity* entity,
                                                      const AnimalWorldEntity* const* objects, uint32_t count);

    AnimalFsm* machine = nullptr;
    AnimalHeldItems* heldItems = nullptr;
    uint8_t touched = 0;
    uint8_t confused = 0;
    uint8_t speciesFlag = 0;

private:
    AnimalBody* m_animal;
    TavArray<BehaviourRecord> m_records;
};
