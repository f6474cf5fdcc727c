#pragma once

// The wirings of the limb spin, swing and writhe modules: one class per
// module class, shared by the class's two instances (the arm or leg index is
// the owner's child index). Only the junctions whose sources are laid out
// are built; the others come with the modules that own their sources.

#include "QMBipedBehaviours/Combine.h"

namespace QMBipedBehaviours {

// From the arms-windmill interface: the spin request and amount (priority),
// the in-phase flag (winner takes all) and the spin parameters.
class ArmSpinWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<4, 4> m_store;
    SR::Junction* m_spinRequest = nullptr;
    SR::Junction* m_spinAmount = nullptr;
    SR::Junction* m_spinInPhase = nullptr;
    SR::Junction* m_spinParameters = nullptr;
};

// From the legs-pedal interface: the spin request, amount and parameters.
class LegSpinWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<3, 3> m_store;
    SR::Junction* m_spinRequest = nullptr;
    SR::Junction* m_spinAmount = nullptr;
    SR::Junction* m_spinParameters = nullptr;
};

// From the arms-windmill interface: the swing amount and request (priority)
// and the base-plane flag (winner takes all).
class ArmSwingWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<3, 3> m_store;
    SR::Junction* m_swingAmount = nullptr;
    SR::Junction* m_swingRequest = nullptr;
    SR::Junction* m_limitToBasePlane = nullptr;
};

// From the legs-pedal interface: the swing amount and request (priority) and
// the swing time limit.
class LegSwingWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<3, 3> m_store;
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
