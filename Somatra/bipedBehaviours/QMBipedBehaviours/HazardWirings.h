#pragma once

// The wirings of the hazard modules, apply-impulse and environment
// awareness. Only the junctions whose sources are laid out are built; the
// others (the body frame's, the limbs' supports, the behaviour interfaces',
// the head's eyes and the scene probes') join when those blocks are named.

#include "QMBipedBehaviours/Combine.h"

namespace QMBipedBehaviours {

// combineOutputs: the hazard response's impact speed.
class HazardManagementWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineOutputs(SR::Module* module) override;

private:
    JunctionStore<1, 1> m_store;
    SR::Junction* m_impactSpeed = nullptr;
};

// combineFeedbackInputs: the predictor's hazard, support target and
// multiple-hazards flag.
class HazardResponseWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<3, 3> m_store;
    SR::Junction* m_hazard = nullptr;
    SR::Junction* m_supportTarget = nullptr;
    SR::Junction* m_multipleHazards = nullptr;
};

// combineFeedbackInputs: the predictor's hazard.
class FreeFallManagementWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<1, 1> m_store;
    SR::Junction* m_hazard = nullptr;
};

// combineFeedbackInputs: environment awareness's nearest patches.
class ImpactPredictorWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<1, 1> m_store;
    SR::Junction* m_patches = nullptr;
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
class EnvironmentAwarenessWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<1, 1> m_store;
    SR::Junction* m_trajectoryRequest = nullptr;
};

template <> struct WiringFor<MyNetwork, 26> { using type = HazardManagementWiring; };
template <> struct WiringFor<MyNetwork, 28> { using type = EnvironmentAwarenessWiring; };
template <> struct WiringFor<MyNetwork, 38> { using type = ApplyImpulseWiring; };
template <> struct WiringFor<HazardManagement, 2> { using type = HazardResponseWiring; };
template <> struct WiringFor<HazardManagement, 3> { using type = FreeFallManagementWiring; };
template <> struct WiringFor<HazardManagement, 4> { using type = ImpactPredictorWiring; };

} // namespace QMBipedBehaviours
