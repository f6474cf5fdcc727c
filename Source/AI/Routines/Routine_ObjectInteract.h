#pragma once

// ObjectInteract: the character walks to a grabbable object, takes hold of
// it at its nearest grab point and sets it spinning like a roundabout. When
// it has spun long enough and slows, a hand contact ties both hands to the
// object with joints and the character is dragged along, ragdolling, before
// it lets go. Both joints go as soon as the object does.
//
// States: 0 approach, 1 start spin, 2 spinning, 3 dragged, 4 stopping,
// 5 done.

#include "ObjectRoutineWorld.h"
#include "Routine.h"

#include <cstdint>

class Routine_ObjectInteract final : public Routine {
public:
    enum State : int32_t { kApproach = 0, kStartSpin, kSpinning, kDragged, kStopping, kDone };
    // The main network cache's joint sample of the left hand in the spin's start.
    static constexpr int32_t kHandSample = 128;
    // The animation event of a hand pushing the spin along (both values).
    static constexpr int32_t kPushEvent = 68;
    static constexpr float kMaxIdleTime = 5.0f;
    static constexpr float kMaxSpinTime = 25.0f;
    static constexpr float kDragTime = 5.0f;

    // A contact of one of the character's body parts with the object: its
    // limb and part (ObjectRoutineWorld::kLimbEnd for the limb's end).
    struct Contact {
        int32_t limb = 0;
        int32_t part = ObjectRoutineWorld::kLimbEnd;
        // The limb's type: 0 an arm (whose end, the hand, pushes the spin
        // along), 4 no limb.
        int32_t limbType = 0;
        QMP::Vector3 point{0.0f, 0.0f, 0.0f, 1.0f};
    };

    explicit Routine_ObjectInteract(AIDirector& director) : Routine(director) {}
    ~Routine_ObjectInteract() override;

    int32_t GetKind() const override { return RoutineKind::kObjectInteract; }
    int32_t GetState() const override { return m_state; }
    DynamicObject* GetTargetObject() const override { return m_object; }
    void OnObjectRemoved(DynamicObject* object) override;
    void Prepare(const RoutineRequest& request) override { SetObject(request.object); }

    void SetObject(DynamicObject* object) { m_object = object; }
    // The character touched the object while this routine runs; always
    // handled. After the hold time, on the slow spin, the first touch of a
    // hand ties it and the other arm's hand to the object; a hand touching it
    // while the push event plays speeds the spin up.
    bool OnContact(const Contact& contact);

    // The spot in front of the object's grab point nearest the character and
    // the horizontal direction from the object to it (w = 1); false when the
    // object has no grab point.
    bool FindGrabSpot(QMP::Vector3* outSpot, QMP::Vector3* outDirection) const;

    float GetHoldTime() const { return m_holdTime; }
    float GetSpinTime() const { return m_spinTime; }
    bool HasJoints() const { return m_joints[0] != 0 || m_joints[1] != 0; }
    // The handle of the first or the second hand's joint (0: none).
    uint32_t GetJoint(int32_t hand) const { return hand == 0 || hand == 1 ? m_joints[hand] : 0; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;
    void OnStopRequested() override;

private:
    void ReleaseJoints();
    void Spin(float dt);
    void Drag(float dt);

    int32_t m_state = kDone;
    QMP::Vector3 m_destination{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_facing{0.0f, 0.0f, 0.0f, 1.0f};
    DynamicObject* m_object = nullptr;
    float m_holdTime = 3.5f;
    float m_idleTime = 0.0f;
    float m_spinTime = 0.0f;
    float m_dragElapsed = 0.0f;
    uint32_t m_joints[2] = {0, 0};
};
