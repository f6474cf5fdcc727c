#pragma once

// The wiring of the shield-action behaviour interface. (The shield
// interface's and the shield management's wirings sit with the head and
// hazard wirings.)

// The tree is built where Network/AllWirings.h gathers every wiring header.
#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

// combineFeedbackInputs: where the body is (from the body frame's dynamic
// state), and the shield management's hazard bearing, shield weight and
// shield weight without a frame.
class ShieldActionBehaviourInterfaceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<4, 4> m_store;
    SR::Junction* m_bodyDynamicState = nullptr;
    SR::Junction* m_shieldFeedback[3] = {};
};

template <> struct WiringFor<MyNetwork, 23> { using type = ShieldActionBehaviourInterfaceWiring; };

} // namespace QMBipedBehaviours
