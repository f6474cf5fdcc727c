#pragma once

// A fixed-capacity ring-buffer queue. Its storage (capacity slots) is taken
// once, at construction, under the owner's memory id, and never grows.
//
// Enqueueing into a full queue is refused (Enqueue answers false and the
// queue is unchanged); callers are expected never to do it.
//
// Not thread-safe: one thread at a time, or under the owner's lock.

#include "TavContainer.h"

#include <cstdint>
#include <new>

template <typename T>
class TavQueue {
public:
    // An empty queue of `capacity` slots under memoryId (null = the container
    // default) from allocator (null = default). When the allocator has no
    // room the capacity is 0 and every Enqueue is refused.
    explicit TavQueue(uint32_t capacity, TavMemoryId* memoryId = nullptr, TavAllocator* allocator = nullptr)
        : m_allocator(allocator ? allocator : TavContainer::GetDefaultAllocator()),
          m_memoryId(memoryId ? memoryId : TavContainer::GetDefaultMemoryId())
    {
        if (capacity > 0) {
            m_storage = static_cast<T*>(m_allocator->Allocate(m_memoryId, size_t(capacity) * sizeof(T)));
            if (m_storage)
                m_capacity = capacity;
        }
    }

    ~TavQueue()
    {
        Clear();
        if (m_storage)
            m_allocator->Free(m_memoryId, m_storage);
        m_storage = nullptr;
        m_capacity = 0;
    }

    TavQueue(const TavQueue&) = delete;
    TavQueue& operator=(const TavQueue&) = delete;

    // The item goes to slot (head + count) mod capacity. False when full.
    bool Enqueue(const T& item)
    {
        if (m_count >= m_capacity)
            return false;
        new (m_storage + (m_head + m_count) % m_capacity) T(item);
        ++m_count;
        return true;
    }

    // The item at the head, or null when empty.
    T* Front() { return m_count ? m_storage + m_head : nullptr; }
    const T* Front() const { return m_count ? m_storage + m_head : nullptr; }

    // Drops the head item; nothing when empty.
    void Dequeue()
    {
        if (m_count == 0)
            return;
        m_storage[m_head].~T();
        m_head = (m_head + 1) % m_capacity;
        --m_count;
    }

    // The item `index` places behind the head (0 = the head), or null.
    T* At(uint32_t index) { return index < m_count ? m_storage + (m_head + index) % m_capacity : nullptr; }

    void Clear()
    {
        while (m_count)
            Dequeue();
        m_head = 0;
    }

    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetCount() const { return m_count; }
    uint32_t GetHead() const { return m_head; }
    bool IsEmpty() const { return m_count == 0; }
    bool IsFull() const { return m_count >= m_capacity; }

private:
    T* m_storage = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
    uint32_t m_head = 0;
    TavAllocator* m_allocator = nullptr;
    TavMemoryId* m_memoryId = nullptr;
};
