#pragma once

// The snow machine: a tap switches it on or off. Switched on it runs its
// fans, lets the character play a short animation, starts the falling snow
// over the world (eight effects shared by every machine, made on the first
// switch-on) and, every 6.75 s, plays a shoot animation and two snow bursts.
// The first switch-on of a machine starts a 2.2 s timer after which the
// full-screen smoke overlay plays, at most once in a game (the machines'
// factory keeps the snow and the smoke). Main thread.

#include "DynamicObject/CustomBehaviour.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectTypeFactory.h"

#include <cstdint>
#include <vector>

// What the snow machines ask of the systems above the world: the
// character's custom behaviour, the falling snow's effects, the world's
// decorations and the smoke overlay. The machines sit below those systems,
// so the program gives their factory one implementation; tests their own.
// Without one, nothing is asked and no snow is made.
class SnowMachineFactory;

class SnowMachineWorld {
public:
    virtual ~SnowMachineWorld() = default;

    // The character's custom behaviour: back to idle, or its animation 0
    // followed by a wait, each only when its routine allows it.
    virtual void CharacterGoToIdle() = 0;
    virtual void CharacterPlayAnimation(int32_t animation, float wait) = 0;
    // One falling-snow effect of the description (null when none was
    // made), started or stopped, and destroyed.
    virtual void* CreateSnow(const FallingSnowDescription& description) = 0;
    virtual void SetSnowRunning(void* effect, bool running) = 0;
    virtual void DestroySnow(void* effect) = 0;
    // The world's decorations show while snow exists.
    virtual void ShowDecorations(bool show) = 0;
    // The smoke overlay: loaded (once) and started; the factory's
    // OnSmokeCleared is called when the movie says it has cleared. False
    // when the movie is missing.
    virtual bool StartSmoke() = 0;
    // optional: the game's smoke transition unloads its movie itself when it has cleared
    virtual void UnloadSmoke() {}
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

    // `snow`: the snow the machine shares with the others its factory made
    // (not owned; it outlives the machine).
    SnowMachine(DynamicObjectSpecification* objectSpec, SnowMachineFactory& snow)
        : DynamicObject(objectSpec), m_snow(snow)
    {
    }

    // Every tap toggles the machine.
    void OnTapped() override;
    void Update(float dt) override;
    // The fans' and switch's effects for on or off.
    void SetEffectsActive(bool on);
    void ShowSmokeOverlay();

    bool IsOn() const { return m_on; }
    float GetCycleTimer() const { return m_cycleTimer; }
    float GetSmokeTimer() const { return m_smokeTimer; }
    SnowMachineFactory& GetSnow() const { return m_snow; }

private:
    void SetEffect(const char* name, int32_t state);

    SnowMachineFactory& m_snow;

    float m_smokeTimer = -1.0f;
    float m_cycleTimer = 0.0f;
    bool m_shootPlayed = false;
    bool m_on = false;
    bool m_switchedOnBefore = false;
};

// Makes the machines of the object factory's snow-machine type and keeps
// the snow they share, made on the first switch-on of any of them and
// started and stopped by each, and the run's one smoke overlay.
class SnowMachineFactory final : public DynamicObjectTypeFactory {
public:
    // `world` is optional (null: nothing is asked, no snow is made) and not
    // owned; it outlives the factory.
    explicit SnowMachineFactory(SnowMachineWorld* world);
    DynamicObject* Create(DynamicObjectSpecification* objectSpec, const platform::physics::Transform& transform,
                          const TavDictionaryEntry* settings) override;

    SnowMachineWorld* GetWorld() const { return m_world; }
    // The machine switches the shared snow on or off, making it first.
    void StartSnow(SnowMachine& machine, bool on);
    // The smoke overlay starts (it plays once in a run, once snow exists).
    void ShowSmoke();
    void OnSmokeCleared();
    // The game's de-initialisation: the shared snow goes.
    void DestroyEffects();
    bool SnowExists() const { return m_snowExists; }
    bool SnowRunning() const { return m_snowExists && m_snowRunning; }
    bool SmokePlayed() const { return m_smokePlayed; }

private:
    SnowMachineWorld* m_world = nullptr;
    // A stopped snow is taken out of the weather list and kept for the next
    // switch-on.
    std::vector<void*> m_snowEffects;
    bool m_snowExists = false;
    bool m_snowRunning = false;
    bool m_smokePlayed = false;
    bool m_smokeLoaded = false;
};
