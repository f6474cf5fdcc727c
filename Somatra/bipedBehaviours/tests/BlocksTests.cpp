/*
 * Checks that network blocks and behaviour records survive a trip through the serialisation buffer
 * byte for byte, and that a stored flag byte other than 0 or 1 is refused. Blocks are filled from
 * a seed, so the same seed rebuilds the same expected bytes wherever a comparison needs them. One
 * helper drives the buffer, another calls a type's own byte check directly, and both take the flag
 * offsets from forEachFlagOf. The last test covers plain assignment instead of the buffer.
 */
#include "QMBipedBehaviours/Behaviours/BehaviourData.h"
#include "QMBipedBehaviours/Network/Blocks.h"

#include "SR/PhysicsSerialisationBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

#include "BlockTypes.inc"

using namespace QMBipedBehaviours;

// A block whose every byte is set from `seed`, flag bytes to 0 or 1.
template <class T>
std::unique_ptr<T> patterned(uint32_t seed)
{
    auto block = std::make_unique<T>();
    auto* bytes = reinterpret_cast<uint8_t*>(block.get());
    // 31 and 251 share no factor, so no value repeats within 251 bytes and a shifted or partial
    // copy shows up.
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = uint8_t((i * 31 + seed) % 251);
    // Must follow the general fill, which leaves values up to 250 in the flag bytes, and those
    // would be refused on reading.
    forEachFlagOf<T>(0, [&](size_t offset) { bytes[offset] = uint8_t((offset + seed) & 1); });
    // The edge ring's counters are taken only within the ring.
    if constexpr (std::is_same_v<T, EdgeBuffer>)
    {
        block->next = uint8_t(seed % 4);
        block->oldest = uint8_t((seed + 1) % 4);
        // The count may reach 4, a full ring, while the two indices stop at 3: seed 7 gives next
        // 3, oldest 0, count 2.
        block->count = uint8_t(seed % 5);
    }
    // The type test above does not match a block that merely contains a ring, so the nested
    // counters are set here.
    if constexpr (std::is_same_v<T, GrabDetectionData>)
    {
        block->edgeBuffer.next = uint8_t(seed % 4);
        block->edgeBuffer.oldest = uint8_t((seed + 1) % 4);
        block->edgeBuffer.count = uint8_t(seed % 5);
    }
    return block;
}

template <class T>
void roundTrip(const char* name)
{
    const std::unique_ptr<T> a = patterned<T>(7);
    // The buffer is told of only half this memory, so the second add must fail on capacity, and an
    // overrun would still land inside the vector.
    std::vector<uint8_t> memory(sizeof(T) * 2);
    KR::PhysicsSerialisationBuffer buffer(memory.data(), uint32_t(sizeof(T)));
    ASSERT_TRUE(buffer.addValue(*a)) << name;
    EXPECT_FALSE(buffer.addValue(*a)) << name << ": exact fit takes one";
    buffer.rewind();
    auto b = std::make_unique<T>();
    ASSERT_TRUE(buffer.getValue(*b)) << name;
    // Padding is compared too, so the buffer has to carry the raw bytes of the whole block.
    EXPECT_EQ(std::memcmp(a.get(), b.get(), sizeof(T)), 0) << name;

    // One flag byte of 2 spoils the block: refused, destination untouched.
    size_t firstFlag = sizeof(T);
    forEachFlagOf<T>(0, [&](size_t offset) { firstFlag = std::min(firstFlag, offset); });
    // firstFlag still equals sizeof(T) when the type has no flags, and then there is nothing to
    // spoil.
    if (firstFlag < sizeof(T))
    {
        // A block offset serves as a memory index because the exact fit leaves no room for a
        // header before the value.
        memory[firstFlag] = 2;
        buffer.rewind();
        // The destination holds a pattern of its own, every byte known (a
        // default-made block leaves its padding as it finds it).
        auto c = patterned<T>(3);
        EXPECT_FALSE(buffer.getValue(*c)) << name;
        const auto before = patterned<T>(3);
        EXPECT_EQ(std::memcmp(c.get(), before.get(), sizeof(T)), 0) << name;
        // A refused read must not advance the position either.
        EXPECT_EQ(buffer.getUsed(), 0u) << name;
    }
}

TEST(BlocksTest, EveryBlockRoundTripsAndRefusesABadFlagByte)
{
#define ROUND_TRIP(T) roundTrip<T>(#T);
    BLOCK_TYPES(ROUND_TRIP)
#undef ROUND_TRIP
}

