#pragma once

// The chicken's AI manager: its cooldown records and sleep timer from the
// animals' settings, the chicken's animation requests for every shared
// state it is asked to make, and its behaviour requests on the chicken's
// top machine (ChickenFsm).

#include "AI/AnimalAiManager.h"
#include "AnimationRequest.h"

class AnimalBody;

class ChickenAiManager final : public AnimalAiManager {
public:
    static constexpr const char* kSleepTimerName = "Chicken sleep";
    static constexpr int32_t kSleepTimerKind = 3;
    static constexpr float kTurnThreshold = 1.22173f; // 70 degrees
    // The arrival distance when the network's walk-to-idle carries no sample.
    static constexpr float kFallbackReachRadius = 0.15f;
    // The animals' settings the chicken reads (AnimalManager::Settings).
    struct Settings {
        float randomDeedCooldown = 120.0f;
        float rodeoCooldown = 300.0f;
        float rodeoDuration = 10.0f;
        int32_t sleepingCooldown = 1800;
        int32_t chickensOwnedAtStart = 0;
    };

    // Places the chicken in its own volume and initialises it.
    static ChickenAiManager* Create(AnimalBody* animal, const Settings& settings);
    ChickenAiManager(AnimalBody* animal, const Settings& settings);

    // The chicken's requests: id and its start and end flags (-1: none).
    static AnimationRequest Request(int32_t id, int32_t startFlag, int32_t endFlag);
    static AnimationRequest IdleRequest();

    void GetBehaviourTimerName(TavStringT* outName) override;
    // "Chicken sleep" unless it runs already; -1 then.
    int32_t StartBehaviourTimer() override;
    TargetVolume* GetSharedTargetVolume() override;
    TargetVolume* GetOwnTargetVolume() override;
    AnimalFsmState* CreateAnimationState(AnimalFsm* machine, const char* name) override;
    AnimalFsmState* CreateTurnToTargetState(AnimalFsm* machine, const char* name) override;
    // Walking (0) to running (1): stride and stopping distance from the
    // network's trajectory samples.
    AnimalFsmState* CreateGoToTargetAndStopState(AnimalFsm* machine, const char* name, float speed) override;
    AnimalFsmState* CreateGoToTargetWaypointsState(AnimalFsm* machine, const char* name, float speed) override;
    AnimalFsmState* CreateRandomActionFsm(AnimalFsm* machine, const char* name) override;
    int RequestAnimatedBehaviour() override;
    int RequestPhysicalBehaviour() override;
    // Only from the animated behaviour.
    int RequestStaticBehaviour() override;
    // The animated behaviour's drop item.
    int RequestResourceAction() override;
    // Not from the static behaviour.
    int RequestPhysicalBehaviourUnlessStatic() override;
    // The top machine, the sleep timer and the cooldown records.
    bool Initialise() override;

    const Settings& GetSettings() const { return m_settings; }
    uint8_t ownedAtStart = 0;

private:
    int32_t CurrentTopState() const;

    Settings m_settings;
};
