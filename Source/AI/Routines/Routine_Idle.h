#pragma once

// Routine_Idle: the character's default behaviour, at the bottom of the
// director's stack for good. It walks to the destination it was given (or
// stays where it stands), idles there in front of the camera, plays idle
// variations on the variation tracker's timers, and from time to time hands
// over to one of nine variation routines or to a high five. Standing high up
// or on something climbable hands over to OnHighPlace.
//
// States: 0 stopping, 1 moving, 2 arrived, 3 idling, 4 finishing, 5 done.
// The director's navigator is shared with the other routines: Idle starts a
// move only when the navigator has none, and a destination given while
// another routine runs waits for Idle's next activation.

#include "Routine.h"
#include "RoutineCharacter.h"

#include <memory>

class Routine_Idle final : public Routine {
public:
    enum State : int32_t { kStopping = 0, kMoving, kArrived, kIdling, kFinishing, kDone };
    static constexpr float kActivationDuration = 15.0f;
    // Closer than this (horizontally) a new destination is an arrival, not a walk.
    static constexpr float kArrivalRadius = 0.4f;
    static constexpr float kWanderTestPeriod = 8.0f;
    static constexpr float kHighPlace = 1.6f;
    static constexpr float kClimbableHeight = 0.2f;

    Routine_Idle(AIDirector& director, float duration);

    int32_t GetKind() const override { return RoutineKind::kIdle; }
    const char* GetName() const { return "Idle"; }
    // No minigame runs and the character is not asleep.
    bool CanMove() const;
    void SetDestination(const QMP::Vector3& position, const QMP::Vector3& facing, float duration, bool showMarker);

    void Prepare(const RoutineRequest& request) override;
    bool Accepts(const RoutineRequest& request) const override;
    const QMP::Vector3* GetTargetPosition() const override { return m_hasDestination ? &m_destination : nullptr; }
    int32_t GetState() const override { return m_state; }

    const QMP::Vector3& GetDestination() const { return m_destination; }
    const QMP::Vector3& GetFacing() const { return m_facing; }
    bool HasDestination() const { return m_hasDestination; }
    bool ShowsMarker() const { return m_showMarker; }
    float GetDuration() const { return m_duration; }
    float GetIdleTime() const { return m_idleTime; }
    float GetWanderTimer() const { return m_wanderTimer; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;
    void BackgroundUpdate(float dt) override;
    void OnStopRequested() override;

private:
    RoutineCharacter& Body() const;
    void GoTo();
    void Idling(float dt);
    void StartVariationSlot(int32_t slot);

    std::unique_ptr<RoutineCharacter> m_body;
    int32_t m_state = kStopping;
    QMP::Vector3 m_destination{0.0f, 0.0f, 0.0f, 0.0f};
    QMP::Vector3 m_facing{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_showMarker = false;
    bool m_hasDestination = false;
    float m_duration = 10.0f;
    float m_idleTime = 0.0f;
    float m_wanderTimer = 0.0f;
};
