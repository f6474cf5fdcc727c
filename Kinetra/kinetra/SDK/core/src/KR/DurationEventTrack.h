#pragma once

// Duration events at run time: a clip's authored intervals expressed in the
// sync event space of its sync event track, so that tracks of different clips
// can be resampled to one event count and blended phase by phase.
//
// All positions (start, middle) are real sync positions relative to the
// track's start event, in [0, sync event count); lengths are in sync events.
// The tracks of one node live in a KR::DurationEventTrackSet that shares one
// pool of events. Events are only ever appended to the pool; each track links
// its events through the pool in ascending order of start (ties keep their
// insertion order). Every addition is checked against the pool's capacity:
// an event that does not fit is dropped, reported, and the operation answers
// false.
//
// The set's own pointers are self-relative offsets; each track record holds a
// native pointer to its pool, because intermediate tracks of a blend live
// outside the set's block. Track records are therefore 32 bytes on this
// platform (the pointer first, as in the stored field order) and the set is
// 8-aligned. A set copied whole is valid again after relocate.

#include "KR/AttribData.h"
#include "QMP/OffsetPtr.h"

#include <cstdint>

namespace KR {

struct EventTrackDefDuration;
struct SyncEventTrack;
class SampledDurationEventsBuffer;

struct EventDuration
{
    uint32_t m_userData;
    float m_startTime; // sync events
    float m_midTime;   // start + length / 2, wrapped into [0, sync event count)
    float m_duration;  // sync events
    float m_weight;
    uint8_t m_matched;
    int32_t m_next; // pool index of the next event of the track, -1 at the end

    // Blends a towards b by `weight` on a cycle of `syncEventCount` events: the
    // middle moves the shorter way round; length and weight interpolate.
    // Below 0.0001 the result is a's timing, above 0.9999 b's. The user data is
    // not written.
    static void blend(EventDuration& out, const EventDuration& a, const EventDuration& b, float syncEventCount,
                      float weight);
    // 1 when `position` lies in the event (cyclically with loop), writing the
    // part of the event still ahead: 1 at its start, 0.5 at its middle, 0 at
    // its end. Otherwise 0, writing 0. A zero-length event at its position
    // answers 1 with fraction 1.
    uint32_t getRemainingFraction(float position, float syncEventCount, float& outFraction, bool loop) const;
};
static_assert(sizeof(EventDuration) == 28);

struct EventDurationPool
{
    uint32_t m_capacity;
    uint32_t m_numUsed;
    QMP::OffsetPtr<EventDuration> m_events;

    EventDuration& get(int32_t index) const { return m_events[static_cast<uint32_t>(index)]; }
    // Appends a copy (next -1); -1 and an error when full.
    int32_t append(const EventDuration& event);
};
static_assert(sizeof(EventDurationPool) == 12);

class EventTrackDuration
{
public:
    // An empty track of `pool` with unknown IDs (0xFFFFFFFF).
    void init(EventDurationPool* pool);

    uint32_t getNumEvents() const { return m_numEvents; }
    uint32_t getRuntimeID() const { return m_runtimeID; }
    uint32_t getUserData() const { return m_userData; }
    uint32_t getNumSyncEvents() const { return m_numSyncEvents; }
    void setIDs(uint32_t runtimeID, uint32_t userData, uint32_t numSyncEvents)
    {
        m_runtimeID = runtimeID;
        m_userData = userData;
        m_numSyncEvents = numSyncEvents;
    }
    void setUserData(uint32_t userData) { m_userData = userData; }
    EventDurationPool* getPool() const { return m_pool; }
    // Re-points the track at its pool after the set's block moved.
    void setPool(EventDurationPool* pool) { m_pool = pool; }
    int32_t getFirst() const { return m_first; }
    EventDuration* getEvent(int32_t index) const { return index < 0 ? nullptr : &m_pool->get(index); }
    EventDuration* first() const { return getEvent(m_first); }
    EventDuration* next(const EventDuration* event) const { return getEvent(event->m_next); }