// A stored T whose flag bytes are all 0 or 1 passes; each flag byte it
// lists, set to 2, spoils it. The number of flag bytes listed.
template <class T>
size_t everyFlagGuarded(const char* name)
{
    const std::unique_ptr<T> block = patterned<T>(5);
    std::vector<uint8_t> bytes(sizeof(T));
    // The 2 is written into a raw copy, since a bool member holding it could not be read with
    // defined behaviour.
    std::memcpy(bytes.data(), block.get(), sizeof(T));
    EXPECT_TRUE(T::validStateBytes(bytes.data())) << name;
    size_t flags = 0;
    forEachFlagOf<T>(0, [&](size_t offset) {
        ++flags;
        const uint8_t kept = bytes[offset];
        bytes[offset] = 2;
        EXPECT_FALSE(T::validStateBytes(bytes.data())) << name << " at " << offset;
        // Restored so that the next refusal is caused by its own byte alone.
        bytes[offset] = kept;
    });
    return flags;
}

// The behaviour records, each with the flag bytes of its stored layout:
// every one round-trips and refuses a bad flag byte, and each byte listed is
// checked.
TEST(BlocksTest, EveryBehaviourRecordGuardsEachOfItsFlagBytes)
{
    struct Case
    {
        const char* name;
        size_t (*guarded)(const char*);
        void (*roundTrips)(const char*);
        // A written-out count catches a flag dropped from a type's list, which the loop over that
        // list cannot notice: BalanceBehaviourData would give 15 instead of 16.
        size_t flags;
    };
#define CASE(T, flags) {#T, everyFlagGuarded<T>, roundTrip<T>, flags}
    const Case cases[] = {
        CASE(AnimateBehaviourData, 6),
        CASE(ArmsBraceBehaviourData, 0),
        CASE(ArmsPlacementBehaviourData, 0),
        CASE(ArmsWindmillBehaviourData, 4),
        CASE(BalanceBehaviourData, 16),
        CASE(BalancePoserBehaviourData, 1),
        CASE(CharacteristicsBehaviourData, 0),
        CASE(SomatraRagdollBehaviourData, 1),
        CASE(EyesBehaviourData, 0),
        CASE(FreeFallBehaviourData, 3),
        CASE(HazardAwarenessBehaviourData, 3),
        CASE(HeadAvoidBehaviourData, 1),
        CASE(HeadDodgeBehaviourData, 0),
        CASE(HoldBehaviourData, 10),
        CASE(HoldActionBehaviourData, 9),
        CASE(IdleAwakeBehaviourData, 0),
        CASE(LegsPedalBehaviourData, 2),
        CASE(LookBehaviourData, 0),
        CASE(ObserveBehaviourData, 0),
        CASE(ProtectBehaviourData, 2),
        CASE(ReachForBodyBehaviourData, 4),
        CASE(ReachForWorldBehaviourData, 4),
        CASE(ShieldBehaviourData, 1),
        CASE(ShieldActionBehaviourData, 1),
        CASE(WritheBehaviourData, 6),
    };
#undef CASE
    for (const Case& c : cases)
    {
        c.roundTrips(c.name);
        EXPECT_EQ(c.guarded(c.name), c.flags) << c.name;
    }
}

TEST(BlocksTest, CopyCarriesEveryMemberOfTheLargestBlock)
{
    const std::unique_ptr<EnvironmentAwarenessData> a = patterned<EnvironmentAwarenessData>(3);
    auto b = std::make_unique<EnvironmentAwarenessData>();
    *b = *a;
    for (int p = 0; p < 3; ++p)
    {
        using Environment::Patch;
        // Assignment need not copy padding, so the patches are compared in stretches of members
        // and not as whole structs.
        EXPECT_EQ(std::memcmp(&a->patches[p], &b->patches[p], offsetof(Patch, requireGeometryMatch)), 0);
        EXPECT_EQ(std::memcmp(&a->patches[p].corner, &b->patches[p].corner, offsetof(Patch, extraFlag) - offsetof(Patch, corner)), 0);
        EXPECT_EQ(a->patches[p].extraFlag, b->patches[p].extraFlag);
    }
    EXPECT_EQ(std::memcmp(&a->patchStore, &b->patchStore, sizeof(a->patchStore)), 0);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(std::memcmp(&a->objects[i], &b->objects[i], offsetof(SceneProbeRecord, isStatic)), 0);
        EXPECT_EQ(a->objects[i].isFixed, b->objects[i].isFixed);
        EXPECT_EQ(std::memcmp(&a->objectTracks[i], &b->objectTracks[i], sizeof(ObjectTrack)), 0);
    }
    EXPECT_EQ(a->avoidSphereBEnabled, b->avoidSphereBEnabled);

    // Snapshot taken before the self-assignment, which must leave the stored patch data as it was.
    const auto before = *b;
    *b = *b;
    EXPECT_EQ(std::memcmp(b->patchStore.local, before.patchStore.local, sizeof(before.patchStore.local)), 0);
}

} // namespace
