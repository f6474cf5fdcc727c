/*
 * Connects the hazard modules, environment awareness, the scene probes and apply-impulse to the
 * blocks they read from. The buildJunctions methods store pointers to source values and their
 * importances as junction edges; the combine methods later follow those edges and fill the
 * module's own blocks. So junctions must be built before anything is combined, and the source
 * blocks must stay at their addresses while the junctions are in use. Data runs from the body
 * frame and the sensed patches through the impact predictor to the hazard response and on to
 * shield management, while free fall leads to apply-impulse.
 */
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Hazard/HazardWirings.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/WiringSupport.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Environment/EnvironmentAwarenessBlocks.h"
#include "QMBipedBehaviours/Environment/SceneProbes.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/Hazard/ShieldBlocks.h"
#include "QMBipedBehaviours/HeadSpine/HeadBlocks.h"
#include "QMBipedBehaviours/HeadSpine/LookBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbSupportBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <cstring>

namespace QMBipedBehaviours {

namespace {

// The same for a plain array, copied as one block of its size.
template <class T, size_t N>
void directRecordInto(const SR::Junction& junction, T (&value)[N], float& importance)
{
    // The importance is passed on even when nothing is copied. At zero the destination keeps its
    // previous contents, so a reader has to look at the importance before it uses the array.
    importance = *junction.edge(0).importance;
    // The byte count comes from the destination, so the edge's source must hold at least that many
    // bytes, and T must be a type that may be copied bytewise.
    if (importance > 0.0f)
        std::memcpy(value, junction.edge(0).data, sizeof(value));
}

} // namespace

void HazardManagementWiring::buildJunctions(SR::Module* module, SR::Module* owner)
{
    // The source is the management's own child: the response's impact speed is lifted into the
    // management's output block by combineOutputs, so the response has to have updated before that
    // runs for the value to be current.
    const HazardResponseOutputs* r = static_cast<HazardManagement*>(module)->hazardResponse()->block<kBlockOutputs>();
    m_impactSpeed = edgeFrom(m_store, &r->impactSpeed, &r->impactSpeedImportance);
    const BodyFrame* frame = static_cast<MyNetwork*>(owner)->bodyFrame();
    const BodyFrameFeedbackInputs* fi = frame->block<kBlockFeedbackInputs>();
    const BodyFrameFeedbackOutputs* fo = frame->block<kBlockFeedbackOutputs>();
    // The two transforms and the dynamic state come from what the body frame is itself given,
    // while the chest motion and support amount below come from its feedback results. The last two
    // are therefore only as fresh as the frame's latest feedback step.
    m_chestTM = edgeFrom(m_store, &fi->chestTM, &fi->chestTMImportance);
    m_pelvisTM = edgeFrom(m_store, &fi->pelvisTM, &fi->pelvisTMImportance);
    m_bodyDynamicState = edgeFrom(m_store, &fi->bodyDynamicState, &fi->bodyDynamicStateImportance);
    m_chestMotion = edgeFrom(m_store, &fo->chestMotion, &fo->chestMotionImportance);
    m_supportAmount = edgeFrom(m_store, &fo->supportAmount, &fo->supportAmountImportance);
}

void HazardManagementWiring::combineFeedbackInputs(SR::Module* module)
{
    // This block is shared: HazardResponse::update reads it through its owner as `hmfb`, so it has
    // to be filled before the children that use it run.
    HazardManagementFeedbackInputs& in = *static_cast<HazardManagement*>(module)->block<kBlockFeedbackInputs>();
    directRecordInto(*m_chestTM, in.chestTM, in.chestTMImportance);
    directRecordInto(*m_pelvisTM, in.pelvisTM, in.pelvisTMImportance);
    directRecordInto(*m_bodyDynamicState, in.bodyDynamicState, in.bodyDynamicStateImportance);
    directRecordInto(*m_chestMotion, in.chestMotion, in.chestMotionImportance);
    combineJunction(*m_supportAmount, CombineMode::directInput, in.supportAmount, in.supportAmountImportance);
}

void HazardManagementWiring::combineOutputs(SR::Module* module)
{
    HazardManagementOutputs& out = *static_cast<HazardManagement*>(module)->block<kBlockOutputs>();
    combineJunction(*m_impactSpeed, CombineMode::directInput, out.impactSpeed, out.impactSpeedImportance);
}

void HazardResponseWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // The owner is the hazard management and the network is one level further up. Wirings of
    // modules directly under the network cast `owner` itself instead. These casts are unchecked,
    // so a module moved to another level needs its wiring changed with it.
    const auto* root = static_cast<const MyNetwork*>(owner->getOwner());
    const ShieldBehaviourInterfaceOutputs* shield = root->shieldBehaviourInterface()->block<kBlockOutputs>();
    const ProtectBehaviourInterfaceOutputs* protect = root->protectBehaviourInterface()->block<kBlockOutputs>();
    // The interface's record and ShieldParameters are different types joined by an untyped
    // pointer. The assertion catches a difference in size but not in field order, so the two
    // layouts have to be changed together.
    static_assert(sizeof(shield->shieldParameters) == sizeof(ShieldParameters));
    m_shieldParameters = edgeFrom(m_store, shield->shieldParameters, &shield->shieldParametersImportance);
    // The protect interface's single values, in its order: supportTargetWeight,
    // dodgeWeight, then the brace and placement weights (its further values
    // 0 and 1).
    m_supportTargetWeight = edgeFrom(m_store, &protect->supportTargetWeight, &protect->singleValuesImportance[4]);
    // Each value must be paired with the importance at its own place in the interface: 4 for the
    // support target, 5 for dodge, 6 for brace and 7 for placement. A shifted index would still
    // compile and let one value's importance stand for another's.
    m_dodgeWeight = edgeFrom(m_store, &protect->dodgeWeight, &protect->singleValuesImportance[5]);
    m_braceWeight = edgeFrom(m_store, &protect->braceWeight, &protect->singleValuesImportance[6]);
    m_placementWeight = edgeFrom(m_store, &protect->placementWeight, &protect->singleValuesImportance[7]);
    const ImpactPredictorFeedbackOutputs* p =
        static_cast<HazardManagement*>(owner)->chestImpactPredictor()->block<kBlockFeedbackOutputs>();
    // The predictor's results arrive as feedback. hazardImportance is the gate of the whole
    // reaction: at zero updateHazardResponse neither shields, braces nor dodges, and just passes
    // on the support target.
    m_hazard = edgeFrom(m_store, &p->hazard, &p->hazardImportance);
    m_supportTarget = edgeFrom(m_store, &p->supportTarget, &p->supportTargetImportance);
    m_multipleHazards = edgeFrom(m_store, &p->multipleHazards, &p->multipleHazardsImportance);
}

