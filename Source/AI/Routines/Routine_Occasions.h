/*
 * The three classes share one shape: a state kept as an integer for GetState, a StartWait limiting
 * how long the animation network may take to respond, and a finished state from which Update
 * reports the routine done. Activation rewinds the state and the wait, and Update does the rest.
 */
#pragma once

// Three routines no request of the director starts: the entrance when the
// character enters the world, the bored pause where it stands, and the
// celebration (which, once on the stack, keeps asking for itself where the
// character stands). Tests start them by pushing their kind.

#include "Routine.h"
#include "RoutineSteps.h"

#include <cstdint>

class Routine_EnterWorld final : public Routine {
public:
    // Update names only the first two values; kFinished falls to its default case, which ends the
    // routine.
    enum State : int32_t { kEntering = 0, kWaitingForIdle = 1, kFinished = 6 };
    explicit Routine_EnterWorld(AIDirector& director) : Routine(director) {}
    int32_t GetKind() const override { return RoutineKind::kEnterWorld; }
    int32_t GetState() const override { return m_state; }

protected:
    void OnActivate() override;
    void OnDeactivate() override {}
    void Update(float dt) override;
    // The stop takes effect on the next Update, which still suppresses the drives once more before
    // reporting done.
    void OnStopRequested() override { m_state = kFinished; }

private:
    int32_t m_state = kEntering;
    RoutineSteps::StartWait m_startWait;
};

class Routine_Bored final : public Routine {
public:
    enum State : int32_t { kSettling = 0, kAsking, kPlaying, kFinished };
    explicit Routine_Bored(AIDirector& director) : Routine(director) {}
    ~Routine_Bored() override;
    int32_t GetKind() const override { return RoutineKind::kBored; }
    int32_t GetState() const override { return m_state; }
    const QMP::Vector3& GetTarget() const { return m_target; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;
    void OnStopRequested() override;

private:
    int32_t m_state = kSettling;
    QMP::Vector3 m_target{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_facing{0.0f, 0.0f, 1.0f, 0.0f};
    // Owned by the routine: registered on activation, released on deactivation and again by the
    // destructor.
    uint32_t m_lookInterest = 0;
    RoutineSteps::StartWait m_startWait;
};

// There is no OnStopRequested here, so a stop gets the base class's handling.
class Routine_Celebrate final : public Routine {
public:
    enum State : int32_t { kWalking = 0, kAsking, kCelebrating, kEnding, kFinished };
    explicit Routine_Celebrate(AIDirector& director) : Routine(director) {}
    int32_t GetKind() const override { return RoutineKind::kCelebrate; }
    int32_t GetState() const override { return m_state; }
    // Points into the routine itself, so it is valid only as long as the routine lives, and
    // Prepare changes what it shows.
    const QMP::Vector3* GetTargetPosition() const override { return &m_target; }
    void Prepare(const RoutineRequest& request) override;

protected:
    void OnActivate() override;
    void OnDeactivate() override {}
    void Update(float dt) override;
    void BackgroundUpdate(float dt) override;

private:
    int32_t m_state = kWalking;
    QMP::Vector3 m_target{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_facing{0.0f, 0.0f, 1.0f, 0.0f};
    RoutineSteps::StartWait m_startWait;
};
