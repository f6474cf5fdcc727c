// Loads a whole biped network's state (every module's blocks, root first,
// children last to first) from hostile bytes, as a character loads a saved
// state. A load either takes the state whole, after which the network saves
// back exactly the bytes it read, or is refused; a refused load never reads
// past the buffer.

#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QMBipedBehaviours::MyNetwork* network = [] {
        auto* n = new QMBipedBehaviours::MyNetwork(1u);
        n->create(nullptr, -1);
        return n;
    }();
    static std::vector<uint8_t> fresh = [] {
        std::vector<uint8_t> bytes(1 << 20);
        KR::PhysicsSerialisationBuffer buffer(bytes.data(), uint32_t(bytes.size()));
        if (!network->saveState(buffer))
            std::abort();
        bytes.resize(buffer.getUsed());
        return bytes;
    }();

    // Each input starts from the fresh state.
    {
        KR::PhysicsSerialisationBuffer reset(fresh.data(), uint32_t(fresh.size()));
        if (!network->loadState(reset))
            std::abort();
    }

    std::vector<uint8_t> bytes(data, data + size);
    KR::PhysicsSerialisationBuffer buffer(bytes.data(), uint32_t(bytes.size()));
    const bool loaded = network->loadState(buffer);
    if (buffer.getUsed() > bytes.size())
        std::abort();
    if (loaded)
    {
        if (buffer.getUsed() != fresh.size())
            std::abort();
        std::vector<uint8_t> again(fresh.size());
        KR::PhysicsSerialisationBuffer out(again.data(), uint32_t(again.size()));
        if (!network->saveState(out) || std::memcmp(again.data(), bytes.data(), again.size()) != 0)
            std::abort();
    }
    return 0;
}
