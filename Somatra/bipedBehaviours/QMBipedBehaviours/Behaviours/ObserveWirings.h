#pragma once

// The observe interface's wiring: in feedback the body's summed motion from
// the body frame, and the most interesting sensed object with its value from
// the environment awareness.

#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

class ObserveBehaviourInterfaceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<3, 3> m_store;
    SR::Junction* m_bodyDynamicState = nullptr;
    SR::Junction* m_interestingObjectState = nullptr;
    SR::Junction* m_interestingObjectValue = nullptr;
};

template <> struct WiringFor<MyNetwork, 13> { using type = ObserveBehaviourInterfaceWiring; };

} // namespace QMBipedBehaviours
