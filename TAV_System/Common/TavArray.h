#pragma once

// A growable array whose storage comes from a TavAllocator under a memory id.
//
// Growth: a request for n elements beyond the capacity (or under a memory id
// other than the current one) gets the larger of n and 1.5 x the capacity, so
// repeated appends cost amortised constant time. Elements are copy-constructed
// into new storage in order and the old ones destroyed.
//
// When the allocator has no room, Reserve and PushBack answer false and leave
// the array as it was.
//
// Not thread-safe: one thread at a time, or under the owner's lock.

#include "TavContainer.h"

#include <cstdint>
#include <new>
#include <utility>

template <typename T>
class TavArray {
public:
    // Default allocator and memory id, empty.
    TavArray() = default;
    // Empty, with the given memory id (null = default) and allocator (null =
    // default).
    explicit TavArray(TavMemoryId* memoryId, TavAllocator* allocator = nullptr)
        : m_allocator(allocator ? allocator : TavContainer::GetDefaultAllocator()),
          m_memoryId(memoryId ? memoryId : TavContainer::GetDefaultMemoryId())
    {
    }

    TavArray(const TavArray& other) : m_allocator(other.m_allocator), m_memoryId(other.m_memoryId)
    {
        if (Reserve(m_memoryId, other.m_count)) {
            for (uint32_t i = 0; i < other.m_count; ++i)
                new (m_storage + i) T(other.m_storage[i]);
            m_count = other.m_count;
        }
    }

    TavArray& operator=(const TavArray& other)
    {
        if (this != &other) {
            Clear();
            if (Reserve(m_memoryId, other.m_count)) {
                for (uint32_t i = 0; i < other.m_count; ++i)
                    new (m_storage + i) T(other.m_storage[i]);
                m_count = other.m_count;
            }
        }
        return *this;
    }

    TavArray(TavArray&& other) noexcept
        : m_count(other.m_count), m_capacity(other.m_capacity), m_storage(other.m_storage),
          m_allocator(other.m_allocator), m_memoryId(other.m_memoryId)
    {
        other.m_count = 0;
        other.m_capacity = 0;
        other.m_storage = nullptr;
    }

    TavArray& operator=(TavArray&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_count = other.m_count;
            m_capacity = other.m_capacity;
            m_storage = other.m_storage;
            m_allocator = other.m_allocator;
            m_memoryId = other.m_memoryId;
            other.m_count = 0;
            other.m_capacity = 0;
            other.m_storage = nullptr;
        }
        return *this;
    }

    // Destroys the elements and frees the storage.
    ~TavArray() { Release(); }

    // Nothing when the capacity is at least n and memoryId is the current id;
    // otherwise moves the elements to new storage of max(n, capacity +
    // capacity / 2) elements taken under memoryId, which becomes the current
    // id. Answers false (array unchanged) when the allocator has no room.
    bool Reserve(TavMemoryId* memoryId, uint32_t n)
    {
        if (m_capacity >= n && memoryId == m_memoryId)
            return true;
        const uint32_t grown = m_capacity + m_capacity / 2;
        const uint32_t capacity = n > grown ? n : grown;
        T* storage = nullptr;
        if (capacity > 0) {
            storage = static_cast<T*>(m_allocator->Allocate(memoryId, size_t(capacity) * sizeof(T)));
            if (!storage)
                return false;
        }
        for (uint32_t i = 0; i < m_count; ++i) {
            new (storage + i) T(m_storage[i]);
            m_storage[i].~T();
        }
        if (m_storage)
            m_allocator->Free(m_memoryId, m_storage);
        m_storage = storage;
        m_capacity = capacity;
        m_memoryId = memoryId;
        return true;
    }

    // Reserve under the current memory id.
    bool Reserve(uint32_t n) { return Reserve(m_memoryId, n); }

    // Appends a copy of element (which may live in this array). Answers false
    // (array unchanged) when the allocator has no room.
    bool PushBack(const T& element)
    {
        if (m_count + 1 > m_capacity) {
            T copy(element);
            if (!Reserve(m_memoryId, m_count + 1))
                return false;
            new (m_storage + m_count) T(std::move(copy));
        } else {
            new (m_storage + m_count) T(element);
        }
        ++m_count;
        return true;
    }

    // Destroys the last element; nothing when empty.
    void PopBack()
    {
        if (m_count > 0)
            m_storage[--m_count].~T();
    }

    // Inserts a copy of element before index (index == count appends).
    bool Insert(uint32_t index, const T& element)
    {
        if (index >= m_count)
            return PushBack(element);
        T copy(element);
        if (!Reserve(m_memoryId, m_count + 1))
            return false;
        new (m_storage + m_count) T(std::move(m_storage[m_count - 1]));
        for (uint32_t i = m_count - 1; i > index; --i)
            m_storage[i] = std::move(m_storage[i - 1]);
        m_storage[index] = std::move(copy);
        ++m_count;
        return true;
    }

    // Removes the element at index, keeping the order of the rest.
    void RemoveAt(uint32_t index)
    {
        if (index >= m_count)
            return;
        for (uint32_t i = index; i + 1 < m_count; ++i)
            m_storage[i] = std::move(m_storage[i + 1]);
        m_storage[--m_count].~T();
    }

    // Destroys every element; the storage is kept.
    void Clear()
    {
        for (uint32_t i = 0; i < m_count; ++i)
            m_storage[i].~T();
        m_count = 0;
    }

    // Destroys the elements and frees the storage; count and capacity 0.
    void Release()
    {
        Clear();
        if (m_storage)
            m_allocator->Free(m_memoryId, m_storage);
        m_storage = nullptr;
        m_capacity = 0;
    }

    T& operator[](uint32_t index) { return m_storage[index]; }
    const T& operator[](uint32_t index) const { return m_storage[index]; }
    T& Back() { return m_storage[m_count - 1]; }
    const T& Back() const { return m_storage[m_count - 1]; }

    uint32_t GetCount() const { return m_count; }
    uint32_t GetCapacity() const { return m_capacity; }
    bool IsEmpty() const { return m_count == 0; }
    T* GetData() { return m_storage; }
    const T* GetData() const { return m_storage; }
    TavAllocator* GetAllocator() const { return m_allocator; }
    TavMemoryId* GetMemoryId() const { return m_memoryId; }

    T* begin() { return m_storage; }
    T* end() { return m_storage + m_count; }
    const T* begin() const { return m_storage; }
    const T* end() const { return m_storage + m_count; }

private:
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    T* m_storage = nullptr;
    TavAllocator* m_allocator = TavContainer::GetDefaultAllocator();
    TavMemoryId* m_memoryId = TavContainer::GetDefaultMemoryId();
};
