// A stored session count from outside: whatever the bytes, the count read is
// one that this launch can add one to.

#include "TavDevice.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t count =
        TavDevice::ParseSessionCount(std::string_view(reinterpret_cast<const char*>(data), size));
    if (count < 0 || count > TavDevice::kMaxSessionCount) {
        std::fprintf(stderr, "session count out of its range: %d\n", count);
        std::abort();
    }
    return 0;
}
