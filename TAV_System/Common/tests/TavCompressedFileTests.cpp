/*
 * Covers two compressed forms. A whole file carries a 12-byte signature, its 32-bit content length
 * and a zlib stream, and is inflated by Load. A file opened with kModeZlibStream is a bare stream
 * that Write deflates and Read inflates piece by piece. One side is often built or checked with
 * zlib directly, so that matching mistakes in writing and reading can't cancel out.
 */
#include "TavCompressedFile.h"
#include "TavFileTestFixture.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace {

using TavCompressedFileTest = TavFileSystemFixture;

// Content that compresses a little but not to nothing.
std::string Pattern(size_t size)
{
    std::string text(size, '\0');
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps, so the sequence is the same on each call and a test can
        // rebuild its expected content. Every seventh byte is taken from it, the others repeat 13
        // letters.
        state = state * 1103515245u + 12345u;
        text[i] = static_cast<char>((i % 7 == 0) ? (state >> 24) : ('a' + (i % 13)));
    }
    return text;
}

std::string ZlibStream(const std::string& content)
{
    // compressBound gives the worst case; compress2 then replaces it with the size really used, to
    // which the string is cut.
    uLongf bound = compressBound(static_cast<uLong>(content.size()));
    std::string out(bound, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &bound, reinterpret_cast<const Bytef*>(content.data()),
                        static_cast<uLong>(content.size()), 9),
              Z_OK);
    out.resize(bound);
    return out;
}

// The declared length is separate from the content so that tests can make the two disagree.
std::string WholeFile(const std::string& content, uint32_t declared)
{
    std::string out(reinterpret_cast<const char*>(kTavCompressedFileSignature), 12);
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((declared >> (8 * i)) & 0xFF);
    return out + ZlibStream(content);
}

TEST_F(TavCompressedFileTest, WholeFilesInflateOnLoad)
{
    // 32767 to 32769 straddle a 32 KB buffer, where an error of one byte would show.
    for (size_t size : {size_t(1), size_t(100), size_t(32767), size_t(32768), size_t(32769), size_t(100000)}) {
        const std::string content = Pattern(size);
        WriteDisk("res/c.bin", WholeFile(content, static_cast<uint32_t>(size)));
        EXPECT_EQ(LoadText("c.bin"), content) << size;
    }
}

TEST_F(TavCompressedFileTest, SignatureAloneIsDeliveredUnchanged)
{
    // 12 bytes are too few for the 16-byte header, so the file counts as plain content.
    const std::string signature(reinterpret_cast<const char*>(kTavCompressedFileSignature), 12);
    WriteDisk("res/sig.bin", signature);
    EXPECT_EQ(LoadText("sig.bin"), signature);
}

TEST_F(TavCompressedFileTest, DamagedWholeFilesAreRefused)
{
    const std::string content = Pattern(5000);
    const std::string good = WholeFile(content, 5000);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The declared length has to match exactly: for 5000 bytes both 5001 and 4999 are refused.
    // 0xFFFFFFF0 would be -16 as a signed number. A full header without a stream is refused too,
    // unlike the bare signature above.
    const Case cases[] = {
        {"header only, size 0", WholeFile("", 0).substr(0, 16)},
        {"truncated stream", good.substr(0, good.size() / 2)},
        {"declared larger than the content", WholeFile(content, 5001)},
        {"declared smaller than the content", WholeFile(content, 4999)},
        {"forged huge size", WholeFile(content, 0xFFFFFFF0u)},
        {"garbage after the header", good.substr(0, 16) + std::string(100, 'x')},
    };
    for (const Case& c : cases) {
        WriteDisk("res/bad.bin", c.bytes);
        TavFile file;
        EXPECT_EQ(file.Load("bad.bin"), 0) << c.name;
        // A failed load leaves no partial data behind, only the error.
        EXPECT_EQ(file.GetData(), nullptr) << c.name;
        EXPECT_EQ(file.GetSize(), 0) << c.name;
        EXPECT_EQ(file.GetError(), 2) << c.name;
    }
}

