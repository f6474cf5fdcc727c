/*
 * Exercises the memory system from the outer allocation calls down to the pool core. Allocate and
 * Free send a request through a heap and a memory id; the tests then read the header in front of
 * the returned pointer and the footer behind the caller's bytes. An id bound to a pool heap
 * diverts the request into a caller-owned buffer, which the core divides into blocks and merges
 * again on free. Heaps, ids and counters are process-wide, so tests compare with a value taken
 * beforehand and must give back what they allocate or register.
 */
#include "TavMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Built during static initialisation, so it is already in the global id list when the tests start;
// the id list test searches for it by name.
TavMemoryId s_testId("Memory Test");

uint32_t Read32(const uint8_t* p)
{
    // Builds the value byte by byte, lowest first, so the header layout is checked as raw memory
    // without going through the header struct: bytes 0A 00 00 00 give 10.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Read16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

void* Allocate(size_t size, uint32_t alignment, uint16_t flags = 0)
{
    return TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), &s_testId, size, alignment, flags);
}

void Free(void* p)
{
    TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &s_testId, p);
}

// A 16-byte-aligned pool owned by the test.
struct alignas(64) Pool {
    // With 64-byte alignment at offset 0, the core tests can expect fixed offsets, such as a first
    // 16-aligned payload at offset 16.
    uint8_t bytes[4096];
};

TEST(TavMemoryTest, BlockHasItsHeaderAndFooterBytes)
{
    TavHeap* heap = TavHeap::GetDefaultVirtualHeap();
    uint8_t* p = static_cast<uint8_t*>(Allocate(10, 16, 0x1234));
    ASSERT_NE(p, nullptr);
    // The header fills the 16 bytes below the pointer: size at -16, distance to the raw pointer at
    // -12, heap index at -8, marker at -4 and flags at -2.
    EXPECT_EQ(Read32(p - 16), 10u);                          // size
    EXPECT_GE(Read32(p - 12), 16u);                          // raw pointer lies at least 16 below
    EXPECT_EQ(Read32(p - 8), heap->GetRegistryIndex());      // heap
    EXPECT_EQ(TavHeap::FromRegistryIndex(Read32(p - 8)), heap);
    EXPECT_EQ(p[-4], 0xEF);                                  // marker 0xBEEF, little-endian
    EXPECT_EQ(p[-3], 0xBE);
    EXPECT_EQ(Read16(p - 2), 0x1234);                        // flags
    const char footer[16] = {'T', 'A', 'V', ' ', 'F', 'o', 'o', 't', 'e', 'r', ' ', 'D', 'a', 't', 'a', '\0'};
    // The footer starts right after the requested size, at offset 10, with no rounding up, so it
    // can be unaligned and is compared as bytes.
    EXPECT_EQ(std::memcmp(p + 10, footer, 16), 0);
    EXPECT_TRUE(TavMemory::CheckGuards(p));
    EXPECT_EQ(heap->GetAllocationSize(p), 10);
    Free(p);
}

TEST(TavMemoryTest, ZeroSizeBlockStillHasHeaderAndFooter)
{
    uint8_t* p = static_cast<uint8_t*>(Allocate(0, 16));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Read32(p - 16), 0u);
    EXPECT_EQ(Read16(p - 4), 0xBEEF);
    EXPECT_EQ(std::memcmp(p, TavMemory::kFooter, 16), 0);  // the footer starts at the pointer
    Free(p);
}

TEST(TavMemoryTest, AlignmentIsRaisedToSixteenAndLargerOnesAreKept)
{
    struct Case {
        uint32_t alignment;
        uintptr_t expected;
    };
    const Case cases[] = {{0, 16}, {4, 16}, {16, 16}, {32, 32}, {64, 64}, {256, 256}, {4096, 4096}};
    for (const Case& c : cases) {
        // The blocks stay allocated until the whole size list is done, so the allocator has to
        // find a different aligned address for every size.
        std::vector<void*> blocks;
        for (size_t size : {1u, 7u, 33u, 100u}) {
            void* p = Allocate(size, c.alignment);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.expected, 0u) << c.alignment;
            EXPECT_TRUE(TavMemory::CheckGuards(p));
            blocks.push_back(p);
        }
        for (void* p : blocks)
            Free(p);
    }
}

