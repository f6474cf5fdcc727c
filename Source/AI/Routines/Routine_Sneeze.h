#pragma once

// Two short idle variations. Sneeze: the character turns on the spot to
// face the camera's side of the world (+z) and sneezes; a tap on its head
// while the sneeze builds up spoils it. Yoga: 15 to 30 seconds of yoga.

#include "Routine.h"
#include "RoutineSteps.h"

class Routine_Sneeze final : public Routine {
public:
    explicit Routine_Sneeze(AIDirector& director) : Routine(director) {}

    int32_t GetKind() const override { return RoutineKind::kSneeze; }
    const char* GetName() const { return "Sneeze"; }
    // Always true: a head tap is the sneeze's business.
    bool HandlesGesture(int32_t gesture) const override;
    int32_t GetState() const override { return m_state; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;
    void OnStopRequested() override;

private:
    uint32_t m_interest = 0;
    // 0 turning, 1 starting, 2 sneezing, 3 ending, 4 done.
    int32_t m_state = 0;
    QMP::Vector3 m_spot;
    QMP::Vector3 m_spotFacing{0.0f, 0.0f, 1.0f, 0.0f};
    RoutineSteps::StartWait m_startWait;
};

class Routine_Yoga final : public Routine {
public:
    explicit Routine_Yoga(AIDirector& director) : Routine(director) {}

    int32_t GetKind() const override { return RoutineKind::kYoga; }
    const char* GetName() const { return "Yoga"; }
    int32_t GetState() const override { return m_state; }
    float GetDuration() const { return m_duration; }

protected:
    void OnActivate() override;
    void OnDeactivate() override {}
    void Update(float dt) override;
    void OnStopRequested() override;

private:
    // 0 starting, 1 doing yoga, 2 ending, 3 done.
    int32_t m_state = 0;
    float m_duration = 0.0f;
    RoutineSteps::StartWait m_startWait;
};
