#pragma once

// Room for the navigation mesh's tile data, which Detour makes and frees
// whenever the tile cache rebuilds a tile: an obstacle that comes or goes
// rebuilds each tile it covers, and an animal's path query stands the
// character and the minigames' rings in the mesh and takes them out again
// twice a second. One arena, made once with the mesh, is cut into blocks of
// power-of-two size classes; a freed block waits on its class's free list for
// the next tile data of that class, so the same few blocks go round and the
// heap is not asked again once every tile has been rebuilt in each of its
// shapes. Main thread only, as the path finder.
//
// The arena never shrinks: a block once cut keeps its class. When it is full
// (or a block is larger than the largest class) Allocate answers null and the
// caller takes the heap as before. Freeing a pointer the pool did not hand
// out, or one already free, is a fatal stop.

#include <cstddef>
#include <cstdint>

class NavTileDataPool final {
public:
    // The smallest and largest blocks, header included (bytes).
    static constexpr size_t kSmallestBlock = 256;
    static constexpr size_t kLargestBlock = size_t{1} << 22;
    // Blocks and their payloads are 16-byte aligned (Detour's tile data holds
    // 64-bit members).
    static constexpr size_t kAlignment = 16;

    // An arena of `capacity` bytes (rounded down to the alignment), made now
    // under the "Detour" memory id and freed by the destructor. Every block
    // must be back before the pool goes.
    explicit NavTileDataPool(size_t capacity);
    ~NavTileDataPool();
    NavTileDataPool(const NavTileDataPool&) = delete;
    NavTileDataPool& operator=(const NavTileDataPool&) = delete;

    // The pool that holds `block`, among those alive; null for any other
    // pointer (a heap block, null).
    static NavTileDataPool* FindOwner(const void* block);

    // At least `size` bytes: a free block of the size's class, or a new one
    // cut from the arena's untouched end; null when the arena has no room
    // for it or the size needs more than the largest class. Size 0 is one
    // byte.
    void* Allocate(size_t size);
    // Gives a block of this pool back to its class (null does nothing).
    void Free(void* block);

    bool Owns(const void* block) const;
    size_t GetCapacity() const { return m_capacity; }
    // Bytes cut from the arena so far (blocks in use and free ones).
    size_t GetCutBytes() const { return m_top; }
    // Blocks handed out and not yet given back.
    size_t GetBlocksInUse() const { return m_blocksInUse; }
    // The most bytes of blocks in use at once (headers included).
    size_t GetHighWaterMark() const { return m_highWater; }

    // The bytes a block for `size` payload bytes takes (its class), 0 when no
    // class holds it.
    static size_t BlockSizeFor(size_t size);
    // The arena for a mesh of `tiles` tiles whose largest tile data is
    // `largestTileBytes`, every tile rebuilt again and again: a free block is
    // always taken before a new one is cut, so a class never holds more
    // blocks than there are tiles, plus the new tile and the passing blocks
    // of one build; the classes up to the largest tile's take at most twice
    // its class, and obstacles in a tile may grow its data one class more.
    static size_t CapacityFor(size_t tiles, size_t largestTileBytes);

private:
    struct Header;
    static constexpr int kClassCount = 15; // 256 B .. 4 MB
    static int ClassFor(size_t size);

    unsigned char* m_arena = nullptr;
    size_t m_capacity = 0;
    size_t m_top = 0;
    size_t m_inUseBytes = 0;
    size_t m_highWater = 0;
    size_t m_blocksInUse = 0;
    Header* m_free[kClassCount] = {};
    // The live pools, for FindOwner.
    NavTileDataPool* m_nextLive = nullptr;
};
