/*
 * Manages the raw block behind the list and the lifetimes of the pairs in it. Add and assignment
 * both ask Reserve for one more slot and then test the capacity again, because Reserve signals a
 * failed allocation only by leaving the list unchanged. Pairs are built with placement new, so
 * they need explicit destructor calls before their block is freed. m_count must match the number
 * of constructed pairs at each step.
 */
#include "StringPairList.h"

#include "TavContainer.h"

#include <cstring>
#include <new>

StringPair::StringPair(const TavStringT& inName, const TavStringT& inValue)
{
    name.AssignCString(inName.CStr(), static_cast<int32_t>(inName.GetLength()));
    value.AssignCString(inValue.CStr(), static_cast<int32_t>(inValue.GetLength()));
}

StringPair::StringPair(const StringPair& other) : StringPair(other.name, other.value)
{
}

StringPairList::StringPairList()
    : m_allocator(TavContainer::GetDefaultAllocator()), m_memoryId(TavContainer::GetDefaultMemoryId())
{
}

StringPairList::~StringPairList()
{
    FreeStorage();
}

StringPairList::StringPairList(const StringPairList& other) : StringPairList()
{
    *this = other;
}

StringPairList& StringPairList::operator=(const StringPairList& other)
{
    // Destroying our own pairs first would leave nothing to copy.
    if (&other == this)
        return *this;
    // Only the pairs go; the block is kept, so a copy that fits needs no allocation.
    DestroyPairs();
    for (uint32_t i = 0; i < other.m_count; ++i) {
        Reserve(m_memoryId, m_count + 1);
        if (m_count >= m_capacity)
            return *this; // out of memory: the pairs copied so far stay
        new (&m_pairs[m_count]) StringPair(other.m_pairs[i]);
        ++m_count;
    }
    return *this;
}

void StringPairList::Add(const TavStringT& name, const TavStringT& value)
{
    // The copy is made before Reserve because name or value may refer to a string inside this
    // list, which Reserve destroys when it moves the pairs.
    const StringPair pair(name, value);
    Reserve(m_memoryId, m_count + 1);
    if (m_count >= m_capacity)
        return; // out of memory: the pair is not added
    new (&m_pairs[m_count]) StringPair(pair);
    ++m_count;
}

void StringPairList::Add(const char* name, const char* value)
{
    Add(TavStringT(name ? name : ""), TavStringT(value ? value : ""));
}

const TavStringT* StringPairList::Find(const TavStringT& name) const
{
    return Find(name.CStr());
}

const TavStringT* StringPairList::Find(const char* name) const
{
    const char* wanted = name ? name : "";
    for (uint32_t i = 0; i < m_count; ++i) {
        if (std::strcmp(m_pairs[i].name.CStr(), wanted) == 0)
            return &m_pairs[i].value;
    }
    return nullptr;
}

void StringPairList::Reserve(TavMemoryId* memoryId, uint32_t n)
{
    if (m_capacity >= n && memoryId == m_memoryId)
        return;
    uint32_t capacity = m_capacity + m_capacity / 2;
    if (capacity < n)
        capacity = n;
    auto* block = static_cast<StringPair*>(m_allocator->Allocate(memoryId, sizeof(StringPair) * capacity));
    if (!block)
        return;
    // The old pairs stay alive until the new block holds copies of them all.
    for (uint32_t i = 0; i < m_count; ++i)
        new (&block[i]) StringPair(m_pairs[i]);
    if (m_pairs) {
        for (uint32_t i = 0; i < m_count; ++i)
            m_pairs[i].~StringPair();
        // m_memoryId must still be the old one here, as the block was allocated under it.
        m_allocator->Free(m_memoryId, m_pairs);
    }
    m_memoryId = memoryId;
    m_pairs = block;
    m_capacity = capacity;
}

void StringPairList::DestroyPairs()
{
    for (uint32_t i = 0; i < m_count; ++i)
        m_pairs[i].~StringPair();
    m_count = 0;
}

void StringPairList::FreeStorage()
{
    DestroyPairs();
    if (m_pairs)
        m_allocator->Free(m_memoryId, m_pairs);
    m_pairs = nullptr;
    m_capacity = 0;
}