void HazardResponseWiring::combineInputs(SR::Module* module)
{
    HazardResponseInputs& in = *static_cast<HazardResponse*>(module)->block<kBlockInputs>();
    directRecordInto(*m_shieldParameters, in.shieldParameters, in.shieldParametersImportance);
    // updateHazardResponse tests and multiplies these four weights themselves and does not look at
    // their importances, unlike the shield parameters, which it uses only when their importance is
    // not zero.
    combineJunction(*m_supportTargetWeight, CombineMode::directInput, in.supportTargetWeight,
                    in.supportTargetWeightImportance);
    combineJunction(*m_dodgeWeight, CombineMode::directInput, in.dodgeWeight, in.dodgeWeightImportance);
    combineJunction(*m_braceWeight, CombineMode::directInput, in.braceWeight, in.braceWeightImportance);
    combineJunction(*m_placementWeight, CombineMode::directInput, in.placementWeight, in.placementWeightImportance);
}

void HazardResponseWiring::combineFeedbackInputs(SR::Module* module)
{
    HazardResponseFeedbackInputs& in = *static_cast<HazardResponse*>(module)->block<kBlockFeedbackInputs>();
    directRecordInto(*m_hazard, in.hazard, in.hazardImportance);
    directRecordInto(*m_supportTarget, in.supportTarget, in.supportTargetImportance);
    combineJunction(*m_multipleHazards, CombineMode::directInput, in.multipleHazards, in.multipleHazardsImportance);
}

void FreeFallManagementWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const auto* root = static_cast<const MyNetwork*>(owner->getOwner());
    const FreeFallBehaviourInterfaceOutputs* ff = root->freeFallBehaviourInterface()->block<kBlockOutputs>();
    m_parameters = edgeFrom(m_store, &ff->freeFallParameters, &ff->freeFallParametersImportance);
    // The largest of the limbs' support amounts. The spine's edge, the fifth,
    // joins when the spine's feedback inputs name its support amount.
    m_supportAmount = m_store.make(4);
    for (int32_t i = 0; i < 2; ++i)
    {
        const LimbSupportFeedbackOutputs* arm = root->arms(i)->support()->block<kBlockFeedbackOutputs>();
        m_supportAmount->setEdge(uint32_t(i), &arm->supportAmount, &arm->supportAmountImportance);
    }
    for (int32_t i = 0; i < 2; ++i)
    {
        const LimbSupportFeedbackOutputs* leg = root->legs(i)->support()->block<kBlockFeedbackOutputs>();
        m_supportAmount->setEdge(uint32_t(2 + i), &leg->supportAmount, &leg->supportAmountImportance);
    }
    const ImpactPredictorFeedbackOutputs* p =
        static_cast<HazardManagement*>(owner)->chestImpactPredictor()->block<kBlockFeedbackOutputs>();
    // The same predictor output that feeds the hazard response, so both modules judge the same
    // hazard.
    m_hazard = edgeFrom(m_store, &p->hazard, &p->hazardImportance);
    const BodyFrameFeedbackInputs* frame = root->bodyFrame()->block<kBlockFeedbackInputs>();
    // Read from the body frame's feedback inputs, not its results, so it does not depend on the
    // frame's own computation.
    m_inContact = edgeFrom(m_store, &frame->anyPartInContact, &frame->anyPartInContactImportance);
}

void FreeFallManagementWiring::combineInputs(SR::Module* module)
{
    FreeFallManagementInputs& in = *static_cast<FreeFallManagement*>(module)->block<kBlockInputs>();
    directRecordInto(*m_parameters, in.freeFallParameters, in.freeFallParametersImportance);
}

void FreeFallManagementWiring::combineFeedbackInputs(SR::Module* module)
{
    FreeFallManagementFeedbackInputs& in = *static_cast<FreeFallManagement*>(module)->block<kBlockFeedbackInputs>();
    // Largest value rather than a blend, so one well-supported limb is enough to report support
    // even when the other three carry nothing.
    combineJunction(*m_supportAmount, CombineMode::largestValue, in.supportAmount, in.supportAmountImportance);
    directRecordInto(*m_hazard, in.hazard, in.hazardImportance);
    combineJunction(*m_inContact, CombineMode::directInput, in.inContact, in.inContactImportance);
}

void ImpactPredictorWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const auto* root = static_cast<const MyNetwork*>(owner->getOwner());
    const ProtectBehaviourInterfaceOutputs* protect = root->protectBehaviourInterface()->block<kBlockOutputs>();
    const HazardAwarenessBehaviourInterfaceOutputs* awareness =
        root->hazardAwarenessBehaviourInterface()->block<kBlockOutputs>();
    // As with the shield parameters, only the sizes are compared; the field order of the two
    // records has to agree by hand.
    static_assert(sizeof(protect->protectParameters) == sizeof(ProtectParameters));
    m_protectParameters = edgeFrom(m_store, protect->protectParameters, &protect->protectParametersImportance);
    // The filter's importance matters as much as its contents: without a filter the predictor
    // weighs every patch, as isImpactCandidate describes.
    m_collisionFilter = edgeFrom(m_store, protect->collisionFilter, &protect->collisionFilterImportance);
    m_ignoreVertical = edgeFrom(m_store, &awareness->ignoreVerticalPredictionAmount,
                                &awareness->ignoreVerticalPredictionAmountImportance);
    m_probeSize = edgeFrom(m_store, &awareness->probeSize, &awareness->probeSizeImportance);
    m_ignoreAcceleration =
        edgeFrom(m_store, &awareness->ignoreAcceleration, &awareness->ignoreAccelerationImportance);
    const EnvironmentAwarenessFeedbackOutputs* e = root->environmentAwareness()->block<kBlockFeedbackOutputs>();
    // Half of a loop: awareness supplies the patches the predictor tests, and the predictor's
    // probe trajectory goes back to awareness as a request. Changing either record affects both
    // modules.
    m_patches = edgeFrom(m_store, &e->nearestPatches, &e->nearestPatchesImportance);
    // The support polygon's offset of the centre of mass: the direction the
    // body would fall.
    const BodyFrameFeedbackOutputs* frame = root->bodyFrame()->block<kBlockFeedbackOutputs>();
    m_supportDirection = edgeFrom(m_store, &frame->comOffsetFromSupport, &frame->comOffsetFromSupportImportance);
}

void ImpactPredictorWiring::combineInputs(SR::Module* module)
{
    ImpactPredictorInputs& in = *static_cast<ImpactPredictor*>(module)->block<kBlockInputs>();
    directRecordInto(*m_protectParameters, in.protectParameters, in.protectParametersImportance);
    directRecordInto(*m_collisionFilter, in.collisionFilter, in.collisionFilterImportance);
    combineJunction(*m_ignoreVertical, CombineMode::directInput, in.ignoreVerticalPredictionAmount,
                    in.ignoreVerticalPredictionAmountImportance);
    combineJunction(*m_probeSize, CombineMode::directInput, in.probeSize, in.probeSizeImportance);
    combineJunction(*m_ignoreAcceleration, CombineMode::directInput, in.ignoreAcceleration,
                    in.ignoreAccelerationImportance);
}

