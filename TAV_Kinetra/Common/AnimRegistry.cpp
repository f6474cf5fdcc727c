/*
 * Keeps the loaded clips in a list searched from the front by name; entries are allocated one by
 * one, so a pointer to one stays valid while others come and go.
 */
#include "AnimRegistry.h"

#include <cstring>

AnimRegistry::Entry* AnimRegistry::Find(const char* name)
{
    if (!name)
        return nullptr;
    for (const std::unique_ptr<Entry>& entry : m_entries)
        if (entry->name == name)
            return entry.get();
    return nullptr;
}

// Names are not checked for duplicates: Find answers the older entry.
AnimRegistry::Entry* AnimRegistry::AddEntry(const char* name, void* data, uint32_t size)
{
    auto entry = std::make_unique<Entry>();
    entry->refCount = 1;
    entry->data = data;
    entry->size = size;
    entry->name = name ? name : "";
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}

void AnimRegistry::RemoveEntry(Entry* entry)
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].get() == entry) {
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}
