/*
 * Builds quantised position and orientation tables, and a closest-anim definition holding one of
 * each, as raw bytes, then runs the KR code over them. The stored form holds offsets, so a test
 * calls locate with the byte size before it decodes or reads through them, and dislocate brings
 * the stored form back. Decoding yields blocks of four entries, with x, y, z and w in separate
 * arrays. Bad input is made by overwriting one 32-bit field of a good image; locate must then
 * return false and leave the bytes as they were.
 */
#include "KR/QuantisedPoseTables.h"

#include "KR/AttribDataDefinitions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// A stored position table: header, then the words (padded to four) at 40.
std::vector<uint8_t> positionTable(const float scale[3], const float offset[3], const std::vector<uint32_t>& words)
{
    const uint32_t count = static_cast<uint32_t>(words.size());
    // Decoding works on groups of four, so the array is sized for whole groups: 5 words give (5 +
    // 3) & ~3 = 8, and 0 stays 0. The count stored at 32 is the unpadded one, and the extra words
    // stay zero from the vector's fill.
    const uint32_t padded = (count + 3) & ~3u;
    std::vector<uint8_t> bytes(40 + 4 * padded, 0);
    std::memcpy(bytes.data(), scale, 12);
    std::memcpy(bytes.data() + 16, offset, 12);
    std::memcpy(bytes.data() + 32, &count, 4);
    const uint32_t at = 40;
    std::memcpy(bytes.data() + 36, &at, 4);
    // An empty vector may hand out a null data pointer, which memcpy must not be given even for
    // zero bytes.
    if (count)
        std::memcpy(bytes.data() + 40, words.data(), 4 * count);
    return bytes;
}

// A stored orientation table with the three component arrays after the
// header.
std::vector<uint8_t> orientationTable(const float scale[3], const float offset[3],
                                      const std::vector<std::array<uint16_t, 3>>& values)
{
    const uint32_t count = static_cast<uint32_t>(values.size());
    const uint32_t padded = (count + 3) & ~3u;
    // An entry takes three 16-bit components, hence 6 bytes. With 3 values padded is 4, the arrays
    // start at 48, 56 and 64, and the table is 72 bytes long.
    std::vector<uint8_t> bytes(48 + 6 * padded, 0);
    std::memcpy(bytes.data(), scale, 12);
    std::memcpy(bytes.data() + 16, offset, 12);
    std::memcpy(bytes.data() + 32, &count, 4);
    for (uint32_t c = 0; c < 3; ++c)
    {
        // Counted from the start of the table and stored in the fields at 36, 40 and 44. The step
        // uses the padded length, so a group of four read from one array does not run into the
        // next.
        const uint32_t at = 48 + c * 2 * padded;
        std::memcpy(bytes.data() + 36 + 4 * c, &at, 4);
        for (uint32_t i = 0; i < count; ++i)
            std::memcpy(bytes.data() + at + 2 * i, &values[i][c], 2);
    }
    return bytes;
}

// The largest raw values are 2047 for the 11-bit x and y and 1023 for the 10-bit z, and an axis
// decodes as offset + raw * scale, so x is -1 + 2047 * 0.5 = 1022.5. Scale and offset differ per
// axis so that a mixed-up axis shows.
TEST(QuantisedPoseTables, AllBitsSetDecodesToTheTopOfEachRange)
{
    const float scale[3] = {0.5f, 0.25f, 2.0f};
    const float offset[3] = {-1.0f, 3.0f, 10.0f};
    std::vector<uint8_t> bytes = positionTable(scale, offset, {0xFFFFFFFFu, 0u});
    auto* table = reinterpret_cast<KR::QuantisedPositionTable*>(bytes.data());
    ASSERT_TRUE(table->locate(static_cast<uint32_t>(bytes.size())));
    KR::QuantisedBlock4 block[1];
    table->decode(block);
    EXPECT_FLOAT_EQ(block[0].m_x[0], -1.0f + 2047 * 0.5f);
    EXPECT_FLOAT_EQ(block[0].m_y[0], 3.0f + 2047 * 0.25f);
    EXPECT_FLOAT_EQ(block[0].m_z[0], 10.0f + 1023 * 2.0f);
    // The block starts uninitialised, so this holds only if decode writes the w array too.
    EXPECT_FLOAT_EQ(block[0].m_w[0], 0.0f);
    // A zero word is the offset itself.
    EXPECT_FLOAT_EQ(block[0].m_x[1], -1.0f);
    EXPECT_FLOAT_EQ(block[0].m_y[1], 3.0f);
    EXPECT_FLOAT_EQ(block[0].m_z[1], 10.0f);
}

