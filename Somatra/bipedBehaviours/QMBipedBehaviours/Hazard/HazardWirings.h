#pragma once

// The wirings of the hazard modules, apply-impulse, environment awareness and
// the scene probes. Junctions whose destination or source block is still a
// placeholder (environment awareness's feedback inputs, the spine's support
// amount, the grab modules) join when those blocks are named.

#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

// combineOutputs: the hazard response's impact speed.
class HazardManagementWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineOutputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<6, 6> m_store;
    SR::Junction* m_impactSpeed = nullptr;
    SR::Junction* m_chestTM = nullptr;
    SR::Junction* m_pelvisTM = nullptr;
    SR::Junction* m_bodyDynamicState = nullptr;
    SR::Junction* m_chestMotion = nullptr;
    SR::Junction* m_supportAmount = nullptr;
};

// combineFeedbackInputs: the predictor's hazard, support target and
// multiple-hazards flag.
class HazardResponseWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<8, 8> m_store;
    SR::Junction* m_shieldParameters = nullptr;
    SR::Junction* m_supportTargetWeight = nullptr;
    SR::Junction* m_dodgeWeight = nullptr;
    SR::Junction* m_braceWeight = nullptr;
    SR::Junction* m_placementWeight = nullptr;
    SR::Junction* m_hazard = nullptr;
    SR::Junction* m_supportTarget = nullptr;
    SR::Junction* m_multipleHazards = nullptr;
};

// combineFeedbackInputs: the predictor's hazard.
class FreeFallManagementWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<4, 7> m_store;
    SR::Junction* m_parameters = nullptr;
    SR::Junction* m_supportAmount = nullptr;
    SR::Junction* m_hazard = nullptr;
    SR::Junction* m_inContact = nullptr;
};

// combineFeedbackInputs: environment awareness's nearest patches.
class ImpactPredictorWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<7, 7> m_store;
    SR::Junction* m_protectParameters = nullptr;
    SR::Junction* m_collisionFilter = nullptr;
    SR::Junction* m_ignoreVertical = nullptr;
    SR::Junction* m_probeSize = nullptr;
    SR::Junction* m_ignoreAcceleration = nullptr;
    SR::Junction* m_patches = nullptr;
    SR::Junction* m_supportDirection = nullptr;
};

// combineInputs: the shield direction, time limit and amount, each winner
// takes all. combineFeedbackInputs: the body balance's support frame.
class ShieldManagementWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<4, 7> m_store;
    SR::Junction* m_direction = nullptr;
    SR::Junction* m_timeLimit = nullptr;
    SR::Junction* m_amount = nullptr;
    SR::Junction* m_balanceState = nullptr;
};

// combineInputs: the free fall's three forces.
class ApplyImpulseWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<3, 3> m_store;
    SR::Junction* m_pelvisForce = nullptr;
    SR::Junction* m_chestForce = nullptr;
    SR::Junction* m_bodyForce = nullptr;
};

// combineInputs: the chest's probe trajectory as the one trajectory request.
// combineFeedbackInputs: the eyes' focus and focus range, and whether the
// scene probes have completed a cycle.
class EnvironmentAwarenessWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<5, 5> m_store;
    SR::Junction* m_observeParameters = nullptr;
    SR::Junction* m_trajectoryRequest = nullptr;
    SR::Junction* m_eyesFocus = nullptr;
    SR::Junction* m_eyesFocusRange = nullptr;
    SR::Junction* m_probesReady = nullptr;
};

// combineInputs: the eyes' look range, then their look target, as the probe
// radius and centre.
class SceneProbesWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<2, 2> m_store;
    SR::Junction* m_range = nullptr;
    SR::Junction* m_centre = nullptr;
};

template <> struct WiringFor<MyNetwork, 26> { using type = HazardManagementWiring; };
template <> struct WiringFor<MyNetwork, 28> { using type = EnvironmentAwarenessWiring; };
template <> struct WiringFor<MyNetwork, 38> { using type = ApplyImpulseWiring; };
template <> struct WiringFor<MyNetwork, 39> { using type = SceneProbesWiring; };
template <> struct WiringFor<HazardManagement, 2> { using type = HazardResponseWiring; };
template <> struct WiringFor<HazardManagement, 3> { using type = FreeFallManagementWiring; };
template <> struct WiringFor<HazardManagement, 4> { using type = ImpactPredictorWiring; };
template <> struct WiringFor<HazardManagement, 5> { using type = ShieldManagementWiring; };

} // namespace QMBipedBehaviours
