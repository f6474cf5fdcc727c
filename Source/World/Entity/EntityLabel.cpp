/*
 * Holds label ids in insertion order, duplicates included, and searches them linearly.
 */
#include "Entity/EntityLabel.h"

#include <algorithm>

bool EntityLabel::Contains(uint32_t id) const
{
    return std::find(m_labels.begin(), m_labels.end(), id) != m_labels.end();
}

int32_t EntityLabel::Add(uint32_t id)
{
    m_labels.push_back(id);
    return static_cast<int32_t>(m_labels.size());
}

void EntityLabel::AddAll(std::span<const uint32_t> ids)
{
    m_labels.insert(m_labels.end(), ids.begin(), ids.end());
}

// Only the first match goes: removing 5 from 5, 7, 5 leaves 7, 5.
void EntityLabel::Remove(uint32_t id)
{
    const auto found = std::find(m_labels.begin(), m_labels.end(), id);
    if (found != m_labels.end())
        m_labels.erase(found);
}
