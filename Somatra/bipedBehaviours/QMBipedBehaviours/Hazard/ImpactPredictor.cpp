/*
 * Sweeps a sphere standing for the chest against up to three nearby patches and turns the most
 * pressing hit into a hazard, a support point to reach for and a look request. The feedback step
 * rebuilds the trajectory, ranks the hits and leaves trajectory, hazard and hazardousness in the
 * module's data block. The update step reads that block, so it works from the latest feedback, and
 * decides whether the hazard deserves a look. Because the hazard persists in the block, looking
 * can go on for a while after the hits stop. Times, lengths and speeds are mostly scaled by the
 * network's time and length scales.
 */
#include "QMBipedBehaviours/Hazard/HazardLogic.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Hazard/ShapeCollisionFilter.h"
#include "QMBipedBehaviours/Environment/EnvironmentAwarenessBlocks.h"
#include "QMBipedBehaviours/Environment/EnvironmentPatch.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include "SR/ContactFeedback.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

using Environment::Patch;

// One sweep hit of the chest's sphere on a patch.
struct Hit
{
    QMP::Vector3 contact;
    QMP::Vector3 normal;
    QMP::Vector3 velocity; // the sphere's velocity relative to the patch at contact
    float time = 0.0f;
    float approachSpeed = 0.0f;
    // Holds the approach speed at contact from the sweep, not the value by which evaluate ranks
    // hits.
    float hazardValue = 0.0f;
    // Index into the patches of the current feedback; -1 until evaluate assigns it, which feedback
    // tests before using it as an index.
    int32_t patch = -1;
};

// Fills the hit only when the sweep succeeds, and leaves the patch index for the caller to set.
bool sweep(const Patch& patch, const ProbeTrajectory& traj, const MyNetworkData& network, Hit& hit)
{
    Environment::SweptSphere sphere;
    sphere.position = traj.position;
    sphere.velocity = traj.velocity;
    sphere.acceleration = traj.acceleration;
    sphere.sphereRadius = traj.radius;
    sphere.horizon = traj.timeHorizon;
    // The search starts at the chest itself: the first point found is the
    // patch point nearest the chest, on the chest's side of the patch. A
    // start far along the closing direction lands beyond the patch, and the
    // far-side point it finds gives a negative gap and no hit, so a box
    // thrown straight at the chest went unseen.
    const QMP::Vector3 direction(0.0f, 0.0f, 0.0f);
    Environment::SweepResult result;
    if (!Environment::sweepSphere(patch, sphere, direction, result, network.timeScale, network.lengthScale, true))
        return false;
    hit.contact = result.contactPoint;
    hit.normal = result.contactNormal;
    hit.velocity = result.relativeVelocity;
    hit.time = result.contactTime;
    hit.approachSpeed = result.approachSpeed;
    hit.hazardValue = result.approachSpeedAtContact;
    return true;
}

// Whether `point` (a patch's nearest point) lies on one of the patch's edges
// rather than inside a face.
bool onEdge(const Patch& patch, const QMP::Vector3& point, float tolerance)
{
    QMP::Vector3 edges[3];
    const int32_t n = patch.getEdgeDirections(edges);
    const QMP::Vector3 offset = point - patch.corner;
    for (int32_t i = 0; i < n; ++i)
    {
        // Subtracting the part along the edge leaves the perpendicular offset from the line
        // through the corner. This relies on edge directions of unit length; the tolerance is a
        // distance, squared to avoid a root.
        const QMP::Vector3 off = offset - edges[i] * offset.dot(edges[i]);
        if (off.magnitudeSquared() <= tolerance * tolerance)
            return true;
    }
    return false;
}

// Carried through both passes of a feedback step, so a hit of the second pass wins only if it at
// least equals the best of the first.
struct Evaluation
{
    float best = 0.0f;
    Hit winner;
    // The earliest two fast hits of the first pass.
    int32_t counted = 0;
    Hit early[2];
};

