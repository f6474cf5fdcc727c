/*
 * Checks the behaviour network by driving it and comparing what can be observed: traced pass
 * calls, enable counts, block bytes, pointers and allocated memory. The networks are built alone,
 * through a library or under a character. Modules are addressed by number, 0 for the root up to
 * 112, so the literal ids stand for fixed places in the tree and shift if a module is added or
 * removed before them. Limb presence follows from the limb counts in the root's data once
 * setStartValues has run. Towards the end a small tree with a wiring of its own checks who makes
 * and frees wirings, reporting through a global log that the test empties first.
 */
#include "BodilessCharacter.h"

#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Network/Library.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "SR/Character.h"
#include "SR/PhysicsSerialisationBuffer.h"

#include "QMP/Memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace QMBipedBehaviours;

// Root modules of the limbs: two arms, one head, two legs and one spine. The distance to the next
// id is the size of the limb's subtree, so an arm takes 14 modules (52 to 65) and the head 7 (80
// to 86).
constexpr int32_t kLimbIds[] = {52, 66, 80, 87, 96, 105};

// Hears every call of the passes.
struct Recorder : PassTrace
{
    // Kept in call order, so an index works as a time stamp and two calls are ordered by comparing
    // their positions.
    std::vector<std::pair<int32_t, PassCall>> calls;
    void onPassCall(int32_t id, PassCall call) override { calls.emplace_back(id, call); }

    // Where the call is in the record; -1 when it was not made.
    int32_t at(int32_t id, PassCall call) const
    {
        // Finds the first match only, so a position stands for the whole run only when the call
        // was made once.
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == std::make_pair(id, call))
                return int32_t(i);
        // Less than every real position, so an "is later than" check against a call that was never
        // made would pass. Tests that compare positions therefore check the counts as well.
        return -1;
    }
    int32_t count(int32_t id, PassCall call) const
    {
        return int32_t(std::count(calls.begin(), calls.end(), std::make_pair(id, call)));
    }
    bool anyIn(int32_t first, int32_t last) const
    {
        // Both ends are included, which fits a subtree given by its first and last id.
        return std::any_of(calls.begin(), calls.end(), [&](auto& c) { return c.first >= first && c.first <= last; });
    }
};

// A created network with every module switched on and every limb present.
std::unique_ptr<MyNetwork> everythingOn()
{
    auto network = std::make_unique<MyNetwork>(11u);
    network->create(nullptr, -1);
    network->clearBlocksRecursive();
    // Raises the enable counts only. A limb also needs its allowed flag, a separate condition that
    // the loop below sets; with either one missing the limb's subtree stays silent.
    network->enableModuleAndDescendants(0);
    for (int32_t id : kLimbIds)
        network->enableEntry(id).allowed = 1;
    return network;
}

TEST(NetworkTest, ModulesAreNumberedInPreOrder)
{
    MyNetwork network(5u);
    network.create(nullptr, -1);
    for (int32_t id = 0; id < 113; ++id)
        EXPECT_EQ(network.getModule(id)->getNetworkIndex(), id);
    // The first number past the last module gives null instead of reaching outside the tree.
    EXPECT_EQ(network.getModule(113), nullptr);

    EXPECT_EQ(network.heads(0)->getNetworkIndex(), 80);
    // The head's children follow it directly because numbers are given in pre-order: 80 is the
    // head, 81 to 86 its six children.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(network.heads(0)->getChild(i)->getNetworkIndex(), 81 + i);
    EXPECT_EQ(network.arms(1)->getNetworkIndex(), 66);
    EXPECT_EQ(network.applyImpulse()->getNetworkIndex(), 111);
    EXPECT_EQ(network.sceneProbes()->getNetworkIndex(), 112);
    EXPECT_EQ(network.getChildLabel(40), nullptr);
    EXPECT_STREQ(network.getClassName(), "MyNetwork");

    // Two arms, each with its own children, owners and array index.
    EXPECT_NE(network.arms(0), network.arms(1));
    EXPECT_NE(network.arms(0)->grab(), network.arms(1)->grab());
    EXPECT_EQ(network.arms(1)->grab()->getOwner(), network.arms(1));
    EXPECT_EQ(network.arms(1)->getOwner(), &network);
    EXPECT_EQ(network.arms(1)->getChildIndex(), 1);
    EXPECT_EQ(network.legs(1)->getChildIndex(), 1);
    EXPECT_EQ(network.spines(0)->getChildIndex(), 0);
    // A child that is not an element of an array has index -1, which keeps it apart from element 0
    // of one.
    EXPECT_EQ(network.hazardManagement()->getChildIndex(), -1);
    EXPECT_EQ(network.arms(0)->grab()->getChildIndex(), -1);
    EXPECT_EQ(network.getOwner(), nullptr);
}

