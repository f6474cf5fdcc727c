#pragma once

// The random look's wiring: its parameters from the idle-awake and writhe
// interfaces, the writhe's taking priority; in feedback the pelvis frame and
// the head position.

#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

class RandomLookWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<3, 4> m_store;
    SR::Junction* m_parameters = nullptr;
    SR::Junction* m_lookFrameForward = nullptr; // the pelvis transform
    SR::Junction* m_lookFrameOrigin = nullptr;  // the head position
};

template <> struct WiringFor<MyNetwork, 25> { using type = RandomLookWiring; };

} // namespace QMBipedBehaviours
