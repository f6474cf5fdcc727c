/*
 * Connects the limb spin, swing and writhe modules to the values they take from the rest of the
 * network. Each wiring works in two stages: buildJunctions looks up the source blocks through the
 * root and hands the addresses of values and importances to junctions in its own store, and
 * combineInputs later reads those junctions into the module's input block. The junction pointers
 * are null until the first stage has run, so it has to come first. The edges are set from
 * addresses, so the source blocks must stay in place while the wiring is in use.
 */
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Limbs/LimbMotionWirings.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/WiringSupport.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Balance/BodySectionBlocks.h"
#include "QMBipedBehaviours/Behaviours/InterfaceBlocks.h"
#include "QMBipedBehaviours/Grab/GrabBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/HeadSpine/LookBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbMotionBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

// Makes 7 junctions with 11 edges in all, which are the two sizes the header gives this wiring's
// store. A new source here needs those numbers raised with it.
void ArmSpinWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // The owner is the arm itself, and its child index picks this arm's entry in the per-arm
    // arrays below. Values without that index, such as the spin flag and the parameters, are the
    // same for both arms.
    const int32_t arm = owner->getChildIndex();
    const MyNetwork& root = *rootOf(owner);
    const ArmsWindmillBehaviourInterfaceOutputs* w = root.armsWindmillBehaviourInterface()->block<kBlockOutputs>();
    const FreeFallBehaviourInterfaceOutputs* fall = root.freeFallBehaviourInterface()->block<kBlockOutputs>();
    // The shared direction comes from the feedback inputs of the upper body, not from its outputs,
    // so it is the value the section has gathered rather than one it has computed.
    const BodySectionFeedbackInputs* sectionIn = root.upperBody()->block<kBlockFeedbackInputs>();
    const BodySectionOutputs* section = root.upperBody()->block<kBlockOutputs>();
    const BodyFrameFeedbackInputs* frame = root.bodyFrame()->block<kBlockFeedbackInputs>();
    const BodyBalanceOutputs* balance = root.bodyFrame()->bodyBalance()->block<kBlockOutputs>();
    m_sharedSpinDirection =
        edgeFrom(m_store, &sectionIn->sharedSpinDirection, &sectionIn->sharedSpinDirectionImportance);
    m_spineDynamicState = edgeFrom(m_store, &frame->spineDynamicState, &frame->spineDynamicStateImportance);
    // Edge 0 leads a priority junction, so the upper body's own rotation request comes ahead of
    // the windmill's.
    m_spinRequest = m_store.make(2);
    m_spinRequest->setEdge(0, &section->rotationRequest, &section->rotationRequestImportance);
    m_spinRequest->setEdge(1, &w->spinRequest[arm], &w->spinRequestImportance[arm]);
    // Free fall leads the windmill here. With no importance on the result, the spin falls back to
    // an amount of 1, so an absent amount does not switch it off.
    m_spinAmount = m_store.make(2);
    m_spinAmount->setEdge(0, &fall->armSpinAmount[arm], &fall->armSpinAmountImportance[arm]);
    m_spinAmount->setEdge(1, &w->spinAmount[arm], &w->spinAmountImportance[arm]);
    // Three separate sources may ask for both arms to move in phase. When the combined flag is
    // false, the arm on the positive z side of its root takes the shared direction negated.
    m_spinInPhase = m_store.make(3);
    m_spinInPhase->setEdge(0, &fall->spinEnabled, &fall->spinEnabledImportance);
    m_spinInPhase->setEdge(1, &w->spinFlag, &w->spinFlagImportance);
    m_spinInPhase->setEdge(2, &balance->armSpinRequested, &balance->armSpinRequestedImportance);
    m_spinParameters = edgeFrom(m_store, &w->spinParams, &w->spinParamsImportance);
    // A hanging character may spin its arms even while a non-foot part is touching something;
    // without this flag such a contact stops the spin.
    const GrabOutputs* grab = root.hazardManagement()->grab()->block<kBlockOutputs>();
    m_isHanging = edgeFrom(m_store, &grab->isHanging, &grab->isHangingImportance);
}

