#pragma once

// Routine_Skating: the character skates on an ice rink. It walks to the
// rink's edge and gets on, glides from corner to corner of the rink's
// rectangle (or to the point the player taps), turning smoothly and slowing
// in turns, plays an occasional variant, and falls when it slides off the
// ice. The skating minigame runs while the routine is active, so a rink
// merely standing in the world leaves the character free to walk.
//
// States: 0 walking to the edge, 1 on the ice without having walked there,
// 2 getting on, 3 skating, 5 done, 6 falling.

#include "Routine.h"
#include "RoutineWorlds.h"
#include "SkatingWorld.h"

#include <cstdint>

class Routine_Skating final : public Routine {
public:
    enum State : int32_t { kWalking = 0, kArriving, kGettingOn, kSkating, kDone = 5, kFalling };
    static constexpr float kGlideHeight = 0.85f;
    static constexpr float kZoneRadius = 0.5f;

    Routine_Skating(AIDirector& director, const RoutineWorlds& worlds) : Routine(director), m_worlds(worlds) {}
    ~Routine_Skating() override;

    // The world it acts in, from its maker's record (null: nothing to act on).
    SkatingWorld* GetWorld() const { return m_worlds.skating; }

    int32_t GetKind() const override { return RoutineKind::kSkating; }
    void OnObjectRemoved(DynamicObject* object) override;
    DynamicObject* GetTargetObject() const override { return m_rink; }
    int32_t GetState() const override { return m_state; }

    void SetRink(DynamicObject* rink) { m_rink = rink; }
    DynamicObject* GetRink() const { return m_rink; }
    bool IsRinkUsable() const;
    // The player's tap on the rink (only while skating).
    void SetTarget(const QMP::Vector3& position);

    const QMP::Vector3& GetGlideTarget() const { return m_glideTarget; }
    const QMP::Vector3& GetGlideLocal() const { return m_glideLocal; }
    const QMP::Vector3& GetApproachTarget() const { return m_approachTarget; }
    void SetStateForTest(int32_t state) { m_state = state; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;
    void BackgroundUpdate(float dt) override;

private:
    const RoutineWorlds& m_worlds;

    QMP::Vector3 ToLocal(const QMP::Vector3& world) const;
    QMP::Vector3 ToWorld(const QMP::Vector3& local) const;
    bool InsideIce(const QMP::Vector3& world) const;
    // On the rink's actor with the root over the ice.
    bool StandsOnTheIce() const;
    void ChooseGlideTarget(bool fromPosition);
    void PlaceInterest();
    void WalkStep(float dt);
    void ArriveStep();
    void GetOnStep();
    void SkateStep(float dt);

    DynamicObject* m_rink = nullptr;
    int32_t m_state = kWalking;
    QMP::Vector3 m_approachTarget{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_approachFacing{0.0f, 0.0f, 1.0f, 0.0f};
    QMP::Vector3 m_glideTarget{0.0f, kGlideHeight, 0.0f, 1.0f};
    QMP::Vector3 m_glideLocal{4.0f, kGlideHeight, 1.0f, 1.0f};
    bool m_flipX = false;
    bool m_playerTarget = false;
    float m_variantTimer = 0.0f;
    uint32_t m_destinationInterest = 0;
    bool m_zoneShown = false;
};