TEST(TavMemoryDeathTest, AlignmentThatIsNotAPowerOfTwoStops)
{
    // 24 is 16 + 8, two bits set. It is above the minimum of 16, so raising small alignments does
    // not hide the bad value.
    EXPECT_DEATH(Allocate(8, 24), "memory alignment 24 is not a power of two");
}

TEST(TavMemoryTest, FreeOfNullIsIgnored)
{
    Free(nullptr);
    TavMemoryHandle handle;
    TavMemory::FreeHandle(TavHeap::GetDefaultVirtualHeap(), &s_testId, &handle);
    EXPECT_EQ(handle.pointer, nullptr);
}

TEST(TavMemoryTest, TooLargeARequestAnswersNull)
{
    // The failure counter runs for the whole process, so only its growth can be checked.
    const uint32_t failures = TavMemory::GetFailedAllocationCount();
    EXPECT_EQ(Allocate(size_t(0x80000000u), 16), nullptr);
    EXPECT_EQ(TavMemory::GetFailedAllocationCount(), failures + 1);
}

// Blocks from the platform heap are counted, a failed request and a block
// from a pool heap are not.
TEST(TavMemoryTest, HeapBlocksAreCountedPoolBlocksAndFailuresAreNot)
{
    const uint64_t before = TavMemory::GetHeapAllocationCount();
    void* a = Allocate(24, 16);
    void* b = Allocate(4096, 64);
    EXPECT_EQ(TavMemory::GetHeapAllocationCount(), before + 2);
    EXPECT_EQ(Allocate(size_t(0x80000000u), 16), nullptr);
    EXPECT_EQ(TavMemory::GetHeapAllocationCount(), before + 2);
    Free(a);
    Free(b);

    // Declaration order matters: the id is destroyed first, then the heap it points to, then the
    // bytes the heap manages.
    Pool pool;
    TavPoolHeap heap("Counted Pool", pool.bytes, sizeof(pool.bytes));
    TavMemoryId id("Counted Pooled");
    id.SetPoolHeap(&heap);
    // The call names the default virtual heap, but the pool bound to the id wins, which is why the
    // platform heap counter stays at before + 2.
    void* pooled = TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), &id, 100, 16, 0);
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(TavMemory::GetHeapAllocationCount(), before + 2);
    TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &id, pooled);
}

TEST(TavMemoryTest, GuardCheckSeesAnOverrunButFreeDoesNotCare)
{
    uint8_t* p = static_cast<uint8_t*>(Allocate(8, 16));
    ASSERT_NE(p, nullptr);
    // Overwrites the 'T' that opens the footer, the smallest overrun the guard check can see,
    // since the footer has no gap before it.
    p[8] = 'X';  // one byte past the caller's bytes: the footer
    EXPECT_FALSE(TavMemory::CheckGuards(p));
    Free(p);     // no operation checks the footer
}

TEST(TavMemoryTest, HandleBlocksUseFlagsThree)
{
    TavMemoryHandle handle;
    // A non-zero start value shows that AllocateHandle itself resets the flag.
    handle.flag = 9;
    TavMemory::AllocateHandle(&handle, TavHeap::GetDefaultPhysicalHeap(), &s_testId, 64, 32);
    ASSERT_NE(handle.pointer, nullptr);
    EXPECT_EQ(handle.flag, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(handle.pointer) % 32, 0u);
    const TavMemoryBlockHeader* header = TavMemory::GetHeader(handle.pointer);
    EXPECT_EQ(header->flags, 3);
    EXPECT_EQ(header->size, 64);
    EXPECT_EQ(TavHeap::FromRegistryIndex(header->heapIndex), TavHeap::GetDefaultPhysicalHeap());
    TavMemory::FreeHandle(TavHeap::GetDefaultPhysicalHeap(), &s_testId, &handle);
    EXPECT_EQ(handle.pointer, nullptr);
}