void ArmSpinWiring::combineInputs(SR::Module* module)
{
    // The cast is unchecked: this wiring must be given an ArmSpin and nothing else.
    ArmSpinInputs& in = *static_cast<ArmSpin*>(module)->block<kBlockInputs>();
    // Whole records are taken from their single source instead of being blended. The importance is
    // written along with the record and has to be tested before the record is used, because the
    // record may be left from an earlier step.
    directRecordInto(*m_sharedSpinDirection, in.sharedSpinDirection, in.sharedSpinDirectionImportance);
    directRecordInto(*m_spineDynamicState, in.spineDynamicState, in.spineDynamicStateImportance);
    combineJunction(*m_spinRequest, CombineMode::priority, in.spinRequest, in.spinRequestImportance);
    combineJunction(*m_spinAmount, CombineMode::priority, in.spinAmount, in.spinAmountImportance);
    // A yes-or-no value cannot be mixed by weight, so one source decides it outright.
    combineJunction(*m_spinInPhase, CombineMode::winnerTakesAll, in.spinInPhase, in.spinInPhaseImportance);
    directRecordInto(*m_spinParameters, in.spinParameters, in.spinParametersImportance);
    combineJunction(*m_isHanging, CombineMode::directInput, in.isHanging, in.isHangingImportance);
}

// Follows the arm's wiring with the lower body and the pedal interface as sources, in 6 junctions
// with 8 edges. There is no in-phase junction, and the leg's update accordingly mirrors the shared
// direction on the positive side without asking.
void LegSpinWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const int32_t leg = owner->getChildIndex();
    const MyNetwork& root = *rootOf(owner);
    const LegsPedalBehaviourInterfaceOutputs* p = root.legsPedalBehaviourInterface()->block<kBlockOutputs>();
    const FreeFallBehaviourInterfaceOutputs* fall = root.freeFallBehaviourInterface()->block<kBlockOutputs>();
    const BodySectionFeedbackInputs* sectionIn = root.lowerBody()->block<kBlockFeedbackInputs>();
    const BodySectionOutputs* section = root.lowerBody()->block<kBlockOutputs>();
    const BodyFrameFeedbackInputs* frame = root.bodyFrame()->block<kBlockFeedbackInputs>();
    m_sharedSpinDirection =
        edgeFrom(m_store, &sectionIn->sharedSpinDirection, &sectionIn->sharedSpinDirectionImportance);
    m_spineDynamicState = edgeFrom(m_store, &frame->spineDynamicState, &frame->spineDynamicStateImportance);
    // The lower body's request leads the pedal's, in the same order as for the arms.
    m_spinRequest = m_store.make(2);
    m_spinRequest->setEdge(0, &section->rotationRequest, &section->rotationRequestImportance);
    m_spinRequest->setEdge(1, &p->spinRequest[leg], &p->spinRequestImportance[leg]);
    // The free-fall amount for this leg is ranked ahead of the pedal's.
    m_spinAmount = m_store.make(2);
    m_spinAmount->setEdge(0, &fall->legSpinAmount[leg], &fall->legSpinAmountImportance[leg]);
    m_spinAmount->setEdge(1, &p->spinAmount[leg], &p->spinAmountImportance[leg]);
    m_spinParameters = edgeFrom(m_store, &p->spinParams, &p->spinParamsImportance);
    const GrabOutputs* grab = root.hazardManagement()->grab()->block<kBlockOutputs>();
    m_isHanging = edgeFrom(m_store, &grab->isHanging, &grab->isHangingImportance);
}

