#pragma once

// The wirings of the arm and leg step modules: the balance behaviour's
// stepping switch and step parameters, the body frame's motion, the body
// balance's step requests and ground, and the static balance's pose, each
// into the step's inputs by direct input.

#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Balance/StepBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"

#include "SR/Junction.h"

namespace QMBipedBehaviours {

class StepWiring : public ModuleWiring
{
public:
    // In the order the junctions are built and merged.
    enum Junction : uint32_t
    {
        stepEnabled,
        bodyDynamicState,
        stepParameters,
        groundNormal,
        stepNow,
        requestedTarget,
        stepRecommended,
        supportTM,
        groundVelocity,
        desiredVelocity,
        poseEndTM0,
        poseEndTM1,
        poseRootTM,
        kNumJunctions
    };

    void combineInputs(SR::Module* module) override;
    // Null for a junction whose source is not wired.
    const SR::Junction* junction(Junction j) const { return m_junctions[j]; }

protected:
    void build(SR::Module* owner, StepType type);

private:
    void direct(Junction j, const void* value, const float* importance);

    JunctionStore<kNumJunctions, kNumJunctions> m_store;
    SR::Junction* m_junctions[kNumJunctions] = {};
};

class ArmStepWiring final : public StepWiring
{
public:
    void buildJunctions(SR::Module*, SR::Module* owner) override { build(owner, StepType::arm); }
};

class LegStepWiring final : public StepWiring
{
public:
    void buildJunctions(SR::Module*, SR::Module* owner) override { build(owner, StepType::leg); }
};

template <> struct WiringFor<Arm, 4> { using type = ArmStepWiring; };
template <> struct WiringFor<Leg, 2> { using type = LegStepWiring; };

} // namespace QMBipedBehaviours