TEST(TavMemoryTest, ZlibAllocationIsItemsTimesSizeWithFlagsOne)
{
    void* p = TavMemory::zcalloc(nullptr, 3, 7);
    ASSERT_NE(p, nullptr);
    const TavMemoryBlockHeader* header = TavMemory::GetHeader(p);
    EXPECT_EQ(header->size, 21);
    EXPECT_EQ(header->flags, 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    TavMemory::zcfree(nullptr, p);
    // 0x10000 * 0x10000 is 2^32, which would wrap to 0 in 32 bits. The answer has to be null, not
    // a tiny block that the caller takes for 4 GiB.
    EXPECT_EQ(TavMemory::zcalloc(nullptr, 0x10000, 0x10000), nullptr);
}

TEST(TavMemoryTest, DefaultHeapsAreNamedSingletons)
{
    TavHeap* virtualHeap = TavHeap::GetDefaultVirtualHeap();
    TavHeap* physicalHeap = TavHeap::GetDefaultPhysicalHeap();
    EXPECT_EQ(virtualHeap, TavHeap::GetDefaultVirtualHeap());
    EXPECT_NE(virtualHeap, physicalHeap);
    EXPECT_STREQ(virtualHeap->GetName(), "Default Virtual Heap");
    EXPECT_STREQ(physicalHeap->GetName(), "Default Physical Heap");
    EXPECT_EQ(virtualHeap->GetKind(), TavHeap::kKindVirtual);
    // The physical heap reports the virtual kind too, so the kind cannot tell the two default
    // heaps apart; the pointer or the name can.
    EXPECT_EQ(physicalHeap->GetKind(), TavHeap::kKindVirtual);
    EXPECT_EQ(virtualHeap->IsAvailable(), 1);
    EXPECT_EQ(virtualHeap->IsTracked(), 1);
    EXPECT_EQ(virtualHeap->IsExternal(), 0);
    int32_t a = 7, b = 8, c = 9;
    virtualHeap->GetStatistics(&a, &b, &c);
    EXPECT_EQ(a, 7);  // untouched
    EXPECT_EQ(c, 9);
}

TEST(TavMemoryTest, TrackingHeapAllocatesNothingAndMarksHandles)
{
    TavTrackingHeap heap;
    EXPECT_STREQ(heap.GetName(), "GPU Memory Resources");
    EXPECT_EQ(heap.GetKind(), TavHeap::kKindPlain);
    int32_t a = 5, b = 5, c = 5;
    EXPECT_EQ(heap.GetStatistics(&a, &b, &c), -1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, -1);
    // The third output is optional, and leaving it out changes the answer from -1 to 0.
    EXPECT_EQ(heap.GetStatistics(&a, &b, nullptr), 0);
    EXPECT_EQ(heap.QueryStatistics(), -1);

    TavTrackingHandle handle;
    // Preset so that the zero below proves registration cleared the value.
    handle.value = 42;
    TavTrackingHeap::RegisterAllocation(&handle, &heap, &s_testId, 1024);
    EXPECT_EQ(handle.live, 1);
    EXPECT_EQ(handle.value, 0);
    TavTrackingHeap::UnregisterAllocation(&handle, &heap, &s_testId);
    EXPECT_EQ(handle.live, 0);
}

TEST(TavMemoryTest, HeapsJoinAndLeaveTheGlobalList)
{
    const uint32_t before = TavHeap::GetList().GetCount();
    // Kept outside the scope so the index can be looked up after its heap is gone: a stale index
    // must give null, not a dangling pointer.
    uint32_t index = 0;
    {
        TavTrackingHeap heap;
        EXPECT_EQ(TavHeap::GetList().GetCount(), before + 1);
        index = heap.GetRegistryIndex();
        EXPECT_EQ(TavHeap::FromRegistryIndex(index), &heap);
    }
    EXPECT_EQ(TavHeap::GetList().GetCount(), before);
    EXPECT_EQ(TavHeap::FromRegistryIndex(index), nullptr);
}

// ---------------------------------------------------------------------------
// Memory ids

TEST(TavMemoryIdTest, ConstructionKeepsTheFirstThirtyOneCharacters)
{
    // Forty characters go in; 31 are kept, and the string still ends with a terminator.
    TavMemoryId id("0123456789012345678901234567890123456789");
    EXPECT_STREQ(id.GetName(), "0123456789012345678901234567890");
    EXPECT_EQ(std::strlen(id.GetName()), 31u);
    EXPECT_EQ(id.GetMarker(), 0x1337f00du);
    EXPECT_EQ(id.GetFlags(), 0xc0000000u);
    EXPECT_EQ(id.GetPoolHeap(), nullptr);
}

TEST(TavMemoryIdTest, IdsJoinTheGlobalListAndLeaveItOnDestruction)
{
    // Without this warm-up the extra registration would fall between the two counts, and the list
    // would grow by 2 instead of 1.
    delete new TavMemoryId("Warm-up");  // the first one also registers "New TavMemoryId"
    const uint32_t before = TavMemoryId::GetList().GetCount();
    TavMemoryId* id = new TavMemoryId("Runtime Id", 0x40000000u);
    EXPECT_EQ(id->GetFlags(), 0x40000000u);
    EXPECT_EQ(TavMemoryId::GetList().GetCount(), before + 1);
    // New ids are appended at the tail, so the list keeps creation order.
    EXPECT_EQ(TavMemoryId::GetList().GetTail()->item, id);
    delete id;
    EXPECT_EQ(TavMemoryId::GetList().GetCount(), before);
    bool found = false;
    for (auto* node = TavMemoryId::GetList().GetHead(); node; node = node->next)
        found = found || std::strcmp(node->item->GetName(), "Memory Test") == 0;
    EXPECT_TRUE(found);  // the static ids of this file are listed
}

TEST(TavMemoryIdTest, AcceptedFlagValues)
{
    // The accepted values are the top bit, the one below it, or both: 0x80000000 | 0x40000000 =
    // 0xc0000000, which is also the default.
    for (uint32_t flags : {0x80000000u, 0x40000000u, 0xc0000000u}) {
        TavMemoryId id("Flags", flags);
        EXPECT_EQ(id.GetFlags(), flags);
    }
}

TEST(TavMemoryIdDeathTest, OtherFlagValuesStop)
{
    EXPECT_DEATH(TavMemoryId("Bad Flags", 0x12u), "memory id \"Bad Flags\" has flags 0x00000012");
}

// ---------------------------------------------------------------------------
// Object creation with a memory id

struct Widget {
    // Shared by all widgets and compared with absolute numbers, so a widget left alive would upset
    // the later checks.
    static inline int alive = 0;
    int value;
    explicit Widget(int v) : value(v) { ++alive; }
    // Must stay virtual: the test deletes a DerivedWidget through a Widget pointer.
    virtual ~Widget() { --alive; }
};

struct DerivedWidget : Widget {
    DerivedWidget() : Widget(2) {}
};

TEST(TavMemoryTest, ObjectCreationWithAMemoryIdHasNoHeader)
{
    Widget* widget = TAV_NEW(&s_testId) Widget(7);
    EXPECT_EQ(widget->value, 7);
    EXPECT_EQ(Widget::alive, 1);
    TAV_DELETE(widget);
    EXPECT_EQ(Widget::alive, 0);

    Widget* base = TAV_NEW(&s_testId) DerivedWidget();
    TAV_DELETE(base);
    EXPECT_EQ(Widget::alive, 0);

    int* numbers = TAV_NEW_ARRAY(&s_testId, int, 8);
    numbers[7] = 1;
    TAV_DELETE_ARRAY(numbers);

    TAV_DELETE(static_cast<Widget*>(nullptr));
    // This placement form of delete is normally run by the language when a constructor throws
    // inside the matching new expression, so the test has to call it by hand; null must be
    // accepted.
    operator delete(nullptr, &s_testId, __FILE__, __func__);
}

// ---------------------------------------------------------------------------
// The memory lock

TEST(TavMemoryTest, LockIsRecursive)
{
    // Run where a deadlock cannot hang the suite: a lock that is not
    // recursive, or not released by as many unlocks, is reported instead.
    auto done = std::make_shared<std::promise<void*>>();
    std::future<void*> result = done->get_future();
    // The thread holds its own reference to the promise, so the promise survives if the test gives
    // up and leaves the thread behind.
    std::thread owner([done] {
        TavMemory::Lock();
        TavMemory::Lock();
        void* p = Allocate(4, 16); // takes the lock a third time
        std::memset(p, 1, 4);
        Free(p);
        TavMemory::Unlock();
        TavMemory::Unlock();
        done->set_value(p);
    });
    // The detach has to come before FAIL, which returns from the test: destroying a std::thread
    // that is still joinable terminates the process.
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        owner.detach();
        FAIL() << "allocating under the memory lock deadlocked";
    }
    owner.join();
    EXPECT_NE(result.get(), nullptr);
    // Both unlocks released it: another thread gets it.
    auto other = std::make_shared<std::promise<void*>>();
    std::future<void*> otherResult = other->get_future();
    // A second thread is needed because the owner of a recursive lock can take it again even when
    // an unlock is missing.
    std::thread taker([other] {
        TavMemory::Lock();
        void* p = Allocate(8, 16);
        Free(p);
        TavMemory::Unlock();
        other->set_value(p);
    });
    if (otherResult.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        taker.detach();
        FAIL() << "the memory lock was still held after as many unlocks as locks";
    }
    taker.join();
    EXPECT_NE(otherResult.get(), nullptr);
    // These calls have no result to compare; the test just requires that they return after the
    // lock has been used and released.
    TavMemory::OnThreadChange();
    TavMemory::InitialiseLate();
    TavMemory::Initialise();
    TavMemory::Update(1.0f / 60.0f);
}

