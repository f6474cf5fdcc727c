#pragma once

// A chained hash map with prime bucket counts.
//
// Policy: bucket counts come from the ascending prime table (TavHashPrimeAtLeast);
// a map made without a size hint has 11 buckets and grows on the insertion
// that would take the element count above "next resize": to the first prime
// not below max((count + 1) / max load, growth x buckets), with a maximum
// load factor of 1.0 and a growth factor of 2.0. So the 12th insertion into a
// fresh map moves it to 23 buckets. New nodes go to the head of their chain
// (also when nodes are moved to a grown table). The bucket array never
// shrinks.
//
// Nodes and the bucket array come from the map's allocator under the memory
// id "TavHashMap". The bucket array is taken on the first insertion, so an
// empty map allocates nothing.
//
// Keys: integers, enums and pointers hash to their value; C-string keys
// (const char*) hash with MurmurHash2 and compare by their bytes up to the
// terminator, and the map stores the pointer, not a copy of the text. Other
// key types specialise TavHashMapHash and TavHashMapEqual.
//
// Not thread-safe: one thread at a time, or under the owner's lock.

#include "TavContainer.h"
#include "TavHash.h"
#include "TavMemory.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

template <typename K>
struct TavHashMapHash {
    uint32_t operator()(const K& key) const
    {
        if constexpr (std::is_pointer_v<K>) {
            const uint64_t bits = reinterpret_cast<uintptr_t>(key);
            return static_cast<uint32_t>(bits ^ (bits >> 32));
        } else {
            return static_cast<uint32_t>(key);
        }
    }
};

template <>
struct TavHashMapHash<const char*> {
    uint32_t operator()(const char* key) const { return TavHashCString(key); }
};

template <typename K>
struct TavHashMapEqual {
    bool operator()(const K& a, const K& b) const { return a == b; }
};

template <>
struct TavHashMapEqual<const char*> {
    bool operator()(const char* a, const char* b) const
    {
        return std::strcmp(a ? a : "", b ? b : "") == 0;
    }
};

// What every map shares, whatever its types.
struct TavHashMapShared {
    // The memory id "TavHashMap", created on first use.
    static TavMemoryId* GetMemoryId()
    {
        static TavMemoryId s_id("TavHashMap");
        return &s_id;
    }
    // The value after the last bucket: non-null, and never a node.
    static void* GetEndMarker()
    {
        static char s_marker;
        return &s_marker;
    }
};

template <typename K, typename V, typename Hash = TavHashMapHash<K>, typename Equal = TavHashMapEqual<K>>
class TavHashMap : public TavHashMapShared {
public:
    struct Node {
        K key;
        V value;
        Node* next;
    };

    static constexpr uint32_t kDefaultSizeHint = 10;

    // 11 buckets (the first prime not below 10), next resize 11.
    explicit TavHashMap(TavAllocator* allocator = nullptr) : TavHashMap(kDefaultSizeHint, allocator) {}

    // Buckets for `sizeHint` elements: the first prime not below sizeHint / max load.
    explicit TavHashMap(uint32_t sizeHint, TavAllocator* allocator = nullptr)
        : m_allocator(allocator ? allocator : TavContainer::GetDefaultAllocator())
    {
        m_bucketCount = TavHashPrimeAtLeast(static_cast<uint64_t>(std::ceil(sizeHint / m_maxLoadFactor)));
        m_nextResize = static_cast<uint32_t>(std::ceil(m_bucketCount * m_maxLoadFactor));
    }

    ~TavHashMap()
    {
        Clear();
        if (m_buckets)
            m_allocator->Free(GetMemoryId(), m_buckets);
        m_buckets = nullptr;
    }

    TavHashMap(const TavHashMap&) = delete;
    TavHashMap& operator=(const TavHashMap&) = delete;

    // The value stored under key, or null.
    V* Find(const K& key)
    {
        Node* node = FindNode(key);
        return node ? &node->value : nullptr;
    }
    const V* Find(const K& key) const
    {
        Node* node = FindNode(key);
        return node ? &node->value : nullptr;
    }
    bool Contains(const K& key) const { return FindNode(key) != nullptr; }

    // Stores a copy of key and value when key is absent and answers the stored
    // value; when key is present, answers its value unchanged. Null when the
    // allocator has no room (map unchanged).
    V* Insert(const K& key, const V& value)
    {
        if (Node* node = FindNode(key))
            return &node->value;
        Node* node = InsertNode(key, value);
        return node ? &node->value : nullptr;
    }

    // Stores value under key, replacing an existing value. Null when the
    // allocator has no room.
    V* Set(const K& key, const V& value)
    {
        if (Node* node = FindNode(key)) {
            node->value = value;
            return &node->value;
        }
        Node* node = InsertNode(key, value);
        return node ? &node->value : nullptr;
    }

    // The value under key; when absent, a default-constructed value is
    // inserted first. Null when the allocator has no room.
    V* FindOrInsert(const K& key)
    {
        if (Node* node = FindNode(key))
            return &node->value;
        Node* node = InsertNode(key, V());
        return node ? &node->value : nullptr;
    }

