/*
 * Checks the memory layout of a buffer of per-channel elements, such as a position and a
 * quaternion, that lives in one block with its header, used flags, descriptors and element
 * offsets. Most tests place a buffer into a caller's aligned block through one helper and compare
 * sizes and byte offsets with numbers worked out by hand. The others follow the used bits and the
 * full flag, or move the block: copying it and relocating, or turning its links into offsets and
 * back. Element arrays are 16-byte aligned and padded to a multiple of four channels, which
 * explains most of the expected sizes.
 */
#include "QMP/DataBuffer.h"
#include "QMP/FreelistMemoryAllocator.h"
#include "QMP/Quat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using QMP::DataBuffer;

// Owns the bytes a buffer is built in, so it has to outlive that buffer. The 16 extra bytes leave
// room for skipping up to 15 to reach an aligned address.
struct Block
{
    explicit Block(size_t size) : bytes(size + 16) {}
    // Rounds up to the next multiple of 16: an address ending in 0x08 becomes one ending in 0x10,
    // and an aligned one stays.
    uint8_t* aligned() { return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(bytes.data()) + 15) & ~uintptr_t{15}); }
    std::vector<uint8_t> bytes;
};

DataBuffer* build(Block& block, uint32_t length, bool posQuat = true)
{
    const QMP::Memory::Requirements req = posQuat ? DataBuffer::getPosQuatMemoryRequirements(length)
                                                  : DataBuffer::getPosVelAngVelMemoryRequirements(length);
    QMP::Memory::Resource resource{block.aligned(), req.size};
    DataBuffer* buffer = posQuat ? DataBuffer::initPosQuat(resource, req, length)
                                 : DataBuffer::initPosVelAngVel(resource, req, length);
    // Building must use up exactly the size that the requirements promised, with nothing left
    // over.
    EXPECT_EQ(resource.bytesLeft, 0u);
    return buffer;
}

TEST(DataBuffer, RequirementsTable)
{
    struct Case
    {
        // Length 5 pads to 8 channels: 72 + 4 rounds up to 80, and 2 x 16 x 8 = 256 more make 336.
        // Length 4 needs no padding and so matches length 1.
        uint32_t length, size;
    } cases[] = {
        {1, 208},   // 72 + 4 -> 80, + 2 x 16 x 4
        {0, 80},    // 72 -> 80, no channels
        {33, 1232}, // 72 + 8 -> 80, + 2 x 16 x 36
        {4, 208},
        {5, 336},
    };
    for (const Case& c : cases)
    {
        const QMP::Memory::Requirements req = DataBuffer::getPosQuatMemoryRequirements(c.length);
        EXPECT_EQ(req.size, c.size) << c.length;
        EXPECT_EQ(req.alignment, 16u) << c.length;
    }
}

// The position-attitude requirements, worked out in line, are the general
// layout's for its two elements at every length, across the used-flag word
// boundaries.
TEST(DataBuffer, PosQuatRequirementsAreTheGeneralLayouts)
{
    const DataBuffer::ElementDescriptor descriptors[2] = {{DataBuffer::kTypeVector3, 16, 16},
                                                          {DataBuffer::kTypeQuat, 16, 16}};
    for (uint32_t length = 0; length <= 300; ++length)
    {
        const QMP::Memory::Requirements general = DataBuffer::getMemoryRequirements(2, descriptors, length);
        const QMP::Memory::Requirements posQuat = DataBuffer::getPosQuatMemoryRequirements(length);
        EXPECT_EQ(posQuat.size, general.size) << length;
        EXPECT_EQ(posQuat.alignment, general.alignment) << length;
    }
}

TEST(DataBuffer, LayoutOfLength33)
{
    Block block(1248);
    DataBuffer* buffer = build(block, 33);
    uint8_t* base = reinterpret_cast<uint8_t*>(buffer);
    EXPECT_EQ(buffer->m_size, 1232u);
    // One word covers 32 channels, so channel 33 needs a second.
    EXPECT_EQ(buffer->m_usedFlags->wordCount, 2u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(buffer->m_usedFlags.get()) - base, 32);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(buffer->m_descriptors.get()) - base, 48);
    // The 32-byte header is followed by the flags, 8 bytes plus two 4-byte words, up to 48. Two
    // 12-byte descriptors reach 72, and two 4-byte element offsets end at 80, already aligned.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(buffer->m_data.get()) - base, 72);
    EXPECT_EQ(static_cast<uint8_t*>(buffer->getElementData(0)) - base, 80);
    // The quaternions start after 36 positions, not 33, because the padding channels take up room
    // too.
    EXPECT_EQ(static_cast<uint8_t*>(buffer->getElementData(1)) - base, 80 + 36 * 16);
    EXPECT_EQ(buffer->m_descriptors[1].type, uint32_t{DataBuffer::kTypeQuat});
}

TEST(DataBuffer, FreshBuffersUsedFlags)
{
    Block a(208);
    DataBuffer* posQuat = build(a, 1);
    EXPECT_EQ(posQuat->m_usedFlags->words()[0], 0u);
    EXPECT_FALSE(posQuat->isFull());
    Block b(208);
    DataBuffer* second = build(b, 1, false);
    // This kind starts with every bit set and still does not report itself full, so the full state
    // is kept apart from the bits.
    EXPECT_EQ(second->m_usedFlags->words()[0], 0xFFFFFFFFu);
    EXPECT_FALSE(second->isFull());
    EXPECT_EQ(second->m_descriptors[0].type, uint32_t{DataBuffer::kTypeFirstVector});
}

