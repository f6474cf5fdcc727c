#pragma once

// What the objects and managers above the world ask of one physics body, in
// the game's own small records: its pose, its velocities, whether gravity
// pulls it, its damping and the gravity of the scene it is in. Positions are
// world metres, rotations unit quaternions (x, y, z, w), velocities m/s and
// rad/s in world space.
//
// Every call takes the actor as an optional pointer: a null actor, or one
// that is not a dynamic body where the call says so, changes nothing and
// answers false. Main thread, while the scene does not step.

#include <cstdint>
#include <span>

namespace platform::physics {
class Actor;
class RigidActor;
class RigidDynamic;
} // namespace platform::physics

namespace BodyMotion {

// The actor as the physics' base record, which contacts and hits name
// (null for null).
const platform::physics::Actor* AsActor(const platform::physics::RigidActor* actor);

// A dynamic body as the actor it is (null for null), for callers that hold
// it as a dynamic one.
platform::physics::RigidActor* ActorOf(platform::physics::RigidDynamic* body);
const platform::physics::RigidActor* ActorOf(const platform::physics::RigidDynamic* body);

// The actor as a dynamic body; null when it is none.
platform::physics::RigidDynamic* DynamicOf(platform::physics::RigidActor* actor);

// Whether the actor is a dynamic body (neither static nor absent).
bool IsDynamic(const platform::physics::RigidActor* actor);

// The actor's global pose, of any kind of actor; outputs untouched when
// false.
bool GetPose(const platform::physics::RigidActor* actor, float outPosition[3], float outRotation[4]);
bool GetPose(const platform::physics::RigidDynamic* body, float outPosition[3], float outRotation[4]);
// Moves the actor (any kind) there at once, no sweep; wakes it when asked.
bool SetPose(platform::physics::RigidActor* actor, const float position[3], const float rotation[4],
             bool wake = true);
// As SetPose, for a caller that holds the body as a dynamic one.
bool SetDynamicPose(platform::physics::RigidDynamic* body, const float position[3], const float rotation[4],
                    bool wake = true);
// Where a kinematic body is to be at the end of the next step.
bool SetKinematicTarget(platform::physics::RigidDynamic* body, const float position[3], const float rotation[4]);

// Any body that moves: a dynamic body or an articulation's link (not a
// static actor).
bool IsBody(const platform::physics::RigidActor* actor);
bool GetBodyLinearVelocity(const platform::physics::RigidActor* actor, float out[3]);
bool GetBodyAngularVelocity(const platform::physics::RigidActor* actor, float out[3]);
// How a push is given: a force (N, N m) or an acceleration (m/s^2,
// rad/s^2, mass ignored) over the next step, an impulse (N s) or a velocity
// change (m/s, mass ignored) at it.
enum class Push : uint8_t { Force, Impulse, VelocityChange, Acceleration };
// A push at a world point, waking the body.
bool AddForceAtPoint(platform::physics::RigidActor* actor, const float force[3], const float point[3],
                     Push mode = Push::Force);
// A push through the centre of mass, or a turning one, waking the body.
bool AddForce(platform::physics::RigidActor* actor, const float force[3], Push mode);
bool AddTorque(platform::physics::RigidActor* actor, const float torque[3], Push mode);
// Whether the actor is a link of an articulation.
bool IsLink(const platform::physics::RigidActor* actor);
// Every link of the articulation the link belongs to, in its order, at most
// out.size(): how many were written (0 for an actor that is no link).
uint32_t ArticulationLinksOf(const platform::physics::RigidActor* link,
                             std::span<platform::physics::RigidActor*> out);
// The body's mass (kg); 0 for a static actor or none.
float GetMass(const platform::physics::RigidActor* actor);
// Dynamic bodies: kinematic or simulated; the mass (kg) with the inertia
// its shapes give; the inertia about the principal axes (kg m^2).
bool SetKinematic(platform::physics::RigidActor* actor, bool kinematic);
bool SetMass(platform::physics::RigidActor* actor, float mass);
bool SetMassSpaceInertia(platform::physics::RigidActor* actor, const float inertia[3]);

// Dynamic bodies only.
bool SetGravity(platform::physics::RigidActor* actor, bool on);
bool GetLinearVelocity(const platform::physics::RigidActor* actor, float out[3]);
bool SetLinearVelocity(platform::physics::RigidActor* actor, const float velocity[3], bool wake = true);
bool GetAngularVelocity(const platform::physics::RigidActor* actor, float out[3]);
bool SetAngularVelocity(platform::physics::RigidActor* actor, const float velocity[3], bool wake = true);
// The spin the solver never lets the body exceed, rad/s.
bool SetMaxAngularVelocity(platform::physics::RigidActor* actor, float limit);
// Linear and angular damping, 1/s (0: none).
bool SetDamping(platform::physics::RigidActor* actor, float linear, float angular);
bool SetLinearDamping(platform::physics::RigidActor* actor, float linear);
bool SetAngularDamping(platform::physics::RigidActor* actor, float angular);
// 0 for an actor that is not a dynamic body.
float GetLinearDamping(const platform::physics::RigidActor* actor);
float GetAngularDamping(const platform::physics::RigidActor* actor);
// The mass-normalised kinetic energy below which the body may sleep.
bool SetSleepThreshold(platform::physics::RigidActor* actor, float threshold);
bool WakeUp(platform::physics::RigidActor* actor);
// Whether the body is a kinematic dynamic body.
bool IsKinematic(const platform::physics::RigidActor* actor);
// The body's centre of mass in the world; false, out untouched, for a
// static actor or none.
bool GetMassCentre(const platform::physics::RigidActor* actor, float out[3]);
// The box round the actor's shapes in the world, static or not; false, out
// untouched, for none.
bool GetWorldBounds(const platform::physics::RigidActor* actor, float outMin[3], float outMax[3]);
// Adds a linear and then an angular acceleration (m/s^2, rad/s^2) to the
// body for the next step.
bool Accelerate(platform::physics::RigidActor* actor, const float linear[3], const float angular[3]);
// Whether the dynamic body sleeps (false for any other actor).
bool IsAsleep(const platform::physics::RigidActor* actor);
// The dynamic body's mass and inertia recomputed from its shapes at one
// density (kg/m^3); false, nothing changed, for another actor.
bool SetMassFromDensity(platform::physics::RigidActor* actor, float density);
// The vertical gravity of the body's scene, m/s^2; `fallback` for a body
// outside a scene (and for any actor that is not a dynamic body).
float SceneGravityY(const platform::physics::RigidActor* actor, float fallback);

} // namespace BodyMotion
