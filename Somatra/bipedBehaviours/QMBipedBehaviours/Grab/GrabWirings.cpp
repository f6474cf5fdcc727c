/*
 * Connects grab detection and the grab to the modules whose values they read. The buildJunctions
 * methods must run first: they store addresses of source values and importances, and the combine
 * methods later read through these into the module's own blocks. The detection's edge and
 * lost-object flag feed the grab, while the grab's requested edge and hanging flag return to the
 * detection, closing a loop between the two. Settings that both hold interfaces offer share a
 * two-edge junction, and the other values have a single source.
 */
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Grab/GrabWirings.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/WiringSupport.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Balance/BodySectionBlocks.h"
#include "QMBipedBehaviours/Grab/GrabBlocks.h"
#include "QMBipedBehaviours/Grab/GrabEdges.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <cstring>

namespace QMBipedBehaviours {

namespace {


// A two-edge priority junction: the hold interface's value, then the
// hold-action interface's (the later edge wins).
template <class Store, class T>
SR::Junction* holdThenHoldAction(Store& store, const T& hold, const float& holdImportance, const T& action,
                                 const float& actionImportance)
{
    // The junction keeps the addresses of all four arguments, so they must be fields of blocks
    // that outlive it, not temporaries. The edge numbers carry the priority: swapping 0 and 1
    // would let the hold interface override the hold-action interface.
    SR::Junction* junction = store.make(2);
    junction->setEdge(0, &hold, &holdImportance);
    junction->setEdge(1, &action, &actionImportance);
    return junction;
}

} // namespace

// Makes 15 junctions with 16 edges: 14 with one edge, and the parameters with two. That fills
// JunctionStore<15, 16> exactly, so another input here needs larger store sizes in the header. The
// owner has to be the hazard management, as both rootOf and the cast below assume.
void GrabDetectionWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const MyNetwork* root = rootOf(owner);
    // Only addresses into this block are kept, so the combine step sees whatever the block holds
    // at that moment, not its content at build time.
    const EnvironmentAwarenessFeedbackOutputs* environment =
        root->environmentAwareness()->block<kBlockFeedbackOutputs>();
    m_nearestPatches = edgeFrom(m_store, &environment->nearestPatches, &environment->nearestPatchesImportance);
    const Grab* grab = as<HazardManagement>(owner)->grab();
    const GrabFeedbackOutputs* grabFeedback = grab->block<kBlockFeedbackOutputs>();
    m_edgeRequested = edgeFrom(m_store, &grabFeedback->edgeRequested, &grabFeedback->edgeRequestedImportance);
    const GrabOutputs* grabOut = grab->block<kBlockOutputs>();
    m_isHanging = edgeFrom(m_store, &grabOut->isHanging, &grabOut->isHangingImportance);

    // The game's edges are taken from the interface's user inputs, while the parameters below come
    // from its outputs.
    const HoldActionBehaviourInterfaceUserInputs* edges =
        root->holdActionBehaviourInterface()->block<kBlockUserInputs>();
    // One junction per slot keeps the ten edges apart: slot k keeps its own importance and arrives
    // as slot k, with no merging between edges.
    for (int32_t k = 0; k < 10; ++k)
        m_holdActionEdges[k] = edgeFrom(m_store, &edges->edges[k], &edges->edgesImportance[k]);
    const HoldBehaviourInterfaceOutputs* hold = root->holdBehaviourInterface()->block<kBlockOutputs>();
    const HoldActionBehaviourInterfaceOutputs* action = root->holdActionBehaviourInterface()->block<kBlockOutputs>();
    m_params = holdThenHoldAction(m_store, hold->grabDetectionParams, hold->grabDetectionParamsImportance,
                                  action->grabDetectionParams, action->grabDetectionParamsImportance);
    // Passed without an ampersand, so the edge points at the first of the filter words. The count
    // of words is not part of the junction, which is why combineInputs copies them itself.
    m_filterData = edgeFrom(m_store, hold->filterData, &hold->filterDataImportance);
}

