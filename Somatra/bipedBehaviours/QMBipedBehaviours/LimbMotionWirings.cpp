#include "QMBipedBehaviours/Modules.h"

namespace QMBipedBehaviours {

namespace {

MyNetwork* rootOf(SR::Module* limb)
{
    return static_cast<MyNetwork*>(limb->getOwner());
}

template <class Store>
SR::Junction* edgeFrom(Store& store, const void* value, const float* importance)
{
    SR::Junction* junction = store.make(1);
    junction->setEdge(0, value, importance);
    return junction;
}

// The direct input of a record that has no blend arithmetic: the value only
// when the source's importance is above 0, the importance always.
template <class T>
void directRecordInto(const SR::Junction& junction, T& value, float& importance)
{
    importance = junction.combineDirectInput(&value);
}

} // namespace

// The body section's rotation request, the spine's dynamic state, the body
// section's shared direction, the free-fall interface's amount and flag, the
// body balance's request and the grab's hanging flag join these junctions
// when those modules lay out their blocks.

void ArmSpinWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const int32_t arm = owner->getChildIndex();
    const ArmsWindmillBehaviourInterfaceOutputs* w =
        rootOf(owner)->armsWindmillBehaviourInterface()->block<kBlockOutputs>();
    m_spinRequest = edgeFrom(m_store, &w->spinRequest[arm], &w->spinRequestImportance[arm]);
    m_spinAmount = edgeFrom(m_store, &w->spinAmount[arm], &w->spinAmountImportance[arm]);
    m_spinInPhase = edgeFrom(m_store, &w->spinFlag, &w->spinFlagImportance);
    m_spinParameters = edgeFrom(m_store, &w->spinParams, &w->spinParamsImportance);
}

void ArmSpinWiring::combineInputs(SR::Module* module)
{
    ArmSpinInputs& in = *static_cast<ArmSpin*>(module)->block<kBlockInputs>();
    combineJunction(*m_spinRequest, CombineMode::priority, in.spinRequest, in.spinRequestImportance);
    combineJunction(*m_spinAmount, CombineMode::priority, in.spinAmount, in.spinAmountImportance);
    combineJunction(*m_spinInPhase, CombineMode::winnerTakesAll, in.spinInPhase, in.spinInPhaseImportance);
    directRecordInto(*m_spinParameters, in.spinParameters, in.spinParametersImportance);
}

void LegSpinWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const int32_t leg = owner->getChildIndex();
    const LegsPedalBehaviourInterfaceOutputs* p = rootOf(owner)->legsPedalBehaviourInterface()->block<kBlockOutputs>();
    m_spinRequest = edgeFrom(m_store, &p->spinRequest[leg], &p->spinRequestImportance[leg]);
    m_spinAmount = edgeFrom(m_store, &p->spinAmount[leg], &p->spinAmountImportance[leg]);
    m_spinParameters = edgeFrom(m_store, &p->spinParams, &p->spinParamsImportance);
}

void LegSpinWiring::combineInputs(SR::Module* module)
{
    LegSpinInputs& in = *static_cast<LegSpin*>(module)->block<kBlockInputs>();
    combineJunction(*m_spinRequest, CombineMode::priority, in.spinRequest, in.spinRequestImportance);
    combineJunction(*m_spinAmount, CombineMode::priority, in.spinAmount, in.spinAmountImportance);
    directRecordInto(*m_spinParameters, in.spinParameters, in.spinParametersImportance);
}

// The protect interface's and the grab's swing amounts, the body section's
// rotation request, the grab's holding-arm count, the body balance's
// base-plane request and the spine contact flag join later, as above.

void ArmSwingWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const int32_t arm = owner->getChildIndex();
    const ArmsWindmillBehaviourInterfaceOutputs* w =
        rootOf(owner)->armsWindmillBehaviourInterface()->block<kBlockOutputs>();
    m_swingAmount = edgeFrom(m_store, &w->swingAmount[arm], &w->swingAmountImportance[arm]);
    m_swingRequest = edgeFrom(m_store, &w->spinRequest[arm], &w->spinRequestImportance[arm]);
    m_limitToBasePlane = edgeFrom(m_store, &w->swingFlag, &w->swingFlagImportance);
}

void ArmSwingWiring::combineInputs(SR::Module* module)
{
    ArmSwingInputs& in = *static_cast<ArmSwing*>(module)->block<kBlockInputs>();
    combineJunction(*m_swingAmount, CombineMode::priority, in.swingAmount, in.swingAmountImportance);
    combineJunction(*m_swingRequest, CombineMode::priority, in.swingRequest, in.swingRequestImportance);
    combineJunction(*m_limitToBasePlane, CombineMode::winnerTakesAll, in.limitToBasePlane,
                    in.limitToBasePlaneImportance);
}

void LegSwingWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const int32_t leg = owner->getChildIndex();
    const LegsPedalBehaviourInterfaceOutputs* p = rootOf(owner)->legsPedalBehaviourInterface()->block<kBlockOutputs>();
    m_swingAmount = edgeFrom(m_store, &p->swingAmount[leg], &p->swingAmountImportance[leg]);
    m_swingRequest = edgeFrom(m_store, &p->spinRequest[leg], &p->spinRequestImportance[leg]);
    // The pedal interface's swing distance is the legs' swing time limit.
    m_swingTimeLimit = edgeFrom(m_store, &p->swingDistance, &p->swingDistanceImportance);
}

void LegSwingWiring::combineInputs(SR::Module* module)
{
    LegSwingInputs& in = *static_cast<LegSwing*>(module)->block<kBlockInputs>();
    combineJunction(*m_swingAmount, CombineMode::priority, in.swingAmount, in.swingAmountImportance);
    combineJunction(*m_swingRequest, CombineMode::priority, in.swingRequest, in.swingRequestImportance);
    combineJunction(*m_swingTimeLimit, CombineMode::directInput, in.swingTimeLimit, in.swingTimeLimitImportance);
}

void ArmWritheWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const int32_t arm = owner->getChildIndex();
    const WritheBehaviourInterfaceOutputs* w = rootOf(owner)->writheBehaviourInterface()->block<kBlockOutputs>();
    m_writheParameters = edgeFrom(m_store, &w->armWritheParameters[arm], &w->armWritheParametersImportance[arm]);
}

void ArmWritheWiring::combineInputs(SR::Module* module)
{
    LimbWritheInputs& in = *static_cast<ArmWrithe*>(module)->block<kBlockInputs>();
    directRecordInto(*m_writheParameters, in.writheParameters, in.writheParametersImportance);
}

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
