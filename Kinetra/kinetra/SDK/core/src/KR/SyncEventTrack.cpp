/*
 * Divides a clip, measured as a fraction from 0 to 1, into consecutive sync events and converts
 * between such fractions and positions given as an event index plus a fraction within it. A track
 * is filled from discrete events, copied, or blended from two others, and then queried. Two index
 * bases are in use: event positions count from the track's event 0, sync positions from
 * m_startEventIndex, and mixing them lands in the wrong event. A "real" position packs index and
 * fraction into one float. The closing functions wrap the track in an attribute.
 */
#include "KR/SyncEventTrack.h"

#include "KR/AttribDataTypes.h"
#include "KR/EventTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KR {

namespace {

// Subtracts 1 while the value is above 1. Values far above 1 are brought down
// in one step; a value that is not finite gives 0, so corrupt input cannot
// spin the loop.
float reduceWhileAboveOne(float x)
{
    if (!std::isfinite(x))
        return 0.0f;
    // 100.25 loses 99 here and becomes 1.25, and the loop brings it to 0.25.
    if (x > 64.0f)
        x -= std::floor(x) - 1.0f;
    // Exactly 1 is left alone, so the end of an event stays its end instead of turning into its
    // start.
    while (x > 1.0f)
        x -= 1.0f;
    return x;
}

// The remainder takes the sign of the index: -1 with 4 events gives -1, then 3. The count must not
// be 0.
uint32_t wrapIndex(int64_t index, uint32_t count)
{
    const int64_t n = count;
    int64_t r = index % n;
    if (r < 0)
        r += n;
    return static_cast<uint32_t>(r);
}

} // namespace

void SyncEventTrack::initFromDiscreteEvents(float clipStart, float clipRange, uint32_t firstEventIndex,
                                            const EventTrackDefDiscrete* source, bool loop, int32_t startEventIndex,
                                            float durationSeconds, bool reverseTrack)
{
    uint32_t count = 0;
    // A range near zero would blow up the division below. Such a clip, like one without a source,
    // gets a single event over its whole length.
    if (clipRange > kSyncEventEpsilon && source && firstEventIndex < source->m_numEvents)
    {
        const EventDiscrete* events = source->getEvents();
        const float end = clipStart + clipRange;
        for (uint32_t i = firstEventIndex; i < source->m_numEvents; ++i)
        {
            const float t = events[i].m_startTime;
            // Marks on either end of the range count. Those beyond kMaxSyncEvents are skipped
            // silently. The durations below are differences of neighbours, so the marks must come
            // in ascending time.
            if (clipStart <= t && t <= end && count < kMaxSyncEvents)
            {
                // With a clip start of 2 and a range of 4, a mark at 3 becomes 0.25.
                m_events[count].m_startTime = (t - clipStart) / clipRange;
                ++count;
            }
        }
    }
    // A looping track's stretch before its first event belongs to its last
    // (it wraps round to it). A clip that plays once has no last event before
    // its start: that stretch is an event of its own, or a time there would
    // read as a place near its end, and the clip would start there.
    if (!loop && count > 0 && m_events[0].m_startTime > kSyncEventEpsilon)
    {
        // Marks at 0.25 and 0.75 become events at 0, 0.25 and 0.75. When the array is already
        // full, the last mark gives way to the new first event.
        count = std::min(count + 1, kMaxSyncEvents);
        // Runs from the back so that a start is read before it is overwritten. Only start times
        // move; durations and user data are set afterwards.
        for (uint32_t k = count - 1; k > 0; --k)
            m_events[k].m_startTime = m_events[k - 1].m_startTime;
        m_events[0].m_startTime = 0.0f;
    }
    if (count > 0)
    {
        for (uint32_t k = 0; k + 1 < count; ++k)
        {
            m_events[k].m_duration = m_events[k + 1].m_startTime - m_events[k].m_startTime;
            m_events[k].m_userData = 0;
        }
    }
    else
    {
        count = 1;
        m_events[0].m_startTime = 0.0f;
    }
    SyncEvent& last = m_events[count - 1];
    // In a loop the last event runs on to the first one of the next round: with starts 0.25 and
    // 0.75 it lasts 1 - 0.5 = 0.5. Played once it stops at the clip's end and lasts 0.25.
    last.m_duration = loop ? 1.0f - (last.m_startTime - m_events[0].m_startTime) : 1.0f - last.m_startTime;
    last.m_userData = 0;

    m_numEvents = count;
    m_startEventIndex = wrapIndex(startEventIndex, count);
    m_duration = durationSeconds;
    m_durationReciprocal = durationSeconds > kSyncEventEpsilon ? 1.0f / durationSeconds : 0.0f;
    // Has to come last, as reversing works on the finished durations.
    if (reverseTrack)
        reverse(loop);
}