TEST(DataBuffer, FullFlag)
{
    Block block(2000);
    DataBuffer* buffer = build(block, 32);
    buffer->setAllChannelsUsed();
    // Channel c is bit 31 - c % 32 of its word, so this clears bit 14. One unused channel is
    // enough to make the buffer not full.
    buffer->setChannelUnused(17);
    EXPECT_FALSE(buffer->calculateFullFlag());
    buffer->setChannelUsed(17);
    EXPECT_TRUE(buffer->calculateFullFlag());
    EXPECT_EQ(buffer->m_usedFlags->words()[0] >> 31, 1u); // channel 0 is the top bit

    Block small(400);
    DataBuffer* five = build(small, 5);
    for (uint32_t c = 0; c < 5; ++c)
        five->setChannelUsed(c);
    // Five channels fill the top five bits; the low 27 belong to no channel and must not count.
    EXPECT_EQ(five->m_usedFlags->words()[0], 0xF8000000u);
    EXPECT_TRUE(five->calculateFullFlag());
    five->m_usedFlags->words()[0] |= 1u; // a padding bit changes nothing
    EXPECT_TRUE(five->calculateFullFlag());
}

TEST(DataBuffer, RelocateAfterMemcpy)
{
    Block from(400);
    DataBuffer* buffer = build(from, 5);
    buffer->getPosQuatChannelPos(3)->x = 42.0f;
    buffer->getPosQuatChannelQuat(4)->w = 0.5f;
    Block to(400 + 64);
    // Moving on by 32 keeps the 16-byte alignment. The 336 bytes of the buffer then end at 368,
    // within the enlarged block.
    uint8_t* target = to.aligned() + 32;
    std::memcpy(target, buffer, buffer->m_size);
    DataBuffer* copy = reinterpret_cast<DataBuffer*>(target);
    // Scramble the copy's offsets, as a careless copy might, then relocate.
    copy->m_data.setRaw(4);
    // The wrong offset does no harm because relocating works the offsets out afresh instead of
    // adjusting the stored ones.
    EXPECT_TRUE(copy->relocate());
    EXPECT_EQ(reinterpret_cast<uint8_t*>(copy->m_data.get()) - target,
              reinterpret_cast<uint8_t*>(buffer->m_data.get()) - reinterpret_cast<uint8_t*>(buffer));
    EXPECT_EQ(static_cast<uint8_t*>(copy->getElementData(1)) - target,
              static_cast<uint8_t*>(buffer->getElementData(1)) - reinterpret_cast<uint8_t*>(buffer));
    EXPECT_EQ(copy->getPosQuatChannelPos(3)->x, 42.0f);
    EXPECT_EQ(copy->getPosQuatChannelQuat(4)->w, 0.5f);
}

TEST(DataBuffer, DislocateLocateRoundTripAndRefusals)
{
    Block block(400);
    DataBuffer* buffer = build(block, 5);
    buffer->dislocate();
    // Dislocated links count from the start of the buffer: 32 for the flags, 32 + 8 + 4 = 44 for
    // the descriptors, 44 + 24 = 68 for the element offsets.
    EXPECT_EQ(buffer->m_usedFlags.raw(), 32u);
    EXPECT_EQ(buffer->m_descriptors.raw(), 44u);
    EXPECT_EQ(buffer->m_data.raw(), 68u);
    std::vector<uint8_t> image(block.aligned(), block.aligned() + buffer->m_size);

    EXPECT_FALSE(buffer->locate(buffer->m_size - 16)); // the block is larger than the asset
    // Each bad value is put back before the next is tried, so that every refusal has a single
    // cause and the comparison with the saved image can hold.
    buffer->m_length = 0x7FFFFFFF; // a length whose arrays cannot fit
    EXPECT_FALSE(buffer->locate(336));
    buffer->m_length = 5;
    buffer->m_descriptors.setRaw(9000);
    EXPECT_FALSE(buffer->locate(336));
    buffer->m_descriptors.setRaw(44);
    EXPECT_EQ(std::memcmp(image.data(), buffer, image.size()), 0); // refusals changed nothing

    ASSERT_TRUE(buffer->locate(336));
    EXPECT_EQ(static_cast<uint8_t*>(buffer->getElementData(0)) - reinterpret_cast<uint8_t*>(buffer), 80);
    // Locating and dislocating again must restore the very same bytes.
    buffer->dislocate();
    EXPECT_EQ(std::memcmp(image.data(), buffer, image.size()), 0);
}

TEST(DataBuffer, CreateFromAnAllocator)
{
    QMP::FreelistMemoryAllocator allocator;
    const QMP::Memory::Requirements req = DataBuffer::getPosQuatMemoryRequirements(10);
    DataBuffer* buffer = DataBuffer::createPosQuat(allocator, req, 10);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->getLength(), 10u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer->getElementData(1)) % 16, 0u);
    allocator.term();
}

} // namespace
