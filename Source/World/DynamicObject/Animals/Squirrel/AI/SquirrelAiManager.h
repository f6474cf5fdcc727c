#pragma once

// The squirrel's AI manager: the shared species manager over the squirrel's
// record (its sleep timer, volumes and requests) and its random-deed and
// training cooldowns from the animals' settings; its own are the bearing
// walker, the idle variations, the held items in its right hand and its top
// machine (SquirrelFsm).

#include "AI/AnimalSpeciesAiManager.h"

class AnimalBody;

class SquirrelAiManager final : public AnimalSpeciesAiManager {
public:
    static constexpr const char* kSleepTimerName = "Squirrel sleep";
    static constexpr const char* kSharedVolume = "AnimalPlayground";
    static constexpr const char* kOwnVolume = "SquirrelInactive";
    // Held items sit in slot 1, at the right palm.
    static constexpr const char* kHandJoint = "rt_palm";
    static constexpr int32_t kHandSlot = 1;
    static constexpr float kBearingLimit = 1.2217305f; // 70 degrees
    static constexpr float kPathRefresh = 0.5f;
    // The arrival distance when the network's run-to-idle carries no sample.
    static constexpr float kFallbackReachRadius = 0.1f;
    static constexpr uint32_t kIdleVariationCount = 3;

    // Makes the held items of the squirrel's right hand (the world tracks
    // the hand joint for them); null: the squirrel holds nothing.
    class HeldItemsMaker {
    public:
        virtual ~HeldItemsMaker() = default;
        virtual AnimalHeldItems* CreateSquirrelHeldItems(AnimalBody* animal) = 0;
    };

    // The animals' settings the squirrel reads (AnimalManager::Settings).
    struct Settings {
        float randomDeedCooldown = 120.0f;
        float trainingCooldown = 60.0f;
        int32_t sleepingCooldown = 3600;
        // Not owned; it outlives the squirrel. Null: it holds nothing.
        HeldItemsMaker* heldItems = nullptr;
    };

    // Places the squirrel in its own volume and initialises it.
    static SquirrelAiManager* Create(AnimalBody* animal, const Settings& settings);
    SquirrelAiManager(AnimalBody* animal, const Settings& settings);

    static const AnimalSpecies& GetSpecies();
    static AnimationRequest IdleRequest();
    static AnimationRequest IdleVariationRequest();

    // The bearing walker: the run's stride and the run-to-idle's stopping
    // distance from the network's trajectory samples; the speed is ignored.
    AnimalFsmState* CreateGoToTargetAndStopState(AnimalFsm* machine, const char* name, float speed) override;
    AnimalFsmState* CreateGoToTargetWaypointsState(AnimalFsm* machine, const char* name, float speed) override;
    // "Stop", then idle variations for as long as the owner keeps it.
    AnimalFsmState* CreateRandomActionFsm(AnimalFsm* machine, const char* name) override;

    const Settings& GetSettings() const { return m_settings; }

protected:
    AnimalFsm* CreateMachine() override;
    // The held items, once, from the settings.
    void InitialiseSpecies() override;

private:
    Settings m_settings;
};
