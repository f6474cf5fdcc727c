#pragma once

// Routine_BallTap: the character walks before the camera and keeps a ball
// in the air. The ball flies out towards the camera on an arc; a tap of
// the player sends it back, and the character strikes it with the head, a
// hand or a foot (the fifth time a final kick). A ball the player lets go
// ends the game, with a reaction by the number of returns. Every touch goes
// to the routine.
//
// States: 0 walking, 1 taking the ball, 2 juggling, 3 ending, 4 finished.

#include "Routine.h"
#include "RoutineWorlds.h"

#include "QMP/Vector3.h"

#include <cstdint>

// What the ball-tap routine does to the ball: takes it out of a held-item
// slot, moves it along its arc (the body gets the matching velocity change),
// lets it go and rings it. The program installs its own; without one there
// is no ball to take.
class BallTapWorld {
public:
    virtual ~BallTapWorld() = default;
    // The item held in the slot, released with the value; null when none.
    virtual DynamicObject* ReleaseHeldItem(int32_t slot, float value) = 0;
    virtual QMP::Vector3 GetBallPosition(const DynamicObject* ball) const = 0;
    // The ball to `position` this frame, its velocity changed to match.
    virtual void MoveBall(DynamicObject* ball, const QMP::Vector3& position, float dt) = 0;
    virtual void StartDestroyCountdown(DynamicObject* ball, float seconds) = 0;
    virtual void PlayAudioEvent(DynamicObject* ball, const char* event) = 0;
};

class Routine_BallTap final : public Routine {
public:
    enum State : int32_t { kWalking = 0, kTaking, kJuggling, kEnding, kFinished };
    static constexpr float kArcBase = 0.3f;
    static constexpr float kArcHeight = 1.5f;
    static constexpr float kHighArcHeight = 2.25f;
    static constexpr float kPi = 3.1415f;

    Routine_BallTap(AIDirector& director, const RoutineWorlds& worlds) : Routine(director), m_worlds(worlds) {}

    // The world it acts in, from its maker's record (null: nothing to act on).
    BallTapWorld* GetWorld() const { return m_worlds.ballTap; }
    // The arc's progress at which a ball of that height flies (0 at the
    // strike point, 0.5 at the top); any height gives a finite progress.
    static float ArcProgressForHeight(float height);

    int32_t GetKind() const override { return RoutineKind::kBallTap; }
    bool HandlesGesture(int32_t gesture) const override;
    int32_t GetState() const override { return m_state; }

    DynamicObject* GetBall() const { return m_ball; }
    const QMP::Vector3& GetBallPoint() const { return m_ballPoint; }
    int32_t GetReturns() const { return m_returns; }
    int32_t GetTapKind() const { return m_tapKind; }
    bool IsReturning() const { return m_returning; }
    float GetBallSpeed() const { return m_ballSpeed; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;
    void OnStopRequested() override;

private:
    const RoutineWorlds& m_worlds;

    void OnTap();
    void TakeBall();
    void Juggle(float dt);
    void Miss();
    float Progress() const;

    DynamicObject* m_ball = nullptr;
    int32_t m_state = kWalking;
    int32_t m_tapKind = 6;
    QMP::Vector3 m_spot{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_facing{0.0f, 0.0f, 1.0f, 0.0f};
    QMP::Vector3 m_strikePoint{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_farPoint{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_ballPoint{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_returning = false;
    bool m_strikeAsked = false;
    int32_t m_returns = 0;
    float m_ballSpeed = 5.5f;
    float m_cameraDepth = 8.0f;
};