TEST(TavMemoryTest, AutoreleasePoolIsCreatedAndReleased)
{
    TavAutoreleasePool::Create();
    EXPECT_EQ(TavAutoreleasePool::IsActive(), 1);
    TavAutoreleasePool::Release();
    EXPECT_EQ(TavAutoreleasePool::IsActive(), 0);
}

// ---------------------------------------------------------------------------
// Pool core

std::vector<TavHeapCore::BlockInfo> FreeBlocks(const TavHeapCore& core)
{
    // The first call, with no buffer, answers the number of free blocks; the second fills a vector
    // of that size. The core must not change between the two.
    std::vector<TavHeapCore::BlockInfo> blocks(core.GetFreeBlocks(nullptr, 0));
    core.GetFreeBlocks(blocks.data(), static_cast<uint32_t>(blocks.size()));
    return blocks;
}

TEST(TavHeapCoreTest, ExactFitIsTakenWhole)
{
    Pool pool;
    TavHeapCore core;
    // Each core block carries a 16-byte header inside the pool, so 64 bytes hold exactly one
    // 48-byte block, with its payload at offset 16.
    core.Initialise(pool.bytes, 16 + 48);
    void* block = nullptr;
    void* p = core.Allocate(48, 16, &block);
    EXPECT_EQ(p, pool.bytes + 16);
    EXPECT_EQ(block, pool.bytes);
    EXPECT_EQ(core.GetUsedBytes(), 48u);
    EXPECT_EQ(core.GetUsedCount(), 1u);
    EXPECT_TRUE(FreeBlocks(core).empty());
    EXPECT_EQ(core.Allocate(1, 16, nullptr), nullptr);  // the pool never grows
}

