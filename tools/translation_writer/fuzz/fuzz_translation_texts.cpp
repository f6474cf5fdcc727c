// Texts JSON from outside: refused with reasons or written whole, never more.
#include "TranslationWriter.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string db;
    std::vector<std::string> problems;
    translationwriter::WriteDatabase(std::string_view(reinterpret_cast<const char*>(data), size), &db, &problems);
    return 0;
}