void evaluate(Evaluation& e, ImpactPredictorData& data, const NearestPatches& patches, int32_t numPatches,
              const ImpactPredictorInputs& inputs, const HazardManagementFeedbackInputs& hmfb,
              const ImpactPredictorFeedbackInputs& fb, const MyNetworkData& network, bool count,
              const bool (&candidate)[3])
{
    const ProbeTrajectory& traj = data.probeTrajectory;
    const float ts = network.timeScale;
    // Keeps the divisions below finite when contact is immediate and the time is zero.
    const float eps = 1e-10f * ts;
    const float bodyMass = hmfb.bodyDynamicState.mass;
    const QMP::Vector3 supportUnit = unitOr(fb.supportDirection);
    const float fastSpeed = 0.5f * network.lengthScale / ts;
    for (int32_t i = 0; i < numPatches; ++i)
    {
        const Patch& patch = patches.patches[i];
        Hit hit;
        if (!candidate[i] || !sweep(patch, traj, network, hit))
            continue;
        hit.patch = i;
        const float t = hit.time;
        float closeness = 1.0f;
        // Weighs the hit by how much of the relative velocity is not the chest's own. A chest at
        // rest gives about 1, while a relative velocity equal to the chest's gives 0.
        if (inputs.ignoreAcceleration)
            closeness = (hit.velocity - traj.velocity).magnitude() / (hit.velocity.magnitude() + 1e-10f);
        if (fb.supportDirectionImportance != 0.0f)
            closeness *= std::clamp((0.7f - supportUnit.dot(hit.normal)) / 0.7f, 0.0f, 1.0f);
        const float ratio = Environment::proximityRatio(patch, hit.contact, traj.position, false);
        const float massSum = bodyMass + patch.mass;
        const float massShare = massSum > 0.0f ? patch.mass / massSum : 0.0f;
        const float value = std::min(1.0f, closeness) * massShare / (eps + t * ratio);
        // The comparison admits equality, so a hit of value zero can still become the winner, and
        // of two equal hits the later one stays.
        if (e.best <= value)
        {
            e.best = value;
            data.hazardousness = std::clamp(traj.timeHorizon / (eps + t), 0.0f, 1.0f) * std::min(1.0f, closeness);
            e.winner = hit;
        }
        if (count)
        {
            const float totalSum = network.totalMass + patch.mass;
            const float share = totalSum > 0.0f ? patch.mass / totalSum : 0.0f;
            // Scales speed by the patch's share of the mass, so light objects must be faster to
            // count. With both scales 1, a patch of 20 against a total mass of 80 has share 0.2
            // and needs a relative speed above 2.5.
            if (hit.velocity.magnitude() * share > fastSpeed)
            {
                if (e.counted == 0)
                    e.early[0] = hit;
                else if (t < e.early[0].time)
                {
                    // The old earliest hit moves to the second slot before being overwritten,
                    // which keeps the pair ordered by time.
                    e.early[1] = e.early[0];
                    e.early[0] = hit;
                }
                else if (e.counted == 1 || t < e.early[1].time)
                    e.early[1] = hit;
                ++e.counted;
            }
        }
    }
}

} // namespace

// Without filter importance every patch qualifies. Feedback uses the result for hazards and
// support targets alike, so a refused patch serves as neither.
bool isImpactCandidate(const Environment::Patch& patch, const ImpactPredictorInputs& inputs)
{
    if (inputs.collisionFilterImportance == 0.0f)
        return true;
    // An object the runtime does not know has no filter data to refuse it.
    const SR::PhysicsObjectID id = SR::PhysicsObjectID(joinShapeId(patch.objectIdA, patch.objectIdB));
    const platform::physics::Shape* shape = SR::getRegisteredActor(id);
    return !shape || passesCollisionFilter(*shape, inputs.collisionFilter);
}

void startImpactPredictor(ImpactPredictorData& data)
{
    // Starts as if the last hazard were long past: look times up to 1 expire at once while there
    // is no hazard, and the first hazard found counts as new and has its patch corner remembered.
    data.timeSinceHazard = 1.0f;
}