// Each block lies in its kind's area, 32-byte aligned, and no two overlap.
TEST(NetworkTest, BlocksLieApartInTheirKindsAreas)
{
    // create is not called here: the blocks already have their places once the network is
    // constructed.
    MyNetwork network(5u);
    const MyNetworkDataAllocator& allocator = network.dataAllocator();
    for (uint32_t kind = 0; kind < kNumBlockKinds; ++kind)
    {
        // Half-open address ranges, start included and end excluded, so blocks that touch do not
        // count as overlapping.
        std::vector<std::pair<uintptr_t, uintptr_t>> spans;
        for (int32_t id = 0; id < 113; ++id)
        {
            ModuleBlocks* blocks = blocksOf(network.getModule(id));
            ASSERT_NE(blocks, nullptr);
            const uint8_t kinds = findModuleClassInfo(network.getModule(id)->getClassName())->blockKinds;
            void* block = blocks->getBlock(kind);
            // Bit k of the class's mask says whether it has a block of kind k. With a mask of
            // 0x05, kinds 0 and 2 would have blocks and the other kinds must give null.
            EXPECT_EQ(block != nullptr, (kinds >> kind & 1) != 0) << id << " kind " << kind;
            if (!block)
                continue;
            const uintptr_t start = reinterpret_cast<uintptr_t>(block);
            EXPECT_EQ(start % 32, 0u);
            const uintptr_t area = reinterpret_cast<uintptr_t>(allocator.getArea(kind));
            EXPECT_GE(start, area);
            EXPECT_LE(start + blocks->getBlockSize(kind), area + allocator.getSize(kind));
            spans.emplace_back(start, start + blocks->getBlockSize(kind));
        }
        // Once sorted by start, comparing neighbours is enough: if each range ends before the next
        // begins, no two ranges further apart can overlap either.
        std::sort(spans.begin(), spans.end());
        for (size_t i = 1; i < spans.size(); ++i)
            EXPECT_LE(spans[i - 1].second, spans[i].first) << "kind " << kind;
        EXPECT_EQ(allocator.getSize(kind) % 128, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(allocator.getArea(kind)) % 128, 0u);
    }
}

TEST(NetworkTest, UpdatePassKeepsItsFixedOrder)
{
    auto network = everythingOn();
    Recorder trace;
    network->setPassTrace(&trace);
    network->runUpdatePass(1.0f / 60.0f);
    // The record's length between the two passes is the index of the first feedback call, so
    // smaller positions belong to the update pass.
    const int32_t firstFeedback = int32_t(trace.calls.size());
    network->runFeedbackPass(1.0f / 60.0f);

    // Every module but the root once in each pass.
    for (int32_t id = 1; id < 113; ++id)
    {
        // Exactly one call per module also makes the position checks below meaningful, since none
        // of the positions they look up for update and feedback can then be -1 or one of several.
        EXPECT_EQ(trace.count(id, PassCall::update), 1) << id;
        EXPECT_EQ(trace.count(id, PassCall::feedback), 1) << id;
        EXPECT_LT(trace.at(id, PassCall::update), firstFeedback) << id;
    }
    EXPECT_EQ(trace.count(0, PassCall::update), 0);

    const auto u = [&](int32_t id) { return trace.at(id, PassCall::update); };
    const auto f = [&](int32_t id) { return trace.at(id, PassCall::feedback); };
    // The head's point after its support and pose.
    EXPECT_GT(u(84), u(85));
    EXPECT_GT(u(84), u(86));
    // The arms' hold, reach-for-world and support after their writhe.
    for (int32_t arm : {52, 66})
    {
        // For the first arm this reads: 54 and 61 run after 65, and 56 after 61. The children thus
        // do not run in the order of their numbers.
        EXPECT_GT(u(arm + 2), u(arm + 13));
        EXPECT_GT(u(arm + 9), u(arm + 13));
        EXPECT_GT(u(arm + 4), u(arm + 9));
        // Inputs just before the update; the arm's outputs after its children.
        EXPECT_EQ(trace.at(arm + 1, PassCall::combineInputs), u(arm + 1) - 1);
        EXPECT_GT(trace.at(arm, PassCall::combineOutputs), u(arm + 4));
        // The grab closes the arm's feedback, after its own inputs.
        EXPECT_EQ(trace.at(arm + 1, PassCall::combineFeedbackInputs), f(arm + 1) - 1);
        EXPECT_GT(f(arm + 1), f(arm + 13));
    }
    // The balance interface after all the other interfaces; scene probes last.
    EXPECT_GT(u(10), u(25));
    // The update pass must end with the update itself; a combine call traced after it would fail
    // this check.
    EXPECT_EQ(trace.calls[firstFeedback - 1], std::make_pair(112, PassCall::update));
    // The feedback pass ends with the shield action interface; the body
    // balance closes with its own feedback outputs before the body frame's.
    EXPECT_EQ(trace.calls.back(), std::make_pair(24, PassCall::feedback));
    // Module 40 is a child of 39. Its feedback outputs have to be combined first, and directly
    // before those of its owner.
    EXPECT_EQ(trace.at(40, PassCall::combineFeedbackOutputs) + 1, trace.at(39, PassCall::combineFeedbackOutputs));
}

TEST(NetworkTest, ASwitchedOffOwnerSilencesItsSubtree)
{
    struct Case
    {
        // Each case switches off one module, named by first, and expects silence from the whole
        // range up to last.
        const char* name;
        int32_t first;
        int32_t last;
        bool byCount; // else by limb presence
    };
    const Case cases[] = {
        {"arm without enablers", 52, 65, true},
        {"missing second arm", 66, 79, false},
        {"missing head", 80, 86, false},
        {"hazard management without enablers", 27, 33, true},
    };
    for (const Case& c : cases)
    {
        auto network = everythingOn();
        // Takes away the owner's own count only, so the silence of the children must come from the
        // passes skipping them with their owner.
        if (c.byCount)
            network->disableModule(c.first); // its children keep their counts
        else
            network->enableEntry(c.first).allowed = 0;
        // Makes sure the first child is still enabled by its own count; otherwise the silence
        // checked below would prove nothing about the owner.
        ASSERT_GT(network->getEnableRecord(c.first + 1)->count, 0);
        Recorder trace;
        network->setPassTrace(&trace);
        network->runUpdatePass(0.01f);
        network->runFeedbackPass(0.01f);
        EXPECT_FALSE(trace.anyIn(c.first, c.last)) << c.name;
        // In pre-order the number after the subtree's last one is the next module outside it, for
        // example 66 after the first arm's 52 to 65. It shows that the skip ends where the subtree
        // ends.
        EXPECT_GE(trace.at(c.last + 1, PassCall::update), 0) << c.name << ": the next module still runs";
    }
}

