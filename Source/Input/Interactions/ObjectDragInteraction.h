#pragma once

// The finger dragging a world object: one actor of the object hangs from the
// grab base's kinematic drag actor, which follows the finger in the vertical
// plane at its depth within the object's constraint settings; the camera
// frames the object; the game hears that it was picked up (event 52), dropped
// (54) or thrown (55). A finger held still on the object for more than
// kPlacementHoldTime opens the object's place mode, and a drag of an
// immovable (static) actor becomes a camera pan.
//
// World coordinates in metres, y up; depth is z. Seconds.

#include "GrabInteraction.h"
#include "TouchHitRecord.h"

#include <cstdint>

class DynamicObject;
struct PhysicsActorRecord;

namespace InteractionGame {
class World;
}

class ObjectDragInteraction : public GrabInteraction {
public:
    // The drag joint's linear drive and the "DriveQuat" swing and twist
    // drives (as accelerations).
    static constexpr float kJointStiffness = 2500.0f;
    static constexpr float kJointDamping = 1.0f;
    static constexpr float kRotationStiffness = 1000.0f;
    static constexpr float kRotationDamping = 1.0f;
    // Release speed (m/s) from which a drop counts as a throw, squared.
    static constexpr float kThrowSpeedSquared = 9.0f;
    // Seconds still before the place mode opens; the largest frame movement
    // (screen fractions) that still counts as still.
    static constexpr float kPlacementHoldTime = 0.5f;
    static constexpr float kPlacementStillMovement = 0.004f;
    // Game events.
    static constexpr int32_t kEventGrabbed = 52;
    static constexpr int32_t kEventDropped = 54;
    static constexpr int32_t kEventThrown = 55;

    // Takes the finger over; with a dynamic held actor copies the object's
    // constraint settings and, with createJoint 1, makes the drag joint (its
    // drives, locked axes, nearest locator), then tells the game. A record
    // without an actor, or with a static one, moves nothing. `game` (not
    // owned) outlives the drag and the placement it may become.
    ObjectDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* object, const TouchHitRecord& record,
                          int32_t createJoint, InteractionGame::World& game);
    static ObjectDragInteraction* Construct(const ExtendedTouchEvent& touch, DynamicObject* object,
                                            const TouchHitRecord& record, int32_t createJoint,
                                            InteractionGame::World& game);
    ~ObjectDragInteraction() override;

    // The release: the grab base's flick rule, then dropped or thrown by the
    // held actor's speed. Nothing once ended.
    void OnTouchEnded() override;
    void* GetTargetObject() override { return object; }
    void Update(float dt) override;
    bool HoldsActor(const platform::physics::Actor* actor) override;
    // Releases the joint and forgets the object and its actor; safe to call
    // again.
    void End() override;

    platform::physics::RigidActor* GetDraggedActor() override;
    void GetDraggedVelocity(Vector4* out) override;
    void GetDraggedPosition(Vector4* out) override;
    // The force (its z times 100) as an acceleration on every body.
    void ApplyForce(const Vector4& force) override;

    // The constraint box becomes the object's current world bounds.
    void SetBoundsToObject();
    // Counts a still finger towards the place mode; 1 once the drag has
    // been replaced by a placement.
    int32_t UpdatePlacementHold(float dt);

    // Seconds held still; -1 once cancelled for this drag.
    float placementHoldTime = 0.0f;
    PhysicsActorRecord* heldActorRecord = nullptr;
    DynamicObject* object = nullptr;

    InteractionGame::World& GetGame() const { return m_game; }

protected:
    bool IsHeldStatic() const;
    bool IsHeldDynamic() const;

private:
    InteractionGame::World& m_game;
};
