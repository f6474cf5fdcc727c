#pragma once

// The drags of three training items, each an object drag with a duty of its
// own:
// - PunchBagDragInteraction holds the bag rigidly, moves it smoothly and
//   slowly (40 % of the way to the finger a frame, at most 0.3), keeps it
//   within the depth band 0 to 1 and asks the Tumbo to train on it;
// - TrampolineDragInteraction slides the trampoline over the ground without
//   a joint: its grab point follows the finger on a horizontal plane and the
//   root body is driven by velocity, frictionless while held;
// - DummyDragInteraction sends the Tumbo to the dummy once it was moved.
//
// World coordinates in metres, y up; depth is z. Seconds.

#include "ObjectDragInteraction.h"

class PunchBag;
class Trampoline;

class PunchBagDragInteraction : public ObjectDragInteraction {
public:
    static constexpr float kFollowShare = 0.4f;
    static constexpr float kLargestStep = 0.3f;
    static constexpr float kDepthStep = 0.1f;
    static constexpr float kMinimumHeight = 0.2f;

    // Locks the drag joint, readies the bag for the drag, lifts it at least
    // kMinimumHeight.
    PunchBagDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* bag, const TouchHitRecord& record,
                            InteractionGame::World& game);
    // Cancels the Tumbo's PunchBag routine; a bag still held is released
    // (chain free, resting sleep threshold).
    ~PunchBagDragInteraction() override;

    void Update(float dt) override;
    // Forgets the bag, then the object drag's end; safe to call again.
    void End() override;

    // The bag's next target for the finger point on the bag's depth plane:
    // the follow step, the ground and depth-band rules and, in the punch-bag
    // minigame, the pull towards the Tumbo's depth.
    static Vector4 StepTarget(const Vector4& target, const Vector4& finger, bool fingerOverGround, bool minigame,
                              float expertise, float tumboDepth, float dt);

    PunchBag* bag = nullptr;
};

class TrampolineDragInteraction : public ObjectDragInteraction {
public:
    static constexpr float kMaxSpeed = 25.0f;
    static constexpr float kMaxAcceleration = 25.0f;
    static constexpr float kArrivalDeceleration = 25.0f;
    static constexpr float kSlowDistance = 0.1f;
    static constexpr float kTopSpeed = 10.0f;

    // No joint: a hold on a drag-flagged actor drives it; every drag makes
    // the root actor frictionless until it ends.
    TrampolineDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* trampoline,
                              const TouchHitRecord& record, InteractionGame::World& game);

    // The frictionless material goes; no drop or throw is told.
    void OnTouchEnded() override;
    void GetTargetPosition(Vector4* out) override;
    void Update(float dt) override;
    // Restores the material (once; nothing without a trampoline), then the
    // object drag's end. Safe to call again.
    void End() override;

    // The root body's new velocity (x, z) towards `target` from `position`
    // at velocity `velocity` over dt: arrival at a deceleration of 25,
    // slowing within 0.1, at most 10, changing by at most 25 dt.
    static Vector4 DriveVelocity(const Vector4& target, const Vector4& position, const Vector4& velocity, float dt);
    // The grab point's movement m, scaled to at most 25 per second.
    static Vector4 LimitMovement(const Vector4& m, float dt);

    DynamicObject* trampoline = nullptr;
    bool dragging = false;
    Vector4 previousTouch;
    Vector4 offset;
    Vector4 grabPoint;
    Vector4 driveVelocity;

private:
    void SetRootMaterial(bool frictionless);
};

class DummyDragInteraction : public ObjectDragInteraction {
public:
    DummyDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* dummy, const TouchHitRecord& record,
                         InteractionGame::World& game);
    // The object drag; then, once the hold did not become a placement and
    // outside the Dummy minigame, the Tumbo is asked to train on the dummy.
    void Update(float dt) override;
};

// An animal held by the finger: its AI knows it is touched, and that it was
// moved about.
class AnimalDragInteraction : public ObjectDragInteraction {
public:
    // The squared frame movement (screen fractions) from which the animal
    // counts as moved while touched.
    static constexpr float kMovedSquared = 0.010000001f;

    AnimalDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* animal, const TouchHitRecord& record,
                          InteractionGame::World& game);
    ~AnimalDragInteraction() override;
    void Update(float dt) override;
    // The animal's AI is told the touch is over and the animal is forgotten
    // (it may be on its way out); then the object drag's end.
    void End() override;

    DynamicObject* animal = nullptr;
};