TEST_F(TavCompressedFileTest, ZlibStreamRoundTrips)
{
    // With size 0 the loop below never writes, yet Close must still leave a valid, empty stream.
    for (size_t size : {size_t(0), size_t(1), size_t(32767), size_t(32768), size_t(32769), size_t(100000),
                        size_t(200000)}) {
        const std::string content = Pattern(size);
        TavFile writer;
        ASSERT_EQ(writer.Open("DOCUMENTS:z.bin", TavFile::kModeWrite | TavFile::kModeZlibStream), 1);
        // Written in uneven pieces to cross the 32 KB buffer boundaries.
        size_t done = 0;
        while (done < size) {
            // Three pieces make 30021 bytes, so the fourth crosses the boundary at 32768.
            const size_t piece = std::min<size_t>(size - done, 10007);
            ASSERT_EQ(writer.Write(content.data() + done, static_cast<int32_t>(piece)), 1);
            done += piece;
        }
        // The file is read from disk only after this, because a zlib stream is complete only once
        // its end has been written.
        ASSERT_EQ(writer.Close(), 1) << size;

        // The file is one plain zlib stream.
        const std::string onDisk = ReadDisk("docs/z.bin");
        // The spare byte gives surplus output room to show up as a wrong size instead of a buffer
        // error.
        std::string inflated(size + 1, '\0');
        uLongf inflatedSize = static_cast<uLongf>(inflated.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &inflatedSize,
                             reinterpret_cast<const Bytef*>(onDisk.data()), static_cast<uLong>(onDisk.size())),
                  Z_OK);
        inflated.resize(inflatedSize);
        EXPECT_EQ(inflated, content) << size;

        TavFile reader;
        ASSERT_EQ(reader.Open("DOCUMENTS:z.bin", TavFile::kModeRead | TavFile::kModeZlibStream), 1);
        std::string back(size, '\0');
        done = 0;
        while (done < size) {
            // Reading in pieces of another size than the writes shows that the stream keeps no
            // piece boundaries.
            const size_t piece = std::min<size_t>(size - done, 4099);
            ASSERT_EQ(reader.Read(back.data() + done, static_cast<int32_t>(piece)), 1) << size << " at " << done;
            done += piece;
        }
        EXPECT_EQ(back, content);
        char extra;
        EXPECT_EQ(reader.Read(&extra, 1), 0); // past the end of the content
        EXPECT_EQ(reader.Close(), 1);
    }
}

TEST_F(TavCompressedFileTest, TruncatedZlibStreamFailsAndKeepsWhatWasDelivered)
{
    const std::string content = Pattern(150000);
    const std::string stream = ZlibStream(content);
    // Three quarters of the stream hold enough for part of the content but not its end.
    WriteDisk("docs/t.bin", stream.substr(0, stream.size() * 3 / 4));
    TavFile reader;
    ASSERT_EQ(reader.Open("DOCUMENTS:t.bin", TavFile::kModeRead | TavFile::kModeZlibStream), 1);
    std::string back(content.size(), '\0');
    int32_t got = 0;
    // Read returns 0 because it can't fill the request, while got still reports how many bytes
    // arrived.
    EXPECT_EQ(reader.Read(back.data(), static_cast<int32_t>(back.size()), &got), 0);
    EXPECT_GT(got, 0);
    EXPECT_LT(got, static_cast<int32_t>(content.size()));
    // What did arrive must be the true beginning of the content, not just some bytes.
    EXPECT_EQ(back.substr(0, static_cast<size_t>(got)), content.substr(0, static_cast<size_t>(got)));
    EXPECT_EQ(reader.GetError(), 2);
    // An earlier read error does not make Close fail.
    EXPECT_EQ(reader.Close(), 1);
}

TEST_F(TavCompressedFileTest, XmlStyleLengthPrefixedStream)
{
    // A 32-bit length at the start of a zlib stream, read back through it.
    TavFile writer;
    ASSERT_EQ(writer.Open("DOCUMENTS:len.bin", TavFile::kModeWrite | TavFile::kModeZlibStream), 1);
    const int32_t length = 5;
    // The four bytes go out as they lie in memory, so reading without a swap fits a machine that
    // stores the low byte first.
    ASSERT_EQ(writer.Write(&length, 4), 1);
    ASSERT_EQ(writer.Write("hello", 5), 1);
    ASSERT_EQ(writer.Close(), 1);
    TavFile reader;
    ASSERT_EQ(reader.Open("DOCUMENTS:len.bin", TavFile::kModeRead | TavFile::kModeZlibStream), 1);
    int32_t readLength = 0;
    // The value 5 can only come from the inflated content, so ReadInt32 must read through the
    // stream and not from the raw file.
    ASSERT_EQ(TavFile::ReadInt32(&reader, &readLength, 0), 1);
    EXPECT_EQ(readLength, 5);
    char text[5];
    ASSERT_EQ(reader.Read(text, 5), 1);
    EXPECT_EQ(std::string(text, 5), "hello");
    reader.Close();
}

} // namespace