TEST(NetworkTest, StartValuesClearPresenceOfMissingLimbs)
{
    MyNetwork network(5u);
    network.create(nullptr, -1);
    network.clearBlocksRecursive();
    MyNetworkData* data = network.data();
    // The counts are written after the blocks are cleared and before setStartValues, which turns
    // them into flags. One arm keeps 52 and clears 66; no spine clears 105.
    data->numArms = 1;
    data->numHeads = 1;
    data->numLegs = 2;
    data->numSpines = 0;
    network.setStartValues();
    const std::pair<int32_t, bool> present[] = {{52, true}, {66, false}, {80, true}, {87, true}, {96, true}, {105, false}};
    for (auto [id, expected] : present)
        EXPECT_EQ(network.getEnableRecord(id)->allowed != 0, expected) << id;
}

// One float junction per case, the edges in order.
struct FloatCombineCase
{
    const char* name;
    CombineMode mode;
    // Runs parallel to importances: entry i of both belongs to edge i, and later edges win ties in
    // some modes, so the order matters.
    std::vector<float> values;
    std::vector<float> importances;
    float expectedValue;
    float expectedImportance;
};

// Builds a junction inside the caller's buffer, with one edge per value. The edges are given
// addresses into the two vectors, so the caller keeps the buffer and both vectors alive and
// unresized until the combine is done.
template <class T>
SR::Junction* makeJunction(std::vector<uint8_t>& memory, const std::vector<T>& values, const std::vector<float>& importances)
{
    memory.assign(SR::Junction::requiredBytes(uint32_t(values.size())), 0);
    QMP::Memory::Resource resource{memory.data(), memory.size()};
    SR::Junction* junction = SR::Junction::init(resource, uint32_t(values.size()));
    for (uint32_t i = 0; i < values.size(); ++i)
        junction->setEdge(i, &values[i], &importances[i]);
    return junction;
}

TEST(NetworkTest, CombineModes)
{
    // The destination's value before each combine. Finding it again afterwards means that the mode
    // left the destination alone.
    const float kept = 123.0f;
    // The numbers tell the modes apart. Average gives (3*1 + 6*0.5) / 1.5 = 4, and its importance
    // is weighted by itself: (1 + 0.25) / 1.5. Largest weighted compares 1.5, 1.5 and 1.0, so the
    // tie goes to the second edge. Sum adds the plain values; weighted by 0.5 they would give 1.
    // For priority, a blend of 0.999 parts of 7 and 0.001 parts of 2 would be 6.995, outside the
    // tolerance, so 0.999 has to count as full.
    const FloatCombineCase cases[] = {
        {"direct float at importance 0 still copies", CombineMode::directInput, {5.0f}, {0.0f}, 5.0f, 0.0f},
        {"winner tie goes to the later edge", CombineMode::winnerTakesAll, {1, 2, 3}, {0.4f, 0.7f, 0.7f}, 3.0f, 0.7f},
        {"winner all at 0 keeps the value", CombineMode::winnerTakesAll, {1, 2}, {0.0f, 0.0f}, kept, 0.0f},
        {"priority 0.999 hides earlier edges", CombineMode::priority, {2, 7, 11}, {0.3f, 0.999f, 0.0f}, 7.0f, 0.999f},
        {"sum of two halves", CombineMode::sum, {1.0f, 1.0f}, {0.5f, 0.5f}, 2.0f, 0.5f},
        {"largest weighted, a tie to the later", CombineMode::largestWeighted, {3.0f, 2.0f, 1.0f}, {0.5f, 0.75f, 1.0f}, 2.0f, 0.75f},
        {"largest value ignores importances", CombineMode::largestValue, {1.0f, 4.0f, 2.0f}, {0.0f, 0.0f, 0.0f}, 4.0f, 1.0f},
        {"average weighs by importance", CombineMode::average, {3.0f, 6.0f}, {1.0f, 0.5f}, 4.0f, 1.25f / 1.5f},
    };
    for (const FloatCombineCase& c : cases)
    {
        std::vector<uint8_t> memory;
        SR::Junction* junction = makeJunction(memory, c.values, c.importances);
        float value = kept;
        // No case expects a negative importance, so a combine that failed to write it would be
        // noticed, even where the value is kept.
        float importance = -1.0f;
        combineJunction(*junction, c.mode, value, importance);
        EXPECT_NEAR(value, c.expectedValue, 1e-5f) << c.name;
        EXPECT_NEAR(importance, c.expectedImportance, 1e-5f) << c.name;
    }

    // A record destination keeps its value when the single edge asks nothing.
    {
        std::vector<uint8_t> memory;
        const std::vector<QMP::Vector3> values = {QMP::Vector3(1.0f, 2.0f, 3.0f, 0.0f)};
        const std::vector<float> importances = {0.0f};
        SR::Junction* junction = makeJunction(memory, values, importances);
        QMP::Vector3 value(9.0f, 9.0f, 9.0f, 0.0f);
        float importance = -1.0f;
        // The same mode copies a float at importance 0, as the first case of the table shows. Here
        // the vector stays at 9, and only the importance is written.
        combineJunction(*junction, CombineMode::directInput, value, importance);
        EXPECT_EQ(value.x, 9.0f);
        EXPECT_EQ(importance, 0.0f);
    }
    // anyTrue: false with importance 0 even when every source is important.
    for (const auto& [sources, expected] : {std::pair{std::vector<uint8_t>{0, 0}, false}, std::pair{std::vector<uint8_t>{0, 1}, true}})
    {
        std::vector<uint8_t> memory;
        const std::vector<bool> asBools(sources.begin(), sources.end());
        // A std::vector<bool> packs its elements and has no bool whose address could be taken, so
        // the sources are copied to a plain array and the edges are set by hand instead of through
        // makeJunction.
        bool flags[2] = {asBools[0], asBools[1]};
        const float importances[2] = {1.0f, 1.0f};
        memory.assign(SR::Junction::requiredBytes(2), 0);
        QMP::Memory::Resource resource{memory.data(), memory.size()};
        SR::Junction* junction = SR::Junction::init(resource, 2);
        junction->setEdge(0, &flags[0], &importances[0]);
        junction->setEdge(1, &flags[1], &importances[1]);
        // Starts as the opposite of the expected result, so that the combine has to write the
        // value in both cases.
        bool value = !expected;
        float importance = -1.0f;
        combineJunction(*junction, CombineMode::anyTrue, value, importance);
        EXPECT_EQ(value, expected);
        EXPECT_EQ(importance, expected ? 1.0f : 0.0f);
    }
}

