/*
 * Lays out mirror mappings in hand-made memory blocks and checks their lookups and their
 * conversion between pointers and offsets. A test sizes the block from the table counts, writes
 * the same counts into the header, and then calls relocate, which places the tables by them.
 * Lookups then run on the placed tables. The second test turns the pointers back into offsets with
 * dislocate and has locate restore them or refuse.
 */
#include "KR/MirroredAnimMapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using KR::AttribDataMirroredAnimMapping;

struct MirroredAnimMappingBlock
{
    // Rounds the byte size up to whole words with at least one to spare. The vector zeroes them,
    // so the counts start at 0, which the empty mapping below depends on.
    explicit MirroredAnimMappingBlock(uint32_t size) : words(size / 8 + 2) {}
    AttribDataMirroredAnimMapping* get() { return reinterpret_cast<AttribDataMirroredAnimMapping*>(words.data()); }
    std::vector<uint64_t> words;
};

TEST(MirroredAnimMappingTest, PairsAnswerFirstMatchEitherWay)
{
    const auto reqs = AttribDataMirroredAnimMapping::getMemoryRequirements(0, 2, 1, 0);
    MirroredAnimMappingBlock block(reqs.size);
    AttribDataMirroredAnimMapping* m = block.get();
    m->m_numTrackPairs = 2;
    m->m_numEventPairs = 1;
    AttribDataMirroredAnimMapping::relocate(m);
    m->m_trackPairs[0] = {5, 7};
    // 7 stands in both track pairs, and the first one answers: 7 gives 5, while 9 gives 7.
    m->m_trackPairs[1] = {7, 9};
    m->m_eventPairs[0] = {100, 200};
    const struct
    {
        uint32_t in, track, event;
    } cases[] = {{5, 7, 5}, {7, 5, 7}, {9, 7, 9}, {100, 100, 200}, {200, 200, 100}, {42, 42, 42}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(m->getMirroredTrackUserData(c.in), c.track) << c.in;
        EXPECT_EQ(m->getMirroredEventUserData(c.in), c.event) << c.in;
    }
    MirroredAnimMappingBlock empty(64);
    AttribDataMirroredAnimMapping::relocate(empty.get());
    EXPECT_EQ(empty.get()->getMirroredTrackUserData(5), 5u);
}

TEST(MirroredAnimMappingTest, RelocateOrderAndLocateRoundTrip)
{
    const auto reqs = AttribDataMirroredAnimMapping::getMemoryRequirements(3, 1, 1, 2);
    MirroredAnimMappingBlock block(reqs.size);
    AttribDataMirroredAnimMapping* m = block.get();
    m->m_numBonePairs = 3;
    m->m_numBoneEntries = 2;
    m->m_numTrackPairs = 1;
    m->m_numEventPairs = 1;
    AttribDataMirroredAnimMapping::relocate(m);
    const uint8_t* base = m->bytes();
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(m->m_bonePairs.get()) - base, 64);
    EXPECT_EQ(m->m_boneTable16.get() - reinterpret_cast<const uint8_t*>(m->m_bonePairs.get()), 144);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(m->m_boneTable4.get()) - base, 64 + 144 + 32);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(m->m_eventPairs.get()) - base, 64 + 144 + 32 + 8);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(m->m_trackPairs.get()) - base, 64 + 144 + 32 + 8 + 8);

    // Dislocate gives asset offsets; locate takes them back.
    AttribDataMirroredAnimMapping::dislocate(m);
    EXPECT_EQ(m->m_bonePairs.raw(), 64u);
    EXPECT_EQ(m->m_trackPairs.raw(), 256u);
    ASSERT_TRUE(AttribDataMirroredAnimMapping::locate(m, reqs.size));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(m->m_trackPairs.get()) - base, 256);

    // A table past the end is refused and nothing changes.
    AttribDataMirroredAnimMapping::dislocate(m);
    // At 8 bytes a pair, 100 pairs from offset 256 would end at 1056, far beyond the block.
    m->m_numTrackPairs = 100;
    std::vector<uint64_t> before = block.words;
    EXPECT_FALSE(AttribDataMirroredAnimMapping::locate(m, reqs.size));
    EXPECT_EQ(block.words, before);
}

} // namespace
