// A network bundle registered with the started runtimes, then destroyed: a
// refused bundle must leave nothing registered and nothing allocated.
#include "AnimNetworkDef.h"
#include "TavKinetra.h"

#include "QMP/Memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Runtimes {
    Runtimes() { TavKinetra::Initialise(nullptr); }
    ~Runtimes() { TavKinetra::Shutdown(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Runtimes runtimes;
    if (size > 0xFFFFFFFFu)
        return 0;
    const int64_t before = QMP::Memory::allocatedBytes();
    AnimNetworkDef* def = AnimNetworkDef::create(data, static_cast<uint32_t>(size), 0);
    delete def;
    if (QMP::Memory::allocatedBytes() != before) {
        std::fprintf(stderr, "fuzz_network_bundle: %lld bytes left allocated\n",
                     static_cast<long long>(QMP::Memory::allocatedBytes() - before));
        std::abort();
    }
    return 0;
}
