#pragma once

// An ordered list of name/value pairs of engine strings: the extra
// parameters a caller hands to an analytics event, in the order they should
// appear. A value type: made on the stack or inside a record, filled, passed
// by reference, destroyed with its owner.
//
// The list owns one block of pairs from its allocator under its memory id;
// the first `count` pairs are constructed, the rest raw. Appending grows the
// block by half its capacity (at least to what is needed), so one pair at a
// time gives capacities 1, 2, 3, 4, 6, 9, 13, 19, ...

#include "TavString.h"

#include <cstdint>

class TavAllocator;
class TavMemoryId;

struct StringPair {
    StringPair(const TavStringT& inName, const TavStringT& inValue);
    StringPair(const StringPair& other);
    StringPair& operator=(const StringPair&) = delete;

    TavStringT name;
    TavStringT value;
};

class StringPairList {
public:
    // Empty: no block, the default container allocator and memory id.
    StringPairList();
    ~StringPairList();
    StringPairList(const StringPairList& other);
    // Replaces the pairs with copies of the other list's; the list keeps its
    // own allocator and memory id. Assigning a list to itself keeps it.
    StringPairList& operator=(const StringPairList& other);

    // Appends a pair holding copies of both strings.
    void Add(const TavStringT& name, const TavStringT& value);
    void Add(const char* name, const char* value);
    // The value of the first pair whose name is byte-equal (case-sensitive),
    // or null.
    const TavStringT* Find(const TavStringT& name) const;
    const TavStringT* Find(const char* name) const;
    // Room for at least n pairs under the memory id; a memory id other than
    // the list's moves the pairs to a new block even when room suffices.
    void Reserve(TavMemoryId* memoryId, uint32_t n);
    // Destroys every pair and frees the block: count and capacity 0.
    void FreeStorage();

    uint32_t GetCount() const { return m_count; }
    uint32_t GetCapacity() const { return m_capacity; }
    TavMemoryId* GetMemoryId() const { return m_memoryId; }
    // Pair i, i below the count.
    const StringPair& operator[](uint32_t i) const { return m_pairs[i]; }

private:
    void DestroyPairs();

    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    StringPair* m_pairs = nullptr;
    TavAllocator* m_allocator = nullptr;
    TavMemoryId* m_memoryId = nullptr;
};
