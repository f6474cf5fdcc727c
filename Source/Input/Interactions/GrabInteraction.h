#pragma once

// The base of every interaction in which a finger holds and drags a physical
// body. A grab never moves the held body itself: it makes a small kinematic
// drag actor at the grab point, joins it to the body with a D6 joint whose
// linear drives pull the grab point towards it (as accelerations, whatever
// the body's mass), and moves the drag actor every frame from the finger's
// screen position. It also owns what all drags share: the nearby hotspot the
// held thing is drawn to with a bounded-acceleration depth easing, the ground
// distance and obstacle stop against static scenery, and the release rule
// that turns an upward flick into a push towards negative z.
//
// World coordinates in metres, y up; "depth" is z. Seconds.

#include "Interaction.h"
#include "Camera/CameraFrameTarget.h"
#include "PhysicsValues.h"

#include <cstdint>

class Hotspot;
class HotspotsContainer;

namespace platform::physics {
class D6Joint;
class RigidActor;
class RigidDynamic;
class Scene;
} // namespace platform::physics

class GrabInteraction : public Interaction {
public:
    // Depth easing: acceleration (m/s²) and the speed cap (m/s).
    static constexpr float kDepthAcceleration = 3.5f;
    static constexpr float kDepthSpeedLimit = 10.0f;
    // The drag target never goes below this height.
    static constexpr float kMinimumTargetHeight = 0.1f;
    // GetGroundDistance's answer when nothing is below within kGroundCastLength.
    static constexpr float kNoGround = 9999.9f;
    static constexpr float kGroundCastLength = 50.0f;
    // The drag actor's sphere radius.
    static constexpr float kDragActorRadius = 0.1f;

    // Interaction construction; no drag actor, joint or hotspot; depth speed 0.
    // The drag reads the finger's ray, the ground under it and the eye from
    // `camera` (not owned), which outlives the grab.
    GrabInteraction(const ExtendedTouchEvent& touch, InteractionCamera::View& camera);
    // Releases the joint, then the drag actor; the frame-target record leaves
    // whatever lists hold it.
    ~GrabInteraction() override;

    // The release rule: only while active, an upward, mostly vertical flick
    // (v.y > 0 and |v.y| > |v.x|) applies (0, 0, -(1 - |v.x| / |v.y|) v.y - v.z).
    void OnTouchEnded() override;
    // The drag actor's position (w = 0); nothing without one.
    void GetTargetPosition(Vector4* out) override;
    // The default drag: hotspot, finger ray in the plane of constant depth,
    // depth easing or scenery depth, constraints, then the drag actor's pose.
    void Update(float dt) override;
    // Releases the joint and the drag actor (each once).
    void End() override;

    // Nothing while the finger did not move this frame; otherwise the nearest
    // fitting hotspot to the dragged position (in `container`, or over every
    // container without one) becomes current.
    virtual void UpdateHotspot(float range, uint32_t typeMask, const HotspotsContainer* container,
                               const HotspotsContainer* excluded, uint32_t exclusionFlags);
    virtual platform::physics::RigidActor* GetDraggedActor() = 0;
    // World velocity of what is dragged (w = 0).
    virtual void GetDraggedVelocity(Vector4* out) = 0;
    virtual void GetDraggedPosition(Vector4* out) = 0;
    virtual void ApplyForce(const Vector4& force) = 0;
    // Makes the kinematic drag actor at `grabPoint` and the D6 joint that
    // pulls that point of `held` towards it (stiffness and damping as
    // accelerations). False, with nothing made, without a physics scene or a
    // body.
    virtual bool CreateJoint(platform::physics::RigidActor* held, float stiffness, float damping,
                             const PhysicsVec3& grabPoint);
    virtual bool GetTargetPose(PhysicsTransform* out);
    // Teleports the drag actor (it is moved by its pose, not a target).
    virtual void SetTargetPose(const PhysicsTransform& pose);
    // A different hotspot resets the depth speed.
    virtual void SetHotspot(Hotspot* hotspot);

    // Draws `depth` towards the current hotspot's z with acceleration 3.5,
    // capped at 10 towards it, braking so as not to overshoot. Callers call it
    // only with a current hotspot.
    void EaseDepthToHotspot(float dt, float& depth);
    // Height of `point` above the static scenery below it; kNoGround when
    // nothing is below within kGroundCastLength or there is no scene.
    float GetGroundDistance(const PhysicsVec3& point) const;
    // Pulls the target back to 0.05 in front of static scenery between the
    // drag actor and it.
    void StopAtObstacle(PhysicsTransform& target) const;

    platform::physics::RigidDynamic* dragActor = nullptr;
    platform::physics::D6Joint* dragJoint = nullptr;
    Hotspot* currentHotspot = nullptr;
    float depthSpeed = 0.0f;
    // Lets a grab make the camera frame what it holds (AddFrameTarget);
    // leaves the framer's lists when the grab goes.
    CameraFrameTargetRecord frameTarget;

protected:
    static platform::physics::Scene* GetScene();
    void ReleaseJoint();
    // The main camera the grab was made with.
    InteractionCamera::View& GetCamera() const { return m_camera; }

private:
    InteractionCamera::View& m_camera;
};