void SyncEventTrack::reverse(bool loop)
{
    const uint32_t count = m_numEvents;
    if (count == 0 || count > kMaxSyncEvents)
        return;
    // The mirrored writes would overwrite entries still to be read, so they work from a copy.
    SyncEvent old[kMaxSyncEvents];
    std::memcpy(old, m_events, sizeof(SyncEvent) * count);

    // Here the last event wraps round the clip's end. Starts 0.2, 0.5, 0.6 with durations 0.3,
    // 0.1, 0.6 become starts 0.4, 0.5, 0.8 with durations 0.1, 0.3, 0.6. User data stays with its
    // mark, while the duration is that of the stretch which used to lead up to the mark.
    if (loop && old[0].m_startTime > 0.0f)
    {
        m_events[0].m_startTime = 1.0f - old[count - 1].m_startTime;
        m_events[0].m_userData = old[count - 1].m_userData;
        for (uint32_t k = 0; k + 1 < count; ++k)
        {
            m_events[k].m_duration = old[count - 2 - k].m_duration;
            m_events[k + 1].m_userData = old[count - 2 - k].m_userData;
        }
        m_events[count - 1].m_duration = old[count - 1].m_duration;
        for (uint32_t k = 1; k < count; ++k)
            m_events[k].m_startTime = m_events[k - 1].m_startTime + m_events[k - 1].m_duration;
    }
    else
    {
        // Without a wrap the stretches are simply laid out in reverse from 0, taking their user
        // data along: durations 0.25 and 0.75 become 0.75 and 0.25, starting at 0 and 0.75.
        float start = 0.0f;
        for (uint32_t k = 0; k < count; ++k)
        {
            m_events[k].m_duration = old[count - 1 - k].m_duration;
            m_events[k].m_userData = old[count - 1 - k].m_userData;
            m_events[k].m_startTime = start;
            start += m_events[k].m_duration;
        }
    }
}

// Weight 0 gives a's timing, 1 gives b's. Events are paired from the start event of either track,
// b's moved on by eventOffsetB, and the shorter track is repeated until it has as many events as
// the longer.
void SyncEventTrack::blend(const SyncEventTrack& a, const SyncEventTrack& b, float weight, uint32_t eventOffsetB)
{
    const uint32_t nA = std::min(a.m_numEvents, kMaxSyncEvents);
    const uint32_t nB = std::min(b.m_numEvents, kMaxSyncEvents);
    const uint32_t n = std::max(nA, nB);
    if (nA == 0 || nB == 0)
    {
        // Nothing to pair: the one non-empty track (or nothing) stands.
        const SyncEventTrack& only = nA ? a : b;
        if (this != &only)
            copy(only);
        return;
    }
    const float fA = static_cast<float>(nA);
    const float fB = static_cast<float>(nB);
    // Lengths and durations are worked out in locals before any member is written, so this track
    // may itself be a or b.
    float lengths[kMaxSyncEvents];
    for (uint32_t i = 0; i < n; ++i)
    {
        const float lA = a.m_events[(a.m_startEventIndex + i) % nA].m_duration;
        const float lB = b.m_events[(b.m_startEventIndex + eventOffsetB + i) % nB].m_duration;
        // The repeated track's lengths are scaled to the larger count: with 4 events in a and 2 in
        // b, a length of 0.5 in b counts as 0.25.
        if (nA >= nB)
            lengths[i] = lA + weight * (lB * fB / fA - lA);
        else
            lengths[i] = lA * fA / fB + weight * (lB - lA * fA / fB);
    }
    // A track of 2 events lasting 1 second has to play twice to cover 4 events, so it enters the
    // mix as 2 seconds.
    const float durationA = a.m_duration * static_cast<float>(n) / fA;
    const float durationB = b.m_duration * static_cast<float>(n) / fB;

    float total = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        m_events[i].m_startTime = total;
        m_events[i].m_duration = lengths[i];
        total += lengths[i];
    }
    if (total > 0.0f)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            m_events[i].m_startTime /= total;
            m_events[i].m_duration /= total;
        }
    }
    SyncEvent& last = m_events[n - 1];
    if (last.m_startTime > 1.0f)
        last.m_startTime = 1.0f;
    // Closes the track at exactly 1 whatever rounding the sums and divisions left behind.
    last.m_duration = std::max(0.0f, 1.0f - last.m_startTime);

    m_numEvents = n;
    m_duration = durationA + weight * (durationB - durationA);
    m_durationReciprocal = m_duration > kSyncEventEpsilon ? 1.0f / m_duration : 0.0f;
}