TEST(QuantisedPoseTables, FieldsArePackedElevenElevenTen)
{
    const float scale[3] = {1.0f, 1.0f, 1.0f};
    const float offset[3] = {0.0f, 0.0f, 0.0f};
    // x sits in the top 11 bits, y in the next 11 and z in the low 10. Unit scale and zero offset
    // bring these small integers back exactly, which is why the checks below can use plain
    // equality.
    const uint32_t word = (5u << 21) | (7u << 10) | 9u;
    std::vector<uint8_t> bytes = positionTable(scale, offset, {word});
    auto* table = reinterpret_cast<KR::QuantisedPositionTable*>(bytes.data());
    ASSERT_TRUE(table->locate(static_cast<uint32_t>(bytes.size())));
    KR::QuantisedBlock4 block[1];
    table->decode(block);
    EXPECT_EQ(block[0].m_x[0], 5.0f);
    EXPECT_EQ(block[0].m_y[0], 7.0f);
    EXPECT_EQ(block[0].m_z[0], 9.0f);
}

TEST(QuantisedPoseTables, OrientationVectorsDecodeToUnitQuaternions)
{
    // Scale 1/1000 around 0: value 1000 is 1.0, value 500 is 0.5.
    const float scale[3] = {0.001f, 0.001f, 0.001f};
    const float offset[3] = {0.0f, 0.0f, 0.0f};
    std::vector<uint8_t> bytes = orientationTable(scale, offset, {{0, 0, 0}, {1000, 0, 0}, {0, 500, 0}});
    auto* table = reinterpret_cast<KR::QuantisedOrientationTable*>(bytes.data());
    ASSERT_TRUE(table->locate(static_cast<uint32_t>(bytes.size())));
    KR::QuantisedBlock4 block[1];
    table->decode(block);

    // The entry index picks one lane and gathers its x, y, z and w from the block's four arrays.
    const QMP::Quat identity = KR::quantisedBlockEntry(block, 0);
    EXPECT_FLOAT_EQ(identity.x, 0.0f);
    EXPECT_FLOAT_EQ(identity.y, 0.0f);
    EXPECT_FLOAT_EQ(identity.z, 0.0f);
    EXPECT_FLOAT_EQ(identity.w, 1.0f);

    // A unit tan-quarter-angle vector is a half turn.
    const QMP::Quat halfTurn = KR::quantisedBlockEntry(block, 1);
    EXPECT_NEAR(halfTurn.x, 1.0f, 1e-6f);
    EXPECT_NEAR(halfTurn.w, 0.0f, 1e-6f);

    // tan(angle / 4) = 0.5: angle = 4 atan(0.5), so w = cos(2 atan(0.5)) = 0.6.
    const QMP::Quat quarter = KR::quantisedBlockEntry(block, 2);
    // The same tangent t = 0.5 gives the vector part as 2t / (1 + t * t) = 1 / 1.25 = 0.8.
    EXPECT_NEAR(quarter.y, 0.8f, 1e-6f);
    EXPECT_NEAR(quarter.w, 0.6f, 1e-6f);
}

TEST(QuantisedPoseTables, DecodeWritesWholeBlocksOnly)
{
    const float scale[3] = {1.0f, 1.0f, 1.0f};
    const float offset[3] = {0.0f, 0.0f, 0.0f};
    struct Case
    {
        uint32_t count;
        uint32_t blocks;
    };
    // The counts sit on both sides of a block edge: 4 fills one block and 5 starts a second. A
    // count of 0 must still locate, although its array offset of 40 equals the table size, and
    // must write no block.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{4, 1}, Case{5, 2}, Case{8, 2}})
    {
        std::vector<uint8_t> bytes = positionTable(scale, offset, std::vector<uint32_t>(c.count, 1u));
        auto* table = reinterpret_cast<KR::QuantisedPositionTable*>(bytes.data());
        ASSERT_TRUE(table->locate(static_cast<uint32_t>(bytes.size())));
        EXPECT_EQ(table->numBlocks(), c.blocks) << c.count;
        // Four blocks keep out[c.blocks] inside the array, as the largest case writes two.
        KR::QuantisedBlock4 out[4];
        std::memset(out, 0x7F, sizeof(out));
        table->decode(out);
        // The block after the last written one is untouched.
        uint8_t untouched[sizeof(KR::QuantisedBlock4)];
        std::memset(untouched, 0x7F, sizeof(untouched));
        EXPECT_EQ(std::memcmp(&out[c.blocks], untouched, sizeof(untouched)), 0) << c.count;
    }
}

