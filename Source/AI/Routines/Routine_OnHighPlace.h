#pragma once

// OnHighPlace: the character stands on top of something (a crate, a
// climbing frame, anything high or climbable; Idle hands over). It rests
// there; a tapped spot or object turns it toward the target, walks it to
// the edge of what it stands on and sends it off with a forward flip; a tap
// on the thing it stands on walks it there along the object's hotspots. A
// marker circle shows where it is heading.
//
// Six sub-states run through the routine's own state manager: 0 rest,
// 1 walk to the edge, 2 move to (held, never queued here), 3 jump, 4 turn
// towards, 5 follow hotspots. The jump never completes: after the flip the
// routine stays until it is asked to stop or the object it stood on goes.

#include "RoutineState.h"
#include "Routine.h"

#include "QMP/Vector3.h"

#include <cstdint>
#include <vector>

class OnHighPlaceState_Rest;

class Routine_OnHighPlace final : public Routine {
public:
    enum StateIndex : int32_t { kRest = 0, kWalkToEdge, kMoveTo, kJump, kTurnTowards, kFollowHotspots };
    // How long a move request made elsewhere waits for an activation.
    static constexpr float kPendingTargetLife = 3.0f;
    static constexpr float kMarkerRadius = 0.3f;
    static constexpr uint32_t kHotspotMask = 4;
    static constexpr uint32_t kScreenRayFilter = 0x20000;
    static constexpr int32_t kEventTapped = 107;

    explicit Routine_OnHighPlace(AIDirector& director);
    ~Routine_OnHighPlace() override;

    int32_t GetKind() const override { return RoutineKind::kOnHighPlace; }
    const char* GetName() const { return "OnHighPlace"; }
    bool IsFlagged() const override { return true; }
    // Handles a tap while the routine has something queued (below).
    bool HandlesGesture(int32_t gesture) const override;
    void OnObjectRemoved(DynamicObject* object) override;
    void Prepare(const RoutineRequest& request) override;

    // Asks the network for the walk-to-flip stance.
    void Setup();
    // A destination from a move request; carried out on an activation
    // within 3.0 s.
    void SetTarget(const QMP::Vector3& position);
    void HideMarker();
    // The strike notifications: the character's network signalled its strike
    // (kind 0 to the object underfoot), or the character hit another object
    // hard (kind 1 to that one).
    void UpdateHeldObject();
    void ReleaseObject(DynamicObject* other);

    // A gesture handled: false when the routine leaves the touch to others.
    bool HandleGesture(int32_t gesture);

