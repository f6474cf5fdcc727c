#pragma once

// Each frame's sampled events: the discrete events a playing clip crossed
// (KR::DiscreteEventsBuffer) and the duration events it is inside together
// with its curve samples (KR::SampledDurationEventsBuffer), carried by the
// sampled-events attribute (type 18). Blend and transition tasks combine
// their children's buffers with the children's weights.
//
// Both buffers are built in place (measure, then init in a memory resource);
// the events follow the header, reached through a self-relative offset so
// that a block copied whole stays valid after relocate. Capacities are
// fixed when built and every write is checked against them: events past the
// capacity are dropped and reported, never written.

#include "KR/AttribData.h"
#include "QMP/OffsetPtr.h"

#include <cstdint>

namespace KR {

struct EventTrackDefDiscrete;
struct EventTrackDefCurve;
struct EventDiscrete;

inline constexpr uint32_t kNotFound = 0xFFFFFFFFu;

// One crossed trigger event.
struct TriggeredDiscreteEvent
{
    uint32_t m_sourceTrackRuntimeID;
    uint32_t m_sourceTrackUserData;
    uint32_t m_userData;
    float m_weight;
};
static_assert(sizeof(TriggeredDiscreteEvent) == 16);

// One duration event the update is inside, or one curve sample (value = the
// sampled curve value).
struct SampledCurveEvent
{
    uint32_t m_sourceTrackRuntimeID;
    uint32_t m_sourceTrackUserData;
    uint32_t m_userData;
    float m_value;
    float m_weight;
};
static_assert(sizeof(SampledCurveEvent) == 20);

class DiscreteEventsBuffer
{
public:
    // 8 + 16 x count bytes, alignment 4.
    static QMP::Memory::Requirements getMemoryRequirements(uint32_t count);
    // Writes the header; the event bytes are taken, not cleared.
    static DiscreteEventsBuffer* init(QMP::Memory::Resource& resource, uint32_t count);
    void relocate();

    uint32_t getNumEvents() const { return m_numEvents; }
    TriggeredDiscreteEvent* getEvents() const { return m_events.get(); }
    TriggeredDiscreteEvent& getEvent(uint32_t index) const { return m_events[index]; }

    // Events 0..nA-1 are a's with weight x clamp(w, 0, 1), the next nB are b's
    // with weight x clamp(1 - w, 0, 1). Events that do not fit are dropped.
    void combine(const DiscreteEventsBuffer& a, const DiscreteEventsBuffer& b, float weight);
    // Copies the source's events from `index` on; answers index + source count
    // (what a caller that sized the buffer expects next). Events past the
    // capacity are dropped with an error.
    uint32_t fillAt(uint32_t index, const DiscreteEventsBuffer& source);
    // As fillAt, each weight x clamp(factor, 0, 1).
    uint32_t fillAtWithWeight(uint32_t index, const DiscreteEventsBuffer& source, float factor);
    // Writes one event at `index`; false (and an error) when out of range.
    bool setEvent(uint32_t index, const TriggeredDiscreteEvent& event);
    // The first index at or after `start` whose user data matches, else kNotFound.
    uint32_t findEventByUserData(uint32_t start, uint32_t userData) const;

private:
    uint32_t m_numEvents;
    QMP::OffsetPtr<TriggeredDiscreteEvent> m_events;
};
static_assert(sizeof(DiscreteEventsBuffer) == 8);

class SampledDurationEventsBuffer
{
public:
    // 12 + 20 x capacity bytes, alignment 4.
    static QMP::Memory::Requirements getMemoryRequirements(uint32_t capacity);
    static SampledDurationEventsBuffer* init(QMP::Memory::Resource& resource, uint32_t capacity);
    void relocate();

    uint32_t getCapacity() const { return m_capacity; }
    uint32_t getNumEvents() const { return m_numUsed; }
    SampledCurveEvent* getEvents() const { return m_events.get(); }
    SampledCurveEvent& getEvent(uint32_t index) const { return m_events[index]; }
    void clear() { m_numUsed = 0; }

