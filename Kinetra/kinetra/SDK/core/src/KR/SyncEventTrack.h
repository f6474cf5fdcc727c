#pragma once

// KR::SyncEventTrack: a division of a clip's normalised time [0, 1) into 1 to
// 16 consecutive sync events, and the arithmetic that exchanges positions
// between clips of different lengths as (event index, fraction in the event).
//
// Invariants: the events tile the unit interval. Event starts are ascending
// fractions of the clip; each event ends where the next begins, and the last
// runs to the first event's start plus 1 when the clip loops (to 1 when it
// does not). Positions "relative to the start event" count events from the
// start event index (the event at which the clip's phase 0 lies); "absolute"
// positions count from event 0. A real sync position packs a position into
// one float: the integer part is the index, the rest the fraction.
//
// The 212-byte layout is the payload of the type-17 attribute and is kept
// exactly.

#include "KR/AttribData.h"

#include <cstdint>

namespace KR {

struct EventTrackDefDiscrete;

inline constexpr uint32_t kMaxSyncEvents = 16;
// Lengths and durations at or below this are treated as empty.
inline constexpr float kSyncEventEpsilon = 0.0001f;

struct SyncEventPos
{
    uint32_t m_index = 0;
    float m_fraction = 0.0f;
};

struct SyncEvent
{
    float m_startTime; // fraction of the clip
    float m_duration;  // fraction of the clip
    uint32_t m_userData;
};

struct SyncEventTrack
{
    uint32_t m_startEventIndex;
    uint32_t m_numEvents; // 1 to 16 once built
    SyncEvent m_events[kMaxSyncEvents];
    float m_duration;           // the whole track, seconds
    float m_durationReciprocal; // 0 when the duration is not above kSyncEventEpsilon
    uint32_t m_startEventOffset; // cleared at creation; the sync-range condition adds it to positions

    // Builds the track from the discrete events of `source` from index
    // `firstEventIndex` on that lie in the clip window [clipStart, clipStart +
    // clipRange] (fractions of the source clip). Events past the 16th are
    // dropped. A window without events (or an empty window or null source)
    // gives one event [0, 1). The start event index may be any integer and is
    // wrapped into [0, count).
    void initFromDiscreteEvents(float clipStart, float clipRange, uint32_t firstEventIndex,
                                const EventTrackDefDiscrete* source, bool loop, int32_t startEventIndex,
                                float durationSeconds, bool reverse);
    // Mirrors the event pattern in time; count, start index and duration stay.
    void reverse(bool loop);
    // Blends the lengths of tracks a and b (b's events counted from its start
    // plus `eventOffsetB`) into this track; the result has the larger event
    // count, starts renormalised to [0, 1). This track may be a or b. The start
    // index and the user data are not written.
    void blend(const SyncEventTrack& a, const SyncEventTrack& b, float weight, uint32_t eventOffsetB);
    // Copies count, starts, lengths, start index, duration and reciprocal (not
    // the user data).
    void copy(const SyncEventTrack& source);

    // Wraps (loop) or clamps a real event position to the event count; a track
    // shorter than kSyncEventEpsilon seconds zeroes it. True when changed.
    bool wrapPlaybackTime(float& ioRealPos, bool loop) const;

    // The absolute position of a fraction of the clip.
    void getEventPositionForTime(float fraction, SyncEventPos& outPos) const;
    // Positions relative to the start event from a fraction measured from the
    // start event's start.
    SyncEventPos syncPosFromFraction(float fraction) const;
    float realSyncPosFromFraction(float fraction) const;
    // Real position relative to the start event from a fraction of the clip.
    float realSyncPosFromTrackFraction(float fraction) const;

    // Fractions of the clip from positions relative to the start event.
    float fractionFromSyncPos(const SyncEventPos& pos) const;
    float fractionFromRealSyncPos(float realPos) const;
    // The same, measured from the start event's own start, in [0, 1).
    float adjustedFractionFromSyncPos(const SyncEventPos& pos) const;
    float adjustedFractionFromRealSyncPos(float realPos) const;
    // Fractions of the clip from absolute positions.
    float fractionFromEventIndex(uint32_t index, float fraction) const;
    float fractionFromEventPos(const SyncEventPos& pos) const;
    float fractionFromRealEventPos(float realPos) const;

    float getEventStartTime(uint32_t index) const { return m_events[index].m_startTime; }
    float getEventDuration(uint32_t index) const { return m_events[index].m_duration; }
};
static_assert(sizeof(SyncEventTrack) == 212);

// Clamps (or, with loop, wraps) a sync position against the track. A track
// shorter than kSyncEventEpsilon seconds gives {0, 0}. True when changed.
bool updateSyncEventPlaybackPosFrame(const SyncEventTrack& track, SyncEventPos& ioPos, bool loop);

// Attribute type 17: the header and a sync event track (240 bytes, 16-aligned).
struct AttribDataSyncEventTrack : AttribData
{
    SyncEventTrack m_syncEventTrack;

    static QMP::Memory::Requirements getMemoryRequirements();
    // Start index, count, duration, reciprocal and the word after them cleared.
    static AttribData* create(AttribDataHandle& outHandle, QMP::MemoryAllocator& allocator, uint16_t refCount = 0);
    static AttribData* init(QMP::Memory::Resource& resource, uint16_t refCount);
};

} // namespace KR