void ImpactPredictorWiring::combineFeedbackInputs(SR::Module* module)
{
    ImpactPredictorFeedbackInputs& in = *static_cast<ImpactPredictor*>(module)->block<kBlockFeedbackInputs>();
    // The patches and the support direction have separate importances, so one can be present
    // without the other.
    directRecordInto(*m_patches, in.patches, in.patchesImportance);
    directRecordInto(*m_supportDirection, in.supportDirection, in.supportDirectionImportance);
}

void ShieldManagementWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // Winner takes all, the shield-action interface's edge second so that it
    // wins a tie.
    const auto* root = static_cast<const MyNetwork*>(owner->getOwner());
    const HazardResponseOutputs* response = static_cast<HazardManagement*>(owner)->hazardResponse()->block<kBlockOutputs>();
    const ShieldBehaviourInterfaceOutputs* shield = root->shieldBehaviourInterface()->block<kBlockOutputs>();
    const ShieldActionBehaviourInterfaceOutputs* action = root->shieldActionBehaviourInterface()->block<kBlockOutputs>();
    // The three junctions are decided separately, so the direction may come from the hazard
    // response while the time limit or the amount comes from the shield-action interface.
    // chooseShield gives its direction an importance of 1, so an action direction needs at least 1
    // to replace it.
    m_direction = m_store.make(2);
    m_direction->setEdge(0, &response->shieldDirection, &response->shieldDirectionImportance);
    m_direction->setEdge(1, &action->shieldDirection, &action->shieldDirectionImportance);
    m_timeLimit = m_store.make(2);
    // Edge 0 is the shield interface here and for the amount, not the hazard response, which
    // supplies nothing but a direction.
    m_timeLimit->setEdge(0, &shield->shieldTimeLimit, &shield->shieldTimeLimitImportance);
    m_timeLimit->setEdge(1, &action->shieldTimeLimit, &action->shieldTimeLimitImportance);
    m_amount = m_store.make(2);
    m_amount->setEdge(0, &shield->shieldAmount, &shield->shieldAmountImportance);
    m_amount->setEdge(1, &action->shieldAmount, &action->shieldAmountImportance);
    const BodyBalanceFeedbackOutputs* balance = root->bodyFrame()->bodyBalance()->block<kBlockFeedbackOutputs>();
    // What the shield's block calls balanceState is filled from the balance module's supportTM, so
    // the two fields must keep matching types.
    m_balanceState = edgeFrom(m_store, &balance->supportTM, &balance->supportTMImportance);
}

void ShieldManagementWiring::combineInputs(SR::Module* module)
{
    ShieldManagementInputs& in = *static_cast<ShieldManagement*>(module)->block<kBlockInputs>();
    combineJunction(*m_direction, CombineMode::winnerTakesAll, in.shieldDirection, in.shieldDirectionImportance);
    combineJunction(*m_timeLimit, CombineMode::winnerTakesAll, in.shieldTimeLimit, in.shieldTimeLimitImportance);
    combineJunction(*m_amount, CombineMode::winnerTakesAll, in.shieldAmount, in.shieldAmountImportance);
}

void ShieldManagementWiring::combineFeedbackInputs(SR::Module* module)
{
    ShieldManagementFeedbackInputs& in = *static_cast<ShieldManagement*>(module)->block<kBlockFeedbackInputs>();
    combineJunction(*m_balanceState, CombineMode::directInput, in.balanceState, in.balanceStateImportance);
}

void ApplyImpulseWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // Free fall is a child of the hazard management, which sits beside apply-impulse under the
    // network. Its update has to come before these inputs are combined for the forces to act in
    // the same step.
    const FreeFallManagementOutputs* f =
        static_cast<MyNetwork*>(owner)->hazardManagement()->freeFallManagement()->block<kBlockOutputs>();
    m_pelvisForce = edgeFrom(m_store, &f->pelvisForce, &f->pelvisForceImportance);
    m_chestForce = edgeFrom(m_store, &f->chestForce, &f->chestForceImportance);
    m_bodyForce = edgeFrom(m_store, &f->bodyForce, &f->bodyForceImportance);
}