// Outputs and their importances are written only when there is something to report. Nothing here
// clears them, so a value from an earlier call stays unless the caller resets it.
void feedbackImpactPredictor(ImpactPredictorData& data, const ImpactPredictorInputs& inputs,
                             const ImpactPredictorFeedbackInputs& fb, const HazardManagementFeedbackInputs& hmfb,
                             float timeHorizon, const MyNetworkData& network,
                             ImpactPredictorFeedbackOutputs& feedbackOutputs)
{
    const float ts = network.timeScale;
    const float ls = network.lengthScale;
    const ProtectParameters& P = inputs.protectParameters;
    ProbeTrajectory& traj = data.probeTrajectory;

    traj.position = hmfb.chestMotion.position;
    traj.velocity = hmfb.chestMotion.velocity;
    traj.acceleration = hmfb.chestMotion.acceleration;
    if (const float a = inputs.ignoreVerticalPredictionAmount; a != 0.0f)
    {
        const QMP::Vector3& up = network.upDirection;
        // An amount of 1 removes the whole vertical part and 0.5 removes half, given an up
        // direction of unit length.
        traj.velocity = traj.velocity - up * (up.dot(traj.velocity) * a);
        traj.acceleration = traj.acceleration - up * (up.dot(traj.acceleration) * a);
    }
    traj.reachDistance = P.reachDistance;
    const float level = 0.5f * ls / (ts * ts);
    // The acceleration level is measured against a squared threshold. With both scales 1 the
    // threshold is 0.25, so a level of 1.25 leaves an excess of 1.
    float accelExcess = std::max(0.0f, hmfb.chestMotion.accelerationLevel - level * level);
    if (inputs.ignoreAcceleration)
    {
        accelExcess = 0.0f;
        traj.acceleration = QMP::Vector3();
    }
    if (fb.supportDirectionImportance != 0.0f)
    {
        const QMP::Vector3& n = fb.supportDirection;
        const float nn = n.magnitudeSquared();
        // Dividing by the squared length lets the support direction have any non-zero length.
        if (nn > 0.0f)
            traj.acceleration = traj.acceleration - n * (n.dot(traj.acceleration) / nn);
    }
    const float size = inputs.probeSizeImportance == 0.0f ? 0.5f * ls : inputs.probeSize;
    traj.radius = 0.5f * size;
    traj.timeHorizon = timeHorizon;

    const NearestPatches& patches = fb.patches;
    // The clamp keeps every later index within the three-entry candidate array.
    const int32_t numPatches = std::clamp(patches.numPatches, 0, 3);
    bool candidate[3] = {};
    for (int32_t i = 0; i < numPatches; ++i)
        candidate[i] = isImpactCandidate(patches.patches[i], inputs);

    Evaluation e;
    data.hazardousness = 0.0f;
    evaluate(e, data, patches, numPatches, inputs, hmfb, fb, network, numPatches >= 2, candidate);
    // Cosine between relative velocity and surface normal: -1 is a head-on hit, 0 a graze.
    const float d = unitOr(e.winner.velocity).dot(e.winner.normal);
    bool secondPass = false;
    // A second sweep at twice the radius runs when the narrow one finds nothing or only a graze.
    // It does not count fast hits, so the early pair still comes from the first pass.
    if (!(data.hazardousness != 0.0f && d < -0.2f))
    {
        secondPass = true;
        traj.radius = size;
        evaluate(e, data, patches, numPatches, inputs, hmfb, fb, network, false, candidate);
    }
    // Whichever pass won, the trajectory stored in the hazard and sent out by update carries the
    // full radius.
    traj.radius = size;

    if (data.hazardousness != 0.0f && e.winner.patch >= 0)
    {
        if (e.counted > 1)
        {
            const QMP::Vector3 a = unitOr(e.early[0].velocity);
            const QMP::Vector3 b = unitOr(e.early[1].velocity);
            const float angle = std::atan2(a.cross(b).magnitude(), a.dot(b));
            // Two hazards are reported only if they come from directions over 45 degrees apart,
            // land more than one length scale apart and nearly coincide. With a time scale of 1,
            // hits at 0.3 and 0.4 qualify, but 0.3 and 0.5 do not.
            if (angle > 0.7853982f && e.early[0].time < 0.5f * ts && e.early[1].time - e.early[0].time < 0.15f * ts
                && (e.early[0].contact - e.early[1].contact).magnitudeSquared() > ls * ls)
            {
                feedbackOutputs.multipleHazards = true;
                feedbackOutputs.multipleHazardsImportance = 1.0f;
            }
        }
        Hazard& Hz = data.hazard;
        const Patch& patch = patches.patches[e.winner.patch];
        Hz.position = e.winner.contact;
        Hz.normal = e.winner.normal;
        Hz.timeToImpact = e.winner.time;
        Hz.approachSpeed = e.winner.approachSpeed;
        Hz.hazardValue = e.winner.hazardValue;
        // Update reads this patch's velocity after the hazard has gone, when the feedback patches
        // may hold something else.
        Hz.patch = patch;
        // Update zeroes the timer while a hazard is live, so the corner is taken when the hazard
        // appears and then stays put.
        if (data.timeSinceHazard > 0.0f)
            data.lastHazardPatchPoint = patch.corner;
        Hz.trajectory = traj;
        // A first-pass hit can be accepted at -0.4 and still be glancing; only directions within
        // about 53 degrees of head-on are not.
        Hz.glancing = secondPass || d > -0.6f;
        Hz.mass = hmfb.chestMotion.mass;
        feedbackOutputs.hazard = Hz;
        feedbackOutputs.hazardImportance = data.hazardousness;
    }

    // Something to hold on to: the nearest patch point within reach, edges
    // of solid patches preferred.
    const float reach2 = P.reachDistance * P.reachDistance;
    float bestScore = 0.0f;
    int32_t supportPatch = -1;
    QMP::Vector3 supportPoint;
    for (int32_t i = 0; i < numPatches; ++i)
    {
        if (!candidate[i])
            continue;
        const Patch& patch = patches.patches[i];
        QMP::Vector3 point;
        Environment::findNearestPointInBounds(patch, point, traj.position, false);
        const float d2 = (point - traj.position).magnitudeSquared();
        if (!(d2 + 1e-10f < reach2))
            continue;
        const float k = (patch.type != Environment::kPatchFixedFace && onEdge(patch, point, 1e-4f * ls)) ? 1.0f : 3.0f;
        // The factor of 3 makes an edge at distance 0.5 score like a face point at about 0.29. If
        // the numerator is zero, no patch beats the starting score and no support target is set.
        const float score = (patch.auxiliaryScalar + accelExcess) / (k * d2);
        if (score > bestScore)
        {
            bestScore = score;
            supportPatch = i;
            supportPoint = point;
        }
    }
    if (supportPatch >= 0)
    {
        const Patch& patch = patches.patches[supportPatch];
        SpatialTarget target(supportPoint, unitOr(traj.position - supportPoint));
        target.velocity = patch.getPointVelocity(supportPoint);
        feedbackOutputs.supportTarget = target;
        const float reachTime = ts * P.supportTargetTime;
        // Compares the distance such an acceleration covers in the reach time with the length
        // scale. A sum of 4 and a reach time of 0.5 give 2 * 0.25 = 0.5 at length scale 1.
        feedbackOutputs.supportTargetImportance =
            std::min(1.0f, std::sqrt(std::max(0.0f, patch.auxiliaryScalar + accelExcess)) * reachTime * reachTime / ls);
    }
}

