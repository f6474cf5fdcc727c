// Hostile bytes as a reply text or an error description: the result code is
// read from them without a crash, and is always one of the six codes.

#include "FacebookBridge.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t code = FacebookBridgeResultCode(0, reinterpret_cast<const char*>(data), size);
    if (code != 0 && code != 1 && code != 4 && code != 5)
        std::abort();
    return 0;
}