    // Appends one record; false (the record dropped, an error logged) when
    // the buffer is full.
    bool addEvent(const SampledCurveEvent& event);
    // a's events with weight x w, then b's with weight x (1 - w), unclamped;
    // the used count becomes what fitted of nA + nB.
    void combine(const SampledDurationEventsBuffer& a, const SampledDurationEventsBuffer& b, float weight);
    // Copies the source's records from `index` on and sets the used count to
    // the end of the copy; answers index + source used count.
    uint32_t fillAt(uint32_t index, const SampledDurationEventsBuffer& source);
    // As fillAt, weights x factor (unclamped).
    uint32_t fillAtWithWeight(uint32_t index, const SampledDurationEventsBuffer& source, float factor);
    uint32_t findEventByUserData(uint32_t start, uint32_t userData) const;
    // Both IDs must match; kNotFound in either argument matches anything.
    uint32_t findEventByIDs(uint32_t start, uint32_t trackUserData, uint32_t userData) const;

private:
    uint32_t m_capacity;
    QMP::OffsetPtr<SampledCurveEvent> m_events;
    uint32_t m_numUsed;
};
static_assert(sizeof(SampledDurationEventsBuffer) == 12);

// Attribute type 18: pointer at 16 to the discrete buffer at 32, pointer at 20
// to the duration buffer right after it.
struct AttribDataSampledEvents : AttribData
{
    QMP::OffsetPtr<DiscreteEventsBuffer> m_discreteBuffer;
    QMP::OffsetPtr<SampledDurationEventsBuffer> m_curveBuffer;

    static QMP::Memory::Requirements getMemoryRequirements(uint32_t numDiscreteEvents, uint32_t numCurveEvents);
    static AttribData* init(QMP::Memory::Resource& resource, uint32_t numDiscreteEvents, uint32_t numCurveEvents,
                            uint16_t refCount);
    static AttribData* create(AttribDataHandle& outHandle, QMP::MemoryAllocator& allocator,
                              uint32_t numDiscreteEvents, uint32_t numCurveEvents, uint16_t refCount = 0);
    // The requirements of a copy of an existing attribute (its two capacities).
    static QMP::Memory::Requirements getInstanceMemoryRequirements(const AttribData* attrib);
    static void relocate(AttribData* attrib);
};

// The discrete events a step crosses. Forwards (backwards false) the window
// is (position, position + step]; backwards [position - step, position); a
// step of 0 finds the events exactly at the position. The clip range
// [clipStart, clipEnd] bounds the window: with loop the part past one end
// continues from the other, without it the window stops there. Events are
// taken in track order; at most `maxEvents` pointers are written. Answers
// how many were written.
// `fromStart`: the step is the clip's first, from where it started, and for
// a clip that plays once an event at `position` itself is crossed by it
// (otherwise the step begins just past `position`, where the previous step
// ended; a loop meets its start's mark on each wrap).
uint32_t sampleDiscreteEventTrack(const EventTrackDefDiscrete* track, float position, bool backwards, float step,
                                  bool loop, const EventDiscrete** outEvents, uint32_t maxEvents, float clipStart,
                                  float clipEnd, bool fromStart = false);

// Appends one curve sample at `position` to `outBuffer`: the track's user
// data, the user data of the first key at or after the position (the last
// key when none), the value interpolated between the keys around it (the
// curve is taken as 0 at positions 0 and 1 outside its keys), weight 1.
// A track without keys yields a sample of value 0 with user data 0. Answers
// 1, or 0 when the buffer was full.
uint32_t sampleCurveEventTrack(SampledDurationEventsBuffer& outBuffer, const EventTrackDefCurve* track,
                               float position, uint32_t sourceRuntimeID);

} // namespace KR
