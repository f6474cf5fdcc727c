#pragma once

// The wirings of the reach-for-world arm module and of the leg's reach
// reaction: what they read of the body frame (how much the body is
// supported, the support and pelvis frames, the point the reaching hand
// aims at) and of the reach-for-world behaviour. One class per module
// class, shared by its two instances (the arm or leg index is the owner's
// child index).

#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"

namespace QMBipedBehaviours {

// The ready-made reach control and its parameters (winner takes all), the
// body's support amount, the pelvis frame and the support frame.
class ArmReachForWorldWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<5, 5> m_store;
    SR::Junction* m_limbControl = nullptr;
    SR::Junction* m_reachParameters = nullptr;
    SR::Junction* m_supportAmount = nullptr;
    SR::Junction* m_pelvisTM = nullptr;
    SR::Junction* m_supportTM = nullptr;
};

template <> struct WiringFor<Arm, 8> { using type = ArmReachForWorldWiring; };

} // namespace QMBipedBehaviours
