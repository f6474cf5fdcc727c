// The closest-anim definition locate on arbitrary bytes: it refuses, leaving
// the bytes as they were, or accepts a definition whose every candidate table
// decodes inside the attribute; an accepted one dislocates to its bytes.
#include "KR/AttribData.h"
#include "KR/AttribDataDefinitions.h"
#include "KR/QuantisedPoseTables.h"
#include "QMP/OffsetPtr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 16 || size > (1u << 16))
        return 0;
    std::vector<uint8_t> storage(size + 16);
    auto* bytes =
        reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t{15});
    std::memcpy(bytes, data, size);
    const uint16_t type = 38;
    std::memcpy(bytes, &type, sizeof(type));
    const std::vector<uint8_t> before(bytes, bytes + size);
    auto* attrib = reinterpret_cast<KR::AttribData*>(bytes);
    if (!KR::locateClosestAnimDef(attrib, static_cast<uint32_t>(size)))
    {
        if (std::memcmp(bytes, before.data(), size) != 0)
            std::abort(); // a refusal changed the bytes
        return 0;
    }
    if ((bytes[64] & 1) != 0)
    {
        uint32_t count;
        std::memcpy(&count, bytes + 80, 4);
        const auto& records = *reinterpret_cast<const QMP::OffsetPtr<QMP::OffsetPtr<uint8_t>>*>(bytes + 84);
        std::vector<KR::QuantisedBlock4> blocks;
        for (uint32_t i = 0; i < count; ++i)
        {
            const auto* record = reinterpret_cast<const QMP::OffsetPtr<uint8_t>*>(records[i].get());
            for (uint32_t k = 0; k < 4; ++k)
            {
                if (!record[k])
                    continue;
                // Out-of-bounds reads here are caught by the sanitizer.
                if (k == 1)
                {
                    const auto* table = reinterpret_cast<const KR::QuantisedOrientationTable*>(record[k].get());
                    blocks.resize(table->numBlocks());
                    table->decode(blocks.data());
                }
                else
                {
                    const auto* table = reinterpret_cast<const KR::QuantisedPositionTable*>(record[k].get());
                    blocks.resize(table->numBlocks());
                    table->decode(blocks.data());
                }
            }
        }
    }
    KR::dislocateClosestAnimDef(attrib);
    if (std::memcmp(bytes + 16, before.data() + 16, size - 16) != 0)
        std::abort(); // dislocate did not give the stored offsets back
    return 0;
}