// The trajectory goes out on every call, before the early returns, which withhold only the look
// request.
void updateImpactPredictor(ImpactPredictorData& data, const ImpactPredictorInputs& inputs,
                           const ImpactPredictorFeedbackInputs& fb, const HazardManagementFeedbackInputs& hmfb,
                           const MyNetworkData& network, ImpactPredictorOutputs& outputs, float dt)
{
    const float ts = network.timeScale;
    const ProtectParameters& P = inputs.protectParameters;
    Hazard& Hz = data.hazard;
    outputs.probeTrajectory = data.probeTrajectory;
    outputs.probeTrajectoryImportance = 1.0f;
    if (P.hazardSensitivity == 0.0f)
        return;

    // The sign of the look time picks the mode and its size the duration: 0.8 follows the object's
    // last velocity for 0.8, while -0.8 stares at the remembered corner for as long.
    if (data.hazardousness == 0.0f)
    {
        // No live hazard: keep looking where the last one was for a while,
        // following its object or at the remembered point.
        if (P.hazardLookTime >= 0.0f)
            Hz.position = Hz.position + Hz.patch.velocity * dt;
        else
            Hz.position = data.lastHazardPatchPoint;
        data.timeSinceHazard += dt;
        if (std::fabs(P.hazardLookTime) <= data.timeSinceHazard)
            return;
    }
    else
        data.timeSinceHazard = 0.0f;

    const float denominator = data.probeTrajectory.radius + Hz.timeToImpact * Hz.approachSpeed;
    if (!(denominator > 0.0f))
        return;
    // Roughly speed over remaining distance. Radius 0.5, time 0.5, speed 3 and sensitivity 1 give
    // 12 / 2 = 6; at speed 0.1 the result is about 0.73 and no look is requested.
    const float urgency = Hz.approachSpeed * 4.0f * P.hazardSensitivity / denominator;
    if (!(urgency > 1.0f))
        return;

    QMP::Vector3 look = Hz.position + unitOr(fb.supportDirection) * (0.15f * network.lengthScale);
    TargetRequest request(look, ts);
    request.urgency = urgency;
    request.requestFactorA = 2.0f;                                   // strength
    request.requestFactorB = 0.25f;                                  // blend
    request.requestFactorC = hmfb.supportAmount > 0.0f ? 1.0f : 0.5f; // weight

    const float r = Hz.trajectory.radius;
    // Without support, a hazard already inside the probe radius around the chest is not looked at.
    if (hmfb.supportAmount <= 0.0f && (Hz.position - data.probeTrajectory.position).magnitudeSquared() < r * r)
        return;
    outputs.hazardLookTarget = request;
    outputs.hazardLookTargetImportance = 1.0f;
}

