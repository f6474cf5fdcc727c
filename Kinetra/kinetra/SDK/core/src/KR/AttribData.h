#pragma once

// KR::AttribData: the header of every attribute, and KR::AttribDataHandle,
// through which attributes are passed.
//
// Header (16 bytes at the start of a 16-aligned block): type identifier (u16),
// reference count (u16; 0xFFFF = not counted, as for definition attributes),
// a reserved word, and the allocator the block came from (null for attributes
// built in a memory resource or located in an asset). The payload starts at
// 16; payload offsets are those of the asset format, because definition
// attributes are stored in assets. In an asset the allocator field holds
// zeros; locating clears it.
//
// Pointer fields inside attributes are QMP::OffsetPtr (32-bit, see
// QMP/OffsetPtr.h), so one layout serves attributes read from assets and those
// built at run time, and a block copied whole stays valid.

#include "QMP/Memory.h"

#include <cstddef>
#include <cstdint>

namespace QMP {
class MemoryAllocator;
}

namespace KR {

inline constexpr uint16_t kAttribRefCountNotCounted = 0xFFFF;

struct AttribData
{
    uint16_t m_typeID;
    uint16_t m_refCount;
    uint32_t m_reserved;
    QMP::MemoryAllocator* m_allocator;

    // The header step of every locate: clears the allocator; answers true.
    static bool locate(AttribData* attrib, uint32_t size);
    // The empty dislocate step.
    static void dislocate(AttribData* attrib);

    // Writes type and count and sets the allocator (used by every create).
    void setHeader(uint16_t typeID, uint16_t refCount, QMP::MemoryAllocator* allocator)
    {
        m_typeID = typeID;
        m_refCount = refCount;
        m_reserved = 0;
        m_allocator = allocator;
    }

    // The payload byte at `offset` from the attribute's start.
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this); }
};

static_assert(sizeof(AttribData) == 16);

struct AttribDataHandle
{
    AttribData* m_attribData = nullptr;
    QMP::Memory::Requirements m_format;
};

// Allocates a block of the requirements from the allocator (rounded up to 16),
// clears it, writes the header and fills the handle. Null when the allocator
// has nothing left.
AttribData* createAttrib(AttribDataHandle& outHandle, QMP::MemoryAllocator& allocator,
                         const QMP::Memory::Requirements& requirements, uint16_t typeID, uint16_t refCount);
// What a new transform buffer's channel arrays hold: zeros, or what the
// memory held before, for a maker that writes every byte of them (the padding
// channels too) before anything reads them. The rest of the block is cleared
// either way.
enum class ChannelFill : uint8_t
{
    Cleared,
    Unwritten,
};

// Takes the requirements from the resource (aligned to 16 before and after),
// clears the block and writes type and count; no allocator owns it.
AttribData* initAttrib(QMP::Memory::Resource& resource, const QMP::Memory::Requirements& requirements,
                       uint16_t typeID, uint16_t refCount);

} // namespace KR