TEST(QuantisedPoseTables, LocateAndDislocateRestoreTheStoredBytes)
{
    const float scale[3] = {1.0f, 1.0f, 1.0f};
    const float offset[3] = {0.0f, 0.0f, 0.0f};
    std::vector<uint8_t> bytes = orientationTable(scale, offset, {{1, 2, 3}, {4, 5, 6}});
    const std::vector<uint8_t> stored = bytes;
    auto* table = reinterpret_cast<KR::QuantisedOrientationTable*>(bytes.data());
    ASSERT_TRUE(table->locate(static_cast<uint32_t>(bytes.size())));
    // Second entry of the third component array, the 6 of {4, 5, 6}; reading it shows that the
    // stored offset has become a usable pointer.
    EXPECT_EQ(table->m_components[2].get()[1], 6);
    table->dislocate();
    EXPECT_EQ(bytes, stored);
}

TEST(QuantisedPoseTables, HostileTablesAreRefusedUnchanged)
{
    const float scale[3] = {1.0f, 1.0f, 1.0f};
    const float offset[3] = {0.0f, 0.0f, 0.0f};
    struct Case
    {
        const char* name;
        uint32_t at;
        uint32_t value;
        bool orientation;
    };
    // The good position table is 56 bytes and the orientation table 72. Two values would catch
    // 32-bit arithmetic that wraps: 0xFFFFFFFF + 3 becomes 2 and rounds down to 0 words, and
    // 0xFFFFFFF0 + 16 becomes 0. A component at 68 leaves 4 bytes, enough for the two values but
    // not for their padded four.
    const Case cases[] = {
        {"count past the array", 32, 9, false},
        {"huge count", 32, 0xFFFFFFFFu, false},
        {"array inside the header", 36, 8, false},
        {"array past the end", 36, 0xFFFFFFF0u, false},
        {"misaligned words", 36, 41, false},
        {"absent words", 36, 0, false},
        {"component inside the header", 40, 4, true},
        {"component past the end", 44, 68, true},
        {"odd component", 36, 49, true},
        {"orientation count past the arrays", 32, 5, true},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = c.orientation ? orientationTable(scale, offset, {{1, 2, 3}, {4, 5, 6}})
                                                   : positionTable(scale, offset, {1u, 2u, 3u});
        std::memcpy(bytes.data() + c.at, &c.value, 4);
        // Copied after the damage, so the comparison below is against the bytes that locate was
        // given.
        const std::vector<uint8_t> stored = bytes;
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        const bool located = c.orientation ? reinterpret_cast<KR::QuantisedOrientationTable*>(bytes.data())->locate(size)
                                           : reinterpret_cast<KR::QuantisedPositionTable*>(bytes.data())->locate(size);
        EXPECT_FALSE(located) << c.name;
        EXPECT_EQ(bytes, stored) << c.name;
    }
}

} // namespace

namespace {

// A closest-anim definition (type 38) with one precomputed candidate: the
// record array at 96, the record at 112, its position table at 128 and its
// orientation table at 184.
struct ClosestAnimDefBytes
{
    // The zero fill also supplies the tables' offset vectors and padding, which the constructor
    // does not write.
    alignas(16) uint8_t bytes[256] = {};

