// Bytes from outside, read as a translation database and as source text:
// refused or read within their length, never more.
#include "ContentCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> keys;
    std::vector<std::string> problems;
    contentcheck::ReadTranslationDatabase(bytes, &keys, &problems);
    std::vector<contentcheck::Request> requests;
    contentcheck::GatherFromCode(bytes, "fuzz.cpp", &requests);
    return 0;
}