TEST(NetworkTest, AllocatorAlignsWithinItsAreas)
{
    MyNetworkDataAllocator allocator;
    const uint32_t sizes[kNumBlockKinds] = {200, 0, 0, 0, 0, 0};
    ASSERT_TRUE(allocator.init(sizes));
    uint8_t* area = allocator.getArea(0);
    ASSERT_NE(area, nullptr);
    // The 200 bytes asked for are rounded up to a multiple of 128, which gives 256.
    EXPECT_EQ(allocator.getSize(0), 256u);
    EXPECT_EQ(allocator.getArea(1), nullptr);
    EXPECT_EQ(allocator.alloc(0, 40, 32), area);
    // The first allocation ends at byte 40. The next start aligned to 32 is 64, so the used size
    // becomes 64 + 8 = 72, with the gap included.
    EXPECT_EQ(allocator.alloc(0, 8, 32), area + 64);
    EXPECT_EQ(allocator.getUsed(0), 72u);
    // Aligned from 72 the block would start at 96 and end at 296, past 256. A refused allocation
    // leaves the used size as it was, so smaller requests can still follow.
    EXPECT_EQ(allocator.alloc(0, 200, 32), nullptr) << "past the area's end";
    EXPECT_EQ(allocator.getUsed(0), 72u);
    // A kind with size 0 gets no area at all, so even the smallest request fails.
    EXPECT_EQ(allocator.alloc(1, 4, 4), nullptr) << "no area";

    // Fills the area to its full size, well past the 72 used bytes, to show that clear zeroes the
    // unused rest too.
    std::memset(area, 0xAB, allocator.getSize(0));
    allocator.clear(0);
    EXPECT_TRUE(std::all_of(area, area + allocator.getSize(0), [](uint8_t b) { return b == 0; }));
    allocator.term();
    EXPECT_EQ(allocator.getArea(0), nullptr);
    EXPECT_EQ(allocator.getUsed(0), 0u);
}

// Fills the used part of every area with a pattern that has no flag-byte
// trouble (0 and 1 only where bools may lie is not needed: 0/1 everywhere).
void fillAreas(MyNetwork& network, uint8_t seed)
{
    // Since i * 7 is odd exactly when i is, the bytes alternate between 0 and 1, and seeds 0 and 1
    // give opposite values everywhere. Byte 3 of kind 0 is 21 & 1 = 1 with seed 0 and 22 & 1 = 0
    // with seed 1.
    MyNetworkDataAllocator& allocator = network.dataAllocator();
    for (uint32_t kind = 0; kind < kNumBlockKinds; ++kind)
        for (uint32_t i = 0; i < allocator.getUsed(kind); ++i)
            allocator.getArea(kind)[i] = uint8_t((i * 7 + kind + seed) & 1);
}

// Every block's bytes, module by module (the gaps between blocks are no
// module's state).
std::vector<uint8_t> areaBytes(MyNetwork& network)
{
    // The bytes are joined in a fixed order, by module and then by kind, so two results from the
    // same network can be compared directly.
    std::vector<uint8_t> bytes;
    for (int32_t id = 0; id < 113; ++id)
    {
        ModuleBlocks* blocks = blocksOf(network.getModule(id));
        for (uint32_t kind = 0; kind < kNumBlockKinds; ++kind)
            if (auto* block = static_cast<uint8_t*>(blocks->getBlock(kind)))
                bytes.insert(bytes.end(), block, block + blocks->getBlockSize(kind));
    }
    return bytes;
}

TEST(NetworkTest, StateSavesAndLoadsByteForByte)
{
    MyNetwork network(5u);
    network.create(nullptr, -1);
    fillAreas(network, 0);
    const std::vector<uint8_t> saved = areaBytes(network);

    // A megabyte is simply more than the state needs; the used size read below gives the exact
    // length for the other buffers.
    std::vector<uint8_t> memory(1 << 20);
    KR::PhysicsSerialisationBuffer buffer(memory.data(), uint32_t(memory.size()));
    ASSERT_TRUE(network.saveState(buffer));
    const uint32_t size = buffer.getUsed();

    network.clearBlocksRecursive();
    // The opposite pattern makes every saved byte wrong before the load, so a block the load
    // skipped could not match by chance.
    fillAreas(network, 1);
    ASSERT_NE(areaBytes(network), saved);
    KR::PhysicsSerialisationBuffer exact(memory.data(), size);
    ASSERT_TRUE(network.loadState(exact));
    // Loading has to consume exactly what saving wrote. A difference would mean that the two walk
    // the blocks differently.
    EXPECT_EQ(exact.getUsed(), size);
    EXPECT_EQ(areaBytes(network), saved);

    // Exactly enough room saves; a byte less fails, and so does a buffer
    // with room for the root's block only.
    std::vector<uint8_t> other(size);
    KR::PhysicsSerialisationBuffer fits(other.data(), size);
    EXPECT_TRUE(network.saveState(fits));
    KR::PhysicsSerialisationBuffer oneShort(other.data(), size - 1);
    EXPECT_FALSE(network.saveState(oneShort));
    // The root's data is written first and fits exactly; the next block is refused. The used size
    // then still ends after the root's block, so the failed write did not advance it.
    KR::PhysicsSerialisationBuffer firstOnly(other.data(), uint32_t(sizeof(MyNetworkData)));
    EXPECT_FALSE(network.saveState(firstOnly));
    EXPECT_EQ(firstOnly.getUsed(), sizeof(MyNetworkData));

    // A truncated state does not load.
    KR::PhysicsSerialisationBuffer truncated(memory.data(), size - 1);
    EXPECT_FALSE(network.loadState(truncated));
}