void LegSpinWiring::combineInputs(SR::Module* module)
{
    // Needs a LegSpin; the cast does not check it.
    LegSpinInputs& in = *static_cast<LegSpin*>(module)->block<kBlockInputs>();
    directRecordInto(*m_sharedSpinDirection, in.sharedSpinDirection, in.sharedSpinDirectionImportance);
    directRecordInto(*m_spineDynamicState, in.spineDynamicState, in.spineDynamicStateImportance);
    combineJunction(*m_spinRequest, CombineMode::priority, in.spinRequest, in.spinRequestImportance);
    combineJunction(*m_spinAmount, CombineMode::priority, in.spinAmount, in.spinAmountImportance);
    directRecordInto(*m_spinParameters, in.spinParameters, in.spinParametersImportance);
    combineJunction(*m_isHanging, CombineMode::directInput, in.isHanging, in.isHangingImportance);
}

// The protect interface's swing amounts lead the swing amounts' priority
// junctions, ahead of the windmill's and the pedal's; for the arms the grab's
// swing amount sits between the protect's and the windmill's.

void ArmSwingWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // Selects the windmill's entry for this arm. The protect and grab amounts carry no arm index,
    // so both arms receive the same value from them.
    const int32_t arm = owner->getChildIndex();
    const MyNetwork& root = *rootOf(owner);
    const ArmsWindmillBehaviourInterfaceOutputs* w = root.armsWindmillBehaviourInterface()->block<kBlockOutputs>();
    const BodySectionOutputs* section = root.upperBody()->block<kBlockOutputs>();
    const BodyBalanceOutputs* balance = root.bodyFrame()->bodyBalance()->block<kBlockOutputs>();
    const ProtectBehaviourInterfaceOutputs* protect = root.protectBehaviourInterface()->block<kBlockOutputs>();
    const GrabOutputs* grab = root.hazardManagement()->grab()->block<kBlockOutputs>();
    m_swingAmount = m_store.make(3);
    // The importance sits in a slot of an array shared by several protect values: 8 belongs to the
    // arms' swing amount and 9 to the legs'. The value and its slot must be changed together.
    m_swingAmount->setEdge(0, &protect->armSwingAmount, &protect->singleValuesImportance[8]);
    m_swingAmount->setEdge(1, &grab->swingAmount, &grab->swingAmountImportance);
    m_swingAmount->setEdge(2, &w->swingAmount[arm], &w->swingAmountImportance[arm]);
    m_swingRequest = m_store.make(2);
    m_swingRequest->setEdge(0, &section->rotationRequest, &section->rotationRequestImportance);
    // The swing answers the same windmill request as the spin does. The two motions are told apart
    // by their amounts, not by their requests.
    m_swingRequest->setEdge(1, &w->spinRequest[arm], &w->spinRequestImportance[arm]);
    m_numHoldingArms = edgeFrom(m_store, &grab->numHoldingArms, &grab->numHoldingArmsImportance);
    // Either the windmill or the body balance can set this flag, and the winner's flag is used
    // whole.
    m_limitToBasePlane = m_store.make(2);
    m_limitToBasePlane->setEdge(0, &w->swingFlag, &w->swingFlagImportance);
    m_limitToBasePlane->setEdge(1, &balance->armSwingRequested, &balance->armSwingRequestedImportance);
}

void ArmSwingWiring::combineInputs(SR::Module* module)
{
    ArmSwingInputs& in = *static_cast<ArmSwing*>(module)->block<kBlockInputs>();
    combineJunction(*m_swingAmount, CombineMode::priority, in.swingAmount, in.swingAmountImportance);
    combineJunction(*m_swingRequest, CombineMode::priority, in.swingRequest, in.swingRequestImportance);
    // An int16 count: kept, like a record, while its source has no importance.
    directRecordInto(*m_numHoldingArms, in.numHoldingArms, in.numHoldingArmsImportance);
    combineJunction(*m_limitToBasePlane, CombineMode::winnerTakesAll, in.limitToBasePlane,
                    in.limitToBasePlaneImportance);
}

