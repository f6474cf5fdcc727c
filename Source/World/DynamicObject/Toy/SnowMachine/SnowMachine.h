#pragma once

// The snow machine: a tap switches it on or off. Switched on it runs its
// fans, lets the character play a short animation, starts the falling snow
// over the world (eight effects shared by every machine, made on the first
// switch-on) and, every 6.75 s, plays a shoot animation and two snow bursts.
// The first switch-on of a machine starts a 2.2 s timer after which the
// full-screen smoke overlay plays, at most once in a run. Main thread.

#include "DynamicObject/CustomBehaviour.h"
#include "DynamicObject/DynamicObject.h"

#include <cstdint>

// What the snow machines ask of the systems above the world; GameMain
// installs them. Each may be null.
struct SnowMachineHooks {
    // The character's custom behaviour: back to idle, or its animation 0
    // followed by a wait, each only when its routine allows it.
    void (*characterGoToIdle)() = nullptr;
    void (*characterPlayAnimation)(int32_t animation, float wait) = nullptr;
    // One falling-snow effect of the description (null when none was
    // made), started or stopped, and destroyed.
    void* (*createSnow)(const FallingSnowDescription& description) = nullptr;
    void (*setSnowRunning)(void* effect, bool running) = nullptr;
    void (*destroySnow)(void* effect) = nullptr;
    // The world's decorations show while snow exists.
    void (*showDecorations)(bool show) = nullptr;
    // The smoke overlay: loaded (once) and started; `cleared` is called
    // when the movie says it has cleared. False when the movie is missing.
    bool (*startSmoke)(void (*cleared)()) = nullptr;
    // optional: the game's smoke transition unloads its movie itself when it has cleared
    void (*unloadSmoke)() = nullptr;
};

class SnowMachine final : public DynamicObject {
public:
    static constexpr float kCycle = 6.75f;
    static constexpr float kShootAt = 6.0f;
    static constexpr float kFirstCycleTime = 5.0f;
    static constexpr float kSmokeDelay = 2.2f;
    static constexpr const char* kSmokeMovie = "Media/UI/Canvas/!effects/full_smoke.swf";
    // The shared snow: this many effects over the courtyard.
    static constexpr int kSnowEffects = 8;
    static FallingSnowDescription SnowDescription();

    static void InstallHooks(const SnowMachineHooks& hooks);
    // The factory's maker (FactoryType "SnowMachine").
    static DynamicObject* Create(DynamicObjectSpecification* objectSpec, const platform::physics::Transform& transform);
    static void RegisterType();

    explicit SnowMachine(DynamicObjectSpecification* objectSpec);

    // Every tap toggles the machine.
    void OnTapped() override;
    void Update(float dt) override;
    // The fans' and switch's effects for on or off.
    void SetEffectsActive(bool on);
    static void StartSnow(SnowMachine& machine, bool on);
    void ShowSmokeOverlay();
    static void OnSmokeCleared();
    // The game's de-initialisation: the shared snow goes.
    static void DestroyEffects();

    bool IsOn() const { return m_on; }
    float GetCycleTimer() const { return m_cycleTimer; }
    float GetSmokeTimer() const { return m_smokeTimer; }
    static bool SnowExists();
    static bool SnowRunning();
    static bool SmokePlayed();
    // Forgets the run's shared state (the smoke has not played, no snow);
    // for a new run and the tests.
    static void ResetShared();

private:
    void SetEffect(const char* name, int32_t state);

    float m_smokeTimer = -1.0f;
    float m_cycleTimer = 0.0f;
    bool m_shootPlayed = false;
    bool m_on = false;
    bool m_switchedOnBefore = false;
};