TEST(NetworkTest, LibraryGivesBackEverythingItTook)
{
    // Memory is compared with this starting value, not with zero, so allocations that already
    // exist do not matter.
    const int64_t start = QMP::Memory::allocatedBytes();
    {
        QMBehaviourLibrary library;
        ASSERT_TRUE(library.init());
        ASSERT_NE(library.getBehaviourDefs(), nullptr);
        EXPECT_EQ(library.getBehaviourDefs()->getNumBehaviourDefs(), 25u);
        MyNetwork* network = library.createNetwork(9u);
        ASSERT_NE(network, nullptr);
        network->create(nullptr, -1);
        EXPECT_EQ(network->getSeed(), 9u);
        EXPECT_GT(QMP::Memory::allocatedBytes(), start);
        // Takes the address of the pointer, so that it can set the caller's copy to null once the
        // network is gone.
        EXPECT_TRUE(library.destroyNetwork(&network));
        EXPECT_EQ(network, nullptr);
        library.term();
        EXPECT_EQ(library.getBehaviourDefs(), nullptr);
        EXPECT_EQ(QMP::Memory::allocatedBytes(), start);
    }
    // Checked again after the library's destructor, which runs after an explicit term and must not
    // give the same memory back twice.
    EXPECT_EQ(QMP::Memory::allocatedBytes(), start);
}

struct CharacterFixture : somatratest::BodilessCharacter
{
    int32_t count(int32_t id) const { return network->getEnableRecord(id)->count; }
};

TEST(NetworkTest, BehavioursSwitchModulesByCount)
{
    CharacterFixture f;
    SR::Behaviour* animate = f.character.getBehaviour(1);
    SR::Behaviour* balance = f.character.getBehaviour(5);
    ASSERT_NE(animate, nullptr);
    ASSERT_NE(balance, nullptr);

    // Each activation adds one to every module the behaviour lists, and one to each owner above
    // such a module.
    animate->activate();
    animate->activate();
    EXPECT_EQ(f.count(63), 2);
    EXPECT_EQ(f.count(52), 2) << "the owner counts with its module";
    // Animate lists seven modules and is activated twice, so the root stands at 1 + 14 = 15.
    EXPECT_EQ(f.count(0), 1 + 2 * 7) << "the root: once from attaching, once per listed module and activation";
    animate->deactivate();
    EXPECT_EQ(f.count(63), 1) << "still wanted by the first activation";

    // A second behaviour that lists the module does not reset its blocks.
    auto* poseBlock = static_cast<uint8_t*>(blocksOf(f.network->getModule(63))->getBlock(kBlockInputs));
    ASSERT_NE(poseBlock, nullptr);
    // A mark in the inputs of module 63, which has a count of 1 here. When balance raises that
    // count to 2, the mark must survive.
    poseBlock[0] = 0x5A;
    balance->activate();
    EXPECT_EQ(f.count(63), 2);
    EXPECT_EQ(poseBlock[0], 0x5A);
    EXPECT_EQ(f.count(40), 1) << "bodyBalance";
    // Takes back balance's share, so that 63 is at 1 again and animate's last deactivation can
    // bring it to 0.
    balance->deactivate();

    animate->deactivate();
    EXPECT_EQ(f.count(63), 0);
    // One deactivation too many. The count must stay at 0: if it went negative, the next
    // activation would fail to switch the module on.
    animate->deactivate();
    EXPECT_EQ(f.count(63), 0) << "a deactivation without an activation changes nothing";
    EXPECT_EQ(animate->getActiveCount(), 0);
}

TEST(NetworkTest, EveryBehaviourSwitchesOnlyTheModulesItListsAndGivesThemBack)
{
    CharacterFixture f;
    for (int32_t id = 1; id <= 25; ++id)
    {
        SR::Behaviour* behaviour = f.character.getBehaviour(id);
        ASSERT_NE(behaviour, nullptr) << id;
        uint32_t n = 0;
        const SR::BehaviourDef::ModuleEntry* list = behaviour->getDefinition()->getModuleList(n);
        ASSERT_GT(n, 0u);
        // The first entry of each list is the behaviour's own interface module, recognised here by
        // part of its class name.
        EXPECT_NE(std::string(f.network->getModule(list[0].moduleIndex)->getClassName()).find("BehaviourInterface"), std::string::npos) << id;
        // Counts are compared with a snapshot because they are not all zero at the start:
        // attaching the body has already counted the root once.
        std::vector<int32_t> before(113);
        for (int32_t m = 0; m < 113; ++m)
            before[m] = f.count(m);
        behaviour->activate();
        for (uint32_t i = 0; i < n; ++i)
            EXPECT_GT(f.count(list[i].moduleIndex), before[list[i].moduleIndex]) << id;
        behaviour->deactivate();
        // Goes through the whole tree, not just the listed modules, so that counts left behind on
        // owners are found too.
        for (int32_t m = 0; m < 113; ++m)
            EXPECT_EQ(f.count(m), before[m]) << "behaviour " << id << " module " << m;
    }
}

} // namespace

