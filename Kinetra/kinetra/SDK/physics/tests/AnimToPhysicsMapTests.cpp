/*
 * Lays out an animation-to-physics map as one byte image, places it in an aligned block and runs
 * locate and dislocate on it in place. The first test looks indices up in both directions between
 * the two steps, then expects dislocate to bring back the original bytes. The second spoils a
 * fresh copy of a good image for each case and expects locate to refuse it without changing a
 * byte.
 */
#include "PhysicsRigFixture.h"

#include <functional>

namespace {

using KinetraTools::Bytes;
using physicstest::AlignedBlock;

KR::AttribData* attrib(AlignedBlock& block)
{
    return reinterpret_cast<KR::AttribData*>(block.data);
}

// Copies through memcpy because the offset need not suit a uint32_t. There is no bounds check, so
// the caller must keep at + 4 within the image.
uint32_t u32At(const Bytes& b, uint32_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void putU32(Bytes& b, uint32_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

TEST(AnimToPhysicsMap, LocatesAndDislocatesByteForByte)
{
    for (bool weights : {true, false})
    {
        SCOPED_TRACE(weights);
        // The two lists are inverses: part 2 names channel 4, and entry 4 of the second list names
        // part 2. Channels 0 and 3 have no part and hold -1.
        const Bytes original = KinetraTools::writeAnimToPhysicsMapAttrib(
            {1, 2, 4}, {-1, 0, 1, -1, 2}, weights ? std::vector<float>{0, 0.5f, 1, 1, 0.25f} : std::vector<float>{});
        AlignedBlock block(original);
        ASSERT_TRUE(KR::AttribDataAnimToPhysicsMap::locate(attrib(block), block.size));
        const KR::AnimToPhysicsMap* map = reinterpret_cast<KR::AttribDataAnimToPhysicsMap*>(block.data)->getMap();
        EXPECT_EQ(map->getAnimIndexFromPhysicsIndex(2), 4);
        EXPECT_EQ(map->getPhysicsIndexFromAnimIndex(1), 0);
        EXPECT_EQ(map->getPhysicsIndexFromAnimIndex(3), -1);
        EXPECT_EQ(map->getPhysicsIndexFromAnimIndex(-1), -1);
        EXPECT_EQ(map->getPhysicsIndexFromAnimIndex(5), -1); // the table's count
        EXPECT_EQ(map->getAnimIndexFromPhysicsIndex(3), -1);
        EXPECT_EQ(map->getAnimIndexFromPhysicsIndex(-1), -1);
        if (weights)
        {
            EXPECT_FLOAT_EQ(map->getWeights()->values<float>()[4], 0.25f);
        }
        KR::AttribDataAnimToPhysicsMap::dislocate(attrib(block));
        EXPECT_EQ(block.bytes(), original);
    }
}

struct Refusal
{
    const char* name;
    std::function<void(Bytes&)> corrupt;
    // 0xFFFFFFFF is a marker too, which the loop replaces with a cut inside the weights.
    uint32_t size; // 0: the whole image
};

TEST(AnimToPhysicsMap, RefusesBadMapsAndKeepsTheBytes)
{
    const Bytes good = KinetraTools::writeAnimToPhysicsMapAttrib({1, 2, 4}, {-1, 0, 1, -1, 2}, {1, 1, 1, 1, 1});
    // The word at 16 counts from the start of the image, but the offsets inside the map record
    // count from the record itself, so map is added to each.
    const uint32_t map = u32At(good, 16);
    const uint32_t parts = map + u32At(good, map);
    const uint32_t channels = map + u32At(good, map + 8);
    const uint32_t weights = map + u32At(good, map + 16);
    // The index cases sit just past the valid range: channels run 0 to 4, so 5 is refused, and
    // parts run 0 to 2, so 3 is refused.
    const Refusal cases[] = {
        {"shorter than the header", [](Bytes&) {}, 18},
        {"cut inside the weights", [](Bytes&) {}, 0xFFFFFFFF},
        {"map record beyond the end", [](Bytes& b) { putU32(b, 16, uint32_t(b.size()) - 8); }, 0},
        {"no map record", [](Bytes& b) { putU32(b, 16, 0); }, 0},
        {"part table too long", [&](Bytes& b) { putU32(b, map + 4, 0x40000000); }, 0},
        {"channel of a part out of range", [&](Bytes& b) { putU32(b, parts + 8, 5); }, 0},
        {"part of a channel out of range", [&](Bytes& b) { putU32(b, channels + 4, 3); }, 0},
        {"part of a channel below -1", [&](Bytes& b) { putU32(b, channels + 4, 0xFFFFFFFE); }, 0},
        {"weights of the wrong type", [&](Bytes& b) { b[weights] = 8; }, 0},
        {"channel table inside the weights", [&](Bytes& b) { putU32(b, map + 8, weights - map + 32); }, 0},
        {"weights with an allocator", [&](Bytes& b) { b[weights + 9] = 1; }, 0},
        {"tables overlap", [&](Bytes& b) { putU32(b, map + 8, u32At(b, map)); }, 0},
        {"channel table at its own field", [&](Bytes& b) {
             // Offset 8 from the record is the very field being written, so the table would start
             // on top of its own offset.
             putU32(b, map + 8, 8);
             putU32(b, map + 12, 0);
         }, 0},
    };
    for (const Refusal& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes = good;
        c.corrupt(bytes);
        uint32_t size = c.size == 0 ? uint32_t(bytes.size()) : c.size;
        if (c.size == 0xFFFFFFFF)
            size = weights + 40;
        AlignedBlock block(bytes);
        EXPECT_FALSE(KR::AttribDataAnimToPhysicsMap::locate(attrib(block), size));
        // Compared with the spoiled copy, not with the good image.
        EXPECT_EQ(block.bytes(), bytes);
    }
}

} // namespace
