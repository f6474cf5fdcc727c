#pragma once

// The wiring classes of the interface and limb modules: which fields of
// other modules' blocks feed which fields of theirs, and how they merge.
// Included at the end of Modules.h, before the root's constructor makes the
// children and their wirings.

#include "QMBipedBehaviours/Combine.h"

#include "QMP/Memory.h"
#include "SR/Junction.h"

namespace QMBipedBehaviours {

// Junction memory held inside the wiring object: `NumJunctions` junctions
// with `NumEdges` edges in all.
template <uint32_t NumJunctions, uint32_t NumEdges>
class JunctionStore
{
public:
    JunctionStore() : m_resource{m_bytes, sizeof(m_bytes)} {}
    JunctionStore(const JunctionStore&) = delete;
    JunctionStore& operator=(const JunctionStore&) = delete;
    SR::Junction* make(uint32_t numEdges) { return SR::Junction::init(m_resource, numEdges); }

private:
    alignas(16) uint8_t m_bytes[NumJunctions * SR::Junction::requiredBytes(1) + NumEdges * sizeof(SR::Junction::Edge)];
    QMP::Memory::Resource m_resource;
};

// The characteristics reductions into the balance interface's inputs, and
// the average arm and leg pose transforms of its outputs.
class BalanceBehaviourInterfaceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineOutputs(SR::Module* module) override;

private:
    JunctionStore<6, 8> m_store;
    SR::Junction* m_legStrengthReduction[2] = {};
    SR::Junction* m_armStrengthReduction[2] = {};
    SR::Junction* m_averageArmPoseTM = nullptr;
    SR::Junction* m_averageLegPoseTM = nullptr;
};

// The limbs' reductions from the characteristics behaviour, at their slot.
class ArmWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<3, 3> m_store;
    SR::Junction* m_reductions[3] = {}; // strength, compensation, damping ratio
};

class LegWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<3, 3> m_store;
    SR::Junction* m_reductions[3] = {};
};

template <> struct WiringFor<MyNetwork, 9> { using type = BalanceBehaviourInterfaceWiring; };
template <> struct WiringFor<MyNetwork, 32> { using type = ArmWiring; };
template <> struct WiringFor<MyNetwork, 33> { using type = ArmWiring; };
template <> struct WiringFor<MyNetwork, 35> { using type = LegWiring; };
template <> struct WiringFor<MyNetwork, 36> { using type = LegWiring; };

} // namespace QMBipedBehaviours

#include "QMBipedBehaviours/LimbMotionWirings.h"
#include "QMBipedBehaviours/HazardWirings.h"