#include "BodyDefFixtures.h"
#include "FakeRig.h"
#include "SR/BodyDef.h"

namespace {

using namespace QMBipedBehaviours;

// The limb fields come from the body definition: counts, the first limb of
// each kind by name, and one body limb index per network limb (-1 for a limb
// the body lacks); then the start values clear the missing limbs' presence.
TEST(NetworkTest, LimbsBindFromTheBodyDefinition)
{
    struct Case
    {
        const char* name;
        bool dropSecondArm;
        bool dropHead;
        // Pairs of a limb's root module and whether it must be allowed in the end.
        std::vector<std::pair<int32_t, bool>> present;
    };
    const Case cases[] = {
        {"biped", false, false, {{52, true}, {66, true}, {80, true}, {87, true}, {96, true}, {105, true}}},
        {"one arm", true, false, {{52, true}, {66, false}, {80, true}, {87, true}, {96, true}, {105, true}}},
        {"no head", false, true, {{52, true}, {66, true}, {80, false}, {87, true}, {96, true}, {105, true}}},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, because dropping a limb changes the layout.
        SomatraTesting::BipedLayout layout = SomatraTesting::bipedLayout();
        auto& limbs = layout.body.limbs;
        // The name must be in the layout: with no match find_if returns end(), which erase does
        // not accept.
        const auto drop = [&limbs](const char* name) {
            limbs.erase(std::find_if(limbs.begin(), limbs.end(), [&](auto& l) { return l.name == name; }));
        };
        if (c.dropSecondArm)
        {
            drop("Arm_1");
            // The count is stored apart from the list of limbs, so it has to be lowered together
            // with the removal.
            layout.body.numArms = 1;
        }
        if (c.dropHead)
        {
            drop("Head_0");
            layout.body.numHeads = 0;
        }
        SomatraTesting::AlignedBytes bytes(SomatraTesting::writeBodyDef(layout.body));
        // The body definition is read in place and not copied, so bytes has to outlive every use
        // of body. locate must succeed on it before anything else is read.
        auto* body = reinterpret_cast<SR::BodyDef*>(bytes.data);
        ASSERT_TRUE(body->locate(bytes.size)) << c.name;

        MyNetwork network(5u);
        network.create(nullptr, -1);
        network.clearBlocksRecursive();
        // Comes after the clear, so that the bound fields are not wiped, and before
        // setStartValues, which needs the counts.
        network.bindLimbsFrom(*body);
        const MyNetworkData& d = *network.data();
        EXPECT_EQ(d.numArms, c.dropSecondArm ? 1u : 2u) << c.name;
        EXPECT_EQ(d.numHeads, c.dropHead ? 0u : 1u) << c.name;
        EXPECT_EQ(d.numLegs, 2u);
        EXPECT_EQ(d.firstSpineLimbIndex, 0) << c.name;
        // Looked up by name because a fixed number would not hold for all cases: removing the head
        // can move the limbs behind it.
        EXPECT_EQ(d.firstArmLimbIndex, body->getLimbIndexFromName("Arm_0", 0)) << c.name;
        EXPECT_EQ(d.armLimbIndices[0], d.firstArmLimbIndex) << c.name;
        // The arms lie next to each other in the body, so the second has the first one's index
        // plus one. A missing arm gives -1, since 0 is a valid index, here the spine's.
        EXPECT_EQ(d.armLimbIndices[1], c.dropSecondArm ? -1 : d.firstArmLimbIndex + 1) << c.name;
        EXPECT_EQ(d.headLimbIndices[0], c.dropHead ? -1 : 1) << c.name;
        EXPECT_EQ(d.legLimbIndices[1], d.firstLegLimbIndex + 1) << c.name;

        network.setStartValues();
        for (auto [id, expected] : c.present)
            EXPECT_EQ(network.getEnableRecord(id)->allowed != 0, expected) << c.name << " " << id;
    }
}

} // namespace

namespace {

using namespace QMBipedBehaviours;

// The networks of one library share the scene probes' counters: two
// characters probing in one step get different phases, and each cycles
// through all four over four steps.
TEST(NetworkTest, SceneProbeTurnsAreSharedByTheLibrarysNetworks)
{
    QMBehaviourLibrary library;
    ASSERT_TRUE(library.init());
    MyNetwork* a = library.createNetwork(1u);
    MyNetwork* b = library.createNetwork(2u);
    std::vector<int32_t> phasesA, phasesB;
    bool resetA = false, resetB = false;
    for (int step = 0; step < 4; ++step)
    {
        // Both networks start the step before either takes a phase, as two characters in one step
        // would. The shared counters therefore see two starts per step.
        a->sceneProbeTurns().startStep();
        b->sceneProbeTurns().startStep();
        phasesA.push_back(a->sceneProbeTurns().takePhase(resetA, true));
        phasesB.push_back(b->sceneProbeTurns().takePhase(resetB, true));
        EXPECT_NE(phasesA.back(), phasesB.back());
    }
    std::vector<int32_t> sorted = phasesA;
    // Sorted because only the set of phases matters here, not the one the cycle begins with.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int32_t>{0, 1, 2, 3}));
    // A character that does not probe takes no phase but still counts the
    // step's start.
    EXPECT_EQ(a->sceneProbeTurns().takePhase(resetA, false), -1);
    // A freshly entered character refreshes (its empty list) in its first
    // step and queries in the next, wherever it falls in the step's order.
    library.getSceneProbeTurns().reset();
    // With the counters just reset and a single start in this step, the phases below are fixed
    // numbers.
    b->sceneProbeTurns().startStep();
    EXPECT_EQ(a->sceneProbeTurns().takePhase(resetA, true), 1);
    resetB = true;
    // The reset flag decides this phase: b gets 3, the refresh, although it is asked second. The
    // flag is passed by reference and cleared by the call, so it works once.
    EXPECT_EQ(b->sceneProbeTurns().takePhase(resetB, true), 3);
    EXPECT_FALSE(resetB);
    b->sceneProbeTurns().startStep();
    EXPECT_EQ(a->sceneProbeTurns().takePhase(resetA, true), 3);
    // Having refreshed, b goes on to 0, while a reaches 3 by its normal turn. The two still differ
    // within the step.
    EXPECT_EQ(b->sceneProbeTurns().takePhase(resetB, true), 0);

    MyNetwork alone(3u);
    // A network made without a library has turns of its own, so its probing does not shift anybody
    // else's phases.
    EXPECT_NE(&alone.sceneProbeTurns(), &library.getSceneProbeTurns());
    library.destroyNetwork(&a);
    library.destroyNetwork(&b);
}

} // namespace

