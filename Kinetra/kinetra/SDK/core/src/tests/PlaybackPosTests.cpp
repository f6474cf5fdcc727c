/*
 * Checks the byte layout and the create and copy functions of the playback position attribs, which
 * carry values from offset 16 on. The tests create attribs through one fixture allocator and read
 * their fields back as raw bytes at fixed offsets with atPlaybackPos, so a moved field fails here
 * even where the C++ code still compiles. Copies are tested with flag bytes other than 0 and 1,
 * because the copy keeps bit 0 alone.
 */
#include "KR/AttribDataTypes.h"
#include "KR/PlaybackPos.h"
#include "QMP/FreelistMemoryAllocator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using KR::AttribData;
using KR::AttribDataHandle;

// Copies the bytes out with memcpy, so the read needs neither an aligned offset nor an object of
// type T at that place. Nothing checks the range: offset + sizeof(T) has to stay inside the
// attrib.
template <typename T>
T atPlaybackPos(const AttribData* attrib, uint32_t offset)
{
    T value;
    std::memcpy(&value, attrib->bytes() + offset, sizeof(T));
    return value;
}

class PlaybackPosTest : public testing::Test
{
protected:
    // The tests free none of the attribs they create; the allocator is shut down after each test
    // instead.
    void TearDown() override { allocator.term(); }
    QMP::FreelistMemoryAllocator allocator;
};

// The size of the init type is checked through its handle in PlaybackPosInitCreate.
TEST_F(PlaybackPosTest, RequirementsOfTheFourTypes)
{
    struct Case
    {
        QMP::Memory::Requirements reqs;
        uint32_t size;
    } cases[] = {{KR::AttribDataUpdatePlaybackPos::getMemoryRequirements(), 32},
                 {KR::AttribDataPlaybackPos::getMemoryRequirements(), 48},
                 {KR::AttribDataUpdateSyncEventPlaybackPos::getMemoryRequirements(), 48}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.reqs.size, c.size);
        EXPECT_EQ(c.reqs.alignment, 16u);
    }
}

TEST_F(PlaybackPosTest, UpdatePlaybackPosCreateWithValuesAndMaskedCopy)
{
    AttribDataHandle cleared;
    AttribData* empty = KR::AttribDataUpdatePlaybackPos::create(cleared, allocator);
    EXPECT_EQ(empty->m_typeID, 10u);
    EXPECT_EQ(empty->m_refCount, 0u);
    EXPECT_EQ(atPlaybackPos<uint8_t>(empty, 16), 0u);
    EXPECT_EQ(atPlaybackPos<uint8_t>(empty, 17), 0u);
    EXPECT_EQ(atPlaybackPos<float>(empty, 20), 0.0f);

    // All four flag combinations occur, because the two flags are stored independently and one
    // does not exclude the other.
    struct Case
    {
        bool isFraction, isAbsolute;
        float value;
    } cases[] = {{true, false, 0.25f}, {false, true, 1.5f}, {true, true, 1.0f}, {false, false, -2.0f}};
    for (const Case& c : cases)
    {
        AttribDataHandle handle;
        AttribData* attrib =
            KR::AttribDataUpdatePlaybackPos::createWithValues(handle, allocator, c.isFraction, c.isAbsolute, c.value, 4);
        ASSERT_NE(attrib, nullptr);
        EXPECT_EQ(handle.m_format.size, 32u);
        EXPECT_EQ(attrib->m_refCount, 4u);
        EXPECT_EQ(atPlaybackPos<uint8_t>(attrib, 16), c.isFraction ? 1u : 0u);
        EXPECT_EQ(atPlaybackPos<uint8_t>(attrib, 17), c.isAbsolute ? 1u : 0u);
        EXPECT_EQ(atPlaybackPos<float>(attrib, 20), c.value);
    }

    AttribDataHandle a;
    AttribDataHandle b;
    AttribData* source = KR::AttribDataUpdatePlaybackPos::createWithValues(a, allocator, true, true, 0.75f);
    AttribData* destination = KR::AttribDataUpdatePlaybackPos::create(b, allocator);
    source->bytes()[16] = 0xFE; // bit 0 clear: copies as 0
    // 0x03 has bit 0 set beside bit 1, so the copy holds 1 and not 3.
    source->bytes()[17] = 0x03;
    KR::AttribDataUpdatePlaybackPos::copy(source, destination);
    EXPECT_EQ(atPlaybackPos<uint8_t>(destination, 16), 0u);
    EXPECT_EQ(atPlaybackPos<uint8_t>(destination, 17), 1u);
    EXPECT_EQ(atPlaybackPos<float>(destination, 20), 0.75f);
}

