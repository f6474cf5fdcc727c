#pragma once

// Typed views of the playback-position attributes that time tasks read and
// write (payload offsets from the attribute's start, as assets and tasks use
// them):
//   type 10, the update time handed down to a node: 16 is-fraction flag,
//     17 is-absolute flag (the position is set from the value rather than
//     advanced by it), 20 value (seconds, or a track fraction).
//   type 11, a playback position (seconds or track fractions): 16 current and
//     20 previous position measured from the track's start event; 24 current
//     and 28 previous position measured from the track's start; 32 delta;
//     36 set-with-absolute flag (1 when the position was set, not advanced).
//   type 12, a sync event position: 16 is-absolute flag; 20 the position from
//     the start event; 28 the position from event 0; 36 the delta (whole
//     events, then the real-valued event distance).
//   type 71, where a node starts playing: 16 value-is-fraction flag; 20 start
//     value; 24 adjustment of the start sync event index (signed).

#include "KR/AttribData.h"
#include "KR/SyncEventTrack.h"

namespace QMP {
class MemoryAllocator;
}

#include <cstdint>

namespace KR {

struct AttribDataUpdatePlaybackPos : AttribData
{
    uint8_t m_isFraction;
    uint8_t m_isAbsolute;
    uint8_t m_reserved18[2];
    float m_value;

    static QMP::Memory::Requirements getMemoryRequirements();
    // Both flags cleared, value 0.
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t refCount = 0);
    static AttribData* createWithValues(AttribDataHandle& out, QMP::MemoryAllocator& allocator, bool isFraction,
                                        bool isAbsolute, float value, uint16_t refCount = 0);
    // Copies the flags (masked to bit 0) and the value.
    static void copy(const AttribData* source, AttribData* destination);
};
static_assert(sizeof(AttribDataUpdatePlaybackPos) == 24);

struct AttribDataPlaybackPos : AttribData
{
    float m_currentPosAdj;
    float m_previousPosAdj;
    float m_currentPosReal;
    float m_previousPosReal;
    float m_delta;
    uint8_t m_setWithAbs;
    // The step starts where the node started playing (its first frame): an
    // event at that very place is crossed by it. Later steps start just past
    // where the last one ended, so that an event there is not met twice.
    uint8_t m_fromStart;
    uint8_t m_reserved38[2];

    static QMP::Memory::Requirements getMemoryRequirements();
    // Every position, the delta and the flag cleared.
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t refCount = 0);

    void set(float currentAdj, float previousAdj, float currentReal, float previousReal, float delta, bool setWithAbs)
    {
        m_currentPosAdj = currentAdj;
        m_previousPosAdj = previousAdj;
        m_currentPosReal = currentReal;
        m_previousPosReal = previousReal;
        m_delta = delta;
        m_setWithAbs = setWithAbs ? 1 : 0;
        m_fromStart = 0;
    }
};
static_assert(sizeof(AttribDataPlaybackPos) == 40);

struct SyncEventDelta
{
    uint32_t m_numEvents = 0;
    float m_eventDistance = 0.0f;
};

struct AttribDataUpdateSyncEventPlaybackPos : AttribData
{
    uint8_t m_isAbsolute;
    uint8_t m_reserved17[3];
    SyncEventPos m_adjustedPos;
    SyncEventPos m_realPos;
    SyncEventDelta m_delta;

    static QMP::Memory::Requirements getMemoryRequirements();
    // The absolute flag set, the positions and the delta cleared.
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t refCount = 0);
    static AttribData* createWithValues(AttribDataHandle& out, QMP::MemoryAllocator& allocator, bool isAbsolute,
                                        const SyncEventPos& adjustedPos, const SyncEventPos& realPos,
                                        const SyncEventDelta& delta, uint16_t refCount = 0);
    // Copies the flag (masked to bit 0), the positions and the delta.
    static void copy(const AttribData* source, AttribData* destination);
};
static_assert(sizeof(AttribDataUpdateSyncEventPlaybackPos) == 48); // 44 bytes and padding

struct AttribDataPlaybackPosInit : AttribData
{
    uint8_t m_startValueIsFraction;
    uint8_t m_reserved17[3];
    float m_startValue;
    int32_t m_adjustStartSyncEventIndex;

    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, bool startValueIsFraction,
                              float startValue, int32_t adjustStartSyncEventIndex, uint16_t refCount = 0);
};
static_assert(sizeof(AttribDataPlaybackPosInit) == 32); // 28 bytes and padding

} // namespace KR