    ClosestAnimDefBytes()
    {
        const uint16_t type = 38;
        std::memcpy(bytes, &type, 2);
        bytes[64] = 1;
        put(80, 1);
        put(84, 96);
        put(96, 112);
        // The record's fields count from the record at 112: 112 + 16 = 128 and 112 + 72 = 184. The
        // position table takes 40 + 16 = 56 bytes and ends at 184, and the orientation table takes
        // 48 + 24 = 72 and ends at 256. There is no slack, so a longer table means moving what
        // follows and growing the buffer.
        put(112, 16);  // position table, from the record
        put(116, 72);  // orientation table
        // Position table: scale 1, count 1, words at 40.
        putTable(128, 1, 40);
        put(128 + 40, (3u << 21) | (2u << 10) | 1u);
        // Orientation table: scale 1, count 1, components at 48, 56, 64.
        putTable(184, 1, 48);
        put(184 + 40, 56);
        put(184 + 44, 64);
        const uint16_t one = 1;
        std::memcpy(bytes + 184 + 48, &one, 2);
    }
    void put(uint32_t at, uint32_t value) { std::memcpy(bytes + at, &value, 4); }
    // Serves both table kinds, since scale, count and the first array offset lie at the same
    // places in each. An orientation table needs its other two offsets, at +40 and +44, written
    // separately.
    void putTable(uint32_t at, uint32_t count, uint32_t firstArray)
    {
        const float one = 1.0f;
        for (uint32_t c = 0; c < 3; ++c)
            std::memcpy(bytes + at + 4 * c, &one, 4);
        put(at + 32, count);
        put(at + 36, firstArray);
    }
    KR::AttribData* attrib() { return reinterpret_cast<KR::AttribData*>(bytes); }
};

TEST(QuantisedPoseTables, ClosestAnimDefinitionLocatesItsTables)
{
    ClosestAnimDefBytes def;
    uint8_t stored[sizeof(def.bytes)];
    std::memcpy(stored, def.bytes, sizeof(stored));
    ASSERT_TRUE(KR::locateClosestAnimDef(def.attrib(), sizeof(def.bytes)));

    // Follows the chain that locate has resolved: the field at 84 leads to the record array, its
    // first element to the record, and the record's two pointers to the position and orientation
    // tables.
    const auto& records = *reinterpret_cast<QMP::OffsetPtr<QMP::OffsetPtr<uint8_t>>*>(def.bytes + 84);
    auto* record = reinterpret_cast<QMP::OffsetPtr<uint8_t>*>(records[0].get());
    KR::QuantisedBlock4 block[1];
    reinterpret_cast<const KR::QuantisedPositionTable*>(record[0].get())->decode(block);
    EXPECT_EQ(block[0].m_x[0], 3.0f);
    EXPECT_EQ(block[0].m_y[0], 2.0f);
    EXPECT_EQ(block[0].m_z[0], 1.0f);
    reinterpret_cast<const KR::QuantisedOrientationTable*>(record[1].get())->decode(block);
    // Vector (1, 0, 0) after the unit scale and zero offset: a half turn.
    EXPECT_NEAR(block[0].m_x[0], 1.0f, 1e-6f);
    EXPECT_NEAR(block[0].m_w[0], 0.0f, 1e-6f);

    KR::dislocateClosestAnimDef(def.attrib());
    // The header's allocator field is cleared by locate; the rest is exact.
    EXPECT_EQ(std::memcmp(def.bytes + 16, stored + 16, sizeof(stored) - 16), 0);
}

TEST(QuantisedPoseTables, ClosestAnimDefinitionWithBadTablesIsRefusedUnchanged)
{
    struct Case
    {
        const char* name;
        uint32_t at;
        uint32_t value;
    };
    // Each row breaks one link of the good image. An orientation array at 184 + 250 = 434 lies
    // past the 256 bytes, 116 = 16 puts both tables at 128, and 116 = 40 starts the second at 152,
    // inside the first. 0xFFFFFFFC acts as -4 in 32 bits and gives 108, just before the record.
    // The field at 96 is the record's own offset, so that row moves the record itself to 40.
    const Case cases[] = {
        {"position count past its words", 128 + 32, 100},
        {"orientation array past the end", 184 + 44, 250},
        {"both tables the same", 116, 16},
        {"tables overlapping", 116, 40},
        {"table on the record", 112, 0xFFFFFFFCu},
        {"table in the header", 96, 40},
        {"misaligned table", 112, 17},
        // The values count at 88 is 0: an empty array claims no bytes.
        {"empty values array naming its own field", 92, 92},
    };
    for (const Case& c : cases)
    {
        // A fresh image per row keeps one row's damage out of the next.
        ClosestAnimDefBytes def;
        def.put(c.at, c.value);
        uint8_t stored[sizeof(def.bytes)];
        std::memcpy(stored, def.bytes, sizeof(stored));
        EXPECT_FALSE(KR::locateClosestAnimDef(def.attrib(), sizeof(def.bytes))) << c.name;
        EXPECT_EQ(std::memcmp(def.bytes, stored, sizeof(stored)), 0) << c.name;
    }
}

} // namespace
