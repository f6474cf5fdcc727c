/*
 * Decides how the body reacts to the predicted chest hazard: either a shield direction, or brace,
 * impact-speed and dodge outputs together with the support and placement targets.
 * updateHazardResponse asks chooseShield first, and a shield of 1 suppresses the rest. The
 * decision has memory: HazardResponseData keeps the last hazard's object, position and importance,
 * which chooseShield must read before updateHazardResponse replaces them at its end.
 * HazardResponse::update gathers the blocks, taking the shared feedback from the owning hazard
 * management.
 */
#include "QMBipedBehaviours/Hazard/HazardLogic.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Environment/EnvironmentPatch.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

namespace {

bool sameObject(const Environment::Patch& patch, const int32_t (&id)[2])
{
    return patch.objectIdA == id[0] && patch.objectIdB == id[1];
}

// The shield decision of a live hazard: 0 for none, 1 to shield along `dir`.
float chooseShield(HazardResponseData& data, const HazardResponseInputs& inputs,
                   const HazardResponseFeedbackInputs& fb, const HazardManagementFeedbackInputs& hmfb,
                   const MyNetworkData& network, QMP::Vector3& dir)
{
    const Hazard& H = fb.hazard;
    const ShieldParameters& sp = inputs.shieldParameters;
    const float ts = network.timeScale;
    const float ls = network.lengthScale;
    const float t = H.timeToImpact;
    const float halfSpeed = 0.5f * ls / ts;
    const QMP::Vector3& chest = hmfb.chestTM.translation;
    const float mp = H.patch.mass;

    float shield = 0.0f;
    const QMP::Vector3 omega = hmfb.bodyDynamicState.getAngularVelocity();
    if (sp.shieldSpinThreshold * sp.shieldSpinThreshold < omega.magnitudeSquared())
    {
        // Spinning too fast to do anything else.
        shield = 1.0f;
        dir = hmfb.chestTM.yAxis;
    }
    else if (t < ts)
    {
        const QMP::Vector3& pv = H.patch.velocity;
        const QMP::Vector3 boxCentre = (H.patch.boundsMin + H.patch.boundsMax) * 0.5f;
        // A slow patch is faced at the predicted hit; one moving at 0.5 ls/ts or more is faced at
        // the centre of its bounds.
        const QMP::Vector3 d = pv.magnitudeSquared() < halfSpeed * halfSpeed ? H.position - chest : boxCentre - chest;
        dir = unitOr(d);
        shield = 1.0f;
        const QMP::Vector3 vPatch = H.patch.getAveragePointVelocity(H.position, t);
        const float massSum = network.totalMass + mp;
        // The velocity change the body would take if both moved on together after the hit: with a
        // body of 70, a patch of 30 and a relative speed of 10 it is 3. The guard avoids dividing
        // by a zero mass sum.
        const QMP::Vector3 dv = (vPatch - H.trajectory.velocity) * (massSum > 0.0f ? mp / massSum : 0.0f);
        const float s2 = dv.magnitudeSquared();
        const bool slow = s2 <= sp.shieldSpeedThreshold * sp.shieldSpeedThreshold;
        // A hard hit keeps the shield of 1 set above; a softer one is weighed further. With
        // several hazards the change must also stay within halfSpeed, so a fresh decision below
        // then comes out as no shield.
        if (slow && (!fb.multipleHazards || s2 <= halfSpeed * halfSpeed))
        {
            const bool same = sameObject(H.patch, data.lastHazardObjectID);
            // A shield already chosen against this object is held while its time to impact keeps
            // falling.
            if (!(same && data.braceChosen && t < data.braceDecisionTimeToImpact))
            {
                const bool changed = data.lastHazardImportance == 0.0f
                                     || (H.position - data.lastHazardPosition).magnitudeSquared() > ls * ls;
                // Shielding against a soft hit takes a new, fast object about to strike: with ts =
                // 1 and ls = 1, a patch faster than 0.5, less than 0.15 from impact, and a
                // velocity change above 0.5.
                const bool chosen = !same && pv.magnitudeSquared() > halfSpeed * halfSpeed && t < 0.15f * ts
                                    && s2 > halfSpeed * halfSpeed && changed;
                shield = chosen ? 1.0f : 0.0f;
                data.braceChosen = chosen;
            }
        }
    }
    // Something heavier than the body, which the body is moving into.
    if (hmfb.bodyDynamicState.mass < mp
        && sp.shieldDirectionThreshold < hmfb.bodyDynamicState.getVelocity().dot(H.normal))
    {
        // Overrides the decision above, the spin's direction included, and leaves braceChosen as
        // it was.
        shield = 1.0f;
        dir = unitOr(H.position - chest);
    }
    data.braceDecisionTimeToImpact = t;
    return shield;
}

} // namespace