void GrabDetectionWiring::combineInputs(SR::Module* module)
{
    GrabDetectionInputs& in = *as<GrabDetection>(module)->block<kBlockInputs>();
    for (int32_t k = 0; k < 10; ++k)
        directRecordInto(*m_holdActionEdges[k], in.holdActionEdges[k], in.holdActionEdgesImportance[k]);
    combineJunction(*m_params, CombineMode::priority, in.params, in.paramsImportance);
    // The four words as one value, copied only when asked for.
    const SR::Junction::Edge& filter = m_filterData->edge(0);
    // The importance is written even when it is zero, but the words are then left as they were. A
    // reader of filterData must therefore check the importance first, or it may use words from an
    // earlier step.
    in.filterDataImportance = *filter.importance;
    if (in.filterDataImportance > 0.0f)
        std::memcpy(in.filterData, filter.data, sizeof(in.filterData));
}

// The requested edge and the hanging flag are results of the grab, so the detection learns here
// what the grab did with the edge it was given.
void GrabDetectionWiring::combineFeedbackInputs(SR::Module* module)
{
    GrabDetectionFeedbackInputs& in = *as<GrabDetection>(module)->block<kBlockFeedbackInputs>();
    directRecordInto(*m_nearestPatches, in.nearestPatches, in.nearestPatchesImportance);
    combineJunction(*m_edgeRequested, CombineMode::directInput, in.edgeRequested, in.edgeRequestedImportance);
    combineJunction(*m_isHanging, CombineMode::directInput, in.isHanging, in.isHangingImportance);
}

// Makes 28 junctions: 24 with one edge and four with two, so 24 + 8 = 32 edges. These are the
// exact sizes of JunctionStore<28, 32>, and a new input or a second source has to raise them.
void GrabWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const MyNetwork* root = rootOf(owner);
    // These are the feedback inputs of the body frame, that is, values the module was itself given
    // rather than results it computed. They are current only if that block has been combined
    // before this wiring reads it. The same holds for the arms and the lower body below.
    const BodyFrameFeedbackInputs* frame = root->bodyFrame()->block<kBlockFeedbackInputs>();
    m_spineInContact = edgeFrom(m_store, &frame->spineInContact, &frame->spineInContactImportance);
    m_anyLegSupported = edgeFrom(m_store, &frame->anyLegSupported, &frame->anyLegSupportedImportance);
    m_centreOfShoulders = edgeFrom(m_store, &frame->centreOfShoulders, &frame->centreOfShouldersImportance);
    // Index i means the same arm in this loop and the next, so a constraint flag and a hand
    // transform with equal index belong together.
    for (int32_t i = 0; i < 2; ++i)
    {
        const ArmFeedbackInputs* arm = root->arms(i)->block<kBlockFeedbackInputs>();
        m_armIsConstrained[i] = edgeFrom(m_store, &arm->isConstrained, &arm->isConstrainedImportance);
    }
    for (int32_t i = 0; i < 2; ++i)
    {
        const ArmFeedbackInputs* arm = root->arms(i)->block<kBlockFeedbackInputs>();
        m_armEndTM[i] = edgeFrom(m_store, &arm->endTM, &arm->endTMImportance);
    }
    const BodySectionFeedbackInputs* lower = root->lowerBody()->block<kBlockFeedbackInputs>();
    m_lowerBodyFrame = edgeFrom(m_store, &lower->sectionFrame, &lower->sectionFrameImportance);
    // The impact predictor and the grab detection belong to the hazard management, so they are
    // reached through the owner and not through the root.
    const ImpactPredictorFeedbackOutputs* predictor =
        as<HazardManagement>(owner)->chestImpactPredictor()->block<kBlockFeedbackOutputs>();
    m_hazard = edgeFrom(m_store, &predictor->hazard, &predictor->hazardImportance);

    const GrabDetectionOutputs* detection = as<HazardManagement>(owner)->grabDetection()->block<kBlockOutputs>();
    m_detectedEdge = edgeFrom(m_store, &detection->edge, &detection->edgeImportance);
    m_detectedEdgeObjectLost =
        edgeFrom(m_store, &detection->edgeObjectLost, &detection->edgeObjectLostImportance);
    const HoldActionBehaviourInterfaceUserInputs* edges =
        root->holdActionBehaviourInterface()->block<kBlockUserInputs>();
    // The same ten slots that the detection reads. A game edge can thus reach the grab in two
    // ways: directly here, or as the edge the detection picked.
    for (int32_t k = 0; k < 10; ++k)
        m_holdActionEdges[k] = edgeFrom(m_store, &edges->edges[k], &edges->edgesImportance[k]);
    const HoldBehaviourInterfaceOutputs* hold = root->holdBehaviourInterface()->block<kBlockOutputs>();
    const HoldActionBehaviourInterfaceOutputs* action = root->holdActionBehaviourInterface()->block<kBlockOutputs>();
    // The two hold controls stay separate instead of sharing a priority junction, so updateGrab
    // receives both, one per behaviour.
    m_detectedControl = edgeFrom(m_store, &hold->grabControl, &hold->grabControlImportance);
    m_gameControl = edgeFrom(m_store, &action->grabControl, &action->grabControlImportance);
    // Four settings follow with one junction each, so which interface wins is settled setting by
    // setting and not for the whole group.
    m_enableConditions = holdThenHoldAction(m_store, hold->grabEnableConditions, hold->grabEnableConditionsImportance,
                                            action->grabEnableConditions, action->grabEnableConditionsImportance);
    m_aliveParams = holdThenHoldAction(m_store, hold->grabAliveParams, hold->grabAliveParamsImportance,
                                       action->grabAliveParams, action->grabAliveParamsImportance);
    m_holdPhaseFraction = holdThenHoldAction(m_store, hold->holdPhaseFraction, hold->holdPhaseFractionImportance,
                                             action->holdPhaseFraction, action->holdPhaseFractionImportance);
    m_turnAwayLimit = holdThenHoldAction(m_store, hold->turnAwayLimit, hold->turnAwayLimitImportance,
                                         action->turnAwayLimit, action->turnAwayLimitImportance);
    // Has one edge, as it is taken from the hold-action interface alone.
    m_ignoreEnableConditions =
        edgeFrom(m_store, &action->ignoreEnableConditions, &action->ignoreEnableConditionsImportance);
}