namespace {

using namespace QMBipedBehaviours;

// The character's two step halves clear the blocks around the passes: inputs
// before the update pass, feedback outputs after it; feedback inputs before
// the feedback pass, outputs after it. So an output nobody wrote this step
// reads zero, importance included.
TEST(NetworkTest, StepsClearEachKindAtItsPoint)
{
    QMBehaviourLibrary library;
    ASSERT_TRUE(library.init());
    MyNetwork* network = library.createNetwork(3u);
    SR::CharacterDef definition;
    definition.init(nullptr, library.getBehaviourDefs());
    SR::Character character;
    character.init(&definition, network);
    // Attached with null for both pointers: the clearing of the blocks can be tested without a
    // physical body.
    character.attachBody(0, nullptr, nullptr);

    MyNetworkDataAllocator& allocator = network->dataAllocator();
    // Covers the whole area with nonzero bytes, gaps included, so that an area found zero
    // afterwards must have been cleared.
    const auto mark = [&](uint32_t kind) { std::memset(allocator.getArea(kind), 0x11, allocator.getSize(kind)); };
    const auto zero = [&](uint32_t kind) {
        const uint8_t* a = allocator.getArea(kind);
        return std::all_of(a, a + allocator.getSize(kind), [](uint8_t b) { return b == 0; });
    };
    for (uint32_t kind = 1; kind < kNumBlockKinds; ++kind)
        mark(kind);
    character.updateModules(0.0f);
    EXPECT_FALSE(zero(kBlockInputs)) << "a step of length 0 does nothing";

    character.updateModules(1.0f / 60.0f);
    EXPECT_TRUE(zero(kBlockInputs));
    EXPECT_TRUE(zero(kBlockFeedbackOutputs));
    // Outputs and feedback inputs keep their marks through the first half: they are cleared in the
    // second half, around the feedback pass.
    EXPECT_FALSE(zero(kBlockOutputs));
    EXPECT_FALSE(zero(kBlockFeedbackInputs));

    character.feedbackModules(1.0f / 60.0f, false);
    EXPECT_TRUE(zero(kBlockFeedbackInputs));
    EXPECT_TRUE(zero(kBlockOutputs));
    // User inputs outlast a step as long as the second argument is false; the call below passes
    // true and they are cleared.
    EXPECT_FALSE(zero(kBlockUserInputs));
    character.feedbackModules(1.0f / 60.0f, true);
    EXPECT_TRUE(zero(kBlockUserInputs));

    // The behaviours are released while the network still exists, because their modules belong to
    // it.
    character.releaseBehaviours();
    library.destroyNetwork(&network);
}

} // namespace

namespace QMBipedBehaviours {
namespace wiringtest {

// A small tree of its own, so that its wiring does not touch the network's.
struct Log
{
    std::vector<std::string> events;
};
// Global because the tree creates the wiring itself, which leaves the test no way to hand it a
// log.
Log g_log;

// Connects nothing; it writes down each call, so the test can read from the log when and with
// which modules the wiring was used.
class RecordingWiring : public ModuleWiring
{
public:
    ~RecordingWiring() override { g_log.events.push_back("destroy wiring"); }
    void buildJunctions(SR::Module* module, SR::Module* owner) override
    {
        g_log.events.push_back(std::string("build ") + module->getClassName() + " of " + owner->getClassName());
    }
    void combineInputs(SR::Module*) override { g_log.events.push_back("combine inputs"); }
};

// Labels and class names run parallel, one entry per child, and their length has to match the
// child count of 2 in kTestOwner.
inline constexpr const char* kOwnerChildren[] = {"first", "second"};
inline constexpr const char* kOwnerChildClasses[] = {"TestLeaf", "TestLeaf"};
// The last field is the mask of block kinds: 0x02 gives the leaf a block of kind 1 only, and 0x01
// gives the owner one of kind 0 only. The same masks are repeated as template arguments of the
// node classes.
inline constexpr ModuleClassInfo kTestLeaf = {"TestLeaf", 0, nullptr, nullptr, 0x02};
inline constexpr ModuleClassInfo kTestOwner = {"TestOwner", 2, kOwnerChildren, kOwnerChildClasses, 0x01};

class TestLeaf final : public ModuleNode<TestLeaf, kTestLeaf, 0x02, SR::Module>
{
public:
    using ModuleNode::ModuleNode;
};
// The types after the base class are the children in order, so child<0>() is the first leaf and
// child<1>() the second, matching the labels.
class TestOwner final : public ModuleNode<TestOwner, kTestOwner, 0x01, SR::Module, TestLeaf, TestLeaf>
{
public:
    using ModuleNode::ModuleNode;
    TestLeaf* first() const { return child<0>(); }
    TestLeaf* second() const { return child<1>(); }
};

} // namespace wiringtest

// Gives a wiring to child 1 of TestOwner and to no other. As a specialisation it has to stand in
// the template's own namespace and before anything instantiates WiringFor for this pair.
template <>
struct WiringFor<wiringtest::TestOwner, 1>
{
    using type = wiringtest::RecordingWiring;
};

} // namespace QMBipedBehaviours

