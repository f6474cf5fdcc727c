#pragma once

// Movement in fighting stance: shuffle steps whose amount and direction
// follow the path, turns on the spot and lunges. It has one phase and never
// finishes by itself: the navigator ends a fighting move when it finds the
// character at the path's end, or the routine stops it.

#include "NavController.h"

class NavShuffleController final : public NavController {
public:
    // Move flag: the shorter, quicker shuffle variant.
    static constexpr uint32_t kShuffleVariant = 0x10;

    using NavController::NavController;
    int32_t GetKind() const override { return kShuffle; }
    bool IsFinished() const override { return m_phase == 2; }
    bool CanReplan() const override { return true; }
    void OnStart() override { m_phase = 0; }
    void OnStop() override { m_path = nullptr; }
    void Update(float dt) override;

    const QMP::Vector3& GetSteeringDirection() const { return m_steering; }

private:
    void Steer();

    int32_t m_phase = 0;
    QMP::Vector3 m_lookAhead;
    QMP::Vector3 m_steering;
    QMP::Vector3 m_previous;
    QMP::Vector3 m_current;
    QMP::Vector3 m_following;
    bool m_endFlag = false;
};
