#pragma once

// QMP::DataBuffer: the block in which poses travel between samplers, blends
// and the physics layer. For `length` channels it holds one array per element
// kind (positions, attitudes, other 16-byte vectors), one used flag per channel
// and a full flag. The block carries its own layout, so it is copied with a
// plain memory copy and relocated afterwards.
//
// Block layout, in order, each part at the next multiple of its alignment: the
// 32-byte header (at a multiple of 16); the used-flag bit array; the element
// descriptors (12 bytes each); the element data pointers (4 bytes each); each
// element's array of (element size rounded to its alignment) x (length rounded
// up to 4) bytes. Channels from the length up to the next multiple of 4 are
// padding that four-lane code may read and write.
//
// The pointer fields are 32-bit offsets (QMP::OffsetPtr): the same block is
// part of rig assets.

#include "QMP/Memory.h"
#include "QMP/OffsetPtr.h"

#include <cstdint>

namespace QMP {

class MemoryAllocator;
struct Vector3;
struct Quat;

struct DataBuffer
{
    enum ElementType : uint32_t
    {
        kTypeVector3 = 2, // position
        kTypeFirstVector = 3,
        kTypeSecondVector = 4,
        kTypeQuat = 6, // attitude
        kTypeMatrix = 9, // 64 bytes
    };

    struct ElementDescriptor
    {
        uint32_t type;
        uint32_t size;
        uint32_t alignment;
    };

    // Bit count (the length), word count, then the words. Channel i is bit
    // 31 - (i mod 32) of word i / 32.
    struct BitArray
    {
        uint32_t bitCount;
        uint32_t wordCount;
        uint32_t* words() { return reinterpret_cast<uint32_t*>(this + 1); }
        const uint32_t* words() const { return reinterpret_cast<const uint32_t*>(this + 1); }
    };

    uint32_t m_size; // of the whole block, from its requirements
    uint32_t m_alignment;
    uint32_t m_length; // channels
    uint8_t m_full; // 1 when every channel is used
    uint32_t m_elementCount;
    OffsetPtr<ElementDescriptor> m_descriptors;
    OffsetPtr<OffsetPtr<void>> m_data;
    OffsetPtr<BitArray> m_usedFlags;

    // Requirements of a buffer of `elementCount` elements and `length` channels.
    static Memory::Requirements getMemoryRequirements(uint32_t elementCount, const ElementDescriptor* descriptors,
                                                      uint32_t length);
    // Builds a buffer in the resource (aligned to 16, rounded to 16 after).
    // Used flags all clear, or all set (every word, padding bits included).
    static DataBuffer* init(Memory::Resource& resource, const Memory::Requirements& requirements,
                            uint32_t elementCount, const ElementDescriptor* descriptors, uint32_t length,
                            bool allUsed);

    // Positions (type 2) and attitudes (type 6); used flags clear.
    static Memory::Requirements getPosQuatMemoryRequirements(uint32_t length);
    static DataBuffer* initPosQuat(Memory::Resource& resource, const Memory::Requirements& requirements,
                                   uint32_t length);
    // initPosQuat's buffer at `at` (aligned to 16, `requirements` as for the
    // length) with every byte but the channel arrays written: those hold what
    // the memory held before, for a maker that writes all of them. The same
    // bytes elsewhere as initPosQuat gives on cleared memory, in one call.
    static DataBuffer* initPosQuatHeader(void* at, const Memory::Requirements& requirements, uint32_t length);
    static DataBuffer* createPosQuat(MemoryAllocator& allocator, const Memory::Requirements& requirements,
                                     uint32_t length);
    // Where such a buffer keeps its channels: bytes [begin, end) from its
    // start, the positions then the attitudes of every padded channel, with
    // no gap between them.
    struct ByteRange
    {
        uint32_t begin, end;
    };
    static ByteRange getPosQuatChannelBytes(uint32_t length);

    // The second layout: two vectors (types 3 and 4); used flags all set.
    static Memory::Requirements getPosVelAngVelMemoryRequirements(uint32_t length);
    static DataBuffer* initPosVelAngVel(Memory::Resource& resource, const Memory::Requirements& requirements,
                                        uint32_t length);
    static DataBuffer* createPosVelAngVel(MemoryAllocator& allocator, const Memory::Requirements& requirements,
                                          uint32_t length);

    // Re-derives every internal pointer from the block's own address and the
    // length, element count and descriptors stored in it; answers true.
    bool relocate();

    // For a buffer read from an asset whose stored offsets count from the
    // buffer's start: checks the header and every offset against `available`
    // bytes and the layout, then makes the offsets usable. False (and the
    // buffer unusable) on any inconsistency.
    bool locate(uint32_t available);
    // Turns the offsets back into offsets from the buffer's start.
    void dislocate();

    uint32_t getLength() const { return m_length; }
    uint32_t getElementCount() const { return m_elementCount; }
    void* getElementData(uint32_t element) const { return m_data[element].get(); }
    Vector3* getPosQuatChannelPos(uint32_t channel) const;
    Quat* getPosQuatChannelQuat(uint32_t channel) const;

    bool isChannelUsed(uint32_t channel) const;
    void setChannelUsed(uint32_t channel);
    void setChannelUnused(uint32_t channel);
    void setAllChannelsUsed();
    void setAllChannelsUnused();
    // Sets the full flag to 1 exactly when channels 0 .. length - 1 are all
    // used, and answers it.
    bool calculateFullFlag();
    bool isFull() const { return m_full != 0; }

    // The offset of the used-flag array from the buffer's start.
    static constexpr uint32_t kHeaderSize = 32;
};

static_assert(sizeof(DataBuffer) == DataBuffer::kHeaderSize);

// In line: every frame-local output of a blend or sampler asks for it. The
// header, the bit count, word count and used-flag words, two descriptors and
// two data pointers, rounded to 16; then two arrays of 16 bytes a padded
// channel. (The general layout, DataBuffer.cpp's, gives the same.)
inline Memory::Requirements DataBuffer::getPosQuatMemoryRequirements(uint32_t length)
{
    const uint64_t words = (uint64_t{length} + 31) / 32;
    const uint64_t padded = (uint64_t{length} + 3) & ~uint64_t{3};
    const uint64_t size = ((kHeaderSize + 8 + 4 * words + 2 * 12 + 2 * 4 + 15) & ~uint64_t{15}) + 2 * 16 * padded;
    QMP_ASSERT(size <= 0xFFFFFFFFull, "data buffer of %u channels is too large", length);
    return {static_cast<uint32_t>(size), 16};
}
static_assert(offsetof(DataBuffer, m_elementCount) == 16 && offsetof(DataBuffer, m_descriptors) == 20 &&
              offsetof(DataBuffer, m_data) == 24 && offsetof(DataBuffer, m_usedFlags) == 28);
static_assert(sizeof(DataBuffer::ElementDescriptor) == 12);

} // namespace QMP
