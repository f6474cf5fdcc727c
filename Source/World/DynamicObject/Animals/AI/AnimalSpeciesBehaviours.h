#pragma once

// The shared animated and physical composites filled from a species' record
// (AnimalSpecies): confused, poked, the item and orb drops, the flight from
// the player, the casual actions, the sleep, the curl and the uncurl are the
// same states for every species, made with the species' requests and
// numbers. A species adds only its random deed.

#include "AI/AnimalBehaviourComposites.h"
#include "AI/AnimalFsmStateAnimation.h"
#include "AI/AnimalPerformStates.h"

struct AnimalSpecies;

class AnimalSpeciesAnimatedBehaviour : public AnimalFsmStateAnimatedBehaviour {
public:
    AnimalSpeciesAnimatedBehaviour(AnimalFsm* machine, const AnimalSpecies& species);

    AnimalFsmState* CreateConfusedState(AnimalFsm* machine, const char* name) override;
    // "PerformCasualActions": the random actions, and the species' random
    // deed once "PerformRandomDeedCooldown" is over, then back.
    AnimalFsmState* CreateCasualActionsState(AnimalFsm* machine) override;
    AnimalFsmState* CreateDropItemState(AnimalFsm* machine) override;
    // "PerformDropXpOrb": to a point of the shared volume, the tell, the drop.
    AnimalFsmState* CreateDropXpOrbState(AnimalFsm* machine) override;
    AnimalFsmState* CreatePokedState(AnimalFsm* machine) override;
    // "PerformSleeping" with the species' sleep.
    AnimalFsmState* CreateSleepingState(AnimalFsm* machine) override;
    // Away from the player's character over the manager's waypoints walker.
    AnimalFsmState* CreateScuttleState(AnimalFsm* machine, const char* name) override;

    // The species' random deed, initialised.
    virtual AnimalFsmState* CreateRandomDeedState(AnimalFsm* machine) = 0;

    const AnimalSpecies& GetSpecies() const { return m_species; }

private:
    const AnimalSpecies& m_species;
};

class AnimalSpeciesPerformSleeping final : public AnimalFsmStatePerformSleeping {
public:
    AnimalSpeciesPerformSleeping(AnimalFsm* machine, const AnimalSpecies& species);
    AnimalFsmState* CreateSleepState(AnimalFsm* machine, const char* name) override;

private:
    const AnimalSpecies& m_species;
};

// The species' sleep: its eyes close while it plays, when the species names
// both eye textures and the model has both.
class AnimalFsmStateSleepAnimation final : public AnimalFsmStateAnimation {
public:
    // Constructs, Initialise, then the species' sleep request.
    static AnimalFsmStateSleepAnimation* Create(const char* name, AnimalFsm* machine, const AnimalSpecies& species);
    AnimalFsmStateSleepAnimation(const char* name, AnimalFsm* machine, const AnimalSpecies& species);
    void Enter(FsmState* previous) override;
    void Exit(FsmState* next) override;

    bool eyesClosed = false;

private:
    const AnimalSpecies& m_species;
};

class AnimalSpeciesPhysicalBehaviour final : public AnimalFsmStatePhysicalBehaviour {
public:
    // Constructs, then Initialise.
    static AnimalSpeciesPhysicalBehaviour* Create(AnimalFsm* machine, const AnimalSpecies& species);
    AnimalSpeciesPhysicalBehaviour(AnimalFsm* machine, const AnimalSpecies& species);

    AnimalFsmState* CreateCurlState(AnimalFsm* machine, const char* name) override;
    AnimalFsmState* CreateUncurlState(AnimalFsm* machine, const char* name) override;

private:
    const AnimalSpecies& m_species;
};