// Uses 4 junctions and 6 edges, matching the store's declared sizes.
void LegSwingWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const int32_t leg = owner->getChildIndex();
    const MyNetwork& root = *rootOf(owner);
    const LegsPedalBehaviourInterfaceOutputs* p = root.legsPedalBehaviourInterface()->block<kBlockOutputs>();
    const BodySectionOutputs* section = root.lowerBody()->block<kBlockOutputs>();
    const BodyFrameFeedbackInputs* frame = root.bodyFrame()->block<kBlockFeedbackInputs>();
    // Goes together with the time limit wired below, which bounds a swing only while the spine is
    // touching something.
    m_spineInContact = edgeFrom(m_store, &frame->spineInContact, &frame->spineInContactImportance);
    const ProtectBehaviourInterfaceOutputs* protect = root.protectBehaviourInterface()->block<kBlockOutputs>();
    m_swingAmount = m_store.make(2);
    m_swingAmount->setEdge(0, &protect->legSwingAmount, &protect->singleValuesImportance[9]);
    m_swingAmount->setEdge(1, &p->swingAmount[leg], &p->swingAmountImportance[leg]);
    m_swingRequest = m_store.make(2);
    m_swingRequest->setEdge(0, &section->rotationRequest, &section->rotationRequestImportance);
    m_swingRequest->setEdge(1, &p->spinRequest[leg], &p->spinRequestImportance[leg]);
    // The pedal interface's swing distance is the legs' swing time limit.
    m_swingTimeLimit = edgeFrom(m_store, &p->swingDistance, &p->swingDistanceImportance);
}

void LegSwingWiring::combineInputs(SR::Module* module)
{
    LegSwingInputs& in = *static_cast<LegSwing*>(module)->block<kBlockInputs>();
    // Flags and plain numbers with one source pass straight through their junction, while the
    // amount and the request are settled by rank.
    combineJunction(*m_spineInContact, CombineMode::directInput, in.spineInContact, in.spineInContactImportance);
    combineJunction(*m_swingAmount, CombineMode::priority, in.swingAmount, in.swingAmountImportance);
    combineJunction(*m_swingRequest, CombineMode::priority, in.swingRequest, in.swingRequestImportance);
    combineJunction(*m_swingTimeLimit, CombineMode::directInput, in.swingTimeLimit, in.swingTimeLimitImportance);
}

// A single edge to the writhe interface, whose parameters are kept per arm, so the two arms can
// writhe differently.
void ArmWritheWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const int32_t arm = owner->getChildIndex();
    const WritheBehaviourInterfaceOutputs* w = rootOf(owner)->writheBehaviourInterface()->block<kBlockOutputs>();
    m_writheParameters = edgeFrom(m_store, &w->armWritheParameters[arm], &w->armWritheParametersImportance[arm]);
}

void ArmWritheWiring::combineInputs(SR::Module* module)
{
    // Arm and leg writhes share one input type, so only the module cast differs between the two
    // wirings.
    LimbWritheInputs& in = *static_cast<ArmWrithe*>(module)->block<kBlockInputs>();
    directRecordInto(*m_writheParameters, in.writheParameters, in.writheParametersImportance);
}

// The same as for the arm, reading the leg's entry of the leg arrays.
void LegWritheWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const int32_t leg = owner->getChildIndex();
    const WritheBehaviourInterfaceOutputs* w = rootOf(owner)->writheBehaviourInterface()->block<kBlockOutputs>();
    m_writheParameters = edgeFrom(m_store, &w->legWritheParameters[leg], &w->legWritheParametersImportance[leg]);
}

void LegWritheWiring::combineInputs(SR::Module* module)
{
    LimbWritheInputs& in = *static_cast<LegWrithe*>(module)->block<kBlockInputs>();
    directRecordInto(*m_writheParameters, in.writheParameters, in.writheParametersImportance);
}

} // namespace QMBipedBehaviours
