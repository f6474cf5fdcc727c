#pragma once

// The squirrel's AI manager: its random-deed and training cooldowns and its
// sleep timer from the animals' settings, the squirrel's animation requests
// for every shared state it is asked to make, the held items in its right
// hand, and its behaviour requests on the squirrel's top machine
// (SquirrelFsm).

#include "AI/AnimalAiManager.h"
#include "AnimationRequest.h"

class AnimalBody;

class SquirrelAiManager final : public AnimalAiManager {
public:
    static constexpr const char* kSleepTimerName = "Squirrel sleep";
    static constexpr int32_t kSleepTimerKind = 3;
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

    // The animals' settings the squirrel reads (AnimalManager::Settings).
    struct Settings {
        float randomDeedCooldown = 120.0f;
        float trainingCooldown = 60.0f;
        int32_t sleepingCooldown = 3600;
        // The held items of the squirrel's right hand (the world tracks the
        // hand joint for them); null: the squirrel holds nothing.
        AnimalHeldItems* (*createHeldItems)(AnimalBody* animal) = nullptr;
    };

    // Places the squirrel in its own volume and initialises it.
    static SquirrelAiManager* Create(AnimalBody* animal, const Settings& settings);
    SquirrelAiManager(AnimalBody* animal, const Settings& settings);

    // The squirrel's requests: id and its begin and end flags (-1: none).
    static AnimationRequest Request(int32_t id, int32_t beginFlag, int32_t endFlag);
    static AnimationRequest IdleRequest();
    static AnimationRequest IdleVariationRequest();

    // "Squirrel sleep" (nothing when handed that very constant).
    void GetBehaviourTimerName(TavStringT* outName) override;
    // -1 and nothing started while "Squirrel sleep" exists.
    int32_t StartBehaviourTimer() override;
    TargetVolume* GetSharedTargetVolume() override;
    TargetVolume* GetOwnTargetVolume() override;
    AnimalFsmState* CreateAnimationState(AnimalFsm* machine, const char* name) override;
    AnimalFsmState* CreateTurnToTargetState(AnimalFsm* machine, const char* name) override;
    // The bearing walker: the run's stride and the run-to-idle's stopping
    // distance from the network's trajectory samples; the speed is ignored.
    AnimalFsmState* CreateGoToTargetAndStopState(AnimalFsm* machine, const char* name, float speed) override;
    AnimalFsmState* CreateGoToTargetWaypointsState(AnimalFsm* machine, const char* name, float speed) override;
    // "Stop", then idle variations for as long as the owner keeps it.
    AnimalFsmState* CreateRandomActionFsm(AnimalFsm* machine, const char* name) override;
    int RequestAnimatedBehaviour() override;
    int RequestPhysicalBehaviour() override;
    // Only from the animated behaviour.
    int RequestStaticBehaviour() override;
    // The animated behaviour's drop item, only while it runs.
    int RequestResourceAction() override;
    // Not from the static behaviour.
    int RequestPhysicalBehaviourUnlessStatic() override;
    // The top machine, the held items, the sleep timer and the cooldowns.
    bool Initialise() override;

    const Settings& GetSettings() const { return m_settings; }

private:
    int32_t CurrentTopState() const;

    Settings m_settings;
};