void SyncEventTrack::copy(const SyncEventTrack& source)
{
    m_numEvents = std::min(source.m_numEvents, kMaxSyncEvents);
    for (uint32_t i = 0; i < m_numEvents; ++i)
    {
        m_events[i].m_startTime = source.m_events[i].m_startTime;
        m_events[i].m_duration = source.m_events[i].m_duration;
    }
    m_startEventIndex = source.m_startEventIndex;
    m_duration = source.m_duration;
    m_durationReciprocal = source.m_durationReciprocal;
}

// The position counts in events, so 2.5 is halfway through the third. True means the end was
// reached: a loop wraps, a clip played once is held at the event count and answers true again on
// later calls.
bool SyncEventTrack::wrapPlaybackTime(float& ioRealPos, bool loop) const
{
    if (m_duration < kSyncEventEpsilon)
    {
        ioRealPos = 0.0f;
        return false;
    }
    const float c = static_cast<float>(m_numEvents);
    if (ioRealPos < c)
        return false;
    // A position that is not finite goes to the other branch even in a loop, because subtracting
    // would never bring it down.
    if (loop && c > 0.0f && std::isfinite(ioRealPos))
    {
        // Large values are reduced in one go; the loop below handles the few rounds left
        // otherwise.
        if (ioRealPos >= 64.0f * c)
            ioRealPos = std::fmod(ioRealPos, c);
        while (ioRealPos >= c)
            ioRealPos -= c;
    }
    else
        ioRealPos = c;
    return true;
}

// The same rule for an index and fraction pair. Index 5 of 4 events becomes 1 with its fraction
// kept when looping, or the end of event 3 when not.
bool updateSyncEventPlaybackPosFrame(const SyncEventTrack& track, SyncEventPos& ioPos, bool loop)
{
    if (track.m_duration < kSyncEventEpsilon || track.m_numEvents == 0)
    {
        ioPos.m_index = 0;
        ioPos.m_fraction = 0.0f;
        return false;
    }
    if (ioPos.m_index < track.m_numEvents)
        return false;
    if (loop)
        ioPos.m_index %= track.m_numEvents;
    else
    {
        ioPos.m_index = track.m_numEvents - 1;
        ioPos.m_fraction = 1.0f;
    }
    return true;
}

