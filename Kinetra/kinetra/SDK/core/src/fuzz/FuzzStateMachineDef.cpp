// Locates a hostile state machine definition; an accepted one is walked
// state by state, instantiated, relocated and dislocated back to its bytes.

#include "KR/Manager.h"
#include "KR/TransitCondition.h"
#include "Nodes/NodeStateMachine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Runtime
{
    Runtime() { KR::Manager::initLibrary(); }
};

void walk(const KR::AttribDataStateMachineDef* def, const KR::StateDef* state, volatile uint32_t& sink)
{
    for (uint32_t c = 0; c < state->m_numConditions; ++c)
        sink = sink + def->condition(state->m_conditionIndices[c])->m_typeID;
    for (uint32_t e = 0; e < state->m_numExits; ++e)
    {
        const KR::StateExitDef& exit = state->m_exits[e];
        if (exit.m_destinationStateIndex != KR::kInvalidStateIndex)
            sink = sink + def->state(exit.m_destinationStateIndex)->m_nodeID;
        for (uint32_t c = 0; c < exit.m_numConditions; ++c)
            sink = sink + def->condition(exit.m_conditionIndices[c])->m_typeID;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Runtime runtime;
    if (size > (1u << 16))
        return 0;
    const size_t blockSize = (std::max<size_t>(size, 16) + 15) & ~size_t(15);
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(16, blockSize));
    std::memset(block, 0, blockSize);
    if (size != 0)
        std::memcpy(block, data, size);
    const uint16_t type = KR::ATTRIB_TYPE_STATE_MACHINE_DEF;
    std::memcpy(block, &type, sizeof(type));
    std::vector<uint8_t> original(block, block + blockSize);
    auto* attrib = reinterpret_cast<KR::AttribData*>(block);
    if (KR::AttribDataStateMachineDef::locate(attrib, static_cast<uint32_t>(size)))
    {
        auto* def = static_cast<KR::AttribDataStateMachineDef*>(attrib);
        volatile uint32_t sink = 0;
        for (uint32_t s = 0; s < def->m_numStates; ++s)
            walk(def, def->state(s), sink);
        if (def->m_globalState)
            walk(def, def->m_globalState.get(), sink);
        const QMP::Memory::Requirements reqs = KR::AttribDataStateMachine::getMemoryRequirements(def);
        auto* instance = static_cast<uint8_t*>(std::aligned_alloc(reqs.alignment, reqs.size));
        QMP::Memory::Resource resource{instance, reqs.size};
        KR::AttribDataStateMachine* sm = KR::AttribDataStateMachine::init(resource, def, nullptr, 0);
        KR::AttribDataStateMachine::relocate(sm);
        for (uint32_t c = 0; c < def->m_numConditions; ++c)
            sink = sink + sm->m_conditions[c]->m_typeID;
        std::free(instance);
        KR::AttribDataStateMachineDef::dislocate(attrib);
        if (std::memcmp(block + 16, original.data() + 16, blockSize - 16) != 0)
            std::abort();
    }
    else if (std::memcmp(block, original.data(), blockSize) != 0)
    {
        std::abort(); // a refused definition must be left as it was
    }
    std::free(block);
    return 0;
}
