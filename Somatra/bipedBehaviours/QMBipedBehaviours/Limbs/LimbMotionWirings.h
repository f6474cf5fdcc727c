#pragma once

// The wirings of the limb spin, swing and writhe modules: one class per
// module class, shared by the class's two instances (the arm or leg index is
// the owner's child index). The spins take the grab's hanging flag and the
// arms' swings its swing amount and holding-arm count.

#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"

namespace QMBipedBehaviours {

// The arm's spin inputs: the upper body's shared direction and rotation
// request, the spine's dynamic state, the free-fall and arms-windmill
// interfaces' amounts, flags and parameters, the body balance's spin wish.
class ArmSpinWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<7, 11> m_store;
    SR::Junction* m_sharedSpinDirection = nullptr;
    SR::Junction* m_spineDynamicState = nullptr;
    SR::Junction* m_spinRequest = nullptr;
    SR::Junction* m_spinAmount = nullptr;
    SR::Junction* m_spinInPhase = nullptr;
    SR::Junction* m_spinParameters = nullptr;
    SR::Junction* m_isHanging = nullptr;
};

// The leg's spin inputs: the lower body's shared direction and rotation
// request, the spine's dynamic state, the free-fall and legs-pedal
// interfaces' amounts and the pedal's parameters.
class LegSpinWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<6, 8> m_store;
    SR::Junction* m_sharedSpinDirection = nullptr;
    SR::Junction* m_spineDynamicState = nullptr;
    SR::Junction* m_spinRequest = nullptr;
    SR::Junction* m_spinAmount = nullptr;
    SR::Junction* m_spinParameters = nullptr;
    SR::Junction* m_isHanging = nullptr;
};

// The arm's swing inputs: the protect's, the grab's and the windmill's swing
// amounts (priority), the upper body's and the windmill's rotation requests
// (priority), the grab's holding-arm count, the windmill's and the body
// balance's base-plane flags (winner takes all).
class ArmSwingWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<4, 8> m_store;
    SR::Junction* m_swingAmount = nullptr;
    SR::Junction* m_swingRequest = nullptr;
    SR::Junction* m_numHoldingArms = nullptr;
    SR::Junction* m_limitToBasePlane = nullptr;
};

// The leg's swing inputs: the spine's contact flag, the protect's and the
// pedal's swing amounts (priority), the lower body's and the pedal's rotation
// requests (priority) and the swing time limit.
class LegSwingWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<4, 6> m_store;
    SR::Junction* m_spineInContact = nullptr;
    SR::Junction* m_swingAmount = nullptr;
    SR::Junction* m_swingRequest = nullptr;
    SR::Junction* m_swingTimeLimit = nullptr;
};

// The writhe interface's parameters for this limb.
class ArmWritheWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<1, 1> m_store;
    SR::Junction* m_writheParameters = nullptr;
};

class LegWritheWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<1, 1> m_store;
    SR::Junction* m_writheParameters = nullptr;
};

template <> struct WiringFor<Arm, 5> { using type = ArmSpinWiring; };
template <> struct WiringFor<Arm, 6> { using type = ArmSwingWiring; };
template <> struct WiringFor<Arm, 12> { using type = ArmWritheWiring; };
template <> struct WiringFor<Leg, 3> { using type = LegSwingWiring; };
template <> struct WiringFor<Leg, 5> { using type = LegSpinWiring; };
template <> struct WiringFor<Leg, 7> { using type = LegWritheWiring; };

} // namespace QMBipedBehaviours
