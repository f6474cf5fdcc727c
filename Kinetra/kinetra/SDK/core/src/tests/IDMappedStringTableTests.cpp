/*
 * Round-trips a serialized string table: the writer builds an image, locate makes it usable in
 * place, and dislocate must restore the exact bytes. Lookups come only between those two calls.
 * The other test damages an image and expects locate to refuse it.
 */
#include "AssetWriter.h"
#include "QMP/IDMappedStringTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Owns an aligned copy of an image, so that locate can change it while the original stays
// available for comparison.
struct Table
{
    // The 16 spare bytes leave room for data() to move the start forward by up to 15.
    explicit Table(const KinetraTools::Bytes& image) : bytes(image.size() + 16), size(static_cast<uint32_t>(image.size()))
    {
        std::memcpy(data(), image.data(), image.size());
    }
    // Rounds up to a multiple of 16: an address ending in 0x8 moves 8 bytes on, one ending in 0x0
    // stays.
    uint8_t* data() { return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(bytes.data()) + 15) & ~uintptr_t{15}); }
    QMP::IDMappedStringTable* table() { return reinterpret_cast<QMP::IDMappedStringTable*>(data()); }
    std::vector<uint8_t> bytes;
    uint32_t size;
};

TEST(IDMappedStringTable, LookupsAfterLocate)
{
    const KinetraTools::Bytes image =
        KinetraTools::writeIDMappedStringTable({{7, "Hips"}, {3, "Spine"}, {7, "Second"}, {9, ""}});
    Table t(image);
    ASSERT_TRUE(t.table()->locate(t.size));
    EXPECT_STREQ(t.table()->getStringForID(3), "Spine");
    EXPECT_STREQ(t.table()->getStringForID(7), "Hips"); // the first of two
    EXPECT_EQ(t.table()->getStringForID(4), nullptr);
    // Matching is on the whole string and is case-sensitive, so a prefix finds nothing.
    EXPECT_EQ(t.table()->getIDForString("Hip"), QMP::IDMappedStringTable::kNotFound);
    EXPECT_EQ(t.table()->getIDForString("spine"), QMP::IDMappedStringTable::kNotFound);
    EXPECT_EQ(t.table()->getIDForString("Second"), 7u);
    EXPECT_EQ(t.table()->getIDForString(""), 9u);
    t.table()->dislocate();
    EXPECT_EQ(std::memcmp(t.data(), image.data(), image.size()), 0);
}

TEST(IDMappedStringTable, RefusesWhatLeadsOutside)
{
    const KinetraTools::Bytes image = KinetraTools::writeIDMappedStringTable({{1, "a"}, {2, "bc"}});
    struct Case
    {
        const char* name;
        uint32_t at, value;
    } cases[] = {{"identifiers outside", 8, 1000},
                 {"entry count too large", 0, 0x40000000},
                 {"string offset outside", 32, 500},
                 {"data offset outside", 16, 4000}};
    for (const Case& c : cases)
    {
        // A fresh copy per case, so that each refusal has a single cause.
        KinetraTools::Bytes bad = image;
        std::memcpy(bad.data() + c.at, &c.value, 4);
        Table t(bad);
        EXPECT_FALSE(t.table()->locate(t.size)) << c.name;
        // A refused image must be left as it was, with no offsets half converted.
        EXPECT_EQ(std::memcmp(t.data(), bad.data(), bad.size()), 0) << c.name;
    }
    // A last string without its terminator inside the table.
    Table cut(image);
    EXPECT_FALSE(cut.table()->locate(cut.size - 4));
}

} // namespace
