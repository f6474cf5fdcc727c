#include "QMBipedBehaviours/Modules.h"

namespace QMBipedBehaviours {

void RandomLookWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    auto* root = static_cast<MyNetwork*>(owner);
    const IdleAwakeBehaviourInterfaceOutputs* idle = root->idleAwakeBehaviourInterface()->block<kBlockOutputs>();
    const WritheBehaviourInterfaceOutputs* writhe = root->writheBehaviourInterface()->block<kBlockOutputs>();
    m_parameters = m_store.make(2);
    m_parameters->setEdge(0, &idle->randomLookParameters, &idle->randomLookParametersImportance);
    m_parameters->setEdge(1, &writhe->randomLookParameters, &writhe->randomLookParametersImportance);
}

void RandomLookWiring::combineInputs(SR::Module* module)
{
    RandomLookInputs& in = *static_cast<RandomLook*>(module)->block<kBlockInputs>();
    combineJunction(*m_parameters, CombineMode::priority, in.randomLookParameters, in.randomLookParametersImportance);
}

} // namespace QMBipedBehaviours
