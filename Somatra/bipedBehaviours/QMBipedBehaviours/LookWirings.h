#pragma once

// The random look's wiring: its parameters from the idle-awake and writhe
// interfaces, the writhe's taking priority.

namespace QMBipedBehaviours {

class RandomLookWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<1, 2> m_store;
    SR::Junction* m_parameters = nullptr;
};

template <> struct WiringFor<MyNetwork, 25> { using type = RandomLookWiring; };

} // namespace QMBipedBehaviours
