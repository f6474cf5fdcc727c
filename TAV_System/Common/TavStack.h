#pragma once

// A fixed-capacity stack. Create takes its storage once, under the owner's
// memory id; it never grows. Destroy frees it and zeroes the fields (the
// destructor does the same).
//
// Pushing onto a full stack is refused (Push answers false and the stack is
// unchanged); callers are expected never to do it.
//
// Not thread-safe: one thread at a time, or under the owner's lock.

#include "TavContainer.h"

#include <cstdint>
#include <new>

template <typename T>
class TavStack {
public:
    TavStack() = default;
    ~TavStack() { Destroy(); }

    TavStack(const TavStack&) = delete;
    TavStack& operator=(const TavStack&) = delete;

    // Takes storage for `capacity` items under memoryId (null = the container
    // default) from allocator (null = default), replacing any earlier
    // storage. False when the allocator has no room (the stack is then empty
    // with capacity 0).
    bool Create(uint32_t capacity, TavMemoryId* memoryId = nullptr, TavAllocator* allocator = nullptr)
    {
        Destroy();
        m_allocator = allocator ? allocator : TavContainer::GetDefaultAllocator();
        m_memoryId = memoryId ? memoryId : TavContainer::GetDefaultMemoryId();
        if (capacity == 0)
            return true;
        m_storage = static_cast<T*>(m_allocator->Allocate(m_memoryId, size_t(capacity) * sizeof(T)));
        if (!m_storage)
            return false;
        m_capacity = capacity;
        return true;
    }

    // Destroys the items, frees the storage and zeroes the fields.
    void Destroy()
    {
        while (m_count)
            Pop();
        if (m_storage)
            m_allocator->Free(m_memoryId, m_storage);
        m_storage = nullptr;
        m_capacity = 0;
        m_count = 0;
    }

    // The item goes to index count. False when full.
    bool Push(const T& item)
    {
        if (m_count >= m_capacity)
            return false;
        new (m_storage + m_count) T(item);
        ++m_count;
        return true;
    }

    // The item at index count - 1, or null when empty.
    T* Top() { return m_count ? m_storage + m_count - 1 : nullptr; }
    const T* Top() const { return m_count ? m_storage + m_count - 1 : nullptr; }

    // Drops the top item; nothing when empty.
    void Pop()
    {
        if (m_count == 0)
            return;
        m_storage[--m_count].~T();
    }

    // The item at index (0 = the bottom), or null.
    T* At(uint32_t index) { return index < m_count ? m_storage + index : nullptr; }

    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    bool IsFull() const { return m_count >= m_capacity; }

private:
    T* m_storage = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
    TavAllocator* m_allocator = nullptr;
    TavMemoryId* m_memoryId = nullptr;
};