TEST(TavHeapCoreTest, SixteenBytesSpareAreTakenWholeSeventeenAreSplit)
{
    {
        Pool pool;
        TavHeapCore core;
        // 80 - 16 - 48 leaves 16 bytes, just enough for another header and no payload. They stay
        // with the block, so its size is 64 although 48 was asked for.
        core.Initialise(pool.bytes, 16 + 64);
        ASSERT_NE(core.Allocate(48, 16, nullptr), nullptr);
        EXPECT_EQ(core.GetUsedBytes(), 64u);  // the block keeps its size
        EXPECT_EQ(core.GetBlockSize(pool.bytes + 16), 64);
        EXPECT_TRUE(FreeBlocks(core).empty());
    }
    {
        Pool pool;
        TavHeapCore core;
        // One byte more leaves 17: a 16-byte header at offset 64 and a free block of 1 byte, so
        // the used block stays at 48.
        core.Initialise(pool.bytes, 16 + 65);
        ASSERT_NE(core.Allocate(48, 16, nullptr), nullptr);
        EXPECT_EQ(core.GetUsedBytes(), 48u);
        const auto blocks = FreeBlocks(core);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].offset, 16u + 48u);
        EXPECT_EQ(blocks[0].size, 1u);
        EXPECT_TRUE(blocks[0].free);
    }
}

