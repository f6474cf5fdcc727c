/*
 * Writes small bundles in memory, reads them back through the runtime's reader and checks the
 * fields, the addresses and the exact log text. Assets made by asset() become bytes in
 * writeBundle, Buffer copies these into aligned memory, and readAll() walks them while it captures
 * stdout. The records it returns point into the Buffer, so the Buffer has to outlive them. The
 * string table test uses the same Buffer, but locates the set first and then looks names up in it.
 */
#include "KR/SimpleBundleReader.h"

#include "AssetWriter.h"
#include "QMP/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using KinetraTools::BundleAsset;
using KinetraTools::Bytes;

// Owns a copy of the bytes at a 16-byte boundary, the buffer alignment the reader assumes.
// aligned_alloc wants a size that is a multiple of the alignment, and the rounding gives one that
// is also larger than the input: 40 becomes 48, 48 becomes 64 and 0 becomes 16.
struct Buffer
{
    explicit Buffer(const Bytes& bytes)
        : size(static_cast<uint32_t>(bytes.size())),
          data(static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 16) & ~size_t(15))))
    {
        // An empty vector may answer a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
    }
    ~Buffer() { std::free(data); }
    uint32_t size;
    uint8_t* data;
};

struct Read
{
    uint32_t type, id, size, alignment;
    uint8_t* guid;
    void* data;
};

// Reads every asset with detail messages on; answers the assets and the log text.
std::vector<Read> readAll(Buffer& buffer, std::string& outLog)
{
    QMP::getLog().addPriorityRange(130, 130);
    testing::internal::CaptureStdout();
    KR::SimpleBundleReader reader;
    KR::SimpleBundleReader::init(&reader, buffer.data, buffer.size);
    std::vector<Read> assets;
    Read r{};
    // The same record is refilled for each asset and copied into the list. The loop ends on the
    // first false, which stands for the normal end as well as for a fault; only the log tells the
    // two apart.
    while (KR::SimpleBundleReader::readNextAsset(&reader, &r.type, &r.id, &r.guid, &r.data, &r.size, &r.alignment))
        assets.push_back(r);
    outLog = testing::internal::GetCapturedStdout();
    // The log is shared by the whole process, so the range is removed again; otherwise the test
    // without detail messages would see them.
    QMP::getLog().clearPriorityRanges();
    return assets;
}

BundleAsset asset(uint32_t type, uint32_t id, uint32_t alignment, uint32_t size)
{
    BundleAsset a;
    a.type = type;
    a.id = id;
    a.alignment = alignment;
    // Every data byte is the low byte of the ID, so a test can tell from the first byte whose data
    // a pointer leads to.
    a.data.assign(size, static_cast<uint8_t>(id));
    for (uint8_t i = 0; i < 16; ++i)
        a.guid[i] = i;
    return a;
}

TEST(SimpleBundleReader, ReadsAssetsWithTheirAlignmentAndPadding)
{
    // A 6-byte asset (padded to 8), then a 16-aligned one after a header that
    // ends on a 4-byte boundary only.
    Buffer buffer(KinetraTools::writeBundle({asset(7, 0x11, 4, 6), asset(10, 0x22, 16, 20)}));
    std::string log;
    const std::vector<Read> assets = readAll(buffer, log);
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].type, 7u);
    EXPECT_EQ(assets[0].id, 0x11u);
    EXPECT_EQ(assets[0].size, 6u);
    // The header takes 40 bytes, and 40 is already a multiple of the asset's alignment of 4, so
    // the data follows at once.
    EXPECT_EQ(static_cast<uint8_t*>(assets[0].data) - buffer.data, 40);
    EXPECT_EQ(assets[0].guid - buffer.data, 16);
    EXPECT_EQ(assets[0].guid[15], 15);
    // 116 bytes: the first data at 40 leaves 76. Second header at 48 (40 + 6
    // padded to 8); its data at 96 (88 rounded to 16).
    EXPECT_EQ(static_cast<uint8_t*>(assets[1].data) - buffer.data, 96);
    EXPECT_EQ(assets[1].alignment, 16u);
    EXPECT_EQ(static_cast<uint8_t*>(assets[1].data)[0], 0x22);
    // The log prints the ID in hexadecimal: 0x11 appears as 11, not 17.
    EXPECT_NE(log.find("  Reading asset from simple bundle. AssetID: 11\n"), std::string::npos) << log;
    EXPECT_NE(log.find("    Remaining bytes in buffer = 76; Asset size = 6; Asset alignment = 4\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Simple bundle - Normal reading completion\n"), std::string::npos);
}

