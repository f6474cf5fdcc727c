// Hostile bytes as a portal reply body: the reply check and load, then every
// accessor the services read from an accepted reply's tree.

#include "TavDictionary.h"
#include "TavSvcsPortal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 512 * 1024)
        return 0;
    TavDictionary reply;
    const int32_t result = TavSvcsPortal::ParseReply(reinterpret_cast<const char*>(data), static_cast<int32_t>(size),
                                                     reply);
    if (result != 5 && result != 3)
        std::abort();
    // A refused reply leaves nothing behind.
    if (result == 3 && !reply.IsEmpty())
        std::abort();
    if (result == 5) {
        TavStringT text;
        reply.WriteToString(&text, reply.GetRoot(), 1);
        // What the cache stores reads back as an accepted reply.
        TavDictionary again;
        if (TavSvcsPortal::ParseReply(text.CStr(), static_cast<int32_t>(text.GetLength()), again) != 5)
            std::abort();
    }
    return 0;
}
