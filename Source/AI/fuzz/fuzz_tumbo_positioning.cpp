// Hostile positioning files: whatever the bytes, the values read stay the
// file's or the built-in ones, and the blend factor of any aspect ratio
// lies in [0, 1].

#include "AIDirector.h"
#include "TavJSON.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavJSON document;
    if (!document.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    TumboPositioning positioning;
    positioning.Read(document.GetRoot(), false);
    for (const float aspect : {0.5f, 1.5f, 1.775f, 3.0f, NAN, INFINITY}) {
        const float t = positioning.BlendFactor(aspect);
        if (!(t >= 0.0f && t <= 1.0f))
            std::abort();
    }
    return 0;
}
