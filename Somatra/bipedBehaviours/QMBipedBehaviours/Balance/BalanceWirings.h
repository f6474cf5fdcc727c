#pragma once

// The wiring classes of the balance management and its children. Edges
// whose source blocks have no layout yet (the body frame's and body
// balance's outputs, the legs' step outputs, the protect, shield and head
// outputs) are not built; their destination fields stay cleared.

// The tree is built where Network/AllWirings.h gathers every wiring header.
#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "QMBipedBehaviours/Balance/BalanceBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

// The balance interface's support flags in; the merged pose and head
// orientation out (the balance poser over the static balance).
class BalanceManagementWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;
    void combineOutputs(SR::Module* module) override;

private:
    JunctionStore<19, 32> m_store;
    SR::Junction* m_impactSpeed = nullptr;
    SR::Junction* m_supportAmount = nullptr;
    SR::Junction* m_pelvisRotationRequest = nullptr;
    SR::Junction* m_reachForBodyPelvisTranslation = nullptr;
    SR::Junction* m_reachForWorldPelvisTranslation = nullptr;
    SR::Junction* m_pelvisTranslationRequest = nullptr;
    SR::Junction* m_reachForBodyPelvisDirection = nullptr;
    SR::Junction* m_reachForWorldPelvisDirection = nullptr;
    SR::Junction* m_pelvisDirectionRequest = nullptr;
    SR::Junction* m_reachForBodyChestDirection = nullptr;
    SR::Junction* m_reachForWorldChestDirection = nullptr;
    SR::Junction* m_chestDirectionRequest = nullptr;
    SR::Junction* m_pelvisTM = nullptr;
    SR::Junction* m_chestTM = nullptr;
    SR::Junction* m_someLimbStepping = nullptr;
    SR::Junction* m_supportWithLegs = nullptr;
    SR::Junction* m_supportWithArms = nullptr;
    SR::Junction* m_balancePoseTM = nullptr;
    SR::Junction* m_headOrientation = nullptr;
};

// The balance pose and the idle sway in; the mean of the leg targets out.
class StaticBalanceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;
    void combineOutputs(SR::Module* module) override;

private:
    JunctionStore<13, 14> m_store;
    SR::Junction* m_protectValues[2] = {};
    SR::Junction* m_supportTM = nullptr;
    SR::Junction* m_headVector = nullptr;
    SR::Junction* m_headPoseTM = nullptr;
    SR::Junction* m_chestPoseTM = nullptr;
    SR::Junction* m_legPoseTMs[2] = {};
    SR::Junction* m_armPoseTMs[2] = {};
    SR::Junction* m_idleAwakeValues[2] = {};
    SR::Junction* m_pelvisPoseTM = nullptr;
};

// The stepping set-up and arm poses in; the legs' end transforms in the
// feedback.
class SteppingBalanceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<13, 13> m_store;
    SR::Junction* m_legIsStepping[2] = {};
    SR::Junction* m_legStepDirections[2] = {};
    SR::Junction* m_anyStepToTarget = nullptr;
    SR::Junction* m_bodyMotion = nullptr;
    SR::Junction* m_steppingParameters = nullptr;
    SR::Junction* m_readinessPoseTMs[2] = {};
    SR::Junction* m_armPoseTMs[2] = {};
    SR::Junction* m_legEndTMs[2] = {};
};

// The pose parameters and the static balance's results in.
class BalancePoserWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<5, 7> m_store;
    SR::Junction* m_poseParameters = nullptr;
    SR::Junction* m_balancePoseTM = nullptr;
    SR::Junction* m_spineOrientation = nullptr;
    SR::Junction* m_spineOffset = nullptr;
    SR::Junction* m_headOrientation = nullptr;
};

template <> struct WiringFor<MyNetwork, 27> { using type = BalanceManagementWiring; };
template <> struct WiringFor<BalanceManagement, 0> { using type = StaticBalanceWiring; };
template <> struct WiringFor<BalanceManagement, 1> { using type = SteppingBalanceWiring; };
template <> struct WiringFor<BalanceManagement, 2> { using type = BalancePoserWiring; };

} // namespace QMBipedBehaviours
