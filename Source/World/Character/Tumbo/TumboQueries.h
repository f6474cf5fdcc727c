#pragma once

// What the systems above the character ask of the Tumbo's body, its network
// and the scene around it, in the game's own types: names for the network's
// nodes and the rig's parts, points and lengths for the rays and the
// overlaps. Every query leaves out the Tumbo's own body (its rig parts'
// simulated actors and its controller capsule).
//
// Main thread, while the scene does not step.

#include "QMP/Vector3.h"

#include <cstdint>
#include <span>

class Tumbo;

namespace platform::physics {
class RigidActor;
class Shape;
} // namespace platform::physics

// A shape an overlap met, by its world bounds.
struct NearbyBounds {
    QMP::Vector3 centre;      // the bounds' centre, world metres (w = 1)
    float halfDiagonal = 0.0f; // half the bounds' diagonal, metres
};

namespace TumboQueries {

// Whether the shape the Tumbo stands on belongs to a climbable object.
bool StandsOnClimbable(const Tumbo& tumbo);

// A ray straight down from `from`, length metres, against static and
// dynamic shapes but the Tumbo's own; with a group bit, shapes whose
// simulation word 0 lacks it are skipped too. True and the hit's distance
// (when outDistance is given) on a hit; false without a scene.
bool CastDown(const Tumbo& tumbo, const QMP::Vector3& from, float length, uint32_t groupBit, float* outDistance);
// As CastDown against dynamic shapes only, with no group bit and the
// capsule not left out.
bool CastDownOnBody(const Tumbo& tumbo, const QMP::Vector3& from, float length);

// A ray from `from` along a unit direction, length metres, against static
// and dynamic shapes but the controller's capsule and the behaviour body's
// limb parts (a null Tumbo leaves nothing out, a shape without an actor is
// never met). True and the hit's distance (when outDistance is given) on a
// hit; false without a scene.
bool CastRay(const Tumbo* tumbo, const QMP::Vector3& from, const QMP::Vector3& direction, float length,
             float* outDistance);

// The static and dynamic shapes but the Tumbo's own within radius of
// centre, at most out.size() (and at most 128) of them: how many were
// written. A full answer still counts what it holds.
int32_t FindNearbyShapes(const Tumbo& tumbo, const QMP::Vector3& centre, float radius, std::span<NearbyBounds> out);

// Whether the Tumbo has a behaviour body with a physics rig.
bool HasPhysicalBody(const Tumbo& tumbo);
// The index of the rig's part of that name; -1 without a rig or such a
// part.
int32_t RigPartIndex(const Tumbo& tumbo, const char* name);

// The behaviour body's physics rig, which the touches hold the Tumbo by:
// whether there is one; the index of its part of that name (-1 without the
// rig or the part); a part's simulated actor (null without); a part's
// position as the rig keeps it (false, out untouched, without the rig or
// the part); the velocity of the rig's centre of mass (zero without a
// rig); and the summed mass (kg) of the parts' simulated bodies (0 without
// a rig).
bool HasBodyRig(const Tumbo& tumbo);
int32_t BodyRigPartIndex(const Tumbo& tumbo, const char* name);
// The index of the rig's part of that name; for a trunk part the rig does
// not have of its own (the generated biped has no "spine_mid"), the nearest
// trunk part it has, looking up the trunk first ("spine_hi" for
// "spine_mid"): a tie or a hold on the Tumbo's middle stays on its trunk.
// -1 without the rig or any such part.
int32_t BodyRigPartOrNearestTrunkIndex(const Tumbo& tumbo, const char* name);
platform::physics::RigidActor* BodyRigPartActor(const Tumbo& tumbo, int32_t index);
bool BodyRigPartPosition(const Tumbo& tumbo, int32_t index, QMP::Vector3& out);
QMP::Vector3 BodyRigCentreOfMassVelocity(const Tumbo& tumbo);
float BodyRigMass(const Tumbo& tumbo);

// How many parts the behaviour body gives a limb; -1 without the body or
// the limb.
int32_t LimbPartCount(const Tumbo& tumbo, int32_t limb);
// The limb kind, limb and part of the behaviour body the shape's actor is a
// simulated part of, or else the kinematic copy of a part that drives a
// keyframed body; kNotRigPart (and the outputs as the body's lookups leave
// them) without the body or for any other actor.
int32_t BodyLimbPartOf(const Tumbo& tumbo, const platform::physics::Shape& shape, int32_t& outLimb,
                       int32_t& outPart);

// The body rig's part index of a limb's part (limb and part as the
// behaviour body numbers them); -1 when the body has no such limb or part.
int32_t LimbRigPartIndex(const Tumbo& tumbo, int32_t limb, int32_t part);

// The ends of the behaviour body's spine limb, where the rig holds its
// root and end parts: false without a rig; true with outFound false when
// the body has no such limb or parts (the positions untouched).
bool BodySpineEnds(const Tumbo& tumbo, bool& outFound, QMP::Vector3& outRoot, QMP::Vector3& outEnd);

// The world position of the named bone of the network's first rig, from
// the last world output; false (out untouched) without a network, its
// output or such a bone.
bool BoneWorldPosition(const Tumbo& tumbo, const char* name, QMP::Vector3& out);

// The named vector control parameter's four floats; zeros when the network
// lacks the name (out is written in any case).
void GetControlParameterVector(const Tumbo& tumbo, const char* name, float out[4]);
// Drops the machine's pending request conditions and sets its target to
// the state; nothing when the network lacks either name.
void ResetStateMachineTarget(Tumbo& tumbo, const char* machine, const char* state);

} // namespace TumboQueries