void SyncEventTrack::getEventPositionForTime(float x, SyncEventPos& outPos) const
{
    const uint32_t count = std::min(m_numEvents, kMaxSyncEvents);
    if (count == 0)
    {
        outPos = {};
        return;
    }
    const float s0 = m_events[0].m_startTime;
    // A time before the first event lies in the tail of the last one. With the first event at 0.2,
    // a last duration of 0.6 and x at 0.1, the fraction is 0.5 / 0.6, about 0.83.
    if (x < s0)
    {
        const float l = m_events[count - 1].m_duration;
        outPos.m_index = count - 1;
        outPos.m_fraction = l < kSyncEventEpsilon ? 1.0f : (l - (s0 - x)) / l;
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const SyncEvent& e = m_events[i];
        // The first match wins and the end is included, so a time on a boundary reads as fraction
        // 1 of the earlier event.
        if (x <= e.m_startTime + e.m_duration)
        {
            outPos.m_index = i;
            outPos.m_fraction = e.m_duration > kSyncEventEpsilon ? std::min((x - e.m_startTime) / e.m_duration, 1.0f)
                                                                 : 1.0f;
            return;
        }
    }
    outPos.m_index = count - 1;
    outPos.m_fraction = 1.0f;
}

SyncEventPos SyncEventTrack::syncPosFromFraction(float x) const
{
    const uint32_t count = std::min(m_numEvents, kMaxSyncEvents);
    if (count == 0)
        return {};
    // The two ends are settled before the shift. Otherwise 0 would land on the boundary with the
    // event before the start event and come out as the end of the whole cycle.
    if (x == 1.0f)
        return {count - 1, 1.0f};
    if (x == 0.0f)
        return {0, 0.0f};
    const uint32_t startIndex = m_startEventIndex % count;
    // x counts from the start event. If that event begins at 0.75, an x of 0.5 becomes 1.25 and
    // wraps to 0.25 on the track.
    x += m_events[startIndex].m_startTime;
    if (x > 1.0f)
        x -= 1.0f;

    SyncEventPos pos{count - 1, 1.0f};
    const float s0 = m_events[0].m_startTime;
    const SyncEvent& last = m_events[count - 1];
    if (x < s0)
    {
        // Only a last event that really reaches round to the first covers this stretch. With
        // starts 0.25 and 0.75 and a last duration of 0.5, 0.5 - 0.25 equals 1 - 0.75. For a track
        // that does not wrap, the position is the last event's end.
        const bool wrapsExactly = std::fabs(last.m_duration - s0 - (1.0f - last.m_startTime)) < kSyncEventEpsilon;
        pos.m_fraction = wrapsExactly && last.m_duration > 0.0f ? (last.m_duration - (s0 - x)) / last.m_duration : 1.0f;
    }
    else
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const SyncEvent& e = m_events[i];
            if (x <= e.m_startTime + e.m_duration)
            {
                pos.m_index = i;
                pos.m_fraction = e.m_duration < kSyncEventEpsilon
                                     ? 1.0f
                                     : reduceWhileAboveOne((x - e.m_startTime) / e.m_duration);
                break;
            }
        }
    }
    // Turns the track's index into one counted from the start event: index 0 with start event 2 of
    // 3 becomes 1.
    pos.m_index = pos.m_index >= startIndex ? pos.m_index - startIndex : pos.m_index + count - startIndex;
    return pos;
}

float SyncEventTrack::realSyncPosFromFraction(float fraction) const
{
    const SyncEventPos pos = syncPosFromFraction(fraction);
    return static_cast<float>(pos.m_index) + pos.m_fraction;
}

// Unlike realSyncPosFromFraction, x is a plain fraction of the track and is not shifted by the
// start event; only the resulting index is counted from there.
float SyncEventTrack::realSyncPosFromTrackFraction(float x) const
{
    const uint32_t count = std::min(m_numEvents, kMaxSyncEvents);
    if (count == 0)
        return 0.0f;
    uint32_t index = count - 1;
    float fraction = 1.0f;
    const float s0 = m_events[0].m_startTime;
    if (x < s0)
    {
        const float l = m_events[count - 1].m_duration;
        fraction = l < kSyncEventEpsilon ? 1.0f : (l - (s0 - x)) / l;
    }
    else
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const SyncEvent& e = m_events[i];
            if (x <= e.m_startTime + e.m_duration)
            {
                index = i;
                fraction = e.m_duration > kSyncEventEpsilon ? reduceWhileAboveOne((x - e.m_startTime) / e.m_duration)
                                                            : 1.0f;
                break;
            }
        }
    }
    const uint32_t startIndex = m_startEventIndex % count;
    const uint32_t relative = index >= startIndex ? index - startIndex : index + count - startIndex;
    return fraction + static_cast<float>(relative);
}

