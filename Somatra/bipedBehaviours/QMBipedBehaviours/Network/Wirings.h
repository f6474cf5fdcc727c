#pragma once

// The wiring classes of the interface and limb modules: which fields of
// other modules' blocks feed which fields of theirs, and how they merge.
// The root's constructor finds them, with every other wiring, through
// Network/AllWirings.h.

#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include "QMP/Memory.h"
#include "SR/Junction.h"

namespace QMBipedBehaviours {


// The characteristics reductions into the balance interface's inputs, the
// average arm and leg pose transforms of its outputs, and the legs' step
// fractions into its feedback inputs.
class BalanceBehaviourInterfaceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineOutputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<11, 13> m_store;
    SR::Junction* m_legStrengthReduction[2] = {};
    SR::Junction* m_armStrengthReduction[2] = {};
    SR::Junction* m_averageArmPoseTM = nullptr;
    SR::Junction* m_averageLegPoseTM = nullptr;
    SR::Junction* m_legStepFraction[2] = {};
    SR::Junction* m_steppingTimerA = nullptr;
    SR::Junction* m_steppingTimerB = nullptr;
    SR::Junction* m_steppingCounter = nullptr;
    // The body frame's and body balance's feedback (BodyFrameWirings.cpp).
    void buildBodyJunctions(SR::Module* owner);
    void combineBodyFeedbackInputs(SR::Module* module);
    JunctionStore<5, 5> m_bodyStore;
    SR::Junction* m_supportTM = nullptr;
    SR::Junction* m_supportVelocity = nullptr;
    SR::Junction* m_balanceAmount = nullptr;
    SR::Junction* m_maxLegSupportedTime = nullptr;
    SR::Junction* m_bodyMotion = nullptr;
};

// The limbs' reductions from the characteristics behaviour, at their slot.
class ArmWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineOutputs(SR::Module* module) override;

private:
    JunctionStore<3, 3> m_store;
    SR::Junction* m_reductions[3] = {}; // strength, compensation, damping ratio
    // The children's controls and the body frame's inputs
    // (BodyFrameWirings.cpp).
    void buildLimbJunctions(SR::Module* module, SR::Module* owner);
    void combineLimbInputs(SR::Module* module);
    JunctionStore<8, 21> m_limbStore;
    SR::Junction* m_braceSelected = nullptr;
    SR::Junction* m_spinOrSwingControl = nullptr;
    SR::Junction* m_limbControl = nullptr;
    SR::Junction* m_endJointRelaxation = nullptr;
    SR::Junction* m_endConstraint = nullptr;
    SR::Junction* m_releaseRequest = nullptr;
    SR::Junction* m_centreOfShoulders = nullptr;
    SR::Junction* m_nonFootContact = nullptr;
};

class LegWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineOutputs(SR::Module* module) override;

private:
    JunctionStore<3, 3> m_store;
    SR::Junction* m_reductions[3] = {};
    void buildLimbJunctions(SR::Module* module, SR::Module* owner);
    void combineLimbInputs(SR::Module* module);
    JunctionStore<7, 17> m_limbStore;
    SR::Junction* m_braceSelected = nullptr;
    SR::Junction* m_spinOrSwingControl = nullptr;
    SR::Junction* m_limbControl = nullptr;
    SR::Junction* m_endJointControlled = nullptr;
    SR::Junction* m_centreOfHips = nullptr;
    SR::Junction* m_legSupportCentre = nullptr;
    SR::Junction* m_nonFootContact = nullptr;
};

template <> struct WiringFor<MyNetwork, 9> { using type = BalanceBehaviourInterfaceWiring; };
template <> struct WiringFor<MyNetwork, 32> { using type = ArmWiring; };
template <> struct WiringFor<MyNetwork, 33> { using type = ArmWiring; };
template <> struct WiringFor<MyNetwork, 35> { using type = LegWiring; };
template <> struct WiringFor<MyNetwork, 36> { using type = LegWiring; };

} // namespace QMBipedBehaviours
