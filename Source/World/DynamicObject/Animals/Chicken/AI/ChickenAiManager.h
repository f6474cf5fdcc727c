#pragma once

// The chicken's AI manager: the shared species manager over the chicken's
// record (its sleep timer, volumes and requests) and its cooldowns from the
// animals' settings; its own are the walker, the random actions (idle and
// peck) and its top machine (ChickenFsm).

#include "AI/AnimalSpeciesAiManager.h"

class AnimalBody;

class ChickenAiManager final : public AnimalSpeciesAiManager {
public:
    static constexpr const char* kSleepTimerName = "Chicken sleep";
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

    static const AnimalSpecies& GetSpecies();
    static AnimationRequest IdleRequest();

    // Walking (0) to running (1): stride and stopping distance from the
    // network's trajectory samples.
    AnimalFsmState* CreateGoToTargetAndStopState(AnimalFsm* machine, const char* name, float speed) override;
    AnimalFsmState* CreateGoToTargetWaypointsState(AnimalFsm* machine, const char* name, float speed) override;
    AnimalFsmState* CreateRandomActionFsm(AnimalFsm* machine, const char* name) override;

    const Settings& GetSettings() const { return m_settings; }
    uint8_t ownedAtStart = 0;

protected:
    AnimalFsm* CreateMachine() override;
    // Owned from the start when the settings say so.
    void InitialiseSpecies() override;

private:
    Settings m_settings;
};
