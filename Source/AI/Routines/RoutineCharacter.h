#pragma once

// RoutineCharacter: the player character as the Idle and Recovery routines
// read and steer it (its place, joints, network flags, requests and control
// parameters, the ground under it, the body's impulses); what they ask of
// the game above them is their director's RoutineGame.
//
// The program's character is the director's Tumbo; tests put their own in
// place with SetOverride. Without a Tumbo (and no override) the character
// stands still at the origin, answers union flags through the director's
// senses and ignores what it is told.

#include "QMP/Quat.h"
#include "RoutineGame.h"
#include "QMP/Vector3.h"

#include <cstdint>
#include <memory>

class AIDirector;
class Tumbo;

class RoutineCharacter {
public:
    virtual ~RoutineCharacter() = default;

    // The root's position (w = 1) and its horizontal forward direction.
    virtual QMP::Vector3 GetPosition() const = 0;
    virtual QMP::Vector3 GetForward() const = 0;
    // A joint tracker's (Tumbo::TrackerIndex) position and velocity.
    virtual QMP::Vector3 GetJointPosition(int32_t tracker) const = 0;
    virtual QMP::Vector3 GetJointVelocity(int32_t tracker) const = 0;
    virtual QMP::Quat GetJointOrientation(int32_t tracker) const = 0;
    // The flag (AnimationStateFlag) in a flag set (AnimNetworkInstance::FlagSet).
    virtual bool HasFlag(uint32_t set, uint32_t flag) const = 0;
    virtual void SendRequest(const char* name, bool set) = 0;
    virtual void SetControlParameter(const char* name, float value) = 0;
    virtual float GetControlParameter(const char* name) const = 0;
    virtual void SetControlParameterVector(const char* name, const QMP::Vector3& value) = 0;
    virtual QMP::Vector3 GetControlParameterVector(const char* name) const = 0;
    // Makes `state` the target of the state machine `machine` (both node
    // names), its request conditions cleared.
    virtual void SetStateMachineTarget(const char* machine, const char* state) = 0;

    // The character stands on a physics shape; the object owning that
    // shape's actor is climbable.
    virtual bool StandsOnShape() const = 0;
    virtual bool StandsOnClimbable() const = 0;
    // A ray straight down from `from`, at most `length`, that sees neither
    // the character's capsule nor its body; the distance of the hit.
    // `groupBit` non-zero: only shapes whose simulation filter has that bit.
    virtual bool CastDown(const QMP::Vector3& from, float length, float* outDistance, uint32_t groupBit = 0) const = 0;
    // The same for moving bodies only (something lying under the character).
    virtual bool CastDownOnBody(const QMP::Vector3& from, float length) const = 0;
    // The scene's vertical gravity (negative), m/s².
    virtual float GetGravityY() const = 0;
    // The scene's kinetic energy near the character (the radar's).
    virtual float GetSceneKineticEnergy() const = 0;
    // The body's centre-of-mass velocity.
    virtual QMP::Vector3 GetCentreOfMassVelocity() const = 0;
    // A consumable effect's (Tumbo::ConsumableEffect index) time left.
    virtual float GetEffectTime(int32_t effect) const = 0;
    // A velocity change of every body part.
    virtual void ApplyImpulse(const QMP::Vector3& direction, float magnitude) = 0;

    // A shape near the character: its world bounds' centre and half diagonal.
    struct NearbyShape {
        QMP::Vector3 centre;
        float halfDiagonal = 0.0f;
    };
    // The shapes within `radius` of `centre` that are not the character's
    // own, at most `capacity` of them; their count.
    virtual int32_t FindNearbyShapes(const QMP::Vector3& /*centre*/, float /*radius*/, NearbyShape* /*out*/,
                                     int32_t /*capacity*/) const
    {
        return 0;
    }
    // The body's rigid parts are simulated (it lies as a physical body).
    virtual bool HasPhysicalBody() const { return false; }
    // Turns the lying body about a unit axis: an angular acceleration on
    // every rigid part but the arms', weaker as the part already spins; with
    // `pushBack`, each such part is also accelerated along -z.
    virtual void RollBody(const QMP::Vector3& /*axis*/, bool /*pushBack*/) {}
    // Moves the character's root to the point, facing +z, and its body with
    // it as it lies, at rest.
    virtual void PlaceBody(const QMP::Vector3& /*position*/) {}

    // How far the trunk leans from upright, in degrees: the line from the
    // hips to the top of the spine against the vertical (the trunk, not the
    // head: a poke on the head bends the neck far over a body that stands).
    float TrunkTiltDegrees() const;

    // The character of that director, for a routine to keep: its Tumbo, or
    // the still one when it has none.
    static std::unique_ptr<RoutineCharacter> For(AIDirector& director);
    // Tests: every routine sees this one instead of its own (null: its own).
    static void SetOverride(RoutineCharacter* character);
    static RoutineCharacter* GetOverride();
};
