/*
 * Advances a node's position on its sync event track by one frame and writes the result in the
 * forms that other tasks read. A step is driven either by time or by a parent's sync event
 * position, and both ways fill the same step structure, which the write functions then convert.
 * Real positions count from event 0 and adjusted ones from the track's start event. The adjusted
 * position written in one frame is the stored one that the next frame makes real again, so the two
 * conversions must stay inverse to each other.
 */
#include "Nodes/SyncEventPlayback.h"
#include "Nodes/WeightClamp.h"

#include <algorithm>
#include <cmath>

namespace KR {

namespace {

// A position within this much of the end of a looping track wraps to its start.
constexpr float kEndSnap = 1.0e-4f;

using taskinputs::finiteOr;

// The previous frame's position from event 0, from the stored position
// measured from the start event. A stored index past the count (the track
// has fewer events now) wraps on a looping track and stops at the end of
// the last event otherwise.
SyncEventPos realFromStored(const SyncEventPlaybackTrack& info, const SyncEventPos& adjusted, bool loop)
{
    // With 4 events and start event 3, a stored index of 2 becomes 5, which wraps to event 1.
    SyncEventPos real{adjusted.m_index + info.startIndex, finiteOr(adjusted.m_fraction, 0.0f)};
    // Wrapping is allowed even without looping while the stored index is within the count, because
    // adding the start index alone can carry it past the last event.
    updateSyncEventPlaybackPosFrame(*info.track, real, loop || adjusted.m_index < info.count);
    return real;
}

// The first frame's starting point, measured from the start event, made real.
SyncEventPos realFromStart(const SyncEventPlaybackTrack& info, SyncEventPos start, bool loop)
{
    // The limits are applied while the position still counts from the start event, and only then
    // is the start index added. The modulo needs a count above 0, which the callers check.
    updateSyncEventPlaybackPosFrame(*info.track, start, loop);
    return {(start.m_index + info.startIndex) % info.count, start.m_fraction};
}

// With 4 events, going from event 3 at 0.5 to event 1 at 0.25 gives -2 and -2.25, which wrap to 2
// events and a distance of 1.75.
SyncEventDelta deltaBetween(const SyncEventPlaybackTrack& info, const SyncEventPos& from, const SyncEventPos& to)
{
    // Signed arithmetic, since the unsigned indices would wrap round when the target lies behind.
    int64_t whole = static_cast<int64_t>(to.m_index) - static_cast<int64_t>(from.m_index);
    float distance =
        (static_cast<float>(to.m_index) + to.m_fraction) - (static_cast<float>(from.m_index) + from.m_fraction);
    if (whole < 0)
        whole += info.count;
    if (distance < 0.0f)
        distance += static_cast<float>(info.count);
    return {static_cast<uint32_t>(whole), distance};
}

// Where a time-driven node starts on its first frame, measured from the
// start event: {0, 0}, or the start position's value as a track fraction or
// as a real sync position (index and fraction in one number).
SyncEventPos startFromInit(const SyncEventPlaybackTrack& info, const AttribDataPlaybackPosInit* init)
{
    if (!init)
        return {};
    const float value = std::max(finiteOr(init->m_startValue, 0.0f), 0.0f);
    if (init->m_startValueIsFraction)
        return info.track->syncPosFromFraction(std::min(value, 1.0f));
    // Bounded so that the conversion to an integer below stays in range; 2.75 becomes event 2 at
    // 0.75.
    const float bounded = std::min(value, 65535.0f);
    const float whole = std::floor(bounded);
    return {static_cast<uint32_t>(whole), bounded - whole};
}

// The update of an absolute time: the value is where the node is now.
SyncEventPlaybackStep setByTime(const SyncEventPlaybackTrack& info, float value, bool valueIsFraction, bool loop)
{
    // On a looping track of 2 seconds, 2.5 seconds is 1.25 tracks and so 0.25; without looping it
    // stops at 1. A value of exactly 1 is kept as the end in both cases.
    float v = finiteOr(value, 0.0f);
    if (!valueIsFraction)
        v *= info.reciprocal;
    if (v < 0.0f)
        v = 0.0f;
    float t = std::min(v, 1.0f);
    if (v > 1.0f && loop)
        t = std::fmod(v, 1.0f);
    // The value counts from the start event, so the start fraction is added: 0.25 with a start at
    // 0.9 gives 0.15.
    float r = t + info.startFraction;
    if (r > 1.0f)
        r -= 1.0f;
    SyncEventPlaybackStep step;
    info.track->getEventPositionForTime(r, step.ownReal);
    // Both ends are equal because a jump covers no distance.
    step.previousReal = step.currentReal = r;
    step.setWithAbsolute = true;
    return step;
}

} // namespace

// Keeps a pointer into the attribute, which must outlive the result. An empty track gets start
// index and start fraction 0, and the step functions return a default step for it.
SyncEventPlaybackTrack SyncEventPlaybackTrack::from(const AttribDataSyncEventTrack& attrib)
{
    SyncEventPlaybackTrack info;
    const SyncEventTrack& t = attrib.m_syncEventTrack;
    info.track = &t;
    info.count = std::min(t.m_numEvents, kMaxSyncEvents);
    info.startIndex = info.count ? t.m_startEventIndex % info.count : 0;
    info.duration = std::max(finiteOr(t.m_duration, 0.0f), 0.0f);
    info.reciprocal = std::max(finiteOr(t.m_durationReciprocal, 0.0f), 0.0f);
    info.startFraction = info.count ? finiteOr(t.m_events[info.startIndex].m_startTime, 0.0f) : 0.0f;
    return info;
}

// With the start event at 0.25, a fraction of 0.1 lies 0.85 past it.
float SyncEventPlaybackTrack::adjustedFraction(float fraction) const
{
    float g = fraction - startFraction;
    if (g < 0.0f)
        g += 1.0f;
    return g < 0.0f ? 0.0f : g;
}

// Expects a real index below the count. With 4 events and start event 3, real event 1 is adjusted
// event 2.
SyncEventPos SyncEventPlaybackTrack::adjustedFromReal(const SyncEventPos& real) const
{
    const uint32_t index = real.m_index >= startIndex ? real.m_index - startIndex : real.m_index + count - startIndex;
    return {index, real.m_fraction};
}

// A null stored position marks the first frame, and only then does the init value count. An
// absolute update ignores both.
SyncEventPlaybackStep stepSyncEventPlaybackByTime(const SyncEventPlaybackTrack& info,
                                                  const AttribDataUpdatePlaybackPos& update,
                                                  const AttribDataUpdateSyncEventPlaybackPos* stored,
                                                  const AttribDataPlaybackPosInit* init, bool loop)
{
    if (info.count == 0)
        return {};
    if (update.m_isAbsolute)
        return setByTime(info, update.m_value, update.m_isFraction != 0, loop);

    const SyncEventPos previous =
        stored ? realFromStored(info, stored->m_adjustedPos, loop) : realFromStart(info, startFromInit(info, init), loop);

    SyncEventPlaybackStep step;
    step.fromStart = stored == nullptr;
    step.previousReal = info.track->fractionFromEventPos(previous);
    float delta = finiteOr(update.m_value, 0.0f);
    if (!update.m_isFraction)
        delta *= info.reciprocal;
    step.fractionDelta = delta;
    float c = step.previousReal + delta;
    // From 0.9 with a delta of 0.25, a looping track lands on 0.15 and keeps the delta, while a
    // track that does not loop stops at 1 with the delta cut to 0.1.
    if (c + kEndSnap >= 1.0f)
    {
        if (loop)
            c = c >= 1.0f ? std::fmod(c, 1.0f) : 0.0f; // within kEndSnap of the end wraps to the start
        else
        {
            c = 1.0f;
            // The children's update time is made from this delta, so it must shrink to the part
            // really travelled.
            step.fractionDelta = 1.0f - step.previousReal;
        }
    }
    else if (c < 0.0f)
    {
        // Stepping back past the start: wrap to the end, or stop at the start.
        if (loop)
            c -= std::floor(c);
        else
        {
            c = 0.0f;
            // Cut in the same way as at the end, but negative.
            step.fractionDelta = -step.previousReal;
        }
    }
    step.currentReal = c;
    info.track->getEventPositionForTime(c, step.ownReal);
    // Measured in events between the two real positions, so it must follow the lookup of the new
    // one.
    step.ownDelta = deltaBetween(info, previous, step.ownReal);
    return step;
}

// The node crosses as many events as the parent and takes over the parent's fraction within the
// event, whatever the lengths of its own events.
SyncEventPlaybackStep stepSyncEventPlaybackBySyncEventPos(const SyncEventPlaybackTrack& info,
                                                          const AttribDataUpdateSyncEventPlaybackPos& parent,
                                                          const AttribDataUpdateSyncEventPlaybackPos* stored,
                                                          bool loop)
{
    if (info.count == 0)
        return {};
    const float parentFraction = finiteOr(parent.m_realPos.m_fraction, 0.0f);
    if (parent.m_isAbsolute)
    {
        // Uses the parent's position counted from its start event, so the start events of both
        // tracks line up.
        const SyncEventPos& at = parent.m_adjustedPos;
        SyncEventPlaybackStep step;
        step.ownReal = {at.m_index + info.startIndex, finiteOr(at.m_fraction, 0.0f)};
        updateSyncEventPlaybackPosFrame(*info.track, step.ownReal, loop || at.m_index < info.count);
        step.previousReal = step.currentReal = info.track->fractionFromEventPos(step.ownReal);
        step.setWithAbsolute = true;
        return step;
    }

    SyncEventPos previous;
    if (stored)
        previous = realFromStored(info, stored->m_adjustedPos, loop);
    else
    {
        // First frame: where the parent was before this frame's step.
        int64_t index = static_cast<int64_t>(parent.m_realPos.m_index) - parent.m_delta.m_numEvents;
        if (index < 0)
            index = loop ? index + info.count : 0;
        // One added lap may not be enough after a large step, and a negative index would turn into
        // a huge unsigned one.
        if (index < 0)
            index = 0;
        float fraction = parentFraction - finiteOr(parent.m_delta.m_eventDistance, 0.0f);
        if (fraction < 0.0f)
            fraction = std::fmod(fraction, 1.0f) + 1.0f;
        previous = realFromStart(info, {static_cast<uint32_t>(index), fraction}, loop);
    }

    SyncEventPlaybackStep step;
    step.fromStart = stored == nullptr;
    step.previousReal = info.track->fractionFromEventPos(previous);
    step.ownReal = previous;
    // A track that does not loop stays at its end. Otherwise taking the parent's fraction, say
    // 0.3, would pull the node back into its last event.
    const bool atEnd = previous.m_index == info.count - 1 && previous.m_fraction == 1.0f;
    if (loop || !atEnd)
    {
        // The fraction replaces the old one and is not added: event 1 at 0.6, with 2 events
        // crossed and a parent fraction of 0.3, gives event 3 at 0.3, or event 0 on a looping
        // track of 3.
        step.ownReal = {previous.m_index + parent.m_delta.m_numEvents, parentFraction};
        updateSyncEventPlaybackPosFrame(*info.track, step.ownReal, loop);
        step.ownDelta = parent.m_delta;
    }
    step.currentReal = info.track->fractionFromEventPos(step.ownReal);
    // A lower position is read as having passed the end: from 0.9 to 0.2 is 0.3. The delta is thus
    // not negative here.
    step.fractionDelta = step.currentReal >= step.previousReal ? step.currentReal - step.previousReal
                                                               : (1.0f - step.previousReal) + step.currentReal;
    return step;
}

// An absolute step reports no movement, and an empty track reports the default adjusted position.
void writeOwnSyncEventPos(AttribDataUpdateSyncEventPlaybackPos& out, const SyncEventPlaybackTrack& info,
                          const SyncEventPlaybackStep& step)
{
    out.m_isAbsolute = step.setWithAbsolute ? 1 : 0;
    out.m_realPos = step.ownReal;
    out.m_adjustedPos = info.count ? info.adjustedFromReal(step.ownReal) : SyncEventPos{};
    out.m_delta = step.setWithAbsolute ? SyncEventDelta{} : step.ownDelta;
}

// Times are the fractions multiplied by the duration, so a track of duration 0 has all its times
// at 0.
void writeTimeAndFractionPos(AttribDataPlaybackPos& outTime, AttribDataPlaybackPos& outFraction,
                             const SyncEventPlaybackTrack& info, const SyncEventPlaybackStep& step)
{
    const float d = info.duration;
    const float currentAdj = info.adjustedFraction(step.currentReal);
    const float previousAdj = info.adjustedFraction(step.previousReal);
    outFraction.set(currentAdj, previousAdj, step.currentReal, step.previousReal, step.fractionDelta,
                    step.setWithAbsolute);
    outTime.set(currentAdj * d, previousAdj * d, step.currentReal * d, step.previousReal * d, step.fractionDelta * d,
                step.setWithAbsolute);
}

void writeChildrenUpdateTime(AttribDataUpdatePlaybackPos& out, const SyncEventPlaybackTrack& info,
                             const SyncEventPlaybackStep& step)
{
    // An absolute step hands down the real track fraction, a relative one seconds: a delta of 0.25
    // on a 2-second track gives 0.5. The flag and the value must change together.
    out.m_isFraction = step.setWithAbsolute ? 1 : 0;
    out.m_isAbsolute = step.setWithAbsolute ? 1 : 0;
    out.m_value = step.setWithAbsolute ? step.currentReal : step.fractionDelta * info.duration;
}

} // namespace KR
