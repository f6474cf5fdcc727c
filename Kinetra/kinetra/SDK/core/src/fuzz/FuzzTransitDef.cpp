// Locates a hostile transit definition (time or sync-event: the input's first
// byte picks which); an accepted one has its state machine requests read and
// is dislocated back to its bytes.

#include "KR/Manager.h"
#include "Nodes/NodeTransit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Runtime
{
    Runtime() { KR::Manager::initLibrary(); }
};

template <typename Def>
void readRequests(const KR::AttribData* attrib, volatile uint32_t& sink)
{
    const auto* def = static_cast<const Def*>(attrib);
    for (uint32_t r = 0; r < def->getNumRequests(); ++r)
    {
        const KR::StateMachineRequest* request = def->getRequest(r);
        sink = sink + request->m_requestType + request->m_stateMachineNodeID + request->m_targetStateNodeID;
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
    // An even first byte (64, the sync-event type's low byte) picks the sync-event definition.
    const bool syncEvents = size != 0 && (data[0] & 1) == 0;
    const uint16_t type = syncEvents ? KR::ATTRIB_TYPE_TRANSIT_SYNC_EVENTS_DEF : KR::ATTRIB_TYPE_TRANSIT_DEF;
    std::memcpy(block, &type, sizeof(type));
    std::vector<uint8_t> original(block, block + blockSize);
    auto* attrib = reinterpret_cast<KR::AttribData*>(block);
    if (KR::Manager::getAttribDataTypeLocateFn(type)(attrib, static_cast<uint32_t>(size)))
    {
        volatile uint32_t sink = 0;
        if (syncEvents)
            readRequests<KR::AttribDataTransitSyncEventsDef>(attrib, sink);
        else
            readRequests<KR::AttribDataTransitDef>(attrib, sink);
        KR::Manager::getAttribDataTypeDislocateFn(type)(attrib);
        if (std::memcmp(block + 16, original.data() + 16, blockSize - 16) != 0)
            std::abort();
    }
    std::free(block);
    return 0;
}
