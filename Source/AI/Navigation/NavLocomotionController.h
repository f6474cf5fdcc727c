#pragma once

// Walking or running along a path of at least 0.9 m: starts the walk or
// run, cuts corners (with an authored cut turn when running), eases the
// locomotion speed with the distance left, turns the character towards the
// look-ahead point, and stops (or hides) on the leading foot so that the
// authored stop ends on the target, with a short root-motion correction.
// Phases: 0 starting, 1 moving, 2 stopping, 3 done.

#include "NavController.h"

class NavLocomotionController final : public NavController {
public:
    static constexpr uint32_t kRun = 0x1;
    static constexpr uint32_t kFixedWalk = 0x2;
    static constexpr uint32_t kHide = 0x4;
    // Paths at least this long are run.
    static constexpr float kRunLength = 100.0f;

    enum Gait : int32_t { kWalk = 0, kRunning = 1 };

    using NavController::NavController;
    int32_t GetKind() const override { return kLocomotion; }
    bool IsFinished() const override { return m_phase == 3; }
    bool CanReplan() const override { return m_phase == 0 || m_phase == 1; }
    void OnStart() override;
    void OnStop() override { m_path = nullptr; }
    void Update(float dt) override;

    int32_t GetGait() const { return m_gait; }
    int32_t GetPhase() const { return m_phase; }
    int32_t GetLeadingFoot() const { return m_foot; }
    const QMP::Vector3& GetCurrentPoint() const { return m_current; }
    const QMP::Vector3& GetSteeringDirection() const { return m_steering; }

private:
    void PrepareFrame();
    void StopDisplacement(const QMP::Vector3& u, float approachAngle);
    void Starting(float dt);
    void Moving(float dt);
    void Stopping();
    bool Running() const { return m_gait == kRunning; }
    // The plain idle, or one of its variants (a yawn, the shoelace, a tired
    // or bored idle): the network's walk start leaves the whole idle, a
    // variant with it, within its blend.
    bool IdlesForTheWalk() const;

    int32_t m_gait = kWalk;
    int32_t m_phase = 0;
    QMP::Vector3 m_previous;
    QMP::Vector3 m_current;
    QMP::Vector3 m_following;
    QMP::Vector3 m_lookAhead;
    QMP::Vector3 m_steering;
    bool m_endFlag = false;
    int32_t m_foot = 0;
    float m_facingAngle = 0.0f;
    // In the character's frame: x along its side axis, z forward.
    QMP::Vector3 m_stopDisplacement;
};
