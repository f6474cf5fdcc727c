#pragma once

// A move shorter than 0.9 m done by one authored step: the "Strafe" request
// with the step's angle and distance weight, and a root-motion correction
// for what the step's clip does not cover: the rest of the way and the turn
// to the facing. Phases: 0 starting, 1 stepping, 2 settling, 3 done.

#include "NavController.h"

class NavStrafeController final : public NavController {
public:
    using NavController::NavController;
    int32_t GetKind() const override { return kStrafe; }
    bool IsFinished() const override { return m_phase == 3; }
    bool CanReplan() const override { return m_phase == 0; }
    void OnStart() override { m_phase = 0; }
    void Init(NavPath& path) override;
    void Update(float dt) override;
    int32_t GetPhase() const { return m_phase; }

private:
    void ApplyCorrection();

    QMP::Vector3 m_correction;
    int32_t m_phase = 0;
    QMP::Vector3 m_direction;
};
