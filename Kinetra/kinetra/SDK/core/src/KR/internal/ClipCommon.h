#pragma once

// Steps that the clip formats' locate and dislocate share.

#include "KR/AnimSource.h"

#include <cmath>

namespace QMP {
struct IDMappedStringTable;
} // namespace QMP

namespace KR {

struct TrajectorySourceASA;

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

} // namespace KR
