#pragma once

// A hash map from engine strings to engine strings.
//
// Keys hash with MurmurHash2 over their length x width bytes (the engine's
// string hash, so a width-1 key hashes like the same text as a C string) and
// compare by width and units. Keys and values are copies owned by the nodes;
// Clear and the destructor release them. Not thread-safe, like every map.

#include "TavHash.h"
#include "TavHashMap.h"
#include "TavString.h"

struct TavStringHash {
    uint32_t operator()(const TavStringT& key) const
    {
        return TavHashBytes(key.GetBuffer(), size_t(key.GetLength()) * key.GetWidth());
    }
};

struct TavStringEqual {
    bool operator()(const TavStringT& a, const TavStringT& b) const { return a == b; }
};

class TavStringHashMap : public TavHashMap<TavStringT, TavStringT, TavStringHash, TavStringEqual> {
public:
    using Base = TavHashMap<TavStringT, TavStringT, TavStringHash, TavStringEqual>;
    using Base::Base;

    // The engine's string hash of a key.
    static uint32_t HashString(const TavStringT& key) { return TavStringHash()(key); }

    // The value stored under key; when absent, a node holding a copy of the
    // key and an empty value with room for 16 characters is inserted first.
    // Null when the allocator has no room.
    TavStringT* FindOrInsert(const TavStringT& key)
    {
        if (TavStringT* value = Find(key))
            return value;
        TavStringT empty;
        empty.Reserve(TavStringT::kDefaultReserve);
        return Insert(key, empty);
    }
};
