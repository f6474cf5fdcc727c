/*
 * Creates attributes in zeroed blocks, taken either from an allocator that the header then records
 * or from a memory resource with none recorded, and supplies the header step that ends the
 * type-specific locates.
 */
#include "KR/AttribData.h"

#include "QMP/MemoryAllocator.h"

#include <cstring>

namespace KR {

bool AttribData::locate(AttribData* attrib, uint32_t size)
{
    // Refused before any write, so a 15-byte block stays unchanged.
    if (size < sizeof(AttribData))
        return false;
    attrib->m_allocator = nullptr;
    return true;
}

void AttribData::dislocate(AttribData*) {}

AttribData* createAttrib(AttribDataHandle& outHandle, QMP::MemoryAllocator& allocator,
                         const QMP::Memory::Requirements& requirements, uint16_t typeID, uint16_t refCount)
{
    // A request for 4 becomes 16, while 64 stays 64.
    const uint32_t alignment = requirements.alignment < 16 ? 16 : requirements.alignment;
    void* block = allocator.allocate(requirements.size, alignment);
    if (!block)
    {
        outHandle = {};
        return nullptr;
    }
    // Must precede setHeader, which it would otherwise wipe.
    std::memset(block, 0, requirements.size);
    AttribData* attrib = static_cast<AttribData*>(block);
    attrib->setHeader(typeID, refCount, &allocator);
    outHandle.m_attribData = attrib;
    // Keeps the alignment as requested, not as raised above.
    outHandle.m_format = requirements;
    return attrib;
}

AttribData* initAttrib(QMP::Memory::Resource& resource, const QMP::Memory::Requirements& requirements,
                       uint16_t typeID, uint16_t refCount)
{
    resource.align(16);
    void* block = resource.alignAndIncrement(requirements);
    std::memset(block, 0, requirements.size);
    AttribData* attrib = static_cast<AttribData*>(block);
    attrib->setHeader(typeID, refCount, nullptr);
    // A 20-byte attribute thus uses up 32 bytes.
    resource.align(16);
    return attrib;
}

} // namespace KR