    // Appends a copy of the event to the pool and links it in by start.
    bool copyAndAddSorted(const EventDuration& event);
    // Copies IDs and sync event count and appends the source's events in order.
    bool copy(const EventTrackDuration& source);
    // Converts the clip track's events inside the clip window [clipStart,
    // clipStart + clipLength] into the sync event space of `syncTrack`.
    bool initFromSource(float clipStart, float clipLength, bool loop, const EventTrackDefDuration* source,
                        const SyncEventTrack& syncTrack, bool reverse);
    // Fills this (empty) track with the source's pattern repeated to
    // `targetSyncEvents` events, shifted back by `eventOffset`. Answers 1, or 0
    // when the source is empty (or the pool ran out).
    uint32_t resample(const EventTrackDuration& source, uint32_t targetSyncEvents, bool loop, int32_t eventOffset);
    // Blends tracks a and b into this (empty) track; see the matching modes in
    // the source. Intermediate resampled tracks use this track's pool.
    bool blend(EventTrackDuration& a, EventTrackDuration& b, float weight, float threshold, uint32_t matchingMode,
               bool matchedOnly, uint32_t blendKind, bool loop, float tolerance, int32_t eventOffsetB);
    // Appends one record per event the update (previous to current real sync
    // position) passed or is inside.
    void sample(SampledDurationEventsBuffer& outBuffer, float currentPos, float previousPos,
                const SyncEventTrack& syncTrack, bool loop) const;

private:
    EventDurationPool* m_pool;
    uint32_t m_numEvents;
    uint32_t m_runtimeID;
    uint32_t m_userData;
    uint32_t m_numSyncEvents;
    int32_t m_first;
    int32_t m_last;
};
static_assert(sizeof(EventTrackDuration) == 32);

class DurationEventTrackSet
{
public:
    // 16 + 32 t + 12 + 28 e bytes, alignment 8.
    static QMP::Memory::Requirements getMemoryRequirements(uint32_t numTracks, uint32_t numEvents);
    static DurationEventTrackSet* init(QMP::Memory::Resource& resource, uint32_t numTracks, uint32_t numEvents);
    // The block comes from the allocator; null when it has nothing left.
    static DurationEventTrackSet* create(QMP::MemoryAllocator& allocator, uint32_t numTracks, uint32_t numEvents);
    void relocate();

    // The sum of the tracks' event counts (what a copy needs).
    uint32_t getNumUsedEvents() const;
    // A copy sized for the source's used events; its pool capacity ends equal
    // to its used count.
    static DurationEventTrackSet* initCopy(const DurationEventTrackSet& source, QMP::Memory::Resource& resource);
    // Converts each source track; false when a track did not fit.
    bool initFromSources(float clipStart, float clipLength, bool loop, uint32_t numTracks,
                         const EventTrackDefDuration* const* sources, const SyncEventTrack& syncTrack, bool reverse);

    // The tracks and events a blend of a and b to `targetSyncEvents` needs.
    static void getBlendPoolSize(const DurationEventTrackSet& a, const DurationEventTrackSet& b,
                                 uint32_t targetSyncEvents, uint32_t& outTracks, uint32_t& outEvents);
    // Pairs tracks by runtime ID and user data and blends each pair; unpaired
    // tracks are resampled alone. False when something did not fit.
    bool blend(DurationEventTrackSet& a, DurationEventTrackSet& b, const SyncEventTrack& targetTrack, float weight,
               float threshold, uint32_t matchingMode, bool matchedOnly, uint32_t blendKind, bool loop,
               float tolerance, int32_t eventOffsetB);
    // Samples every track in use between the two fractions.
    void sample(SampledDurationEventsBuffer& outBuffer, float currentFraction, float previousFraction,
                const SyncEventTrack& syncTrack, bool loop) const;

    uint32_t getNumTracks() const { return m_numTracks; }
    uint32_t getTrackCapacity() const { return m_trackCapacity; }
    EventTrackDuration* getTrack(uint32_t index) const { return &m_tracks[index]; }
    EventDurationPool* getPool() const { return m_pool.get(); }
    // Takes the next free track (initialised empty); null and an error when
    // all are in use.
    EventTrackDuration* addTrack();

private:
    void initHeader(uint8_t* base, uint32_t numTracks, uint32_t numEvents);

    uint32_t m_numTracks;
    QMP::OffsetPtr<EventTrackDuration> m_tracks;
    uint32_t m_trackCapacity;
    QMP::OffsetPtr<EventDurationPool> m_pool;
};
static_assert(sizeof(DurationEventTrackSet) == 16);

// Attribute type 19: pointer at 16 to the set at 32.
struct AttribDataDurationEventTrackSet : AttribData
{
    QMP::OffsetPtr<DurationEventTrackSet> m_durationEventTrackSet;

    static QMP::Memory::Requirements getMemoryRequirements(uint32_t numTracks, uint32_t numEvents);
    static AttribData* create(AttribDataHandle& outHandle, QMP::MemoryAllocator& allocator, uint32_t numTracks,
                              uint32_t numEvents, uint16_t refCount = 0);
    static AttribData* init(QMP::Memory::Resource& resource, uint32_t numTracks, uint32_t numEvents,
                            uint16_t refCount);
    // What a copy of an existing set needs (its used events).
    static QMP::Memory::Requirements getInstanceMemoryRequirements(const AttribData* attrib);
    static AttribData* initCopy(QMP::Memory::Resource& resource, const AttribData* source, uint16_t refCount);
    static void relocate(AttribData* attrib);
};

} // namespace KR
