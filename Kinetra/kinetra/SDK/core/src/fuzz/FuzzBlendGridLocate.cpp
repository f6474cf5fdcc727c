// The blend grid locate on arbitrary bytes: it refuses, leaving the bytes as
// they were, or accepts a grid whose every value lies inside the attribute;
// an accepted grid dislocates to its bytes exactly.
#include "KR/AttribData.h"
#include "KR/AttribDataDefinitions.h"
#include "KR/AttribDataTypes.h"
#include "QMP/OffsetPtr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 16 || size > (1u << 20))
        return 0;
    std::vector<uint8_t> storage(size + 16);
    auto* bytes =
        reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t{15});
    std::memcpy(bytes, data, size);
    const uint16_t type = KR::ATTRIB_TYPE_BLEND_NXM_DEF;
    std::memcpy(bytes, &type, sizeof(type));
    const std::vector<uint8_t> before(bytes, bytes + size);
    auto* attrib = reinterpret_cast<KR::AttribData*>(bytes);
    if (!KR::locateOffsetDefinition(attrib, static_cast<uint32_t>(size)))
    {
        if (std::memcmp(bytes, before.data(), size) != 0)
            std::abort(); // a refusal changed the bytes
        return 0;
    }
    uint16_t a, b;
    std::memcpy(&a, bytes + 24, sizeof(a));
    std::memcpy(&b, bytes + 26, sizeof(b));
    const float* x = reinterpret_cast<const QMP::OffsetPtr<float>*>(bytes + 16)->get();
    const float* y = reinterpret_cast<const QMP::OffsetPtr<float>*>(bytes + 20)->get();
    if (a < 2 || b < 2 || !x || !y)
        std::abort(); // accepted a grid the nodes cannot use
    volatile float sum = 0.0f;
    for (uint32_t k = 0; k < uint32_t(a) * b; ++k)
        sum = sum + x[k] + y[k]; // out of bounds here is caught by the sanitizer
    KR::dislocateOffsetDefinition(attrib);
    // (Locate clears the header's allocator field; the rest comes back.)
    if (std::memcmp(bytes + 16, before.data() + 16, size - 16) != 0)
        std::abort(); // dislocate did not give the stored offsets back
    return 0;
}
