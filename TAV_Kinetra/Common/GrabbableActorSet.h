#pragma once

// The set of physics actors a character may grab: the game's physics entities
// enter and remove their grabbable actors, and the behaviour runtime's
// environment probes and grab and hazard modules look actors up in it.
//
// An open-addressing hash set keyed by the actor's address, with linear
// probing: 389 buckets and a used-bucket bit array at first, both zeroed; the
// set doubles (plus one, to stay odd) when an insert would pass the growth
// threshold (311 entries at first, 80 % of the buckets). All storage comes
// from the allocator given to Create; Destroy gives every block back.
// One thread at a time.

#include <cstdint>

namespace QMP {
class MemoryAllocator;
}

class GrabbableActorSet {
public:
    static constexpr uint32_t kInitialBuckets = 389;
    static constexpr uint32_t kInitialThreshold = 311;

    // A set in a block of `allocator` (kept, not owned); null when out of
    // memory. Freed by Destroy.
    static GrabbableActorSet* Create(QMP::MemoryAllocator& allocator);
    // Frees both arrays, then the set, through its allocator. Accepts null.
    static void Destroy(GrabbableActorSet* set);

    // False when the actor is null or already in, or when growing failed.
    bool Insert(const void* actor);
    // False when it was not in.
    bool Remove(const void* actor);
    bool Contains(const void* actor) const;

    uint32_t GetCount() const { return m_count; }
    uint32_t GetBucketCount() const { return m_bucketCount; }
    uint32_t GetThreshold() const { return m_threshold; }
    // Buckets in use per the bit array (for checks).
    uint32_t CountUsedBits() const;

private:
    struct Bucket {
        const void* actor;
        uint32_t hash;
        uint32_t reserved;
    };

    GrabbableActorSet() = default;
    bool Allocate(uint32_t bucketCount, Bucket*& outBuckets, uint32_t*& outUsed) const;
    bool Grow();
    // The bucket holding the actor, or the first free one on its probe
    // sequence; bucketCount when neither (never with a free bucket left).
    uint32_t Find(const void* actor, uint32_t hash) const;
    bool IsUsed(uint32_t bucket) const { return (m_used[bucket / 32] >> (bucket % 32)) & 1u; }
    static uint32_t Hash(const void* actor);

    QMP::MemoryAllocator* m_allocator = nullptr;
    Bucket* m_buckets = nullptr;
    uint32_t* m_used = nullptr;
    uint32_t m_bucketCount = 0;
    uint32_t m_threshold = 0;
    uint32_t m_count = 0;
};
