/*
 * Keeps a hash set of actor addresses in two parallel blocks, the buckets and a bit array saying
 * which buckets are in use. Insert, Remove and Contains all go through Find, which walks from the
 * hash's home bucket to the actor or the first free bucket. That walk is valid only while no free
 * gap lies between an entry and its home, so Remove closes gaps and Grow places entries afresh.
 * The bit array alone decides whether a bucket counts; contents left in a freed bucket are
 * ignored.
 */
#include "GrabbableActorSet.h"

#include "QMP/MemoryAllocator.h"

#include <cstring>
#include <new>

namespace {

// Rounds up to whole words: 389 buckets take 13 words, whose last 27 bits stay zero.
uint32_t UsedWords(uint32_t buckets)
{
    return (buckets + 31u) / 32u;
}

} // namespace

GrabbableActorSet* GrabbableActorSet::Create(QMP::MemoryAllocator& allocator)
{
    void* block = allocator.allocate(sizeof(GrabbableActorSet), alignof(GrabbableActorSet));
    if (!block)
        return nullptr;
    GrabbableActorSet* set = new (block) GrabbableActorSet();
    // Must come before Allocate, which takes its memory from m_allocator.
    set->m_allocator = &allocator;
    if (!set->Allocate(kInitialBuckets, set->m_buckets, set->m_used)) {
        allocator.free(block);
        return nullptr;
    }
    set->m_bucketCount = kInitialBuckets;
    set->m_threshold = kInitialThreshold;
    return set;
}

void GrabbableActorSet::Destroy(GrabbableActorSet* set)
{
    if (!set)
        return;
    // Read out first, because the set's own block is freed last, after its destructor.
    QMP::MemoryAllocator* allocator = set->m_allocator;
    allocator->free(set->m_buckets);
    allocator->free(set->m_used);
    set->~GrabbableActorSet();
    allocator->free(set);
}

bool GrabbableActorSet::Allocate(uint32_t bucketCount, Bucket*& outBuckets, uint32_t*& outUsed) const
{
    Bucket* buckets = static_cast<Bucket*>(m_allocator->allocate(sizeof(Bucket) * bucketCount, alignof(Bucket)));
    uint32_t* used = static_cast<uint32_t*>(m_allocator->allocate(sizeof(uint32_t) * UsedWords(bucketCount), 4));
    // Either block may have failed alone, so whichever was obtained goes back. The out parameters
    // stay untouched, which lets Grow fail with the old table intact.
    if (!buckets || !used) {
        if (buckets)
            m_allocator->free(buckets);
        if (used)
            m_allocator->free(used);
        return false;
    }
    std::memset(static_cast<void*>(buckets), 0, sizeof(Bucket) * bucketCount);
    std::memset(used, 0, sizeof(uint32_t) * UsedWords(bucketCount));
    outBuckets = buckets;
    outUsed = used;
    return true;
}

uint32_t GrabbableActorSet::Hash(const void* actor)
{
    // Actors are at least 8-byte aligned: drop the low bits, mix the rest.
    uint64_t key = reinterpret_cast<uintptr_t>(actor) >> 3;
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return static_cast<uint32_t>(key);
}

uint32_t GrabbableActorSet::Find(const void* actor, uint32_t hash) const
{
    uint32_t bucket = hash % m_bucketCount;
    for (uint32_t probe = 0; probe < m_bucketCount; ++probe) {
        if (!IsUsed(bucket) || m_buckets[bucket].actor == actor)
            return bucket;
        bucket = bucket + 1 == m_bucketCount ? 0 : bucket + 1;
    }
    return m_bucketCount;
}

bool GrabbableActorSet::Grow()
{
    const uint32_t newCount = m_bucketCount * 2u + 1u;
    Bucket* buckets = nullptr;
    uint32_t* used = nullptr;
    if (!Allocate(newCount, buckets, used))
        return false;
    Bucket* oldBuckets = m_buckets;
    uint32_t* oldUsed = m_used;
    const uint32_t oldCount = m_bucketCount;
    m_buckets = buckets;
    m_used = used;
    m_bucketCount = newCount;
    // From 389 buckets the first growth gives 779, with a threshold of 623.
    m_threshold = newCount * 4u / 5u;
    for (uint32_t b = 0; b < oldCount; ++b)
        if ((oldUsed[b / 32] >> (b % 32)) & 1u) {
            // The stored hash is reused, but the home bucket changes with the new count. Entries
            // are distinct, so Find returns a free bucket here.
            const uint32_t slot = Find(oldBuckets[b].actor, oldBuckets[b].hash);
            m_buckets[slot] = oldBuckets[b];
            m_used[slot / 32] |= 1u << (slot % 32);
        }
    m_allocator->free(oldBuckets);
    m_allocator->free(oldUsed);
    return true;
}

bool GrabbableActorSet::Insert(const void* actor)
{
    if (!actor || Contains(actor))
        return false;
    // Runs after the duplicate test, so inserting a known actor cannot grow the table. The 312th
    // actor triggers the first growth.
    if (m_count + 1 > m_threshold && !Grow())
        return false;
    const uint32_t hash = Hash(actor);
    // Looked up only after Grow, since growth changes every slot.
    const uint32_t slot = Find(actor, hash);
    m_buckets[slot] = Bucket{actor, hash, 0};
    m_used[slot / 32] |= 1u << (slot % 32);
    ++m_count;
    return true;
}

bool GrabbableActorSet::Remove(const void* actor)
{
    if (!actor)
        return false;
    uint32_t slot = Find(actor, Hash(actor));
    if (slot == m_bucketCount || !IsUsed(slot))
        return false;
    // Backward-shift deletion keeps every remaining entry reachable from its
    // home bucket without tombstones.
    m_used[slot / 32] &= ~(1u << (slot % 32));
    --m_count;
    uint32_t next = slot + 1 == m_bucketCount ? 0 : slot + 1;
    while (IsUsed(next)) {
        const uint32_t home = m_buckets[next].hash % m_bucketCount;
        // An entry moves into the hole unless its home lies after the hole, up to its own bucket.
        // With the hole at 5 and an entry at 7, home 5 moves and home 6 stays. The second form
        // covers wrapping: hole 388, entry 0, home 388 moves.
        const bool movable = slot <= next ? (home <= slot || home > next) : (home <= slot && home > next);
        if (movable) {
            m_buckets[slot] = m_buckets[next];
            m_used[slot / 32] |= 1u << (slot % 32);
            m_used[next / 32] &= ~(1u << (next % 32));
            slot = next;
        }
        next = next + 1 == m_bucketCount ? 0 : next + 1;
    }
    return true;
}

bool GrabbableActorSet::Contains(const void* actor) const
{
    if (!actor)
        return false;
    const uint32_t slot = Find(actor, Hash(actor));
    return slot != m_bucketCount && IsUsed(slot);
}

uint32_t GrabbableActorSet::CountUsedBits() const
{
    uint32_t bits = 0;
    for (uint32_t w = 0; w < UsedWords(m_bucketCount); ++w)
        bits += static_cast<uint32_t>(__builtin_popcount(m_used[w]));
    return bits;
}
