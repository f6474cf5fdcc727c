/*
 * Carries values between the hazard modules, apply-impulse and environment awareness, with one
 * source for each destination value. Every wiring works in two phases: buildJunctions records the
 * addresses of a source value and its importance in a junction, and a combine method later reads
 * through them into a block of the module itself. The build has to come first because the junction
 * pointers start out null, and the source blocks must stay at the same address for as long as the
 * junctions are used.
 */
#include "QMBipedBehaviours/Modules.h"

namespace QMBipedBehaviours {

namespace {

// The junction gets one edge, at index 0, made of pointers and not of copies, so a combine reads
// what the source block holds at that moment. The stores in the classes are sized to match the
// calls: three calls go with JunctionStore<3, 3>.
template <class Store>
SR::Junction* edgeFrom(Store& store, const void* value, const float* importance)
{
    SR::Junction* junction = store.make(1);
    junction->setEdge(0, value, importance);
    return junction;
}

// A record copied only when its source's importance is above 0; its
// importance always.
template <class T>
void directRecordInto(const SR::Junction& junction, T& value, float& importance)
{
    importance = junction.combineDirectInput(&value);
}

} // namespace

void HazardManagementWiring::buildJunctions(SR::Module* module, SR::Module*)
{
    // The source here is a child of the module itself, so the owner is not needed: the value moves
    // up from the child's outputs to its parent's.
    const HazardResponseOutputs* r = static_cast<HazardManagement*>(module)->hazardResponse()->block<kBlockOutputs>();
    m_impactSpeed = edgeFrom(m_store, &r->impactSpeed, &r->impactSpeedImportance);
}

void HazardManagementWiring::combineOutputs(SR::Module* module)
{
    HazardManagementOutputs& out = *static_cast<HazardManagement*>(module)->block<kBlockOutputs>();
    combineJunction(*m_impactSpeed, CombineMode::directInput, out.impactSpeed, out.impactSpeedImportance);
}

void HazardResponseWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // The predictor is a sibling, reached through the common owner. The cast is unchecked, so the
    // owner has to be a HazardManagement.
    const ImpactPredictorFeedbackOutputs* p =
        static_cast<HazardManagement*>(owner)->chestImpactPredictor()->block<kBlockFeedbackOutputs>();
    m_hazard = edgeFrom(m_store, &p->hazard, &p->hazardImportance);
    m_supportTarget = edgeFrom(m_store, &p->supportTarget, &p->supportTargetImportance);
    m_multipleHazards = edgeFrom(m_store, &p->multipleHazards, &p->multipleHazardsImportance);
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
    // The same predictor hazard that HazardResponseWiring reads, through a junction of its own, so
    // both modules start from one value.
    const ImpactPredictorFeedbackOutputs* p =
        static_cast<HazardManagement*>(owner)->chestImpactPredictor()->block<kBlockFeedbackOutputs>();
    m_hazard = edgeFrom(m_store, &p->hazard, &p->hazardImportance);
}

void FreeFallManagementWiring::combineFeedbackInputs(SR::Module* module)
{
    FreeFallManagementFeedbackInputs& in = *static_cast<FreeFallManagement*>(module)->block<kBlockFeedbackInputs>();
    directRecordInto(*m_hazard, in.hazard, in.hazardImportance);
}

void ImpactPredictorWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // Two levels up: the owner's owner is the network root, which holds environment awareness.
    const auto* root = static_cast<const MyNetwork*>(owner->getOwner());
    const EnvironmentAwarenessFeedbackOutputs* e = root->environmentAwareness()->block<kBlockFeedbackOutputs>();
    m_patches = edgeFrom(m_store, &e->nearestPatches, &e->nearestPatchesImportance);
}

void ImpactPredictorWiring::combineFeedbackInputs(SR::Module* module)
{
    ImpactPredictorFeedbackInputs& in = *static_cast<ImpactPredictor*>(module)->block<kBlockFeedbackInputs>();
    directRecordInto(*m_patches, in.patches, in.patchesImportance);
}

void ApplyImpulseWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // Here the owner already is the root, and the path leads down again to the free fall module
    // inside hazard management.
    const FreeFallManagementOutputs* f =
        static_cast<MyNetwork*>(owner)->hazardManagement()->freeFallManagement()->block<kBlockOutputs>();
    m_pelvisForce = edgeFrom(m_store, &f->pelvisForce, &f->pelvisForceImportance);
    m_chestForce = edgeFrom(m_store, &f->chestForce, &f->chestForceImportance);
    m_bodyForce = edgeFrom(m_store, &f->bodyForce, &f->bodyForceImportance);
}

void ApplyImpulseWiring::combineInputs(SR::Module* module)
{
    ApplyImpulseInputs& in = *static_cast<ApplyImpulse*>(module)->block<kBlockInputs>();
    directRecordInto(*m_pelvisForce, in.pelvisForce, in.pelvisForceImportance);
    directRecordInto(*m_chestForce, in.chestForce, in.chestForceImportance);
    directRecordInto(*m_bodyForce, in.bodyForce, in.bodyForceImportance);
}

void EnvironmentAwarenessWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const ImpactPredictorOutputs* p =
        static_cast<MyNetwork*>(owner)->hazardManagement()->chestImpactPredictor()->block<kBlockOutputs>();
    m_trajectoryRequest = edgeFrom(m_store, &p->probeTrajectory, &p->probeTrajectoryImportance);
}

void EnvironmentAwarenessWiring::combineInputs(SR::Module* module)
{
    EnvironmentAwarenessInputs& in = *static_cast<EnvironmentAwareness*>(module)->block<kBlockInputs>();
    // Value and importance are parallel arrays, and this wiring fills element 0 of both.
    directRecordInto(*m_trajectoryRequest, in.trajectoryRequests[0], in.trajectoryRequestsImportance[0]);
}

} // namespace QMBipedBehaviours