TEST(TavHeapCoreTest, SizesRoundUpToFourAndAddressesFollowTheAlignment)
{
    Pool pool;
    TavHeapCore core;
    core.Initialise(pool.bytes, 1024);
    void* p = core.Allocate(5, 4, nullptr);
    EXPECT_EQ(core.GetBlockSize(p), 8);
    // Aligning to 64 can leave a gap after the first block; the gap must not count as a used
    // block.
    void* q = core.Allocate(10, 64, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 64, 0u);
    EXPECT_EQ(core.GetUsedCount(), 2u);
}

TEST(TavHeapCoreTest, FreeingThreeAdjacentBlocksMergesThemIntoOne)
{
    // Middle, then first, then third; and the other orders too.
    const int orders[][3] = {{1, 0, 2}, {0, 1, 2}, {2, 1, 0}, {0, 2, 1}, {2, 0, 1}, {1, 2, 0}};
    for (const auto& order : orders) {
        Pool pool;
        TavHeapCore core;
        // Three blocks of 16 + 32 fill the 144 bytes completely, so the single free block seen
        // later can only come from merging.
        core.Initialise(pool.bytes, 3 * (16 + 32));
        void* blocks[3];
        for (void*& block : blocks)
            block = core.Allocate(32, 16, nullptr);
        ASSERT_EQ(core.GetUsedCount(), 3u);
        EXPECT_TRUE(FreeBlocks(core).empty());
        for (int which : order)
            EXPECT_EQ(core.Free(blocks[which]), 1);
        const auto free = FreeBlocks(core);
        ASSERT_EQ(free.size(), 1u) << order[0] << order[1] << order[2];
        EXPECT_EQ(free[0].offset, 0u);
        // 144 - 16 = 128: merging also wins back the headers of the two absorbed blocks.
        EXPECT_EQ(free[0].size, 3u * 48u - 16u);
        EXPECT_EQ(core.GetUsedCount(), 0u);
        EXPECT_EQ(core.GetUsedBytes(), 0u);
        // The peak counts payload bytes, 3 * 32, and does not fall when blocks are freed.
        EXPECT_EQ(core.GetPeak(), 96u);
    }
}

TEST(TavHeapCoreTest, FreeOfAnUnknownAddressAnswersZero)
{
    Pool pool;
    TavHeapCore core;
    core.Initialise(pool.bytes, 256);
    void* p = core.Allocate(32, 16, nullptr);
    // Offset 100 lies inside the pool but is not the start of a payload: p covers 16 to 48, and
    // the free rest has its payload at 64.
    EXPECT_EQ(core.Free(pool.bytes + 100), 0);
    EXPECT_EQ(core.Free(nullptr), 0);
    EXPECT_EQ(core.Free(p), 1);
    EXPECT_EQ(core.Free(p), 0);  // already free
}

