#pragma once

// Private to KinetraCore: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_KinetraCore
#error "an internal header of KinetraCore: include its public headers instead"
#endif

// Steps that the clip formats' locate and dislocate share.

#include "KR/AnimSource.h"
#include "KR/AnimSourceASA.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace QMP {
struct IDMappedStringTable;
} // namespace QMP

namespace KR {

inline bool isFiniteNonNegative(float value)
{
    return std::isfinite(value) && value >= 0.0f;
}

inline uint32_t roundUp4(uint32_t value)
{
    return (value + 3u) & ~3u;
}

// The opening checks of a clip header: at least `headerSize` bytes, aligned to
// `alignment` bytes in memory, the format identifier `formatID`, and a finite
// non-negative duration and `*sampleFrequency` (read only once the header is
// known to fit). Refuses through `locator`.
bool checkClipHeader(ClipLocator& locator, const AnimSourceBase* source, uint32_t headerSize, uint32_t alignment,
                     uint8_t formatID, const float* sampleFrequency);

// The optional channel name table, stored as an offset from the clip's start.
bool locateChannelNames(ClipLocator& locator, AnimSourceBase* source,
                        QMP::OffsetPtr<QMP::IDMappedStringTable>& names);
void dislocateChannelNames(AnimSourceBase* source, QMP::OffsetPtr<QMP::IDMappedStringTable>& names);

// The "asa"/"mba" tail: the optional trajectory at the next 16-byte boundary at
// or after `cursor`, then the optional channel name table. Refuses through
// `locator`.
bool locateKeyframeClipTail(ClipLocator& locator, AnimSourceBase* source,
                            QMP::OffsetPtr<TrajectorySourceASA>& trajectory,
                            QMP::OffsetPtr<QMP::IDMappedStringTable>& names, uint32_t cursor);
void dislocateKeyframeClipTail(AnimSourceBase* source, QMP::OffsetPtr<TrajectorySourceASA>& trajectory,
                               QMP::OffsetPtr<QMP::IDMappedStringTable>& names);

// The section-access step: sections are always resident, so it answers the
// located pointer. It is the one place sections could be brought in on demand.
template <typename T>
const T* fetchSection(const QMP::OffsetPtr<T>& slot)
{
    return slot.get();
}

// The "asa"/"mba" section tables after the header: the section infos, the
// section slots and the channel set defaults, each from a 16-byte boundary.
// Checks the counts, marks the clip located, places the tables and checks that
// the first section starts at frame 0; `outCursor` is where the sections may
// begin. Refuses through `locator`.
template <typename Source>
bool locateSectionTables(ClipLocator& locator, Source* source, uint32_t& outCursor)
{
    const uint32_t size = locator.size();
    const uint32_t n = source->m_numSections;
    const uint32_t m = source->m_numChannelSets;
    if (n == 0 || n > size / 16u || m > size / 32u)
        return locator.refuse("section or channel set count out of range");

    source->markLocated();
    using Info = std::remove_pointer_t<decltype(source->m_sectionInfo.get())>;
    using SectionSlot = std::remove_pointer_t<decltype(source->m_sections.get())>;
    uint32_t cursor = align16(sizeof(Source));
    const uint32_t infoAt = cursor;
    cursor = align16(cursor + static_cast<uint32_t>(sizeof(Info)) * n);
    const uint32_t slotsAt = cursor;
    cursor = align16(cursor + 4u * n);
    const uint32_t defaultsAt = cursor;
    cursor += 32u * m;
    if (cursor > size)
        return locator.refuse("section tables run past the end");
    if (source->m_sectionInfo.raw() != 0 || source->m_sections.raw() != 0 || source->m_channelSetDefaults.raw() != 0)
        return locator.refuse("a derived table pointer is not stored as 0");
    if (!locator.claim(infoAt, cursor - infoAt))
        return locator.refuse("section tables overlap the header");
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t slot;
        std::memcpy(&slot, locator.base() + slotsAt + 4u * i, sizeof(slot));
        if (slot != 0)
            return locator.refuse("a section slot is not stored as 0");
    }
    source->m_sectionInfo.set(reinterpret_cast<Info*>(locator.base() + infoAt));
    source->m_sections.set(reinterpret_cast<SectionSlot*>(locator.base() + slotsAt));
    source->m_channelSetDefaults.set(m ? reinterpret_cast<ChannelSetDefault*>(locator.base() + defaultsAt) : nullptr);
    if (source->m_sectionInfo[0].m_startFrame != 0)
        return locator.refuse("the first section does not start at frame 0");
    outCursor = cursor;
    return true;
}

// The "asa"/"mba" section holding `time`, with the key within it and the
// fraction towards the next key.
template <typename Source>
auto sectionAtTime(const Source* source, float time, uint32_t& outLocalKey, float& outFraction)
{
    uint32_t key;
    getKeyAndFraction(time, source->m_sampleFrequency, key, outFraction);
    const uint32_t sectionIndex = findSectionForKey(source->m_sectionInfo.get(), source->m_numSections, key);
    outLocalKey = key - source->m_sectionInfo[sectionIndex].m_startFrame;
    return fetchSection(source->m_sections[sectionIndex]);
}

} // namespace KR
