/*
 * Builds the two sampled-event buffers and the attribute that holds them, fills and blends them,
 * and samples event tracks. A caller measures first, then inits in a memory resource or creates
 * through an allocator; a block copied elsewhere goes through relocate before its events are read.
 * sampleDiscreteEventTrack hands back pointers into the track, for the caller to turn into
 * records, while sampleCurveEventTrack appends its record itself. The buffers differ in one way
 * that matters throughout: the discrete one has a fixed event count, the duration one a capacity
 * and a separate used count.
 */
#include "KR/SampledEventsBuffers.h"

#include "KR/AttribDataTypes.h"
#include "KR/EventTrack.h"
#include "QMP/Log.h"

#include <algorithm>

namespace KR {

namespace {

float clampFactor01(float value)
{
    // NaN weights count as 0.
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

// Only logs: by the time it runs the callers have already left the events unwritten. Both buffers
// share it, with `what` naming the buffer.
void reportDropped(const char* what, uint32_t dropped, uint32_t capacity)
{
    QMP::getLog().outputError("%s: %u events dropped, the buffer holds %u.\n", what, dropped, capacity);
}

} // namespace

// ---------------------------------------------------------------------------
// DiscreteEventsBuffer

QMP::Memory::Requirements DiscreteEventsBuffer::getMemoryRequirements(uint32_t count)
{
    return {static_cast<uint32_t>(sizeof(DiscreteEventsBuffer) + sizeof(TriggeredDiscreteEvent) * count), 4};
}

DiscreteEventsBuffer* DiscreteEventsBuffer::init(QMP::Memory::Resource& resource, uint32_t count)
{
    resource.align(4);
    // Header and events are taken one after the other from the same resource. The 8-byte header is
    // a multiple of 4, so no padding comes between them, and relocate depends on that.
    auto* buffer = static_cast<DiscreteEventsBuffer*>(resource.alignAndIncrement(sizeof(DiscreteEventsBuffer), 4));
    // The count is final from here on and there is no used count, so readers treat every slot as
    // an event. Whoever builds the buffer must fill all the slots, or a search reads whatever the
    // memory held.
    buffer->m_numEvents = count;
    buffer->m_events = count ? static_cast<TriggeredDiscreteEvent*>(
                                   resource.alignAndIncrement(sizeof(TriggeredDiscreteEvent) * count, 4))
                             : nullptr;
    return buffer;
}

// Rebuilds the pointer from the buffer's own address, so m_numEvents must already be in place. It
// has to mirror the layout init lays down.
void DiscreteEventsBuffer::relocate()
{
    m_events = m_numEvents ? reinterpret_cast<TriggeredDiscreteEvent*>(this + 1) : nullptr;
}

bool DiscreteEventsBuffer::setEvent(uint32_t index, const TriggeredDiscreteEvent& event)
{
    if (index >= m_numEvents)
    {
        reportDropped("Discrete events buffer", 1, m_numEvents);
        return false;
    }
    m_events[index] = event;
    return true;
}

// Scales a local copy of each event, so the source keeps its own weights.
uint32_t DiscreteEventsBuffer::fillAtWithWeight(uint32_t index, const DiscreteEventsBuffer& source, float factor)
{
    const float w = clampFactor01(factor);
    const uint32_t n = source.m_numEvents;
    uint32_t copied = 0;
    for (; copied < n && index + copied < m_numEvents; ++copied)
    {
        TriggeredDiscreteEvent event = source.m_events[copied];
        event.m_weight *= w;
        m_events[index + copied] = event;
    }
    // With 5 slots, index 3 and a source of 4, two events are copied, two are reported as dropped,
    // and the answer is still 7.
    if (copied < n)
        reportDropped("Discrete events buffer", n - copied, m_numEvents);
    return index + n;
}

uint32_t DiscreteEventsBuffer::fillAt(uint32_t index, const DiscreteEventsBuffer& source)
{
    const uint32_t n = source.m_numEvents;
    uint32_t copied = 0;
    for (; copied < n && index + copied < m_numEvents; ++copied)
        m_events[index + copied] = source.m_events[copied];
    if (copied < n)
        reportDropped("Discrete events buffer", n - copied, m_numEvents);
    return index + n;
}

// The weight belongs to a: at 0.25 an event of weight 1 from a ends at 0.25 and one from b at
// 0.75. This is the reverse of SyncEventTrack::blend, where the weight leans towards b. The event
// count is not changed, so the buffer should have been built for nA + nB; slots beyond that keep
// their old contents and still count.
void DiscreteEventsBuffer::combine(const DiscreteEventsBuffer& a, const DiscreteEventsBuffer& b, float weight)
{
    // `next` may lie past the last slot when a did not fit. The second fill then copies nothing
    // and reports b's events as dropped.
    const uint32_t next = fillAtWithWeight(0, a, weight);
    fillAtWithWeight(next, b, 1.0f - weight);
}

// To walk through several matches, pass the last answer plus 1. A start at or past the count gives
// kNotFound.
uint32_t DiscreteEventsBuffer::findEventByUserData(uint32_t start, uint32_t userData) const
{
    for (uint32_t i = start; i < m_numEvents; ++i)
        if (m_events[i].m_userData == userData)
            return i;
    return kNotFound;
}

// ---------------------------------------------------------------------------
// SampledDurationEventsBuffer

QMP::Memory::Requirements SampledDurationEventsBuffer::getMemoryRequirements(uint32_t capacity)
{
    return {static_cast<uint32_t>(sizeof(SampledDurationEventsBuffer) + sizeof(SampledCurveEvent) * capacity), 4};
}

SampledDurationEventsBuffer* SampledDurationEventsBuffer::init(QMP::Memory::Resource& resource, uint32_t capacity)
{
    resource.align(4);
    auto* buffer = static_cast<SampledDurationEventsBuffer*>(
        resource.alignAndIncrement(sizeof(SampledDurationEventsBuffer), 4));
    buffer->m_capacity = capacity;
    // Starting at 0 used keeps the uncleared slots out of reach of the searches, which stop at the
    // used count.
    buffer->m_numUsed = 0;
    buffer->m_events = capacity ? static_cast<SampledCurveEvent*>(
                                      resource.alignAndIncrement(sizeof(SampledCurveEvent) * capacity, 4))
                                : nullptr;
    return buffer;
}

void SampledDurationEventsBuffer::relocate()
{
    // Tests the capacity, not the used count: a buffer that is still empty needs its pointer too,
    // or the first addEvent after a move would write through null.
    m_events = m_capacity ? reinterpret_cast<SampledCurveEvent*>(this + 1) : nullptr;
}

bool SampledDurationEventsBuffer::addEvent(const SampledCurveEvent& event)
{
    // Also covers a capacity of 0, where m_events is null and must not be written.
    if (m_numUsed >= m_capacity)
    {
        reportDropped("Sampled duration events buffer", 1, m_capacity);
        return false;
    }
    m_events[m_numUsed++] = event;
    return true;
}

uint32_t SampledDurationEventsBuffer::fillAtWithWeight(uint32_t index, const SampledDurationEventsBuffer& source,
                                                       float factor)
{
    const uint32_t n = source.m_numUsed;
    uint32_t copied = 0;
    for (; copied < n && index + copied < m_capacity; ++copied)
    {
        SampledCurveEvent event = source.m_events[copied];
        event.m_weight *= factor;
        m_events[index + copied] = event;
    }
    if (copied < n)
        reportDropped("Sampled duration events buffer", n - copied, m_capacity);
    // The used count can only grow here: copying 3 events to index 2 while 7 are in use leaves it
    // at 7. The inner min bounds it by the capacity when `index` itself lies beyond the end.
    m_numUsed = std::max(m_numUsed, std::min(index + copied, m_capacity));
    return index + n;
}

uint32_t SampledDurationEventsBuffer::fillAt(uint32_t index, const SampledDurationEventsBuffer& source)
{
    return fillAtWithWeight(index, source, 1.0f);
}

void SampledDurationEventsBuffer::combine(const SampledDurationEventsBuffer& a, const SampledDurationEventsBuffer& b,
                                          float weight)
{
    // Needed because the fills never lower the used count. It also means that neither a nor b may
    // be this buffer, since its events would be gone before they were read.
    m_numUsed = 0;
    const uint32_t next = fillAtWithWeight(0, a, weight);
    fillAtWithWeight(std::min(next, m_capacity), b, 1.0f - weight);
}

uint32_t SampledDurationEventsBuffer::findEventByUserData(uint32_t start, uint32_t userData) const
{
    for (uint32_t i = start; i < m_numUsed; ++i)
        if (m_events[i].m_userData == userData)
            return i;
    return kNotFound;
}

uint32_t SampledDurationEventsBuffer::findEventByIDs(uint32_t start, uint32_t trackUserData, uint32_t userData) const
{
    for (uint32_t i = start; i < m_numUsed; ++i)
    {
        const SampledCurveEvent& e = m_events[i];
        // With both arguments at kNotFound the answer is `start` itself, as long as it is below
        // the used count. A record whose own ID equals kNotFound cannot be singled out, since that
        // value matches anything.
        if ((trackUserData == kNotFound || e.m_sourceTrackUserData == trackUserData) &&
            (userData == kNotFound || e.m_userData == userData))
            return i;
    }
    return kNotFound;
}

// ---------------------------------------------------------------------------
// AttribDataSampledEvents

QMP::Memory::Requirements AttribDataSampledEvents::getMemoryRequirements(uint32_t numDiscreteEvents,
                                                                         uint32_t numCurveEvents)
{
    // The first 32 bytes hold the attribute header and the two pointers. With one discrete and one
    // curve event the size runs 32, then 56 (+24), then 88 (+32), and is rounded up to 96.
    uint32_t size = 32;
    const QMP::Memory::Requirements d = DiscreteEventsBuffer::getMemoryRequirements(numDiscreteEvents);
    size = QMP::Memory::alignUp(size, d.alignment) + d.size;
    const QMP::Memory::Requirements c = SampledDurationEventsBuffer::getMemoryRequirements(numCurveEvents);
    size = QMP::Memory::alignUp(size, c.alignment) + c.size;
    return {QMP::Memory::alignUp(size, 16u), 16};
}

AttribData* AttribDataSampledEvents::init(QMP::Memory::Resource& resource, uint32_t numDiscreteEvents,
                                          uint32_t numCurveEvents, uint16_t refCount)
{
    const QMP::Memory::Requirements reqs = getMemoryRequirements(numDiscreteEvents, numCurveEvents);
    AttribData* attrib = initAttrib(resource, reqs, ATTRIB_TYPE_SAMPLED_EVENTS_BUFFER, refCount);
    auto* self = static_cast<AttribDataSampledEvents*>(attrib);
    // The inner resource begins at byte 32. The discrete buffer must be built first, because
    // relocate looks for the duration buffer right behind it.
    QMP::Memory::Resource inner{attrib->bytes() + 32, reqs.size - 32};
    self->m_discreteBuffer = DiscreteEventsBuffer::init(inner, numDiscreteEvents);
    self->m_curveBuffer = SampledDurationEventsBuffer::init(inner, numCurveEvents);
    return attrib;
}

AttribData* AttribDataSampledEvents::create(AttribDataHandle& outHandle, QMP::MemoryAllocator& allocator,
                                            uint32_t numDiscreteEvents, uint32_t numCurveEvents, uint16_t refCount)
{
    const QMP::Memory::Requirements reqs = getMemoryRequirements(numDiscreteEvents, numCurveEvents);
    AttribData* attrib = createAttrib(outHandle, allocator, reqs, ATTRIB_TYPE_SAMPLED_EVENTS_BUFFER, refCount);
    // Nothing has been touched yet when the allocation yields no attribute, so the null can be
    // passed straight on.
    if (!attrib)
        return nullptr;
    auto* self = static_cast<AttribDataSampledEvents*>(attrib);
    QMP::Memory::Resource inner{attrib->bytes() + 32, reqs.size - 32};
    self->m_discreteBuffer = DiscreteEventsBuffer::init(inner, numDiscreteEvents);
    self->m_curveBuffer = SampledDurationEventsBuffer::init(inner, numCurveEvents);
    return attrib;
}

QMP::Memory::Requirements AttribDataSampledEvents::getInstanceMemoryRequirements(const AttribData* attrib)
{
    const auto* self = static_cast<const AttribDataSampledEvents*>(attrib);
    // The discrete count doubles as its capacity; for the duration buffer the capacity is asked
    // for, not the used count, so a copy keeps its free room.
    return getMemoryRequirements(self->m_discreteBuffer->getNumEvents(), self->m_curveBuffer->getCapacity());
}

// Finds both buffers from the layout instead of the stored pointers. The two counts in the block
// must therefore be intact before this is called.
void AttribDataSampledEvents::relocate(AttribData* attrib)
{
    auto* self = static_cast<AttribDataSampledEvents*>(attrib);
    auto* discrete = reinterpret_cast<DiscreteEventsBuffer*>(attrib->bytes() + 32);
    discrete->relocate();
    self->m_discreteBuffer = discrete;
    // The discrete count fixes where the next buffer starts: 2 events take 8 + 32 = 40 bytes,
    // which puts the duration buffer at byte 72.
    const uint32_t discreteBytes = DiscreteEventsBuffer::getMemoryRequirements(discrete->getNumEvents()).size;
    auto* curve = reinterpret_cast<SampledDurationEventsBuffer*>(
        attrib->bytes() + QMP::Memory::alignUp(32u + discreteBytes, 4u));
    curve->relocate();
    self->m_curveBuffer = curve;
}

// ---------------------------------------------------------------------------
// Sampling

uint32_t sampleDiscreteEventTrack(const EventTrackDefDiscrete* track, float a, bool backwards, float c, bool loop,
                                  const EventDiscrete** outEvents, uint32_t maxEvents, float d, float e, bool fromStart)
{
    // Here `a` is the position, `c` the step, and `d` and `e` the start and end of the clip range.
    if (!track || track->m_numEvents == 0 || maxEvents == 0)
        return 0;
    // Up to two windows; each is [lo, hi] with open ends where stated.
    struct Window
    {
        float lo, hi;
        bool openLo, openHi;
    };
    Window windows[2];
    uint32_t numWindows = 0;
    // Only a clip played once meets a mark at its start on its first step:
    // a loop's comes round on each wrap, where the game's readers of its
    // marks (the walk's footsteps among them) have always met it.
    fromStart = fromStart && !loop;
    // A closed window of zero width, so an event matches only when its time equals the position
    // exactly.
    if (c == 0.0f)
        windows[numWindows++] = {a, a, false, false};
    else if (!backwards)
    {
        const float end = a + c;
        // Landing exactly on the end counts as reaching it: a looping clip then also gets the
        // window [d, d] and meets an event at its start in this step.
        if (end >= e)
        {
            // With a clip from 0 to 1, a position of 0.9 and a step of 0.2, the windows are (0.9,
            // 1] and, when looping, [0, 0.1]. The low end is open because the previous step
            // already took an event there.
            windows[numWindows++] = {a, e, !fromStart, false};
            if (loop)
                windows[numWindows++] = {d, d + (end - e), false, false};
        }
        else
            windows[numWindows++] = {a, end, !fromStart, false};
    }
    else
    {
        // The mirror image: from 0.1 back by 0.2 the windows are [0, 0.1) and, when looping, [0.9,
        // 1].
        const float begin = a - c;
        if (begin <= d)
        {
            windows[numWindows++] = {d, a, false, !fromStart};
            if (loop)
                windows[numWindows++] = {e - (d - begin), e, false, false};
        }
        else
            windows[numWindows++] = {begin, a, false, !fromStart};
    }

    const EventDiscrete* events = track->getEvents();
    uint32_t found = 0;
    // Results follow the order of the track, not of crossing: after a wrap, an event at 0.05
    // stored first comes before one at 0.95. Once maxEvents is reached the rest are left out
    // without a report.
    for (uint32_t i = 0; i < track->m_numEvents && found < maxEvents; ++i)
    {
        const float t = events[i].m_startTime;
        for (uint32_t w = 0; w < numWindows; ++w)
        {
            const Window& win = windows[w];
            const bool aboveLo = win.openLo ? t > win.lo : t >= win.lo;
            const bool belowHi = win.openHi ? t < win.hi : t <= win.hi;
            if (aboveLo && belowHi)
            {
                // The pointers lead into the track's own events, so they last only as long as the
                // track. The break keeps an event that lies in both windows from being returned
                // twice.
                outEvents[found++] = &events[i];
                break;
            }
        }
    }
    return found;
}

uint32_t sampleCurveEventTrack(SampledDurationEventsBuffer& outBuffer, const EventTrackDefCurve* track, float x,
                               uint32_t sourceRuntimeID)
{
    // These defaults are what a null track or one without keys sends: value 0, weight 1.
    SampledCurveEvent sample{sourceRuntimeID, track ? track->m_userData : 0u, 0u, 0.0f, 1.0f};
    const uint32_t count = track ? track->m_numEvents : 0;
    if (count > 0)
    {
        const EventCurve* keys = track->getEvents();
        uint32_t next = 0;
        // Relies on keys in ascending position. `next` ends equal to `count` when x is past the
        // last key, hence the clamp to the last key below.
        while (next < count && keys[next].m_position < x)
            ++next;
        sample.m_userData = keys[next < count ? next : count - 1].m_userData;
        float loPos = 0.0f, loValue = 0.0f;
        // x beyond the first key means the loop advanced at least once, so next - 1 is a valid
        // index. Otherwise the left point stays at position 0, value 0.
        if (x > keys[0].m_position)
        {
            loPos = keys[next - 1].m_position;
            loValue = keys[next - 1].m_value;
        }
        // Past the last key the curve falls to 0 at position 1. A single key of value 2 at 0.5,
        // sampled at 0.75, gives 2 + (0 - 2) * 0.25 / 0.5 = 1.
        float hiPos = 1.0f, hiValue = 0.0f;
        if (next < count)
        {
            hiPos = keys[next].m_position;
            hiValue = keys[next].m_value;
        }
        // Avoids a division by zero, for instance with a first key at position 0 sampled at 0,
        // where the key's own value is taken.
        if (hiPos == loPos)
            sample.m_value = hiValue;
        else
            sample.m_value = loValue + (hiValue - loValue) * (x - loPos) / (hiPos - loPos);
    }
    return outBuffer.addEvent(sample) ? 1u : 0u;
}

} // namespace KR
