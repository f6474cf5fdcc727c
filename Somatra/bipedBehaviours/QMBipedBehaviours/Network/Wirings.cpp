/*
 * Connects the balance interface, the arms and the legs to the fields they read from elsewhere in
 * the network. Building stores the addresses of source values and their importances in junctions;
 * the combine steps later read through those addresses and write the results into the module's own
 * blocks. Building therefore has to come first, and the source blocks must stay where they are as
 * long as the junctions are in use. Arms and legs share one pair of helpers for their reductions
 * and differ there only in the slot they start from.
 */
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Network/Wirings.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/WiringSupport.h"
#include "QMBipedBehaviours/Balance/BalanceBlocks.h"
#include "QMBipedBehaviours/Balance/StepBlocks.h"
#include "QMBipedBehaviours/Behaviours/BalanceInterfaceBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

namespace {

// Fills edge 0 and hands the same junction back, so that making, filling and storing it fit in one
// expression. The value and its importance are passed by address, so both must outlive the
// junction.
SR::Junction* directFrom(SR::Junction* junction, const void* value, const float* importance)
{
    junction->setEdge(0, value, importance);
    return junction;
}

// The reductions of limb slot `slot`: strength, compensation, damping ratio.
template <class Store>
void buildReductions(Store& store, SR::Junction* (&junctions)[3], SR::Module* owner, int32_t slot)
{
    // The cast is unchecked: the owner has to be the network root itself, not some module between
    // it and the limb.
    const CharacteristicsBehaviourInterfaceOutputs* c =
        as<MyNetwork>(owner)->characteristicsBehaviourInterface()->template block<kBlockOutputs>();
    // Value and importance are taken at the same slot; a mismatch would weight one limb's
    // reduction by another limb's importance.
    junctions[0] = directFrom(store.make(1), &c->strengthReduction[slot], &c->strengthReductionImportance[slot]);
    junctions[1] =
        directFrom(store.make(1), &c->compensationReduction[slot], &c->compensationReductionImportance[slot]);
    junctions[2] =
        directFrom(store.make(1), &c->dampingRatioReduction[slot], &c->dampingRatioReductionImportance[slot]);
}

// A template because arms and legs have separate input block types; both must name these six
// fields alike. The junction order has to match the one buildReductions fills.
template <class Inputs>
void combineReductions(SR::Junction* const (&junctions)[3], Inputs& in)
{
    combineJunction(*junctions[0], CombineMode::directInput, in.strengthReduction, in.strengthReductionImportance);
    combineJunction(*junctions[1], CombineMode::directInput, in.compensationReduction,
                    in.compensationReductionImportance);
    combineJunction(*junctions[2], CombineMode::directInput, in.dampingRatioReduction,
                    in.dampingRatioReductionImportance);
}

} // namespace

void BalanceBehaviourInterfaceWiring::buildJunctions(SR::Module* module, SR::Module* owner)
{
    const CharacteristicsBehaviourInterfaceOutputs* c =
        as<MyNetwork>(owner)->characteristicsBehaviourInterface()->block<kBlockOutputs>();
    // These slots must agree with the limb wirings below, which compute 1 + child index for arms
    // and 4 + child index for legs. Child index 1 gives arm slot 2 and leg slot 5, the second
    // entry of each array here.
    const int32_t legSlots[2] = {4, 5};
    const int32_t armSlots[2] = {1, 2};
    for (int i = 0; i < 2; ++i)
    {
        m_legStrengthReduction[i] = directFrom(m_store.make(1), &c->strengthReduction[legSlots[i]],
                                               &c->strengthReductionImportance[legSlots[i]]);
        m_armStrengthReduction[i] = directFrom(m_store.make(1), &c->strengthReduction[armSlots[i]],
                                               &c->strengthReductionImportance[armSlots[i]]);
    }
    // The pose averages take the module's own outputs as their sources, unlike the other junctions
    // built here.
    const BalanceBehaviourInterfaceOutputs* out = as<BalanceBehaviourInterface>(module)->block<kBlockOutputs>();
    buildBodyJunctions(owner);
    // Two edges each, one per side. With four reductions, two averages, two step fractions and
    // three stepping values, the store hands out 11 junctions and 4 + 4 + 2 + 3 = 13 edges,
    // exactly its declared size; another junction needs larger store arguments.
    m_averageArmPoseTM = m_store.make(2);
    m_averageLegPoseTM = m_store.make(2);
    for (uint32_t i = 0; i < 2; ++i)
    {
        m_averageArmPoseTM->setEdge(i, &out->armPoseTMs[i], &out->armPoseTMsImportance[i]);
        m_averageLegPoseTM->setEdge(i, &out->legPoseTMs[i], &out->legPoseTMsImportance[i]);
    }
    for (int32_t i = 0; i < 2; ++i)
    {
        const LegStepFeedbackOutputs* step = as<MyNetwork>(owner)->legs(i)->step()->block<kBlockFeedbackOutputs>();
        m_legStepFraction[i] = directFrom(m_store.make(1), &step->stepFraction, &step->stepFractionImportance);
    }
    const SteppingBalanceFeedbackOutputs* stepping =
        as<MyNetwork>(owner)->balanceManagement()->steppingBalance()->block<kBlockFeedbackOutputs>();
    m_steppingTimerA =
        directFrom(m_store.make(1), &stepping->steppingTimerA, &stepping->steppingTimerAImportance);
    m_steppingTimerB =
        directFrom(m_store.make(1), &stepping->steppingTimerB, &stepping->steppingTimerBImportance);
    m_steppingCounter =
        directFrom(m_store.make(1), &stepping->steppingCounter, &stepping->steppingCounterImportance);
}

