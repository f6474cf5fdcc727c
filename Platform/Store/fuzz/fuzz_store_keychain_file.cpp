// Hostile bytes as a keychain file: the reader refuses or reads, and what it
// reads is written back and read again to the same items and text.

#include "Keychain.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace platform::store;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<KeychainItem> items;
    std::string error;
    if (!ParseKeychainFile(text, items, &error)) {
        if (error.empty() || !items.empty())
            std::abort();
        return 0;
    }
    const std::string written = WriteKeychainFile(items);
    std::vector<KeychainItem> again;
    if (written.empty() || !ParseKeychainFile(written, again, nullptr) || again.size() != items.size() ||
        WriteKeychainFile(again) != written)
        std::abort();
    for (size_t i = 0; i < items.size(); ++i)
        if (again[i].service != items[i].service || again[i].account != items[i].account ||
            again[i].password != items[i].password)
            std::abort();
    return 0;
}