namespace {

using namespace QMBipedBehaviours;

// The owner makes the wiring of the child its wiring table names, create
// builds its junctions with the module and its owner, and the owner's
// destructor frees it before the child; a child without wiring has none.
TEST(NetworkTest, OwnersMakeAndFreeTheWiringOfTheirChildren)
{
    using namespace QMBipedBehaviours::wiringtest;
    g_log.events.clear();
    const int64_t start = QMP::Memory::allocatedBytes();
    {
        // Starts at zero, so that a kind which neither the owner nor its leaves use stays at 0.
        uint32_t sizes[kNumBlockKinds] = {};
        TestOwner::addAreaSizes(sizes);
        MyNetworkDataAllocator allocator;
        ASSERT_TRUE(allocator.init(sizes));
        void* memory = QMP::Memory::allocateCounted(sizeof(TestOwner), 16);
        // Built in place in counted memory, which is why the destructor and the freeing are two
        // separate calls below. The allocator is declared first and outlives the owner, whose
        // blocks lie in its areas.
        auto* owner = new (memory) TestOwner(allocator);
        EXPECT_EQ(owner->first()->moduleWiring(), nullptr);
        ASSERT_NE(owner->second()->moduleWiring(), nullptr);
        owner->create(nullptr, -1);
        // A single event: the leaf without a wiring adds nothing, and buildJunctions gets the
        // module first and its owner second.
        EXPECT_EQ(g_log.events, (std::vector<std::string>{"build TestLeaf of TestOwner"}));
        owner->second()->moduleWiring()->combineInputs(owner->second());
        owner->~TestOwner();
        QMP::Memory::freeCounted(memory);
        EXPECT_EQ(g_log.events.back(), "destroy wiring");
    }
    // Outside the scope the allocator is gone as well, so the areas, the wiring and the tree
    // itself all have to be given back.
    EXPECT_EQ(QMP::Memory::allocatedBytes(), start);
}

} // namespace

namespace {

using namespace QMBipedBehaviours;

// After create every module's API record points at its own blocks and at its
// owner's record, so a chain of owner records ends at the root's data; the
// packages add the writable data and the outputs or feedback outputs, and
// the behaviour interfaces and the five modules called with themselves have
// none.
TEST(NetworkTest, ApiRecordsReachOwnBlocksAndTheOwnersRecords)
{
    MyNetwork network(5u);
    network.create(nullptr, -1);
    const ModuleAPIBase* rootAPI = blocksOf(&network)->getAPIBase();
    ASSERT_NE(rootAPI, nullptr);
    EXPECT_EQ(rootAPI->data, network.data());
    EXPECT_EQ(rootAPI->ownerAPI, nullptr);
    int32_t withoutPackages = 0;
    for (int32_t id = 1; id < 113; ++id)
    {
        SR::Module* module = network.getModule(id);
        const ModuleBlocks* blocks = blocksOf(module);
        const ModuleAPIBase* api = blocks->getAPIBase();
        ASSERT_NE(api, nullptr) << id;
        EXPECT_EQ(api->data, blocks->getBlock(kBlockData)) << id;
        EXPECT_EQ(api->feedbackInputs, blocks->getBlock(kBlockFeedbackInputs)) << id;
        // A module without a block of inputs has its user inputs here instead; if it has neither,
        // both sides are null.
        const void* inputs = blocks->getBlock(kBlockInputs) ? blocks->getBlock(kBlockInputs) : blocks->getBlock(kBlockUserInputs);
        EXPECT_EQ(api->inputs, inputs) << id;
        EXPECT_EQ(api->owner, module->getOwner()) << id;
        EXPECT_EQ(api->ownerAPI, blocksOf(module->getOwner())->getAPIBase()) << id;
        const ModuleAPIBase* top = api;
        // Climbs from record to record until one has no owner record. Ending at the root's record
        // shows that no link on the way is missing or leads into another tree.
        while (top->ownerAPI)
            top = top->ownerAPI;
        EXPECT_EQ(top, rootAPI) << id;

        const ModuleUpdatePackage* update = blocks->getUpdatePackage();
        const ModuleFeedbackPackage* feedback = blocks->getFeedbackPackage();
        // The two packages come together: a module has both or neither, so testing one of them is
        // enough below.
        EXPECT_EQ(update == nullptr, feedback == nullptr) << id;
        if (!update)
        {
            ++withoutPackages;
            continue;
        }
        EXPECT_EQ(update->outputs, blocks->getBlock(kBlockOutputs)) << id;
        EXPECT_EQ(update->mutableData, blocks->getBlock(kBlockData)) << id;
        EXPECT_EQ(update->ownerAPI, api->ownerAPI) << id;
        EXPECT_EQ(feedback->feedbackOutputs, blocks->getBlock(kBlockFeedbackOutputs)) << id;
    }
    // 25 behaviour interfaces and 5 other modules make 30, which leaves 82 of the 112 modules
    // below the root with packages.
    EXPECT_EQ(withoutPackages, 25 + 5);
    EXPECT_EQ(blocksOf(network.hazardManagement()->getChild(1))->getUpdatePackage(), nullptr) << "grab";
    EXPECT_NE(blocksOf(network.bodyFrame()->getChild(0))->getUpdatePackage(), nullptr) << "bodyBalance";
}

} // namespace
