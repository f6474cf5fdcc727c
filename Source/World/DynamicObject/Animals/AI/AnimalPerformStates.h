#pragma once

// The animals' deeds that every species shares: the casual life (walk to a
// random point of the shared area, play random actions for 12 to 15 s,
// again), the base of the species' random deeds (its cooldown restarts as
// it ends), sleeping (walk home, face the player, sleep for up to ten
// minutes; only a full sleep starts the species' sleep timer) and the rodeo
// (the leader walks about with its partner riding; the supporter rides and
// is thrown off backwards when it is left).

#include "AnimalBody.h"
#include "AnimalFsmState.h"
#include "AnimationRequest.h"
#include "Audio/IntervalTimer.h"
#include "TavHashId.h"

#include <vector>

class AnimalFsmStateGoToTarget;

class AnimalFsmStatePerformRandomActions : public AnimalFsmState {
public:
    static constexpr float kMinActionTime = 12.0f;
    static constexpr float kMaxActionTime = 15.0f;
    // "Perform Random Actions": 0 the walk to a random point of the shared
    // volume, 1 the species' random actions; 0 -> 1 -> 0.
    static AnimalFsmStatePerformRandomActions* Create(AnimalFsm* machine);
    using AnimalFsmState::AnimalFsmState;
    bool Initialise() override;
};

class AnimalFsmStatePerformRandomDeed : public AnimalFsmState {
public:
    explicit AnimalFsmStatePerformRandomDeed(AnimalFsm* machine) : AnimalFsmState("PerformRandomDeed", machine) {}
    // Restarts the "PerformRandomDeedCooldown" record.
    void Exit(FsmState* next) override;
};

class AnimalFsmStatePerformSleeping : public AnimalFsmState {
public:
    static constexpr float kSleepTime = 600.0f;
    explicit AnimalFsmStatePerformSleeping(AnimalFsm* machine);
    // 0 the walk home, 1 the turn to the player, 2 the species' sleep
    // (lasting at most kSleepTime); 0 -> 1 -> 2.
    bool Initialise() override;
    void Deinitialise() override;
    void Enter(FsmState* previous) override;
    // The sleep is timed from its first step.
    int Update(float dt) override;
    // A full sleep starts the species' sleep event timer.
    void Exit(FsmState* next) override;
    virtual AnimalFsmState* CreateSleepState(AnimalFsm* machine, const char* name) = 0;

    AnimalFsmState* goTo = nullptr;
    AnimalFsmState* turn = nullptr;
    AnimalFsmState* sleep = nullptr;
    IntervalTimer sleepTimer;
};

// Training along: stand 20 degrees off the world's z axis beside the
// viewed training zone (or 2 m from the player character), face it and
// train for 10 to 15 s; 10 s or more restarts the training cooldown.
class AnimalFsmStatePerformTraining : public AnimalFsmState {
public:
    static constexpr float kMinTrainTime = 10.0f;
    static constexpr float kMaxTrainTime = 15.0f;
    static constexpr float kCharacterRadius = 2.0f;
    static constexpr float kStandX = 0.34202003f; // sin 20 degrees
    static constexpr float kStandZ = 0.9396927f;  // cos 20 degrees
    static AnimalFsmStatePerformTraining* Create(const char* name, AnimalFsm* machine, const AnimationRequest& train);
    AnimalFsmStatePerformTraining(const char* name, AnimalFsm* machine);
    bool Initialise() override;
    void Deinitialise() override;
    void Enter(FsmState* previous) override;
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    // The stand point and the point faced for the current zone or character;
    // false when there is neither.
    bool Aim();

    AnimalFsmState* goTo = nullptr;
    AnimalFsmState* train = nullptr;
    AnimalFsmState* turn = nullptr;
    IntervalTimer trainingTimer;
    QMP::Vector3 standDirection = AnimalUnsetPoint();
};

// Offering: walk up beside the nearest object labelled "OfferItem", face
// it and play the offer clip; it ends at once when no such object is left.
// The walk ends kStandGap out from the item's box on the side the animal
// came from, its own half-width further: a walk to the item's centre ran
// into it, and the item's touch curled the animal up.
class AnimalFsmStatePerformOfferItem : public AnimalFsmState {
public:
    static constexpr float kStandGap = 0.15f;
    static AnimalFsmStatePerformOfferItem* Create(const char* name, AnimalFsm* machine, const AnimationRequest& offer);
    using AnimalFsmState::AnimalFsmState;
    bool Initialise() override;
    void Deinitialise() override;
    void Enter(FsmState* previous) override;
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    // The nearest object labelled "OfferItem" not being destroyed, or null.
    const AnimalWorldEntity* FindOfferTarget() const;
    void Aim(const AnimalWorldEntity* target);

    AnimalFsmState* goTo = nullptr;
    AnimalFsmState* offer = nullptr;
    AnimalFsmState* turn = nullptr;
    // From the item towards the animal as the offer began (over the floor,
    // unit length); unset while no offer runs.
    QMP::Vector3 standDirection = AnimalUnsetPoint();

private:
    // The labelled objects of the last search, kept so that the search
    // each step allocates nothing.
    mutable std::vector<const AnimalWorldEntity*> m_offered;
};

class AnimalFsmStatePerformRodeo : public AnimalFsmState {
public:
    // "PerformRodeoLeading" with two empty child entries.
    static AnimalFsmStatePerformRodeo* Create(AnimalFsm* machine);
    // The main state at 0, "Pause" (one frame) at 1, 0 -> 1 -> 0.
    static void SetMainState(AnimalFsmStatePerformRodeo* state, AnimalFsmState* mainState, TavHashId partner);
    using AnimalFsmState::AnimalFsmState;
    bool Initialise() override;
    // Not touchable; both animals' networks restart and face the shared
    // volume; the rodeo's duration runs.
    void Enter(FsmState* previous) override;
    // The body follows the animation.
    int Update(float dt) override;
    // The duration stops, the cooldown restarts, touchable again.
    void Exit(FsmState* next) override;

    TavHashId partner;
};

class AnimalFsmStatePerformRodeoSupporting : public AnimalFsmState {
public:
    static constexpr float kThrowForce = 100.0f;
    // "PerformRodeoSupporting"; the builder sets the leader.
    static AnimalFsmStatePerformRodeoSupporting* Create(AnimalFsm* machine);
    using AnimalFsmState::AnimalFsmState;
    void Enter(FsmState* previous) override;
    // Rides at the leader's pose; never ends by itself.
    int Update(float dt) override;
    // Thrown off opposite the leader's facing.
    void Exit(FsmState* next) override;

    TavHashId leader;
};
