#pragma once

// Routine_Deflect: the character's side of the deflect training, in which
// balls are fired at it and it blocks or deflects them. It walks to a
// deflect spot, starts the stance, keeps to its spot and facing, keeps the
// skill the minigame lowers with each ball and that grows back over time,
// varies the passive cower, fades the lean and anticipation values and draws
// trails on the limbs of a special deflect.
//
// States: 0 walking to the spot, 1 deflecting, 2 leaving, 3 done.

#include "DeflectRoutineView.h"
#include "DeflectWorld.h"
#include "Routine.h"
#include "RoutineWorlds.h"

#include <cstdint>

class Routine_Deflect final : public Routine, public DeflectRoutineView {
public:
    enum State : int32_t { kWalking = 0, kDeflecting, kLeaving, kDone };
    static constexpr float kSkillRateMin = 0.25f;
    static constexpr float kSkillRateMax = 0.75f;
    static constexpr int32_t kCowerTypes = 6;
    static constexpr int32_t kEventSpecialTrail = 44;
    static constexpr int32_t kEventSpecialMove = 19;
    static constexpr int32_t kSpotTries = 16;

    Routine_Deflect(AIDirector& director, const RoutineWorlds& worlds);
    ~Routine_Deflect() override;

    // The world it acts in, from its maker's record (null: nothing to act on).
    DeflectWorld* GetWorld() const { return m_worlds.deflect; }

    int32_t GetKind() const override { return RoutineKind::kDeflect; }
    void Prepare(const RoutineRequest&) override { Setup(); }
    int32_t GetState() const override { return m_state; }

    // Finds the spot: the character's x on the deflect line, moved along it
    // until the navigation mesh gives 1.0 m of clearance.
    void Setup();
    float GetSkill() const override { return m_skill; }
    void ReduceSkill(float amount) override;
    void GetPosition(float out[4]) const override;
    void ClearUnlockSpecialFlag() override { m_unlockSpecialFlag = false; }
    void SetStandingOffset(float offset) override { m_standingOffset = offset; }
    float GetStandingOffset() const override { return m_standingOffset; }

    const QMP::Vector3& GetSpot() const { return m_spot; }
    float GetSkillRate() const { return m_skillRate; }
    void SetStateForTest(int32_t state) { m_state = state; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;
    void BackgroundUpdate(float dt) override;

private:
    const RoutineWorlds& m_worlds;

    void WalkStep(float dt);
    void DeflectStep(float dt);
    void SpecialTrails();
    void StopTrails();

    int32_t m_state = kWalking;
    QMP::Vector3 m_spot{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_spotFacing{0.0f, 0.0f, 1.0f, 1.0f};
    float m_skill = kMaxSkill;
    float m_skillRate = kSkillRateMin;
    float m_lastAnticipation[2] = {};
    float m_spotZ = 0.0f;
    float m_timeInRoutine = 0.0f;
    float m_competency = 0.0f;
    float m_standingOffset = 0.0f;
    void* m_trails[2] = {};
    int32_t m_trailColour = 1;
    bool m_unlockSpecialFlag = true;
    bool m_specialTypeReported = false;
};
