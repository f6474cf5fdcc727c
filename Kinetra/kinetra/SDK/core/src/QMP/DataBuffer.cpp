/*
 * Builds, repositions and checks single-block pose buffers whose inner offsets follow from the
 * channel count, the element count and the element descriptors. computeLayout turns these into
 * offsets, requirementsOf sizes the block with matching arithmetic, and writeParts stores the
 * header, counts, descriptors and pointers. The init functions go through build, while
 * initPosQuatHeader clears and fills the front of a block itself. Callers ask for requirements
 * first, then build with the same length and descriptors. relocate and locate derive the layout
 * again from the stored values, so a change to the arithmetic has to be made in all of these and
 * in the header's inline size function.
 */
#include "QMP/DataBuffer.h"

#include "QMP/MemoryAllocator.h"
#include "QMP/Quat.h"

#include <cstring>
#include <new>

namespace QMP {

namespace {

// Bounds the fixed elements array in Layout. build and relocate stop on a larger count and locate
// refuses it, before computeLayout could write past the array.
constexpr uint32_t kMaxElements = 16;

// Sizes and alignments of 16 leave no gap between the two arrays; getPosQuatChannelBytes relies on
// this to describe both as one range.
const DataBuffer::ElementDescriptor kPosQuatDescriptors[2] = {
    {DataBuffer::kTypeVector3, 16, 16},
    {DataBuffer::kTypeQuat, 16, 16},
};
const DataBuffer::ElementDescriptor kPosVelAngVelDescriptors[2] = {
    {DataBuffer::kTypeFirstVector, 16, 16},
    {DataBuffer::kTypeSecondVector, 16, 16},
};

// Rounds up to whole words: 32 channels take one word, 33 take two and an empty buffer takes none.
uint32_t wordCountFor(uint32_t length)
{
    return (length + 31) / 32;
}

// The canonical layout, in bytes from the buffer's start. 64-bit so that
// lengths read from an asset cannot wrap it.
struct Layout
{
    uint64_t usedFlags = DataBuffer::kHeaderSize;
    uint64_t descriptors = 0;
    uint64_t dataPointers = 0;
    uint64_t elements[kMaxElements] = {};
    uint64_t end = 0;
};

// Needs a power-of-two alignment. An alignment of 0 would make the mask 0 and collapse the offset
// to 0, which is why requirementsOf and locate test descriptors with isPowerOfTwo first.
uint64_t alignUp64(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

bool isPowerOfTwo(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// In line where the descriptors are constants (the two layouts of their
// own), so that their loops fold away: a frame builds many such buffers.
[[gnu::always_inline]] inline Layout computeLayout(uint32_t elementCount,
                                                   const DataBuffer::ElementDescriptor* descriptors, uint32_t length)
{
    // For 5 channels of position and attitude: flags at 32, descriptors at 32 + 8 + 4 = 44, data
    // pointers at 44 + 24 = 68, cursor at 76. The length is padded to 8, so the positions start at
    // 80, the attitudes at 80 + 128 = 208, and the end is 336.
    Layout layout;
    layout.descriptors = layout.usedFlags + 8 + 4ull * wordCountFor(length);
    layout.dataPointers = layout.descriptors + 12ull * elementCount;
    uint64_t cursor = layout.dataPointers + 4ull * elementCount;
    const uint64_t paddedLength = alignUp64(length, 4);
    for (uint32_t i = 0; i < elementCount; ++i)
    {
        const uint64_t alignment = descriptors[i].alignment;
        layout.elements[i] = alignUp64(cursor, alignment);
        cursor = layout.elements[i] + alignUp64(descriptors[i].size, alignment) * paddedLength;
    }
    layout.end = cursor;
    return layout;
}

template <typename T>
T* at(DataBuffer* buffer, uint64_t offset)
{
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(buffer) + offset);
}

// Writes whole words, so bits past the length are filled too. calculateFullFlag masks those bits
// out, so their value does not affect its answer.
void fillUsedFlags(DataBuffer::BitArray& bits, bool allUsed)
{
    std::memset(bits.words(), allUsed ? 0xFF : 0x00, 4ull * bits.wordCount);
}

[[gnu::always_inline]] inline Memory::Requirements requirementsOf(uint32_t elementCount,
                                                                 const DataBuffer::ElementDescriptor* descriptors,
                                                                 uint32_t length)
{
    QMP_ASSERT(elementCount <= kMaxElements, "data buffer with %u elements", elementCount);
    // 32 bytes of header and 8 of bit and word counts, then a 12-byte descriptor and a 4-byte data
    // pointer per element, then the flag words. The final size may not fall below computeLayout's
    // end, which build asserts.
    uint64_t size = 40ull + 16ull * elementCount + 4ull * wordCountFor(length);
    // At least 16 for the header. A larger element alignment raises it for the whole block,
    // because element offsets are aligned from the block's start and give aligned addresses only
    // if the start is aligned as strictly.
    uint64_t alignment = 16;
    const uint64_t paddedLength = alignUp64(length, 4);
    for (uint32_t i = 0; i < elementCount; ++i)
    {
        QMP_ASSERT(isPowerOfTwo(descriptors[i].alignment), "element alignment %u", descriptors[i].alignment);
        if (descriptors[i].alignment > alignment)
            alignment = descriptors[i].alignment;
        size = alignUp64(size, descriptors[i].alignment) +
               alignUp64(descriptors[i].size, descriptors[i].alignment) * paddedLength;
    }
    size = alignUp64(size, alignment);
    // The sum stays in 64 bits up to here; m_size and the stored offsets have 32.
    QMP_ASSERT(size <= 0xFFFFFFFFull, "data buffer of %u channels is too large", length);
    return {static_cast<uint32_t>(size), static_cast<uint32_t>(alignment)};
}

// The header, bit and word counts, descriptors and data pointers of a buffer
// of that layout at `buffer`; the used-flag words and the padding are the
// caller's.
[[gnu::always_inline]] inline void writeParts(DataBuffer* buffer, const Layout& layout,
                                              const Memory::Requirements& requirements, uint32_t elementCount,
                                              const DataBuffer::ElementDescriptor* descriptors, uint32_t length)
{
    buffer->m_size = requirements.size;
    buffer->m_alignment = requirements.alignment;
    buffer->m_length = length;
    // Starts at 0 even for a buffer built with all flags set. The flag setters leave it alone too,
    // so calculateFullFlag has to run before isFull reflects the flags.
    buffer->m_full = 0;
    buffer->m_elementCount = elementCount;

    DataBuffer::BitArray* bits = at<DataBuffer::BitArray>(buffer, layout.usedFlags);
    bits->bitCount = length;
    bits->wordCount = wordCountFor(length);
    buffer->m_usedFlags.set(bits);

    DataBuffer::ElementDescriptor* stored = at<DataBuffer::ElementDescriptor>(buffer, layout.descriptors);
    std::memcpy(stored, descriptors, sizeof(DataBuffer::ElementDescriptor) * elementCount);
    buffer->m_descriptors.set(stored);

    OffsetPtr<void>* data = at<OffsetPtr<void>>(buffer, layout.dataPointers);
    buffer->m_data.set(data);
    for (uint32_t i = 0; i < elementCount; ++i)
    {
        // The block is raw memory, so each pointer object is constructed before its target is set.
        new (&data[i]) OffsetPtr<void>();
        data[i].set(at<void>(buffer, layout.elements[i]));
    }
}

[[gnu::always_inline]] inline DataBuffer* build(Memory::Resource& resource, const Memory::Requirements& requirements,
                                               uint32_t elementCount,
                                               const DataBuffer::ElementDescriptor* descriptors, uint32_t length,
                                               bool allUsed)
{
    QMP_ASSERT(elementCount <= kMaxElements, "data buffer with %u elements", elementCount);
    const Layout layout = computeLayout(elementCount, descriptors, length);
    // Catches requirements taken for a shorter length or smaller elements before any space is
    // drawn from the resource.
    QMP_ASSERT(layout.end <= requirements.size, "data buffer requirements too small");
    resource.align(16);
    DataBuffer* buffer = static_cast<DataBuffer*>(
        resource.alignAndIncrement(static_cast<uint32_t>(layout.end), requirements.alignment));
    writeParts(buffer, layout, requirements, elementCount, descriptors, length);
    // writeParts leaves the flag words to its caller. Nothing here writes the channel arrays, so
    // their content is undefined until a producer fills them.
    fillUsedFlags(*buffer->m_usedFlags.get(), allUsed);
    resource.align(16);
    return buffer;
}

} // namespace

Memory::Requirements DataBuffer::getMemoryRequirements(uint32_t elementCount, const ElementDescriptor* descriptors,
                                                       uint32_t length)
{
    return requirementsOf(elementCount, descriptors, length);
}

DataBuffer* DataBuffer::init(Memory::Resource& resource, const Memory::Requirements& requirements,
                             uint32_t elementCount, const ElementDescriptor* descriptors, uint32_t length,
                             bool allUsed)
{
    return build(resource, requirements, elementCount, descriptors, length, allUsed);
}

DataBuffer* DataBuffer::initPosQuat(Memory::Resource& resource, const Memory::Requirements& requirements,
                                    uint32_t length)
{
    return build(resource, requirements, 2, kPosQuatDescriptors, length, false);
}

DataBuffer::ByteRange DataBuffer::getPosQuatChannelBytes(uint32_t length)
{
    // For 5 channels this gives [80, 336): 8 padded positions of 16 bytes, then 8 attitudes.
    const Layout layout = computeLayout(2, kPosQuatDescriptors, length);
    return {static_cast<uint32_t>(layout.elements[0]), static_cast<uint32_t>(layout.end)};
}

DataBuffer* DataBuffer::createPosQuat(MemoryAllocator& allocator, const Memory::Requirements& requirements,
                                      uint32_t length)
{
    void* block = allocator.allocate(requirements.size, requirements.alignment);
    if (!block)
        return nullptr;
    // The block already has the required alignment, so the resource needs no leading padding and
    // the measured size is enough.
    Memory::Resource resource{static_cast<uint8_t*>(block), requirements.size};
    return initPosQuat(resource, requirements, length);
}

DataBuffer* DataBuffer::initPosQuatHeader(void* at, const Memory::Requirements& requirements, uint32_t length)
{
    const Layout layout = computeLayout(2, kPosQuatDescriptors, length);
    QMP_ASSERT(layout.end <= requirements.size && requirements.alignment == 16,
               "position-attitude buffer requirements of %u channels do not fit its layout", length);
    DataBuffer* buffer = static_cast<DataBuffer*>(at);
    uint8_t* bytes = static_cast<uint8_t*>(at);
    // The header, the used flags and the gap before the arrays are cleared
    // first: a buffer of up to 128 channels has them in its first 96 bytes
    // and at least that many in all, so a fixed-size clear (a few vector
    // stores, no call) does it. Larger or empty ones take the library's.
    constexpr uint64_t kFixedClear = 96;
    // With 5 channels the arrays start at 80, so the fixed clear also zeroes bytes 80 to 95, the
    // first position, which the maker overwrites anyway. An empty buffer is just 80 bytes long and
    // must not take this path.
    if (layout.elements[0] <= kFixedClear && layout.end >= kFixedClear)
        __builtin_memset(bytes, 0, kFixedClear);
    else
        std::memset(bytes, 0, layout.elements[0]);
    // Has to follow the clear, which would otherwise wipe the header. The clear is also what
    // leaves the used flags at 0.
    writeParts(buffer, layout, requirements, 2, kPosQuatDescriptors, length);
    // Past the arrays, up to the block's recorded size (usually nothing).
    if (layout.end != requirements.size)
        std::memset(bytes + layout.end, 0, requirements.size - layout.end);
    return buffer;
}

Memory::Requirements DataBuffer::getPosVelAngVelMemoryRequirements(uint32_t length)
{
    return getMemoryRequirements(2, kPosVelAngVelDescriptors, length);
}

DataBuffer* DataBuffer::initPosVelAngVel(Memory::Resource& resource, const Memory::Requirements& requirements,
                                         uint32_t length)
{
    return init(resource, requirements, 2, kPosVelAngVelDescriptors, length, true);
}

DataBuffer* DataBuffer::createPosVelAngVel(MemoryAllocator& allocator, const Memory::Requirements& requirements,
                                           uint32_t length)
{
    void* block = allocator.allocate(requirements.size, requirements.alignment);
    if (!block)
        return nullptr;
    Memory::Resource resource{static_cast<uint8_t*>(block), requirements.size};
    return initPosVelAngVel(resource, requirements, length);
}

// Meant for a block copied from a valid buffer: apart from the element count, the stored values
// are used as they are. Data from an asset goes through locate, which checks them.
bool DataBuffer::relocate()
{
    QMP_ASSERT(m_elementCount <= kMaxElements, "data buffer with %u elements", m_elementCount);
    const uint64_t descriptorsOffset = kHeaderSize + 8 + 4ull * wordCountFor(m_length);
    // The descriptors are found first because the remaining offsets depend on their sizes and
    // alignments, while their own position depends on the length alone.
    const ElementDescriptor* descriptors = at<ElementDescriptor>(this, descriptorsOffset);
    const Layout layout = computeLayout(m_elementCount, descriptors, m_length);
    m_usedFlags.set(at<BitArray>(this, layout.usedFlags));
    m_descriptors.set(at<ElementDescriptor>(this, layout.descriptors));
    OffsetPtr<void>* data = at<OffsetPtr<void>>(this, layout.dataPointers);
    m_data.set(data);
    for (uint32_t i = 0; i < m_elementCount; ++i)
        data[i].set(at<void>(this, layout.elements[i]));
    return true;
}

bool DataBuffer::locate(uint32_t available)
{
    // Everything is checked on the stored values first, so a refused buffer is
    // left exactly as it was read.
    if (available < kHeaderSize || m_size < kHeaderSize || m_size > available || m_elementCount > kMaxElements)
        return false;
    const uint64_t descriptorsOffset = kHeaderSize + 8 + 4ull * wordCountFor(m_length);
    // The descriptor table must end inside the block before the loop below reads any entry.
    if (descriptorsOffset + 12ull * m_elementCount > m_size)
        return false;
    const ElementDescriptor* descriptors = at<ElementDescriptor>(this, descriptorsOffset);
    // computeLayout needs power-of-two alignments, and since a buffer's start is only required to
    // be a multiple of 16, a stricter element alignment could not be honoured.
    for (uint32_t i = 0; i < m_elementCount; ++i)
        if (!isPowerOfTwo(descriptors[i].alignment) || descriptors[i].alignment > 16 || descriptors[i].size == 0)
            return false;
    const Layout layout = computeLayout(m_elementCount, descriptors, m_length);
    if (layout.end > m_size)
        return false;
    // The raw values still count from the buffer's start here, so they can be compared directly
    // with the computed offsets. A block with its parts in any other place is refused, even if
    // they would fit.
    if (m_usedFlags.raw() != layout.usedFlags || m_descriptors.raw() != layout.descriptors ||
        m_data.raw() != layout.dataPointers)
        return false;
    const BitArray* bits = at<BitArray>(this, layout.usedFlags);
    if (bits->bitCount != m_length || bits->wordCount != wordCountFor(m_length))
        return false;
    OffsetPtr<void>* data = at<OffsetPtr<void>>(this, layout.dataPointers);
    for (uint32_t i = 0; i < m_elementCount; ++i)
        if (data[i].raw() != layout.elements[i])
            return false;

    // Reached once all checks have passed. A second call on the same buffer would compare
    // converted pointers with plain offsets, so dislocate has to come between two calls.
    for (uint32_t i = 0; i < m_elementCount; ++i)
        data[i].locate(this, m_size);
    m_usedFlags.locate(this, m_size);
    m_descriptors.locate(this, m_size);
    m_data.locate(this, m_size);
    return true;
}

void DataBuffer::dislocate()
{
    // The pointer array is reached through m_data, so its entries are turned back before m_data
    // itself, which can no longer be followed afterwards.
    OffsetPtr<void>* data = m_data.get();
    for (uint32_t i = 0; i < m_elementCount; ++i)
        data[i].dislocate(this);
    m_data.dislocate(this);
    m_descriptors.dislocate(this);
    m_usedFlags.dislocate(this);
}

// Valid for the position-attitude layout, where element 0 holds the positions. The step is
// sizeof(Vector3), which has to match the 16 bytes in the descriptor; the channel is not
// range-checked.
Vector3* DataBuffer::getPosQuatChannelPos(uint32_t channel) const
{
    return static_cast<Vector3*>(getElementData(0)) + channel;
}

Quat* DataBuffer::getPosQuatChannelQuat(uint32_t channel) const
{
    return static_cast<Quat*>(getElementData(1)) + channel;
}

// Channel 37 is in word 1 at shift 31 - 5 = 26, which is mask 0x04000000. The caller keeps the
// channel below the length.
bool DataBuffer::isChannelUsed(uint32_t channel) const
{
    return (m_usedFlags->words()[channel / 32] >> (31 - channel % 32)) & 1u;
}

void DataBuffer::setChannelUsed(uint32_t channel)
{
    m_usedFlags->words()[channel / 32] |= 1u << (31 - channel % 32);
}

void DataBuffer::setChannelUnused(uint32_t channel)
{
    m_usedFlags->words()[channel / 32] &= ~(1u << (31 - channel % 32));
}

void DataBuffer::setAllChannelsUsed()
{
    fillUsedFlags(*m_usedFlags.get(), true);
}

void DataBuffer::setAllChannelsUnused()
{
    fillUsedFlags(*m_usedFlags.get(), false);
}

// Stops at the first word with a clear bit. An empty buffer has nothing to contradict it and
// counts as full.
bool DataBuffer::calculateFullFlag()
{
    const uint32_t* words = m_usedFlags->words();
    const uint32_t fullWords = m_length / 32;
    bool full = true;
    for (uint32_t i = 0; i < fullWords && full; ++i)
        full = words[i] == 0xFFFFFFFFu;
    const uint32_t rest = m_length % 32;
    if (full && rest != 0)
    {
        // Keeps the top bits, where the lowest channels of the word are: 40 channels leave a rest
        // of 8 and a mask of 0xFF000000. A rest of 0 is excluded above, as a shift by 32 is
        // undefined.
        const uint32_t mask = ~0u << (32 - rest);
        full = (words[fullWords] & mask) == mask;
    }
    m_full = full ? 1 : 0;
    return full;
}

} // namespace QMP