void updateHazardResponse(HazardResponseData& data, const HazardResponseInputs& inputs,
                          const HazardResponseFeedbackInputs& fb, const HazardManagementFeedbackInputs& hmfb,
                          const MyNetworkData& network, HazardResponseOutputs& outputs)
{
    const Hazard& H = fb.hazard;
    const float hImp = fb.hazardImportance;
    const float t = H.timeToImpact;
    const float ts = network.timeScale;
    bool shielding = false;

    if (hImp > 0.0f)
    {
        QMP::Vector3 dir;
        const float shield = inputs.shieldParametersImportance != 0.0f
                                 ? chooseShield(data, inputs, fb, hmfb, network, dir)
                                 : 0.0f;
        if (shield != 0.0f)
        {
            outputs.shieldDirection = dir;
            outputs.shieldDirectionImportance = shield;
        }
        shielding = shield >= 1.0f;
        if (!shielding)
        {
            const QMP::Vector3 vPatch = H.patch.getAveragePointVelocity(H.position, t);
            if (inputs.braceWeight != 0.0f)
            {
                outputs.braceHazard.hazardPosition = H.position;
                outputs.braceHazard.patchVelocity = vPatch;
                outputs.braceHazard.hazardNormal = H.normal;
                outputs.braceHazard.patch = H.patch;
                outputs.braceHazardImportance = inputs.braceWeight;
            }
            const QMP::Vector3 n = unitOr(H.position - H.trajectory.position);
            const float closing = (H.trajectory.velocity - H.patch.getPointVelocity(H.position)).dot(n);
            outputs.impactSpeed = closing > 0.0f ? closing : 0.0f;
            // Falls from 1 at contact to 0.5 at t = 0.4 ts and 0.25 at t = 1.2 ts, so nearer
            // impacts weigh more.
            outputs.impactSpeedImportance = 0.4f * ts / (0.4f * ts + t);
            if (inputs.dodgeWeight != 0.0f)
            {
                DodgeHazard& dodge = outputs.dodgeHazard;
                dodge.position = H.position;
                dodge.velocity = vPatch - hmfb.bodyDynamicState.getVelocity();
                dodge.velocity.w = 0.0f;
                // The dodge weight scales the radius while the importance stays 1: a trajectory
                // radius of 0.4 and a weight of 0.5 give 0.1.
                dodge.radius = 0.5f * H.trajectory.radius * inputs.dodgeWeight;
                dodge.engageFlag = H.glancing ? 1.0f : 0.0f;
                dodge.fadeTime = 0.5f * ts;
                outputs.dodgeHazardImportance = 1.0f;
            }
        }
    }

    // Also reached without a live hazard. While shielding, data.placementImportance keeps its
    // earlier value.
    if (!shielding)
    {
        outputs.supportTarget = fb.supportTarget;
        outputs.supportTargetImportance = fb.supportTargetImportance * inputs.supportTargetWeight;
        data.placementImportance = fb.supportTargetImportance * inputs.placementWeight;
        outputs.placementTarget = fb.supportTarget;
        outputs.placementTargetImportance = data.placementImportance;
    }

    // The position is taken when the object changes and then kept, so chooseShield measures a new
    // hazard's distance from where the previous object was first met. The comparison must come
    // before the ids are replaced.
    if (!sameObject(H.patch, data.lastHazardObjectID))
        data.lastHazardPosition = H.position;
    data.lastHazardObjectID[0] = H.patch.objectIdA;
    data.lastHazardObjectID[1] = H.patch.objectIdB;
    data.lastHazardImportance = hImp;
}

void HazardResponse::update(float, KR::InstanceDebugInterface*)
{
    const HazardManagement* owner = static_cast<const HazardManagement*>(m_owner);
    const MyNetworkData& network = *static_cast<const MyNetwork*>(owner->getOwner())->data();
    updateHazardResponse(*block<kBlockData>(), *block<kBlockInputs>(), *block<kBlockFeedbackInputs>(),
                         *owner->block<kBlockFeedbackInputs>(), network, *block<kBlockOutputs>());
}

} // namespace QMBipedBehaviours
