#pragma once

// The small states the animal machines need besides walking, animations and
// deeds: lying curled until at rest in a free spot (hopping out towards the
// player after 30 s stuck), a composite that runs one random child state per
// entry, the entrance (face the habitat and walk there) and the static
// behaviour (held still, playing random actions, while investigated).

#include "AnimalFsmState.h"
#include "Audio/IntervalTimer.h"

class AnimalBody;
class AnimalFsmStateGoToTarget;

class AnimalFsmStateCurled : public AnimalFsmState {
public:
    // Seconds of continuous rest while stuck before the hop.
    static constexpr float kStuckSeconds = 30.0f;
    // The hop's force (45 degrees up, towards the player's head).
    static constexpr float kHopForce = 300.0f;

    static AnimalFsmStateCurled* Create(const char* name, AnimalFsm* machine);
    AnimalFsmStateCurled(const char* name, AnimalFsm* machine);

    int Update(float dt) override;
    // The wait timer stops.
    void Exit(FsmState* next) override;

    // No first actor, not dynamic, asleep, or moving slower than 0.1 m/s and
    // turning slower than 0.4 rad/s.
    static bool IsAtRest(const AnimalBody* animal);
    // While the animal touches the level: every entity it overlaps in the
    // ground plane (its own radius the full horizontal diagonal of its
    // bounds, the other's half of its diagonal) pushes it away by the
    // overlap. Whether any push was applied.
    static bool PushOutOfOverlaps(AnimalBody* animal);

    IntervalTimer wait;
};

// Each entry ends whatever its child ran and queues one child state drawn at
// random (the nearest index to r (n - 1)).
class AnimalFsmStateRandom : public AnimalFsmState {
public:
    // With an empty child machine named as the state, for the builder to fill.
    static AnimalFsmStateRandom* Create(const char* name, AnimalFsm* machine);
    using AnimalFsmState::AnimalFsmState;
    bool Initialise() override;
    void Enter(FsmState* previous) override;
};

// "Entrance": faces the animal's habitat (the origin without one) and walks
// there through the species' "GoToHabitat" walker.
class AnimalFsmStateEntrance : public AnimalFsmState {
public:
    static AnimalFsmStateEntrance* Create(AnimalFsm* machine);
    using AnimalFsmState::AnimalFsmState;
    bool Initialise() override;
    void Deinitialise() override;
    void Enter(FsmState* previous) override;
    // Stops the body, runs the walker, puts the body at the animated pose.
    int Update(float dt) override;

    AnimalFsmState* goTo = nullptr;
};

// "StaticBehaviour": one child "Investigated" playing the species' random
// actions while the body is held at the animated pose.
class AnimalFsmStateStaticBehaviour : public AnimalFsmState {
public:
    static AnimalFsmStateStaticBehaviour* Create(AnimalFsm* machine);
    using AnimalFsmState::AnimalFsmState;
    bool Initialise() override;
    int Update(float dt) override;
};
