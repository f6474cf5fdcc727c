#pragma once

// Three short routines driven by the main network's flags. Being tickled:
// the character lies tickled on the ground until its get-up time has
// passed and nothing holds it down, or runs off. Backflip: it walks to a
// spot and flips (only in the temple). Custom behaviour: keeps the
// director on an object's scripted behaviour until the character is idle.

#include "Routine.h"
#include "RoutineCharacter.h"
#include "RoutineSteps.h"

#include <memory>

class Routine_BeingTickled final : public Routine {
public:
    explicit Routine_BeingTickled(AIDirector& director);

    int32_t GetKind() const override { return RoutineKind::kBeingTickled; }
    const char* GetName() const { return "Tickled"; }
    bool IsFlagged() const override { return true; }
    int32_t GetState() const override { return m_state; }
    // Seconds on the ground before the character may get up, for a level.
    static float GetUpTime(int32_t level);

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;
    void OnStopRequested() override;

private:
    RoutineCharacter& Body() const;
    // The tickled-down body lies still on the ground, its torso laid down.
    bool LiesAtRest() const;

    std::unique_ptr<RoutineCharacter> m_body;
    // 0 tickled, 4 finished.
    int32_t m_state = 0;
    float m_tickleTime = 0.0f;
    // The tickling has been told to the listeners (once per tickling).
    bool m_ticklePosted = false;
};

class Routine_Backflip final : public Routine {
public:
    explicit Routine_Backflip(AIDirector& director) : Routine(director) {}

    int32_t GetKind() const override { return RoutineKind::kBackflip; }
    const char* GetName() const { return "Backflip"; }
    int32_t GetState() const override { return m_state; }
    const QMP::Vector3* GetTargetPosition() const override { return &m_target; }
    void Prepare(const RoutineRequest& request) override;

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;
    void OnStopRequested() override;

private:
    // 0 walk, 1 ask, 2 flipping, 4 finished.
    int32_t m_state = 4;
    QMP::Vector3 m_target{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_facing{0.0f, 0.0f, 1.0f, 0.0f};
    uint32_t m_lookInterest = 0;
    RoutineSteps::StartWait m_startWait;
};

class Routine_CustomBehaviour final : public Routine {
public:
    explicit Routine_CustomBehaviour(AIDirector& director) : Routine(director) {}

    int32_t GetKind() const override { return RoutineKind::kCustomBehaviour; }
    int32_t GetState() const override { return m_state; }

protected:
    void OnActivate() override
    {
        m_state = 0;
        m_startWait.Reset();
    }
    void OnDeactivate() override {}
    void Update(float dt) override;

private:
    // 0 starting, 1 running.
    int32_t m_state = 0;
    RoutineSteps::StartWait m_startWait;
};