// The modes must agree with buildJunctions: priority goes with the four two-edge junctions, and
// direct input with those of a single source. A setting that gains a second source has to change
// in both places.
void GrabWiring::combineInputs(SR::Module* module)
{
    GrabInputs& in = *as<Grab>(module)->block<kBlockInputs>();
    directRecordInto(*m_detectedEdge, in.detectedEdge, in.detectedEdgeImportance);
    combineJunction(*m_detectedEdgeObjectLost, CombineMode::directInput, in.detectedEdgeObjectLost,
                    in.detectedEdgeObjectLostImportance);
    for (int32_t k = 0; k < 10; ++k)
        directRecordInto(*m_holdActionEdges[k], in.holdActionEdges[k], in.holdActionEdgesImportance[k]);
    directRecordInto(*m_detectedControl, in.detectedControl, in.detectedControlImportance);
    directRecordInto(*m_gameControl, in.gameControl, in.gameControlImportance);
    combineJunction(*m_enableConditions, CombineMode::priority, in.enableConditions, in.enableConditionsImportance);
    combineJunction(*m_aliveParams, CombineMode::priority, in.aliveParams, in.aliveParamsImportance);
    combineJunction(*m_holdPhaseFraction, CombineMode::priority, in.holdPhaseFraction,
                    in.holdPhaseFractionImportance);
    combineJunction(*m_turnAwayLimit, CombineMode::priority, in.turnAwayLimit, in.turnAwayLimitImportance);
    combineJunction(*m_ignoreEnableConditions, CombineMode::directInput, in.ignoreEnableConditions,
                    in.ignoreEnableConditionsImportance);
}

void GrabWiring::combineFeedbackInputs(SR::Module* module)
{
    GrabFeedbackInputs& in = *as<Grab>(module)->block<kBlockFeedbackInputs>();
    combineJunction(*m_spineInContact, CombineMode::directInput, in.spineInContact, in.spineInContactImportance);
    combineJunction(*m_anyLegSupported, CombineMode::directInput, in.anyLegSupported, in.anyLegSupportedImportance);
    directRecordInto(*m_centreOfShoulders, in.centreOfShoulders, in.centreOfShouldersImportance);
    // Each arm keeps its own importance, so one arm's flag can count while the other's does not.
    for (int32_t i = 0; i < 2; ++i)
        combineJunction(*m_armIsConstrained[i], CombineMode::directInput, in.armIsConstrained[i],
                        in.armIsConstrainedImportance[i]);
    for (int32_t i = 0; i < 2; ++i)
        directRecordInto(*m_armEndTM[i], in.armEndTM[i], in.armEndTMImportance[i]);
    directRecordInto(*m_lowerBodyFrame, in.lowerBodyFrame, in.lowerBodyFrameImportance);
    directRecordInto(*m_hazard, in.hazard, in.hazardImportance);
}

} // namespace QMBipedBehaviours
