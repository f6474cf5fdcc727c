#pragma once

// The logic of the hazard modules as plain functions over their blocks, so
// that the module entry points only gather the blocks and hand them over:
// the chest impact predictor, the hazard response, the free-fall management
// and apply-impulse.
//
// Notation: ts, ls, ms are MyNetworkData's time, length and mass scales;
// `hmfb` is the hazard management's feedback inputs (the chest and pelvis
// transforms, the body's dynamic state, the chest's motion and the support
// amount) that the predictor, the response and the free fall all read.


#include "QMBipedBehaviours/Environment/EnvironmentPatch.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
namespace SR {
class Body;
class RigPhysicsAccess;
} // namespace SR

namespace QMBipedBehaviours {

// --- chest impact predictor ------------------------------------------------

void startImpactPredictor(ImpactPredictorData& data);
// Whether the predictor weighs a patch: always while the protect interface
// gives no collision filter, and for an object not registered with the
// runtime; otherwise only when the scene's simulation filter would let the
// character collide with the object.
bool isImpactCandidate(const Environment::Patch& patch, const ImpactPredictorInputs& inputs);
// The chest's predicted path, the most hazardous hit on the nearest patches
// (two passes: the narrow sphere, then the wide one unless the first found a
// head-on hit), several simultaneous hazards, and a support target on the
// nearest patch.
void feedbackImpactPredictor(ImpactPredictorData& data, const ImpactPredictorInputs& inputs,
                             const ImpactPredictorFeedbackInputs& feedbackInputs,
                             const HazardManagementFeedbackInputs& hmfb, float timeHorizon,
                             const MyNetworkData& network, ImpactPredictorFeedbackOutputs& feedbackOutputs);
// Publishes the probe trajectory and, while a hazard is urgent enough, a look
// target for the eyes.
void updateImpactPredictor(ImpactPredictorData& data, const ImpactPredictorInputs& inputs,
                           const ImpactPredictorFeedbackInputs& feedbackInputs,
                           const HazardManagementFeedbackInputs& hmfb, const MyNetworkData& network,
                           ImpactPredictorOutputs& outputs, float dt);

// --- hazard response -------------------------------------------------------

// Shield, or brace and dodge, against the predicted hazard; the support and
// placement targets pass on whenever no shield is chosen.
void updateHazardResponse(HazardResponseData& data, const HazardResponseInputs& inputs,
                          const HazardResponseFeedbackInputs& feedbackInputs,
                          const HazardManagementFeedbackInputs& hmfb, const MyNetworkData& network,
                          HazardResponseOutputs& outputs);

// --- free-fall management --------------------------------------------------

void startFreeFallManagement(FreeFallManagementData& data);
// Whether the body falls, and within the fall's window the turn of the body
// that brings the chosen body axes onto the chosen directions.
void updateFreeFallManagement(FreeFallManagementData& data, const FreeFallManagementInputs& inputs,
                              const FreeFallManagementFeedbackInputs& feedbackInputs,
                              const HazardManagementFeedbackInputs& hmfb, const MyNetworkData& network,
                              FreeFallManagementOutputs& outputs, float dt);
void feedbackFreeFallManagement(const FreeFallManagementData& data, FreeFallManagementFeedbackOutputs& feedbackOutputs);

// --- environment awareness -------------------------------------------------

// The acceleration soft limit: with A = 20 ls / ts^2, a passes up to A,
// shrinks above it and is zero from 2A. True when it changed a.
bool softLimitAcceleration(QMP::Vector3& a, const MyNetworkData& network);
// One feedback step of an object's track: a new track (zero acceleration)
// when `old` is null or tracks another object; otherwise the acceleration
// from the change of velocity, cut by the soft limit (which restarts the
// count), the smaller of the last two raw accelerations, smoothed from the
// third step on, and a fall along gravity taken at once.
void trackObject(ObjectTrack& track, const ObjectTrack* old, const QMP::Vector3& velocity,
                 const QMP::Vector3& angularVelocity, const int32_t (&shapeId)[2], const MyNetworkData& network,
                 float dt);
// What a track reads of a sensed object: its motion, the object and its
// place in the previous step's list (16 or more, or negative: not listed).
struct SensedMotion
{
    QMP::Vector3 velocity;
    QMP::Vector3 angularVelocity;
    int32_t shapeId[2] = {-1, -1};
    int32_t previousIndex = -1;
};
// Rebuilds the tracks of the listed objects in list order, each from the
// track at its previous place (read before any is replaced).
void trackObjects(ObjectTrack (&tracks)[16], const SensedMotion* objects, int32_t numObjects,
                  const MyNetworkData& network, float dt);
// The sweep path of a sphere on `trajectory` relative to a patch moving with
// `patchVelocity` and `patchAcceleration`, between t0 and t1: one segment,
// or two through the point of largest deviation when the chord strays more
// than the radius from the curve.
ProbePath makeProbePath(const ProbeTrajectory& trajectory, const QMP::Vector3& patchVelocity,
                        const QMP::Vector3& patchAcceleration, const int32_t (&objectID)[2], int32_t requestIndex,
                        float t0, float t1);

// A set of at most three patches, their copies in their objects' frames and
// the cyclic index of the slot the next new patch overwrites once all three
// are in use. Counts and indices read back from a stored state are kept
// within the three slots.
struct PatchSetView
{
    Environment::Patch* patches;      // three
    Environment::StoredPatch* local;  // three
    int32_t& numPatches;
    int32_t& writeIndex;
};
// Folds a new patch into the set: the first patch of the same piece takes
// its bounds, object and geometry (keeping its own motion) when
// `updateMatched` or when it is a type-6 patch, and is otherwise left alone;
// a patch of no piece held is appended, or overwrites the cyclic slot.
void mergePatch(const PatchSetView& set, const Environment::Patch& fresh, const Environment::StoredPatch& freshLocal,
                bool updateMatched);
// Patch j's object is no longer sensed: the patch is carried on by its own
// motion and marked excluded, and forgotten (the last patch moving into its
// slot) once the eyes focus within `focusRange` of it.
void carryStrayPatch(const PatchSetView& set, int32_t j, const QMP::Vector3& focus, float focusRange, float dt);

// --- apply impulse ---------------------------------------------------------

// The impulses and forces of the inputs onto the body's rig parts through
// `access`. Requests naming a limb or part the body lacks are ignored; parts
// whose actor is not a rigid body get nothing.
void applyImpulses(const ApplyImpulseInputs& inputs, SR::Body& body, const MyNetworkData& network,
                   const SR::RigPhysicsAccess& access);

} // namespace QMBipedBehaviours
