#pragma once

// The two composites every species runs in its top machine (index 1 and 2):
// the animated behaviour (the animal walks, idles, sleeps and does its deeds,
// its physics body following the animation) and the physical behaviour (the
// physics moves the body and the animation follows; the animal curls, lies
// curled and uncurls). The sub-states come through the factories, which
// AnimalSpeciesBehaviours fills from a species' record; a Create constructs,
// then calls Initialise.

#include "AnimalFsmState.h"

class AnimalFsmStateAnimatedBehaviour : public AnimalFsmState {
public:
    explicit AnimalFsmStateAnimatedBehaviour(AnimalFsm* machine);

    // The child: 0 "Start", 1 "Confused", 2 casual actions, 3 sleeping,
    // 4 drop item, 5 "Scuttle", 6 poked, with their transitions.
    bool Initialise() override;
    int Update(float dt) override;
    // Clears the manager's confused flag.
    void Exit(FsmState* next) override;

    virtual AnimalFsmState* CreateConfusedState(AnimalFsm* machine, const char* name) = 0;
    virtual AnimalFsmState* CreateCasualActionsState(AnimalFsm* machine) = 0;
    virtual AnimalFsmState* CreateDropItemState(AnimalFsm* machine) = 0;
    // Kept for the species; the base does not call it.
    virtual AnimalFsmState* CreateDropXpOrbState(AnimalFsm* machine) = 0;
    virtual AnimalFsmState* CreateSleepingState(AnimalFsm* machine) = 0;
    virtual AnimalFsmState* CreatePokedState(AnimalFsm* machine) = 0;
    virtual AnimalFsmState* CreateScuttleState(AnimalFsm* machine, const char* name) = 0;
};

class AnimalFsmStatePhysicalBehaviour : public AnimalFsmState {
public:
    explicit AnimalFsmStatePhysicalBehaviour(AnimalFsm* machine);

    // The child: 0 "Curl", 1 "Curled", 2 "Uncurl", 3 "End"; a disturbance
    // while uncurling curls the animal again.
    bool Initialise() override;
    // Adds the label "AnimalOnContactDisabledIgnore" and squeaks.
    void Enter(FsmState* previous) override;
    int Update(float dt) override;
    // Removes one "AnimalOnContactDisabledIgnore".
    void Exit(FsmState* next) override;

    virtual AnimalFsmState* CreateCurlState(AnimalFsm* machine, const char* name) = 0;
    virtual AnimalFsmState* CreateUncurlState(AnimalFsm* machine, const char* name) = 0;

    // The character and its controller follow the physics root.
    static void SyncController(AnimalBody* animal);
};
