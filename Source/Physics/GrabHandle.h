#pragma once

// The hands the touches hold bodies with: a small kinematic sphere (its
// first filter word 1) that the finger moves, and, for a drag, a D6 joint
// free on all six axes whose drives pull a point of the held body onto the
// sphere. Poses are world metres and unit quaternions (x, y, z, w) in plain
// arrays; the handle and its joint are handed out as the physics' own
// pointers, which only this glue and the body motion calls look into.
//
// Main thread, while the scene does not step.

#include <cstdint>

namespace platform::physics {
class D6Joint;
class RigidActor;
class RigidDynamic;
} // namespace platform::physics

// How a grab's joint pulls: its linear drives on the three axes, and (when
// slerp) a drive that turns the held body to the handle's frame. Stiffness
// and damping are accelerations (1/s^2 and 1/s); the drives have no force
// limit.
struct GrabDrive {
    float stiffness = 0.0f;
    float damping = 0.0f;
    bool slerp = false;
    float slerpStiffness = 0.0f;
    float slerpDamping = 0.0f;
};

// Where a drag's handle and joint sit: the handle's world pose, the joint's
// turn in the handle's frame, and the point of the held body (in the body's
// frame) that the joint pulls.
struct GrabPlacement {
    float position[3] = {};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float handleFrameRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float heldPoint[3] = {};
};

namespace GrabHandles {

// A kinematic sphere of that radius in the default material at the pose,
// in the scene: null, with nothing made, without a scene or material. Undone
// by Release.
platform::physics::RigidDynamic* CreateSphere(const float position[3], const float rotation[4], float radius);

// The placement that grabs `held` at a world point: the handle there, turned
// as the held body's centre-of-mass frame (or as driveRotation when given),
// the joint pulling that point of the body. Each turn is normalised (a
// near-zero one becomes the identity). False without a body.
bool PlaceAtPoint(const platform::physics::RigidActor* held, const float grabPoint[3], const float* driveRotation,
                  GrabPlacement& out);

// Makes the handle sphere at the placement and the driven joint to held.
// False, with nothing made (outputs untouched), without a body, a scene, the
// physics or the default material, or when the joint could not be made.
// Undone by Release.
bool CreateDriven(platform::physics::RigidActor* held, const GrabPlacement& placement, float radius,
                  const GrabDrive& drive, platform::physics::RigidDynamic*& outHandle,
                  platform::physics::D6Joint*& outJoint);

// The handle as the actor it is (null for null).
platform::physics::RigidActor* ActorOf(platform::physics::RigidDynamic* handle);

// Frees the joint, then the handle (each when there), and clears both.
void Release(platform::physics::RigidDynamic*& handle, platform::physics::D6Joint*& joint);

// Where the joint holds the body: its frame's point on the second actor,
// placed by that actor's pose (the point itself without a second actor);
// the second actor's world pose too, when asked. False without a joint.
bool HeldPoint(const platform::physics::D6Joint* joint, float outPoint[3], float outActorPosition[3] = nullptr,
               float outActorRotation[4] = nullptr);

// Joint axes in the order X, Y, Z, twist, swing 1, swing 2.
inline constexpr uint32_t kAxisCount = 6;
// Locks (or frees) one axis of the joint; an axis past the last is ignored.
void SetAxisLocked(platform::physics::D6Joint& joint, uint32_t axis, bool locked);
// Locks all six axes: the held body then moves with the handle.
void LockAllAxes(platform::physics::D6Joint& joint);
// The joint's swing and twist drives both become this drive (force limit
// as given, accelerations as the record says).
void SetAngularDrives(platform::physics::D6Joint& joint, float stiffness, float damping, float forceLimit,
                      bool acceleration);
// The joint's frames: the handle's at its origin, unturned; the held
// body's at the world point given in the body's frame, unturned.
void AttachAt(platform::physics::D6Joint& joint, const platform::physics::RigidActor& held, const float worldPoint[3]);

// A ray straight down from `from` against static shapes whose query word 3
// has a bit of 0x30000 (the ground the grabs settle on): true and the
// distance on a hit within length metres.
bool CastToGround(const float from[3], float length, float& outDistance);

} // namespace GrabHandles
