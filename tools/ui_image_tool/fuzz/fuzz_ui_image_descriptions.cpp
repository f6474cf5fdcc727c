// Image descriptions from outside: refused with reasons or drawn, never past
// the picture.
#include "UiImageTool.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uiimage::Picture picture;
    std::vector<std::string> problems;
    // Keep each run small: the size bound is the reader's, not the fuzzer's.
    if (uiimage::Draw(std::string_view(reinterpret_cast<const char*>(data), size), &picture, &problems) &&
        picture.width <= 256 && picture.height <= 256)
        uiimage::WriteTga(picture);
    return 0;
}
