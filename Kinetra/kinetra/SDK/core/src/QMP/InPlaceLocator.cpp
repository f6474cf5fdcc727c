/*
 * Guards an asset's bytes while offsets inside it are rewritten in place. The constructor copies
 * the bytes, claim keeps a map of ranges already taken, and a refusal or a destruction without
 * accept copies the snapshot back.
 */
#include "QMP/InPlaceLocator.h"

#include "QMP/Log.h"
#include "QMP/Memory.h"

#include <cstring>
#include <iterator>

namespace QMP {

InPlaceLocator::InPlaceLocator(void* base, uint32_t size, const char* subject, const char* kind)
    : m_base(static_cast<uint8_t*>(base)), m_size(size), m_subject(subject), m_kind(kind)
{
    // An empty asset still asks for one byte, so a null snapshot means a failed allocation and
    // ready() can rely on it.
    m_snapshot = Memory::allocateCounted(size ? size : 1, 16);
    if (m_snapshot && size)
        std::memcpy(m_snapshot, m_base, size);
}

InPlaceLocator::~InPlaceLocator()
{
    // A locate that returns without accepting or refusing has failed part way:
    // the asset goes back to the bytes that were read all the same.
    if (!m_accepted && m_snapshot && m_size)
        std::memcpy(m_base, m_snapshot, m_size);
    Memory::freeCounted(m_snapshot);
}

bool InPlaceLocator::claim(uint64_t offset, uint64_t bytes)
{
    if (!inside(offset, bytes))
        return false;
    if (bytes == 0)
        return true;
    // inside() has bounded both ends by the 32-bit size, so neither cast loses bits.
    const auto begin = static_cast<uint32_t>(offset);
    const auto end = static_cast<uint32_t>(offset + bytes);
    // Held claims never overlap, so only the two neighbours of begin can collide. With [16, 32)
    // held, [24, 40) fails on the claim before it, while [32, 40) passes because ends are
    // exclusive.
    auto next = m_claims.lower_bound(begin);
    if (next != m_claims.end() && next->first < end)
        return false;
    if (next != m_claims.begin() && std::prev(next)->second > begin)
        return false;
    m_claims.emplace_hint(next, begin, end);
    return true;
}

bool InPlaceLocator::refuse(const char* why)
{
    if (m_snapshot && m_size)
        std::memcpy(m_base, m_snapshot, m_size);
    if (m_kind)
        getLog().outputError("%s (\"%s\") refused: %s.\n", m_subject, m_kind, why);
    else
        getLog().outputError("%s refused: %s.\n", m_subject, why);
    return false;
}

} // namespace QMP