// ---------------------------------------------------------------------------

void ImpactPredictor::setStartValues()
{
    startImpactPredictor(*block<kBlockData>());
}

// The casts are unchecked, so this module must sit directly inside a HazardManagement that is
// itself owned by a MyNetwork. The chest motion and time horizon come from that owner's blocks.
void ImpactPredictor::feedback(float, KR::InstanceDebugInterface*)
{
    const HazardManagement* owner = static_cast<const HazardManagement*>(m_owner);
    const MyNetworkData& network = *static_cast<const MyNetwork*>(owner->getOwner())->data();
    feedbackImpactPredictor(*block<kBlockData>(), *block<kBlockInputs>(), *block<kBlockFeedbackInputs>(),
                            *owner->block<kBlockFeedbackInputs>(), owner->block<kBlockData>()->timeHorizon, network,
                            *block<kBlockFeedbackOutputs>());
}

void ImpactPredictor::update(float dt, KR::InstanceDebugInterface*)
{
    const HazardManagement* owner = static_cast<const HazardManagement*>(m_owner);
    const MyNetworkData& network = *static_cast<const MyNetwork*>(owner->getOwner())->data();
    updateImpactPredictor(*block<kBlockData>(), *block<kBlockInputs>(), *block<kBlockFeedbackInputs>(),
                          *owner->block<kBlockFeedbackInputs>(), network, *block<kBlockOutputs>(), dt);
}

} // namespace QMBipedBehaviours