    // Removes key's node; answers whether there was one.
    bool Erase(const K& key)
    {
        if (!m_buckets)
            return false;
        Node** link = &m_buckets[BucketOf(key, m_bucketCount)];
        for (Node* node = *link; node; link = &node->next, node = node->next) {
            if (Equal()(node->key, key)) {
                *link = node->next;
                DestroyNode(node);
                --m_count;
                return true;
            }
        }
        return false;
    }

    // Destroys every node; the bucket array is kept.
    void Clear()
    {
        if (!m_buckets)
            return;
        for (uint32_t b = 0; b < m_bucketCount; ++b) {
            Node* node = m_buckets[b];
            while (node) {
                Node* next = node->next;
                DestroyNode(node);
                node = next;
            }
            m_buckets[b] = nullptr;
        }
        m_count = 0;
    }

    // Calls visit(key, value) for every element, bucket by bucket, each chain
    // from its head. visit must not insert or erase.
    template <typename Visit>
    void ForEach(Visit&& visit)
    {
        if (!m_buckets)
            return;
        for (uint32_t b = 0; b < m_bucketCount; ++b)
            for (Node* node = m_buckets[b]; node; node = node->next)
                visit(static_cast<const K&>(node->key), node->value);
    }

    uint32_t GetCount() const { return m_count; }
    uint32_t GetBucketCount() const { return m_bucketCount; }
    uint32_t GetNextResize() const { return m_nextResize; }
    float GetMaxLoadFactor() const { return m_maxLoadFactor; }
    float GetGrowthFactor() const { return m_growthFactor; }
    // The first node of a bucket's chain (null when empty or out of range).
    Node* GetBucketHead(uint32_t bucket) const
    {
        return m_buckets && bucket < m_bucketCount ? m_buckets[bucket] : nullptr;
    }
    // The bucket that key falls in.
    uint32_t GetBucketOf(const K& key) const { return BucketOf(key, m_bucketCount); }

private:
    static uint32_t BucketOf(const K& key, uint32_t bucketCount) { return Hash()(key) % bucketCount; }

    Node* FindNode(const K& key) const
    {
        if (!m_buckets)
            return nullptr;
        for (Node* node = m_buckets[BucketOf(key, m_bucketCount)]; node; node = node->next)
            if (Equal()(node->key, key))
                return node;
        return nullptr;
    }

    Node** AllocateBuckets(uint32_t count)
    {
        Node** buckets = static_cast<Node**>(m_allocator->Allocate(GetMemoryId(), (size_t(count) + 1) * sizeof(Node*)));
        if (!buckets)
            return nullptr;
        for (uint32_t b = 0; b < count; ++b)
            buckets[b] = nullptr;
        buckets[count] = static_cast<Node*>(GetEndMarker());
        return buckets;
    }

    void DestroyNode(Node* node)
    {
        node->~Node();
        m_allocator->Free(GetMemoryId(), node);
    }

    Node* InsertNode(const K& key, const V& value)
    {
        if (!m_buckets) {
            m_buckets = AllocateBuckets(m_bucketCount);
            if (!m_buckets)
                return nullptr;
        }

        // 1. The growth decision.
        uint32_t newBucketCount = 0;
        uint32_t nextResize = m_nextResize;
        if (m_count + 1 > m_nextResize) {
            const float minimum = static_cast<float>(m_count + 1) / m_maxLoadFactor;
            if (minimum > static_cast<float>(m_bucketCount)) {
                const float grown = m_growthFactor * static_cast<float>(m_bucketCount);
                const float wanted = minimum > grown ? minimum : grown;
                newBucketCount = TavHashPrimeAtLeast(static_cast<uint64_t>(std::ceil(wanted)));
                nextResize = static_cast<uint32_t>(std::ceil(newBucketCount * m_maxLoadFactor));
            } else {
                nextResize = static_cast<uint32_t>(std::ceil(m_bucketCount * m_maxLoadFactor));
            }
        }

        // 2. The node.
        void* memory = m_allocator->Allocate(GetMemoryId(), sizeof(Node));
        if (!memory)
            return nullptr;
        Node* node = new (memory) Node{key, value, nullptr};

        // 3. The new table, every node moved to the head of its new chain.
        if (newBucketCount != 0) {
            Node** buckets = AllocateBuckets(newBucketCount);
            if (!buckets) {
                DestroyNode(node);
                return nullptr;
            }
            for (uint32_t b = 0; b < m_bucketCount; ++b) {
                Node* moving = m_buckets[b];
                while (moving) {
                    Node* next = moving->next;
                    const uint32_t target = BucketOf(moving->key, newBucketCount);
                    moving->next = buckets[target];
                    buckets[target] = moving;
                    moving = next;
                }
            }
            m_allocator->Free(GetMemoryId(), m_buckets);
            m_buckets = buckets;
            m_bucketCount = newBucketCount;
        }
        m_nextResize = nextResize;

        // 4. The head of its chain.
        const uint32_t bucket = BucketOf(node->key, m_bucketCount);
        node->next = m_buckets[bucket];
        m_buckets[bucket] = node;
        ++m_count;
        return node;
    }

    uint32_t m_bucketCount = 11;
    Node** m_buckets = nullptr;
    uint32_t m_count = 0;
    float m_maxLoadFactor = 1.0f;
    float m_growthFactor = 2.0f;
    uint32_t m_nextResize = 11;
    TavAllocator* m_allocator = nullptr;
};