float SyncEventTrack::fractionFromEventIndex(uint32_t index, float fraction) const
{
    const uint32_t count = std::min(m_numEvents, kMaxSyncEvents);
    if (count == 0)
        return 0.0f;
    const SyncEvent& e = m_events[index % count];
    // Brings a wrapped event back into the clip: start 0.75, duration 0.5 and fraction 0.75 give
    // 1.125, then 0.125.
    return reduceWhileAboveOne(fraction * e.m_duration + e.m_startTime);
}

float SyncEventTrack::fractionFromEventPos(const SyncEventPos& pos) const
{
    return fractionFromEventIndex(pos.m_index, pos.m_fraction);
}

float SyncEventTrack::fractionFromRealEventPos(float realPos) const
{
    // Negative, NaN and infinite values become 0 first, because converting them to an unsigned
    // index is undefined.
    if (!(realPos >= 0.0f) || !std::isfinite(realPos))
        realPos = 0.0f;
    const float whole = std::floor(realPos);
    return fractionFromEventIndex(static_cast<uint32_t>(whole), realPos - whole);
}

float SyncEventTrack::fractionFromSyncPos(const SyncEventPos& pos) const
{
    const uint32_t count = std::min(m_numEvents, kMaxSyncEvents);
    if (count == 0)
        return 0.0f;
    // Added in 64 bits so that a large index cannot overflow before the modulo.
    const uint32_t e = static_cast<uint32_t>((static_cast<uint64_t>(m_startEventIndex) + pos.m_index) % count);
    return fractionFromEventIndex(e, pos.m_fraction);
}

float SyncEventTrack::fractionFromRealSyncPos(float realPos) const
{
    if (!(realPos >= 0.0f) || !std::isfinite(realPos))
        realPos = 0.0f;
    const float whole = std::floor(realPos);
    return fractionFromSyncPos({static_cast<uint32_t>(whole), realPos - whole});
}

// The way back from syncPosFromFraction: the result counts from the start event. With that event
// at 0.75, a track fraction of 0.125 gives -0.625, then 0.375.
float SyncEventTrack::adjustedFractionFromSyncPos(const SyncEventPos& pos) const
{
    const uint32_t count = std::min(m_numEvents, kMaxSyncEvents);
    if (count == 0)
        return 0.0f;
    float x = fractionFromSyncPos(pos) - m_events[m_startEventIndex % count].m_startTime;
    if (x < 0.0f)
        x += 1.0f;
    return x;
}

float SyncEventTrack::adjustedFractionFromRealSyncPos(float realPos) const
{
    const uint32_t count = std::min(m_numEvents, kMaxSyncEvents);
    if (count == 0)
        return 0.0f;
    float x = fractionFromRealSyncPos(realPos) - m_events[m_startEventIndex % count].m_startTime;
    if (x < 0.0f)
        x += 1.0f;
    return x;
}

QMP::Memory::Requirements AttribDataSyncEventTrack::getMemoryRequirements()
{
    return {QMP::Memory::alignUp(static_cast<uint32_t>(sizeof(AttribDataSyncEventTrack)), 16u), 16};
}

AttribData* AttribDataSyncEventTrack::create(AttribDataHandle& outHandle, QMP::MemoryAllocator& allocator,
                                             uint16_t refCount)
{
    // createAttrib clears the block: start index, count, duration, its
    // reciprocal and the last word all start at 0.
    return createAttrib(outHandle, allocator, getMemoryRequirements(), ATTRIB_TYPE_SYNC_EVENT_TRACK, refCount);
}

AttribData* AttribDataSyncEventTrack::init(QMP::Memory::Resource& resource, uint16_t refCount)
{
    return initAttrib(resource, getMemoryRequirements(), ATTRIB_TYPE_SYNC_EVENT_TRACK, refCount);
}

} // namespace KR