void ApplyImpulseWiring::combineInputs(SR::Module* module)
{
    ApplyImpulseInputs& in = *static_cast<ApplyImpulse*>(module)->block<kBlockInputs>();
    // Each force keeps its own importance, so free fall can drive the pelvis, the chest or the
    // whole body independently.
    directRecordInto(*m_pelvisForce, in.pelvisForce, in.pelvisForceImportance);
    directRecordInto(*m_chestForce, in.chestForce, in.chestForceImportance);
    directRecordInto(*m_bodyForce, in.bodyForce, in.bodyForceImportance);
}

void EnvironmentAwarenessWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const ObserveBehaviourInterfaceOutputs* observe =
        static_cast<MyNetwork*>(owner)->observeBehaviourInterface()->block<kBlockOutputs>();
    // The interface's seventeen words; its record is padded to 80 bytes.
    static_assert(sizeof(EnvironmentAwarenessInputs::observeParameters) <= sizeof(observe->observeParameters));
    m_observeParameters = edgeFrom(m_store, &observe->observeParameters, &observe->observeParametersImportance);
    const ImpactPredictorOutputs* p =
        static_cast<MyNetwork*>(owner)->hazardManagement()->chestImpactPredictor()->block<kBlockOutputs>();
    // The other half of the loop with the impact predictor: the path it publishes becomes a
    // request for patches to be sensed along it.
    m_trajectoryRequest = edgeFrom(m_store, &p->probeTrajectory, &p->probeTrajectoryImportance);
    const HeadEyesFeedbackOutputs* eyes =
        static_cast<MyNetwork*>(owner)->heads(0)->eyes()->block<kBlockFeedbackOutputs>();
    // Focus position and range are taken from the first head's eyes as feedback, whereas the scene
    // probes below use the same eyes' outputs. The two wirings therefore read different blocks
    // despite the matching field names.
    m_eyesFocus = edgeFrom(m_store, &eyes->focusPosition, &eyes->focusPositionImportance);
    m_eyesFocusRange = edgeFrom(m_store, &eyes->focusRange, &eyes->focusRangeImportance);
    const SceneProbesFeedbackOutputs* probes =
        static_cast<MyNetwork*>(owner)->sceneProbes()->block<kBlockFeedbackOutputs>();
    m_probesReady = edgeFrom(m_store, &probes->probesUpdated, &probes->probesUpdatedImportance);
}

void EnvironmentAwarenessWiring::combineInputs(SR::Module* module)
{
    EnvironmentAwarenessInputs& in = *static_cast<EnvironmentAwareness*>(module)->block<kBlockInputs>();
    // The predictor's request takes slot 0, and its importance goes to the same index of the
    // parallel array. This wiring writes no other slot.
    directRecordInto(*m_trajectoryRequest, in.trajectoryRequests[0], in.trajectoryRequestsImportance[0]);
    directRecordInto(*m_observeParameters, in.observeParameters, in.observeParametersImportance);
}

void EnvironmentAwarenessWiring::combineFeedbackInputs(SR::Module* module)
{
    EnvironmentAwarenessFeedbackInputs& fb = *static_cast<EnvironmentAwareness*>(module)->block<kBlockFeedbackInputs>();
    directRecordInto(*m_eyesFocus, fb.eyesFocus, fb.eyesFocusImportance);
    combineJunction(*m_eyesFocusRange, CombineMode::directInput, fb.eyesFocusRange, fb.eyesFocusRangeImportance);
    // Lets awareness know through its feedback whether the scene probes have been updated.
    combineJunction(*m_probesReady, CombineMode::directInput, fb.probesReady, fb.probesReadyImportance);
}

void SceneProbesWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // The probes are placed around the point the first head's eyes are set to focus on, with the
    // focus range as their radius.
    const HeadEyesOutputs* eyes = static_cast<MyNetwork*>(owner)->heads(0)->eyes()->block<kBlockOutputs>();
    m_range = edgeFrom(m_store, &eyes->focusRange, &eyes->focusRangeImportance);
    m_centre = edgeFrom(m_store, &eyes->focusPosition, &eyes->focusPositionImportance);
}

void SceneProbesWiring::combineInputs(SR::Module* module)
{
    // The range's importance is the probe weight: 0 switches probing off.
    SceneProbesInputs& in = *static_cast<SceneProbes*>(module)->block<kBlockInputs>();
    combineJunction(*m_range, CombineMode::directInput, in.probeRadius, in.probeWeight);
    // The centre has its own importance, separate from the probe weight, so a weight above zero
    // does not by itself show that a centre was supplied.
    directRecordInto(*m_centre, in.probeCentre, in.probeCentreImportance);
}

} // namespace QMBipedBehaviours
