#pragma once

// InterestingObject: the character walks up to a grabbable object the
// player is dragging about, to its bar's outer side and square to the bar,
// and grabs it with both hands: the behaviour
// network does the reaching, and once it holds, two joints pin the hands to
// the object. It lets go when the object gets more than a metre from the
// hips, or when the body holding it has fallen (the hands would hold the
// fallen body down at the object), and ends by asking the network to stop
// grabbing or bracing. Both
// joints go as soon as the object does. Until it is done it keeps the soft
// drive off, as the walk to an object's handle does. A second walk to the
// same spot by the bar that ends out of reach of it ends the routine: the
// object stands where the Tumbo cannot get to it.
//
// States: -1 never activated, 0 approach, 1 grab, 2 release, 3 done.

#include "Routine.h"
#include "RoutineSteps.h"

#include <cstdint>

class Routine_InterestingObject final : public Routine {
public:
    static constexpr float kGrabReach = 0.5f;
    static constexpr float kLetGoDistance = 1.0f;
    // How far either side of the grab shape's middle the hands hold it.
    static constexpr float kHandSpread = 0.6f;
    // How far out from the bar's outer side the hips stand to take it, and
    // how far from square to the bar (degrees) the body may face to take it.
    static constexpr float kStandOff = 0.45f;
    static constexpr float kSquareDegrees = 25.0f;
    // A holding body whose pelvis has tipped further than this from upright
    // (degrees) for kDownSeconds has fallen: it lets go of the object.
    static constexpr float kDownDegrees = 60.0f;
    static constexpr float kDownSeconds = 0.5f;
    // The hips move slower than this along the ground (m/s) for the body to
    // take the bar: it takes it standing, not on its way.
    static constexpr float kTakeSpeed = 0.5f;

    explicit Routine_InterestingObject(AIDirector& director) : Routine(director) {}
    ~Routine_InterestingObject() override;

    int32_t GetKind() const override { return RoutineKind::kInterestingObject; }
    int32_t GetState() const override { return m_state; }
    DynamicObject* GetTargetObject() const override { return m_object; }
    void OnObjectRemoved(DynamicObject* object) override;
    void Prepare(const RoutineRequest& request) override { SetObject(request.object); }

    // Keeps the object when it is grabbable now, else none.
    void SetObject(DynamicObject* object);
    bool IsHolding() const { return m_holding; }
    // The hands were tied to the object in this activation.
    bool WasTied() const { return m_tied; }
    bool HasJoints() const { return m_joints[0] != 0 || m_joints[1] != 0; }
    // The handle of the first or the second hand's joint (0: none).
    uint32_t GetJoint(int32_t hand) const { return hand == 0 || hand == 1 ? m_joints[hand] : 0; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;
    void OnStopRequested() override;

private:
    // The point is within the grab's reach horizontally.
    static bool WithinReach(const QMP::Vector3& from, const QMP::Vector3& point);
    // Where the hips stand to take the bar and the way they face there:
    // kStandOff out from the bar on its side away from the object, square to
    // it.
    void StandSpot(const QMP::Vector3& point, const QMP::Vector3& barAxis, QMP::Vector3* spot,
                   QMP::Vector3* facing) const;
    // The body is placed to take the bar at `point`: the hips within reach
    // of it on its outer side, facing it square, or the walk arrived at its
    // spot with the bar in reach.
    bool PlacedToTake(const QMP::Vector3& point, const QMP::Vector3& barAxis) const;
    void GrabStep();
    // Counts the time the pelvis has lain tipped past kDownDegrees; true once
    // that has lasted kDownSeconds.
    bool HasFallen(float dt);
    void AttachHands();
    void ReleaseJoints();

    int32_t m_state = -1;
    bool m_holding = false;
    bool m_tied = false;
    // How long the pelvis has been tipped past kDownDegrees, while holding.
    float m_downTime = 0.0f;
    // The walk arrived at its spot (m_spot) with the grab point within
    // reach of it: the grab goes on from where the character stands.
    bool m_arrivedInReach = false;
    QMP::Vector3 m_spot{0.0f, 0.0f, 0.0f, 1.0f};
    // The hips at the last approach update, and their speed along the
    // ground since the one before (0 until there are two).
    QMP::Vector3 m_lastHips{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_hipsKnown = false;
    float m_hipsSpeed = 0.0f;
    // The walks to the bar that ended out of reach of it.
    RoutineSteps::ShortWalks m_shortWalks;
    DynamicObject* m_object = nullptr;
    uint32_t m_joints[2] = {0, 0};
};
