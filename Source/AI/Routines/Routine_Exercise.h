#pragma once

// The exercise and chore routines share one shape: walk to a spot and face
// a direction, ask the main network for a looping activity, let it run for
// a time, stop it and wait until the character stands idle again.
// Meditate levitates for 15 s (only in the temple), open-floor training
// runs 15 to 20 s where the character stands, press-ups last while the
// energy lasts (20 s), scrubbing the floor as long as its data file says.

#include "Routine.h"
#include "RoutineSteps.h"

class Routine_Exercise : public Routine {
public:
    enum State : int32_t { kWalk = 0, kStart, kLoop, kStop, kDone };

    explicit Routine_Exercise(AIDirector& director) : Routine(director) {}

    // The requests that give a spot store it and the facing with w = 1.
    void Prepare(const RoutineRequest& request) override;
    int32_t GetState() const override { return m_state; }
    float GetTimeLeft() const { return m_timeLeft; }
    const QMP::Vector3& GetDestination() const { return m_destination; }

protected:
    void OnDeactivate() override;
    void Update(float dt) override;
    void OnStopRequested() override;

    // The walk's navigator flags.
    virtual uint32_t WalkFlags() const { return 0; }
    // State 1: asks for the activity until its loop flag shows.
    virtual void UpdateStart();
    virtual void SendStart() = 0;
    virtual bool LoopShows() const = 0;
    // State 2 (the base: the loop time runs while the loop flag shows).
    virtual void UpdateLoop(float dt);
    // State 3 (the base: "Stop" while the activity shows, done once IDLE).
    virtual void UpdateStop();
    virtual bool ActivityShows() const { return LoopShows(); }
    // The walk arrived.
    virtual void OnArrived() {}

    int32_t m_state = kWalk;
    QMP::Vector3 m_destination{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_facing{0.0f, 0.0f, 1.0f, 1.0f};
    float m_timeLeft = 0.0f;
    uint32_t m_interest = 0;
    RoutineSteps::StartWait m_startWait;
};

class Routine_Meditate final : public Routine_Exercise {
public:
    static constexpr float kTime = 15.0f;
    explicit Routine_Meditate(AIDirector& director) : Routine_Exercise(director) {}
    int32_t GetKind() const override { return RoutineKind::kMeditate; }
    const char* GetName() const { return "Meditate"; }
    const QMP::Vector3* GetTargetPosition() const override { return &m_destination; }
    float GetFailAt() const { return m_failAt; }
    // The levitation height for the loop time left (15 s down to 0).
    static float HeightAt(float timeLeft);

protected:
    void OnActivate() override;
    void OnStopRequested() override;
    void SendStart() override;
    bool LoopShows() const override;
    void UpdateLoop(float dt) override;

private:
    float m_failAt = -1.0f;
    // The fall was asked for: it crashes out of the hover once, and the
    // meditation is over once the hover no longer shows.
    bool m_fell = false;
};

class Routine_OpenFloorTraining final : public Routine_Exercise {
public:
    explicit Routine_OpenFloorTraining(AIDirector& director) : Routine_Exercise(director) {}
    int32_t GetKind() const override { return RoutineKind::kOpenFloorTraining; }
    const char* GetName() const { return "OpenFloorTraining"; }

protected:
    void OnActivate() override;
    void SendStart() override;
    bool LoopShows() const override;
    bool ActivityShows() const override;
};

class Routine_Pressups final : public Routine_Exercise {
public:
    explicit Routine_Pressups(AIDirector& director) : Routine_Exercise(director) {}
    int32_t GetKind() const override { return RoutineKind::kPressups; }
    const char* GetName() const { return "Pressups"; }
    const QMP::Vector3* GetTargetPosition() const override { return &m_destination; }
    float GetFailAt() const { return m_failAt; }

protected:
    void OnActivate() override;
    void Update(float dt) override;
    void OnStopRequested() override;
    uint32_t WalkFlags() const override { return 2; }
    void OnArrived() override;
    void UpdateStart() override;
    void SendStart() override {}
    bool LoopShows() const override;
    void UpdateLoop(float dt) override;
    void UpdateStop() override;

private:
    float m_failAt = -1.0f;
};
