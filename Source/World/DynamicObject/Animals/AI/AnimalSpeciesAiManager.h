#pragma once

// The AI manager every species runs: a species is its record (its sleep
// timer, target volumes and the requests of its shared states) and
// the cooldowns its settings give, over one top machine of the shared shape
// (0 entrance, 1 animated, 2 physical, 3 static behaviour; the animated
// behaviour's sub-state 4 drops an item). A species class adds only what is
// its own: its machine, its walker and its random actions.

#include "AI/AnimalAiManager.h"
#include "AI/AnimalSpecies.h"
#include "AnimationRequest.h"

#include <array>
#include <cstdint>
#include <initializer_list>

class AnimalSpeciesAiManager : public AnimalAiManager {
public:
    // The shared layout of every species' top machine.
    enum TopState : int32_t {
        kEntrance = 0,
        kAnimatedBehaviour = 1,
        kPhysicalBehaviour = 2,
        kStaticBehaviour = 3,
    };
    // The animated behaviour's drop-item sub-state.
    static constexpr int32_t kDropItemState = 4;
    // The kind of the animal-behaviour (sleep) event timer.
    static constexpr int32_t kSleepTimerKind = 3;

    // A behaviour record the manager keeps: its duration in seconds, and
    // whether it starts counting at Initialise.
    struct Cooldown {
        const char* key = "";
        float duration = 0.0f;
        bool started = false;
    };
    static constexpr uint32_t kMaxCooldowns = 4;

    // The species record, the sleep timer's cooldown (seconds) and the
    // cooldowns (at most kMaxCooldowns; more are ignored).
    AnimalSpeciesAiManager(AnimalBody* animal, const AnimalSpecies& species, int32_t sleepingCooldown,
                           std::initializer_list<Cooldown> cooldowns);

    static AnimationRequest Request(int32_t id, int32_t beginFlag, int32_t endFlag);

    // The species' sleep timer name.
    void GetBehaviourTimerName(TavStringT* outName) override;
    // Starts the sleep timer unless it exists; -1 then, or without a world.
    int32_t StartBehaviourTimer() override;
    TargetVolume* GetSharedTargetVolume() override;
    TargetVolume* GetOwnTargetVolume() override;
    // The idle request.
    AnimalFsmState* CreateAnimationState(AnimalFsm* machine, const char* name) override;
    // Turn left, turn right, then idle.
    AnimalFsmState* CreateTurnToTargetState(AnimalFsm* machine, const char* name) override;
    int RequestAnimatedBehaviour() override;
    int RequestPhysicalBehaviour() override;
    // Only from the animated behaviour.
    int RequestStaticBehaviour() override;
    // The animated behaviour's drop item.
    int RequestResourceAction() override;
    // Not from the static behaviour.
    int RequestPhysicalBehaviourUnlessStatic() override;
    // The top machine (once), InitialiseSpecies, the sleep timer, then the
    // cooldowns.
    bool Initialise() final;

protected:
    // The species' top machine of the shared layout.
    virtual AnimalFsm* CreateMachine() = 0;
    // What the species sets up before its timers start.
    virtual void InitialiseSpecies() {}
    // The top machine's current state's index, or -1.
    int32_t CurrentTopState() const;

private:
    const AnimalSpecies& m_species;
    int32_t m_sleepingCooldown;
    std::array<Cooldown, kMaxCooldowns> m_cooldowns{};
    uint32_t m_cooldownCount = 0;
};
