/*
 * Reads chunk files whose bytes the tests build by hand. Chunk lays out a 32-byte name padded with
 * zeros, a 32-bit size with the low byte first, and the payload. ReadChunkHeader takes one such
 * header at the current position and returns 0 with a size of 0 when no valid chunk follows, which
 * ends a walk.
 */
#include "TavFileTestFixture.h"

#include <cstring>

namespace {

using TavChunkFileTest = TavFileSystemFixture;

// The size is written as given and not taken from the payload, so a test can declare a size that
// is false.
std::string Chunk(const std::string& name, int32_t size, const std::string& payload)
{
    std::string header(32, '\0');
    // A name of 32 characters fills the field and leaves no terminator in the file.
    std::memcpy(header.data(), name.data(), std::min<size_t>(name.size(), 32));
    for (int i = 0; i < 4; ++i)
        header += static_cast<char>((static_cast<uint32_t>(size) >> (8 * i)) & 0xFF);
    return header + payload;
}

TEST_F(TavChunkFileTest, WalksAndSkipsChunks)
{
    const std::string longName(32, 'N');
    WriteDisk("res/model.bin", Chunk("MESH", 5, "abcde") + Chunk(longName, 2049, std::string(2049, 'p')) +
                                   Chunk("END", 0, ""));
    TavFile file;
    ASSERT_EQ(file.Open("model.bin", TavFile::kModeRead), 1);
    TavFileChunkHeader header;
    ASSERT_EQ(TavFile::ReadChunkHeader(&header, &file), 1);
    EXPECT_STREQ(header.name, "MESH");
    EXPECT_EQ(header.size, 5);
    char payload[5];
    ASSERT_EQ(file.Read(payload, 5), 1);
    ASSERT_EQ(TavFile::ReadChunkHeader(&header, &file), 1);
    EXPECT_EQ(std::string(header.name), longName); // terminated in memory
    EXPECT_EQ(header.size, 2049);
    // The position is just behind the header, so passing over 2049 payload bytes lands on END.
    TavFile::SkipChunk(&header, &file);
    ASSERT_EQ(TavFile::ReadChunkHeader(&header, &file), 1);
    EXPECT_STREQ(header.name, "END");
    EXPECT_EQ(header.size, 0);
    EXPECT_EQ(TavFile::ReadChunkHeader(&header, &file), 0); // no more
    EXPECT_EQ(header.size, 0);
    file.Close();
}

TEST_F(TavChunkFileTest, SizesThatDoNotFitAreRefused)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // 100 is declared but 99 bytes follow; 0x7FFFFFFF plus any position above 0 no longer fits in
    // 32 signed bits; the cut header has 20 of its 36 bytes.
    const Case cases[] = {
        {"runs past the end", Chunk("A", 100, std::string(99, 'x'))},
        {"negative", Chunk("A", -5, std::string(10, 'x'))},
        {"huge", Chunk("A", 0x7FFFFFFF, "x")},
        {"header cut", Chunk("A", 1, "x").substr(0, 20)},
    };
    for (const Case& c : cases) {
        WriteDisk("res/bad.bin", c.bytes);
        TavFile file;
        // Opening succeeds, since the damage is only noticed when the header is read.
        ASSERT_EQ(file.Open("bad.bin", TavFile::kModeRead), 1) << c.name;
        TavFileChunkHeader header;
        EXPECT_EQ(TavFile::ReadChunkHeader(&header, &file), 0) << c.name;
        EXPECT_EQ(header.size, 0) << c.name;
        file.Close();
    }
}

TEST_F(TavChunkFileTest, ReadsInt32AndFloatWithOptionalSwap)
{
    // The length 16 is given because the bytes contain zeros, which would end a plain C string.
    // The last four are 1.0f with the low byte first.
    WriteDisk("res/ints.bin", std::string("\x01\x02\x03\x04\x01\x02\x03\x04\x01\x02\x03\x04\x00\x00\x80\x3f", 16));
    TavFile file;
    ASSERT_EQ(file.Open("ints.bin", TavFile::kModeRead), 1);
    int32_t value = 0;
    ASSERT_EQ(TavFile::ReadInt32(&file, &value, 0), 1);
    EXPECT_EQ(value, 0x04030201);
    // With flag 1 the same four bytes are taken in reverse order.
    ASSERT_EQ(TavFile::ReadInt32(&file, &value, 1), 1);
    EXPECT_EQ(value, 0x01020304);
    ASSERT_EQ(TavFile::ReadInt32(&file, &value, 7), 1); // any other flag: no swap
    EXPECT_EQ(value, 0x04030201);
    float f = 0.0f;
    ASSERT_EQ(TavFile::ReadFloat(&file, &f, 0), 1);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(TavFile::ReadInt32(&file, &value, 0), 0); // nothing left
    file.Close();
}

} // namespace
