/*
 * Checks how a stream over a caller's byte buffer moves its position and reports errors. The tests
 * load the same eight bytes with Initialise, drive Read, Skip and Seek, then compare the answer
 * with GetError and Tell. A read is clipped to what is left, while a skip or seek that would leave
 * the buffer is refused whole and keeps the position. An unknown seek mode ends the process.
 */
#include "TavMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const uint8_t kData[8] = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(TavMemoryStreamTest, ReadCopiesWhatIsLeftThenReportsNothingLeft)
{
    TavMemoryStream stream;
    stream.Initialise(kData, sizeof(kData));
    ASSERT_EQ(stream.Skip(4), 4u);
    uint8_t out[10] = {};
    EXPECT_EQ(stream.Read(out, 10), 4u);
    EXPECT_EQ(std::memcmp(out, kData + 4, 4), 0);
    EXPECT_EQ(stream.GetError(), TavMemoryStream::kErrorNone);
    EXPECT_EQ(stream.Read(out, 10), 0u);
    EXPECT_EQ(stream.GetError(), TavMemoryStream::kErrorNothingLeft);
    EXPECT_EQ(stream.Tell(), 8u);
}

TEST(TavMemoryStreamTest, SkipPastTheEndLeavesThePosition)
{
    TavMemoryStream stream;
    stream.Initialise(kData, sizeof(kData));
    stream.Skip(3);
    // Position 3 plus 6 gives 9, past the size of 8, so nothing is skipped, whereas a read of that
    // length is cut to what is left.
    EXPECT_EQ(stream.Skip(6), 0u);
    EXPECT_EQ(stream.GetError(), TavMemoryStream::kErrorSkipPastEnd);
    EXPECT_EQ(stream.Tell(), 3u);
    EXPECT_EQ(stream.Skip(5), 5u);
    EXPECT_EQ(stream.GetRemaining(), 0u);
}

TEST(TavMemoryStreamTest, SeekModesMoveFromBeginCurrentAndEnd)
{
    TavMemoryStream stream;
    stream.Initialise(kData, sizeof(kData));
    EXPECT_EQ(stream.Seek(5, TavMemoryStream::kSeekFromBegin), 1);
    EXPECT_EQ(stream.Tell(), 5u);
    EXPECT_EQ(stream.Seek(-2, TavMemoryStream::kSeekFromCurrent), 1);
    EXPECT_EQ(stream.Tell(), 3u);
    // An offset from the end counts backwards: 8 - 1 = 7, the last byte, which the read below
    // returns.
    EXPECT_EQ(stream.Seek(1, TavMemoryStream::kSeekFromEnd), 1);
    EXPECT_EQ(stream.Tell(), 7u);
    uint8_t byte = 0;
    EXPECT_EQ(stream.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, 8);
}

TEST(TavMemoryStreamTest, SeeksOutsideTheBufferAreRefused)
{
    struct Case {
        int64_t offset;
        int32_t mode;
    };
    // Starting from position 2 of 8, the small offsets land just outside 0 to 8: 2 + 7 = 9 and 2 -
    // 3 = -1, and from the end 8 - (-1) = 9 and 8 - 9 = -1.
    const Case cases[] = {
        {9, TavMemoryStream::kSeekFromBegin}, {-1, TavMemoryStream::kSeekFromBegin},
        {7, TavMemoryStream::kSeekFromCurrent}, {-3, TavMemoryStream::kSeekFromCurrent},
        {-1, TavMemoryStream::kSeekFromEnd}, {9, TavMemoryStream::kSeekFromEnd},
        {INT64_MIN / 2, TavMemoryStream::kSeekFromCurrent},
        // Extreme offsets must not overflow the position arithmetic.
        {INT64_MAX, TavMemoryStream::kSeekFromCurrent}, {INT64_MIN, TavMemoryStream::kSeekFromCurrent},
        {INT64_MAX, TavMemoryStream::kSeekFromEnd}, {INT64_MIN, TavMemoryStream::kSeekFromEnd},
        {INT64_MAX, TavMemoryStream::kSeekFromBegin}, {INT64_MIN, TavMemoryStream::kSeekFromBegin},
    };
    for (const Case& c : cases) {
        TavMemoryStream stream;
        stream.Initialise(kData, sizeof(kData));
        stream.Skip(2);
        EXPECT_EQ(stream.Seek(c.offset, c.mode), 0) << c.offset << " mode " << c.mode;
        EXPECT_EQ(stream.GetError(), TavMemoryStream::kErrorSeekOutside);
        EXPECT_EQ(stream.Tell(), 2u);
        uint8_t out[16];
        EXPECT_EQ(stream.Read(out, sizeof(out)), 6u);  // never more than what is there
    }
}

TEST(TavMemoryStreamTest, SeekToTheEndLeavesNothingToRead)
{
    TavMemoryStream stream;
    stream.Initialise(kData, sizeof(kData));
    EXPECT_EQ(stream.Seek(0, TavMemoryStream::kSeekFromEnd), 1);
    EXPECT_EQ(stream.GetRemaining(), 0u);
    uint8_t out[4];
    EXPECT_EQ(stream.Read(out, 4), 0u);
    EXPECT_EQ(stream.GetError(), TavMemoryStream::kErrorNothingLeft);
}

TEST(TavMemoryStreamTest, EmptyStream)
{
    TavMemoryStream stream;
    stream.Initialise(nullptr, 0);
    uint8_t out[1];
    EXPECT_EQ(stream.Read(out, 1), 0u);
    EXPECT_EQ(stream.Skip(1), 0u);
    // The end is a valid target, and here position 0 is the end, so the seek succeeds with nothing
    // to read.
    EXPECT_EQ(stream.Seek(0, TavMemoryStream::kSeekFromBegin), 1);
}

TEST(TavMemoryStreamDeathTest, UnknownSeekModeStops)
{
    TavMemoryStream stream;
    stream.Initialise(kData, sizeof(kData));
    EXPECT_DEATH(stream.Seek(0, 3), "memory stream seek mode 3 is not 0, 1 or 2");
}

}  // namespace