// An asset without data makes a bundle of one bare 40-byte header. The reader takes this as the
// end: it reports no asset and logs no detail line, only the completion.
TEST(SimpleBundleReader, ExactlyOneHeaderEndsNormally)
{
    Bytes bytes = KinetraTools::writeBundle({asset(7, 1, 4, 0)});
    ASSERT_EQ(bytes.size(), 40u);
    Buffer buffer(bytes);
    std::string log;
    EXPECT_TRUE(readAll(buffer, log).empty());
    EXPECT_EQ(log, "Simple bundle - Normal reading completion\n");
}

TEST(SimpleBundleReader, HeaderFaultsStopTheWalkWithTheirMessages)
{
    struct Case
    {
        const char* name;
        // Byte offset of the spoiled 32-bit field from the start of the header: version 0,
        // platform 4, data size 32, alignment 36.
        uint32_t offset;
        uint32_t value;
        const char* message;
    } cases[] = {
        {"platform", 4, 1,
         "Failed reading: Asset is for incorrect platform. Check you are using the correct asset compiler.\n"},
        {"version", 0, 22,
         "Failed reading: Asset is for incorrect runtime version. Check you are using the correct asset "
         "compiler.\nFailed reading: Asset type 5 is version 22; runtime library is version 23.\n"},
        {"alignment", 36, 32,
         "  The alignment requirements of the asset (32) can not be greater than the overall alignment of the "
         "source file buffer (16)\n"},
        {"truncated", 32, 1000, "Failed reading completion: corrupt file?\n"},
    };
    for (const Case& c : cases)
    {
        // A good first asset, then the spoiled one, then a good one that is never reached.
        Bytes bytes = KinetraTools::writeBundle({asset(3, 1, 4, 8), asset(5, 2, 4, 8), asset(3, 3, 4, 8)});
        // The first asset takes a 40-byte header and 8 data bytes, with no padding needed. From
        // the second asset's data at 88 only 56 of the 144 bytes are left, so a size of 1000
        // cannot fit.
        const uint32_t second = 48;
        // Fields are stored low byte first: 1000 is written as E8 03 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[second + c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
        Buffer buffer(bytes);
        std::string log;
        const std::vector<Read> assets = readAll(buffer, log);
        ASSERT_EQ(assets.size(), 1u) << c.name;
        EXPECT_EQ(assets[0].id, 1u);
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(log.find("Normal reading completion"), std::string::npos) << c.name;
    }
}

TEST(SimpleBundleReader, ErrorsAppearWithoutDetailMessages)
{
    Bytes bytes = KinetraTools::writeBundle({asset(3, 1, 4, 8)});
    bytes[4] = 1;
    Buffer buffer(bytes);
    testing::internal::CaptureStdout();
    KR::SimpleBundleReader reader;
    KR::SimpleBundleReader::init(&reader, buffer.data, buffer.size);
    Read r{};
    EXPECT_FALSE(KR::SimpleBundleReader::readNextAsset(&reader, &r.type, &r.id, &r.guid, &r.data, &r.size, &r.alignment));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed reading: Asset is for incorrect platform. Check you are using the correct asset compiler.\n");
    EXPECT_EQ(reader.m_position, buffer.data); // left at the failing header
}

TEST(StringTableSet, LocatesAndFindsClipNames)
{
    // Key 5 is in both of the first two tables with different strings, so a lookup in the wrong
    // table would show.
    const Bytes set = KinetraTools::writeStringTableSet(
        {std::vector<KinetraTools::StringEntry>{{5, "walk.asa"}}, std::vector<KinetraTools::StringEntry>{{5, "asa"}},
         {}, {}});
    Buffer buffer(set);
    ASSERT_TRUE(KR::locateStringTableSetAsset(buffer.data, buffer.size));
    EXPECT_STREQ(KR::IDMappedStringTableRef::findFirst(buffer.data, 5), "walk.asa");
    EXPECT_STREQ(KR::IDMappedStringTableRef::findSecond(buffer.data, 5), "asa");
    EXPECT_EQ(KR::IDMappedStringTableRef::findFirst(buffer.data, 6), nullptr);

    Buffer truncated(Bytes(set.begin(), set.begin() + 40));
    // The copy is taken before the call because a refused set must keep its bytes exactly as they
    // were.
    const Bytes before(truncated.data, truncated.data + truncated.size);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(KR::locateStringTableSetAsset(truncated.data, truncated.size));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Bytes(truncated.data, truncated.data + truncated.size), before);
}

} // namespace