    const AIStateManager& GetStates() const { return m_states; }
    AIStateManager& GetStates() { return m_states; }
    DynamicObject* GetStandingObject() const { return m_standingObject; }
    bool HasPendingTarget() const { return m_hasPendingTarget; }
    bool IsMarkerShown() const { return m_markerShown; }
    uint32_t GetDestinationInterest() const { return m_destinationInterest; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;
    void BackgroundUpdate(float dt) override;
    void OnStopRequested() override { SetDone(); }

private:
    friend class OnHighPlaceState_WalkToEdge;
    void GoToPosition(const QMP::Vector3& position);
    void GoToObject(DynamicObject* object);
    // Drops the queue for a turn toward a far point, then a rest.
    void TurnAwayAndRest(const QMP::Vector3& towards);

    AIStateManager m_states;
    DynamicObject* m_standingObject = nullptr;
    bool m_markerShown = false;
    QMP::Vector3 m_pendingTarget{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_hasPendingTarget = false;
    float m_pendingTargetTime = 0.0f;
    bool m_standingObjectRemoved = false;
    uint32_t m_destinationInterest = 0;
};

class OnHighPlaceState_Rest final : public RoutineState {
public:
    OnHighPlaceState_Rest(Routine* routine, Tumbo* character)
        : RoutineState(Routine_OnHighPlace::kRest, routine, character)
    {
    }
    int32_t Enter() override { return 1; }
    int32_t Update(float) override { return 0; }
    int32_t Exit() override { return 1; }
};

class OnHighPlaceState_WalkToEdge final : public RoutineState {
public:
    static constexpr float kForwardRayLength = 10.0f;
    static constexpr float kDownRayLength = 0.3f;
    static constexpr float kStep = 0.01f;
    static constexpr int32_t kMaxSteps = 1000;

    OnHighPlaceState_WalkToEdge(Routine_OnHighPlace* routine, Tumbo* character)
        : RoutineState(Routine_OnHighPlace::kWalkToEdge, routine, character), m_owner(routine)
    {
    }
    // The edge ahead of `start` along the horizontal unit `forward`: a point
    // beyond the first down ray into the world that finds nothing. False
    // without one.
    static bool FindEdge(const ObjectRoutineWorld& world, const QMP::Vector3& start, const QMP::Vector3& forward,
                         QMP::Vector3* outEdge);

    int32_t Enter() override;
    int32_t Update(float dt) override;
    int32_t Exit() override { return 1; }
    const QMP::Vector3& GetEdge() const { return m_edge; }

private:
    Routine_OnHighPlace* m_owner;
    QMP::Vector3 m_edge{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_direction{0.0f, 0.0f, 1.0f, 0.0f};
};

class OnHighPlaceState_Jump final : public RoutineState {
public:
    // The distance a full-length flip covers.
    static constexpr float kFullJump = 2.8f;
    static constexpr float kPushImpulse = 20.0f;

    OnHighPlaceState_Jump(Routine_OnHighPlace* routine, Tumbo* character)
        : RoutineState(Routine_OnHighPlace::kJump, routine, character), m_owner(routine)
    {
    }
    void SetTarget(const QMP::Vector3& target) { m_target = QMP::Vector3(target.x, 0.0f, target.z, target.w); }
    const QMP::Vector3& GetTarget() const { return m_target; }
    float GetJumpDistance() const { return m_jumpDistance; }

    int32_t Enter() override;
    int32_t Update(float dt) override;
    int32_t Exit() override;

private:
    Routine_OnHighPlace* m_owner;
    float m_jumpDistance = -1.0f;
    QMP::Vector3 m_target{0.0f, 0.0f, 0.0f, 1.0f};
};

class OnHighPlaceState_TurnTowards final : public RoutineState {
public:
    static constexpr float kPatience = 2.0f;
    static constexpr float kFacedCosine = 0.999f;

    OnHighPlaceState_TurnTowards(Routine* routine, Tumbo* character)
        : RoutineState(Routine_OnHighPlace::kTurnTowards, routine, character)
    {
    }
    void SetTarget(const QMP::Vector3& target) { m_target = target; }
    const QMP::Vector3& GetTarget() const { return m_target; }
    const QMP::Vector3& GetFacing() const { return m_facing; }
    float GetTimeLeft() const { return m_timeLeft; }

    int32_t Enter() override;
    int32_t Update(float dt) override;
    int32_t Exit() override { return 1; }

private:
    float m_timeLeft = 0.0f;
    QMP::Vector3 m_target{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_start{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_facing{0.0f, 0.0f, 1.0f, 0.0f};
};

class OnHighPlaceState_FollowHotspots final : public RoutineState {
public:
    OnHighPlaceState_FollowHotspots(Routine* routine, Tumbo* character)
        : RoutineState(Routine_OnHighPlace::kFollowHotspots, routine, character)
    {
    }
    void SetPath(const std::vector<QMP::Vector3>& path) { m_positions = path; }
    const std::vector<QMP::Vector3>& GetPath() const { return m_positions; }

    int32_t Enter() override { return 1; }
    int32_t Update(float dt) override;
    int32_t Exit() override { return 1; }

private:
    std::vector<QMP::Vector3> m_positions;
};