TEST_F(PlaybackPosTest, PlaybackPosCreatesCleared)
{
    AttribDataHandle handle;
    AttribData* attrib = KR::AttribDataPlaybackPos::create(handle, allocator, 2);
    EXPECT_EQ(attrib->m_typeID, 11u);
    EXPECT_EQ(attrib->m_refCount, 2u);
    // Reads the 32 bytes after offset 16 as eight words, up to the full size of 48.
    for (uint32_t offset = 16; offset < 48; offset += 4)
        EXPECT_EQ(atPlaybackPos<uint32_t>(attrib, offset), 0u) << offset;
}

TEST_F(PlaybackPosTest, UpdateSyncEventPlaybackPosCreateWithValuesAndCopy)
{
    AttribDataHandle handle;
    AttribData* defaults = KR::AttribDataUpdateSyncEventPlaybackPos::create(handle, allocator);
    EXPECT_EQ(defaults->m_typeID, 12u);
    // This flag starts as 1, while the integer and float fields behind it start as zero.
    EXPECT_EQ(atPlaybackPos<uint8_t>(defaults, 16), 1u);
    for (uint32_t offset = 20; offset < 44; offset += 4)
        EXPECT_EQ(atPlaybackPos<uint32_t>(defaults, offset), 0u) << offset;

    // The three pairs follow one another as integer then float, at 20/24, 28/32 and 36/40. The
    // handle is reused here, and defaults is not read again.
    AttribData* attrib = KR::AttribDataUpdateSyncEventPlaybackPos::createWithValues(
        handle, allocator, false, {3, 0.5f}, {7, 0.25f}, {2, 1.75f}, 1);
    EXPECT_EQ(attrib->m_refCount, 1u);
    EXPECT_EQ(atPlaybackPos<uint8_t>(attrib, 16), 0u);
    EXPECT_EQ(atPlaybackPos<uint32_t>(attrib, 20), 3u);
    EXPECT_EQ(atPlaybackPos<float>(attrib, 24), 0.5f);
    EXPECT_EQ(atPlaybackPos<uint32_t>(attrib, 28), 7u);
    EXPECT_EQ(atPlaybackPos<float>(attrib, 32), 0.25f);
    EXPECT_EQ(atPlaybackPos<uint32_t>(attrib, 36), 2u);
    EXPECT_EQ(atPlaybackPos<float>(attrib, 40), 1.75f);

    AttribDataHandle other;
    AttribData* destination = KR::AttribDataUpdateSyncEventPlaybackPos::create(other, allocator);
    // Bit 0 of 0x02 is clear, so the flag must arrive as 0 although the byte is not zero.
    attrib->bytes()[16] = 0x02;
    KR::AttribDataUpdateSyncEventPlaybackPos::copy(attrib, destination);
    // 24 bytes from offset 20 cover the three pairs and leave out the flag, which differs between
    // the two after the masked copy.
    EXPECT_EQ(std::memcmp(destination->bytes() + 20, attrib->bytes() + 20, 24), 0);
    EXPECT_EQ(atPlaybackPos<uint8_t>(destination, 16), 0u);
}

TEST_F(PlaybackPosTest, PlaybackPosInitCreate)
{
    AttribDataHandle handle;
    AttribData* attrib = KR::AttribDataPlaybackPosInit::create(handle, allocator, true, 0.3f, -2);
    EXPECT_EQ(attrib->m_typeID, 71u);
    EXPECT_EQ(handle.m_format.size, 32u);
    EXPECT_EQ(atPlaybackPos<uint8_t>(attrib, 16), 1u);
    EXPECT_EQ(atPlaybackPos<float>(attrib, 20), 0.3f);
    EXPECT_EQ(atPlaybackPos<int32_t>(attrib, 24), -2);
}

} // namespace
