// Hostile bytes as a friendships lookup reply: read without a crash, and the
// answer is one of following, not following or unreadable.

#include "TwitterBridge.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t following = TwitterParseFollowing(reinterpret_cast<const char*>(data), size);
    if (following < -1 || following > 1)
        std::abort();
    return 0;
}