void BalanceBehaviourInterfaceWiring::combineInputs(SR::Module* module)
{
    BalanceBehaviourInterfaceInputs& in = *as<BalanceBehaviourInterface>(module)->block<kBlockInputs>();
    for (int i = 0; i < 2; ++i)
    {
        combineJunction(*m_legStrengthReduction[i], CombineMode::directInput, in.legStrengthReduction[i],
                        in.legStrengthReductionImportance[i]);
        combineJunction(*m_armStrengthReduction[i], CombineMode::directInput, in.armStrengthReduction[i],
                        in.armStrengthReductionImportance[i]);
    }
}

void BalanceBehaviourInterfaceWiring::combineOutputs(SR::Module* module)
{
    // Reads the per-limb pose transforms from the same block it writes to, so the module must have
    // filled them before this runs.
    BalanceBehaviourInterfaceOutputs& out = *as<BalanceBehaviourInterface>(module)->block<kBlockOutputs>();
    combineJunction(*m_averageArmPoseTM, CombineMode::average, out.averageArmPoseTM, out.averageArmPoseTMImportance);
    // A mean of rotation frames is in general no rotation: averaging two frames 90 degrees apart
    // element by element leaves two axes only about 0.71 long. This restores unit, perpendicular
    // axes.
    out.averageArmPoseTM.orthonormalise();
    combineJunction(*m_averageLegPoseTM, CombineMode::average, out.averageLegPoseTM, out.averageLegPoseTMImportance);
    out.averageLegPoseTM.orthonormalise();
}

void BalanceBehaviourInterfaceWiring::combineFeedbackInputs(SR::Module* module)
{
    BalanceBehaviourInterfaceFeedbackInputs& in = *as<BalanceBehaviourInterface>(module)->block<kBlockFeedbackInputs>();
    combineJunction(*m_steppingTimerA, CombineMode::directInput, in.steppingTimerA, in.steppingTimerAImportance);
    combineJunction(*m_steppingTimerB, CombineMode::directInput, in.steppingTimerB, in.steppingTimerBImportance);
    // The counter is copied whole instead of blended. With a source importance of 0 the field
    // keeps its earlier value and only the importance is updated, so readers have to check the
    // importance.
    in.steppingCounterImportance = m_steppingCounter->combineDirectInput(&in.steppingCounter);
    for (int i = 0; i < 2; ++i)
        combineJunction(*m_legStepFraction[i], CombineMode::directInput, in.legStepFractions[i],
                        in.legStepFractionsImportance[i]);
    combineBodyFeedbackInputs(module);
}

void ArmWiring::buildJunctions(SR::Module* module, SR::Module* owner)
{
    // Child index 0 or 1 selects slot 1 or 2.
    buildReductions(m_store, m_reductions, owner, 1 + module->getChildIndex());
    buildLimbJunctions(module, owner);
}

void ArmWiring::combineInputs(SR::Module* module)
{
    combineReductions(m_reductions, *as<Arm>(module)->block<kBlockInputs>());
    combineLimbInputs(module);
}

void LegWiring::buildJunctions(SR::Module* module, SR::Module* owner)
{
    // Legs start at slot 4, so they read the same source fields as the balance interface's leg
    // junctions.
    buildReductions(m_store, m_reductions, owner, 4 + module->getChildIndex());
    buildLimbJunctions(module, owner);
}

void LegWiring::combineInputs(SR::Module* module)
{
    combineReductions(m_reductions, *as<Leg>(module)->block<kBlockInputs>());
    combineLimbInputs(module);
}

} // namespace QMBipedBehaviours
