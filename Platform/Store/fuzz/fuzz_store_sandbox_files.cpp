// Hostile bytes as a store file, a queue file or online settings (the first
// byte picks): each reader refuses or reads, and a queue it reads is written
// back and read again to the same text.

#include "StoreSandbox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace platform::store;
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        std::vector<SandboxProduct> products;
        ParseStoreFile(text, products, nullptr);
        break;
    }
    case 1: {
        SandboxQueue queue;
        if (ParseQueueFile(text, queue, nullptr)) {
            const std::string written = WriteQueueFile(queue);
            SandboxQueue again;
            if (!ParseQueueFile(written, again, nullptr) || WriteQueueFile(again) != written)
                std::abort();
        }
        break;
    }
    default: {
        SandboxSettings settings;
        ParseSandboxSettings(text, settings, nullptr);
        break;
    }
    }
    return 0;
}