TEST(TavHeapCoreTest, AFreedBlockIsReusedFirst)
{
    Pool pool;
    TavHeapCore core;
    core.Initialise(pool.bytes, 1024);
    void* a = core.Allocate(64, 16, nullptr);
    void* b = core.Allocate(64, 16, nullptr);
    ASSERT_NE(b, nullptr);
    // b stays in use, so the freed space cannot merge with the free tail and remains a 64-byte
    // hole that fits the next request exactly.
    core.Free(a);
    EXPECT_EQ(core.Allocate(64, 16, nullptr), a);
}

// ---------------------------------------------------------------------------
// Pool heap path

TEST(TavPoolHeapTest, MemoryIdBoundToAPoolHeapAllocatesFromThePool)
{
    Pool pool;
    TavPoolHeap heap("Test Pool", pool.bytes, sizeof(pool.bytes));
    EXPECT_EQ(heap.GetKind(), TavHeap::kKindPool);
    TavMemoryId id("Pooled");
    id.SetPoolHeap(&heap);

    uint8_t* p = static_cast<uint8_t*>(
        TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), &id, 100, 64, 0x0042));
    ASSERT_NE(p, nullptr);
    EXPECT_GE(p, pool.bytes);
    EXPECT_LT(p + 100 + 16, pool.bytes + sizeof(pool.bytes));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    EXPECT_EQ(Read32(p - 16), 100u);
    EXPECT_EQ(TavHeap::FromRegistryIndex(Read32(p - 8)), &heap);
    EXPECT_TRUE(TavMemory::CheckGuards(p));
    // One core block holds header, alignment padding, caller's bytes and footer together, so 100 +
    // 64 + 31 = 195 becomes 196 used bytes.
    EXPECT_EQ(heap.GetCore()->GetUsedCount(), 1u);
    // The core was asked for size + alignment + 31 bytes, rounded up to 4.
    EXPECT_EQ(heap.GetCore()->GetUsedBytes(), (100u + 64u + 31u + 3u) & ~3u);
    // A size query through the default heap finds the pool heap.
    EXPECT_EQ(TavHeap::GetDefaultVirtualHeap()->GetAllocationSize(p), 100);

    // Freed through the default heap as well, yet the block goes back to the pool, as the empty
    // core below shows.
    TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &id, p);
    // The pool memory is the test's, so the freed header can be read.
    EXPECT_EQ(Read32(p - 16), 0u);
    // The live marker 0xBEEF is replaced on free, so a guard check on a stale pointer fails.
    EXPECT_EQ(Read16(p - 4), 0xDEAD);
    EXPECT_EQ(Read16(p - 2), 0x0042);  // the flags stay on the pool path
    EXPECT_FALSE(TavMemory::CheckGuards(p));
    EXPECT_EQ(heap.GetCore()->GetUsedCount(), 0u);
    EXPECT_EQ(FreeBlocks(*heap.GetCore()).size(), 1u);
}

TEST(TavPoolHeapTest, FullPoolAnswersNull)
{
    Pool pool;
    // The heap gets 128 of the 4096 bytes. A request for 200 cannot fit, while 16 + 16 + 31 = 63,
    // rounded to 64, plus the 16-byte block header needs 80.
    TavPoolHeap heap("Small Pool", pool.bytes, 128);
    TavMemoryId id("Pooled Small");
    id.SetPoolHeap(&heap);
    EXPECT_EQ(TAV_MEMORY_ALLOCATE(&heap, &id, 200, 16, 0), nullptr);
    void* p = TAV_MEMORY_ALLOCATE(&heap, &id, 16, 16, 0);
    EXPECT_NE(p, nullptr);
    TavMemory::Free(&heap, &id, p);
}

TEST(TavHeapCoreDeathTest, MisalignedPoolStops)
{
    Pool pool;
    TavHeapCore core;
    // The buffer is 64-byte aligned, so adding 4 is certain to break the 16-byte rule.
    EXPECT_DEATH(core.Initialise(pool.bytes + 4, 256), "16-byte aligned");
}

}  // namespace
