#pragma once

// The wirings of each arm's grab and hold modules, one class per module
// class shared by the arm's two instances (the arm index is the owner's
// child index).

#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/HeadSpine/SpineStateBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"

namespace QMBipedBehaviours {

// The grab's edge, end constraint and hanging state, the chest transform,
// the hold behaviours' failure conditions and alive settings (the hold
// behaviour's first, the hold-action behaviour's the higher priority), their
// enable amounts for this arm (the larger weighted one), and the hold
// child's timing fed back.
class ArmGrabWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    // Refreshes the chest transform copy from the spine's limb state.
    void refreshChestTM();

    JunctionStore<11, 14> m_store;
    SR::Junction* m_edge = nullptr;
    SR::Junction* m_edgeBlocked = nullptr;
    SR::Junction* m_numHoldingArms = nullptr;
    SR::Junction* m_turnedAway = nullptr;
    SR::Junction* m_endConstraint = nullptr;
    SR::Junction* m_isHanging = nullptr;
    // The spine keeps its chest transform at a 4-byte offset, so the edge
    // reads an aligned copy taken before each merge.
    const SpineFeedbackInputs* m_spineState = nullptr;
    SR::HandFootTransform m_chestTMCopy;
    SR::Junction* m_chestTM = nullptr;
    SR::Junction* m_failureConditions = nullptr;
    SR::Junction* m_aliveParams = nullptr;
    SR::Junction* m_armEnableAmount = nullptr;
    SR::Junction* m_holdTiming = nullptr;
};

// The grab's hold timer and the grab child's end constraint.
class ArmHoldWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<2, 2> m_store;
    SR::Junction* m_holdTimer = nullptr;
    SR::Junction* m_endConstraint = nullptr;
};

template <> struct WiringFor<Arm, 0> { using type = ArmGrabWiring; };
template <> struct WiringFor<Arm, 1> { using type = ArmHoldWiring; };

} // namespace QMBipedBehaviours
