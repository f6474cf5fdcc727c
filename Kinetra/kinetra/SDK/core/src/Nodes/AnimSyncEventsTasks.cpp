#include "Nodes/AnimSyncEventsTasks.h"

#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribDataTypes.h"
#include "KR/PlaybackPos.h"
#include "KR/SyncEventTrack.h"
#include "KR/Task.h"
#include "Nodes/TaskParameterAccess.h"
#include "QMP/Assert.h"

#include <algorithm>
#include <cmath>

namespace KR {

namespace {

constexpr float kEndSnap = 1.0e-4f;

// What the tasks need of a sync event track, with its fields made safe to
// compute with.
struct TrackInfo
{
    const SyncEventTrack* track;
    uint32_t count;
    uint32_t startIndex;
    float duration;
    float reciprocal;
    float startFraction; // where the start event begins, as a fraction of the track
};

float finiteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

TrackInfo trackInfo(const AttribDataSyncEventTrack* attrib)
{
    TrackInfo info{};
    info.track = &attrib->m_syncEventTrack;
    const SyncEventTrack& t = attrib->m_syncEventTrack;
    info.count = std::min(t.m_numEvents, kMaxSyncEvents);
    info.startIndex = info.count ? t.m_startEventIndex % info.count : 0;
    info.duration = std::max(finiteOr(t.m_duration, 0.0f), 0.0f);
    info.reciprocal = std::max(finiteOr(t.m_durationReciprocal, 0.0f), 0.0f);
    info.startFraction = info.count ? finiteOr(t.m_events[info.startIndex].m_startTime, 0.0f) : 0.0f;
    return info;
}

// A fraction measured from the start event's start, in [0, 1).
float adjustedFraction(const TrackInfo& info, float fraction)
{
    float g = fraction - info.startFraction;
    if (g < 0.0f)
        g += 1.0f;
    return g < 0.0f ? 0.0f : g;
}

SyncEventPos adjustedFromReal(const TrackInfo& info, const SyncEventPos& real)
{
    const uint32_t index = real.m_index >= info.startIndex ? real.m_index - info.startIndex
                                                           : real.m_index + info.count - info.startIndex;
    return {index, real.m_fraction};
}

// The position of the previous frame, measured from event 0, from the stored
// position measured from the start event.
SyncEventPos realFromStored(const TrackInfo& info, const SyncEventPos& adjusted, bool loop)
{
    SyncEventPos real{adjusted.m_index + info.startIndex, finiteOr(adjusted.m_fraction, 0.0f)};
    updateSyncEventPlaybackPosFrame(*info.track, real, loop || adjusted.m_index < info.count);
    return real;
}

// The first frame's starting point, measured from the start event, made real.
SyncEventPos realFromStart(const TrackInfo& info, SyncEventPos start, bool loop)
{
    updateSyncEventPlaybackPosFrame(*info.track, start, loop);
    return {(start.m_index + info.startIndex) % info.count, start.m_fraction};
}

SyncEventDelta deltaBetween(const TrackInfo& info, const SyncEventPos& from, const SyncEventPos& to)
{
    int64_t whole = static_cast<int64_t>(to.m_index) - static_cast<int64_t>(from.m_index);
    float distance = (static_cast<float>(to.m_index) + to.m_fraction) - (static_cast<float>(from.m_index) + from.m_fraction);
    if (whole < 0)
        whole += info.count;
    if (distance < 0.0f)
        distance += static_cast<float>(info.count);
    return {static_cast<uint32_t>(whole), distance};
}

// This frame's result, as track fractions.
struct Positions
{
    float previousReal = 0.0f;
    float currentReal = 0.0f;
    float fractionDelta = 0.0f;
    bool setWithAbsolute = false;
};

struct Outputs
{
    AttribDataUpdateSyncEventPlaybackPos* own;
    bool ownCreated;
    AttribDataPlaybackPos* time;
    AttribDataPlaybackPos* sample;
    AttribDataPlaybackPos* fraction;
    AttribDataBool* looped;
    bool loop;
    const AttribDataSourceAnim* sourceAnim;
    TrackInfo info;
};

// Clip time of a time along the track: the track covers the part of the clip
// between its start and end fractions, read backwards when the clip plays
// backwards.
float clipSampleTime(const AttribDataSourceAnim* sourceAnim, float trackTime)
{
    if (!sourceAnim)
        return trackTime;
    const float length = finiteOr(sourceAnim->m_sourceDuration, 0.0f);
    if (sourceAnim->playsBackwards())
        return finiteOr(sourceAnim->m_clipEndFraction, 1.0f) * length - trackTime;
    return finiteOr(sourceAnim->m_clipStartFraction, 0.0f) * length + trackTime;
}

void writePositions(Outputs& out, const Positions& pos)
{
    const TrackInfo& info = out.info;
    const float d = info.duration;
    const float currentAdj = adjustedFraction(info, pos.currentReal);
    const float previousAdj = adjustedFraction(info, pos.previousReal);
    out.fraction->set(currentAdj, previousAdj, pos.currentReal, pos.previousReal, pos.fractionDelta,
                      pos.setWithAbsolute);
    out.time->set(currentAdj * d, previousAdj * d, pos.currentReal * d, pos.previousReal * d, pos.fractionDelta * d,
                  pos.setWithAbsolute);
    const float current = clipSampleTime(out.sourceAnim, pos.currentReal * d);
    const float previous = clipSampleTime(out.sourceAnim, pos.previousReal * d);
    const float delta = out.sourceAnim && out.sourceAnim->playsBackwards() ? -pos.fractionDelta * d : pos.fractionDelta * d;
    out.sample->set(current, previous, current, previous, delta, pos.setWithAbsolute);
    out.looped->m_value = !pos.setWithAbsolute && pos.currentReal < pos.previousReal ? 1 : 0;
}

void setOwn(Outputs& out, const SyncEventPos& real, const SyncEventDelta& delta, bool absolute)
{
    out.own->m_isAbsolute = absolute ? 1 : 0;
    out.own->m_realPos = real;
    out.own->m_adjustedPos = adjustedFromReal(out.info, real);
    out.own->m_delta = delta;
}

// Creates or binds every output; false when the track has no events, after
// writing a position of 0 everywhere.
bool prepare(Dispatcher::TaskParameters* p, Outputs& out, uint32_t ownIndex, uint32_t timeIndex)
{
    out.own = fixedOutput<AttribDataUpdateSyncEventPlaybackPos>(p, ownIndex, ATTRIB_TYPE_UPDATE_SYNC_EVENT_PLAYBACK_POS,
                                                                &out.ownCreated);
    out.time = fixedOutput<AttribDataPlaybackPos>(p, timeIndex, ATTRIB_TYPE_PLAYBACK_POS);
    out.sample = fixedOutput<AttribDataPlaybackPos>(p, 3, ATTRIB_TYPE_PLAYBACK_POS);
    out.fraction = fixedOutput<AttribDataPlaybackPos>(p, 4, ATTRIB_TYPE_PLAYBACK_POS);
    out.looped = newFixedOutput<AttribDataBool>(p, 5, ATTRIB_TYPE_BOOL);
    out.loop = readLoopFlag(p, 6);
    out.sourceAnim = inputAttrib<AttribDataSourceAnim>(p, 7);
    const auto* track = inputAttrib<AttribDataSyncEventTrack>(p, 8);
    QMP_ASSERT(track, "a playback-position task has no sync event track");
    out.info = trackInfo(track);
    if (out.info.count != 0)
        return true;
    setOwn(out, {}, {}, false);
    writePositions(out, {});
    return false;
}

// The update of an absolute position: the value is where the node is now.
void setAbsolute(Outputs& out, float value, bool valueIsFraction)
{
    const TrackInfo& info = out.info;
    float v = finiteOr(value, 0.0f);
    if (!valueIsFraction)
        v *= info.reciprocal;
    if (v < 0.0f)
        v = 0.0f;
    float t = std::min(v, 1.0f);
    if (v > 1.0f && out.loop)
        t = std::fmod(v, 1.0f);
    float r = t + info.startFraction;
    if (r > 1.0f)
        r -= 1.0f;
    SyncEventPos real;
    info.track->getEventPositionForTime(r, real);
    setOwn(out, real, {}, true);
    Positions pos;
    pos.previousReal = pos.currentReal = r;
    pos.setWithAbsolute = true;
    writePositions(out, pos);
}

} // namespace

void TaskAnimSyncEventsUpdateTimePos(Dispatcher::TaskParameters* p)
{
    const auto* update = inputAttrib<AttribDataUpdatePlaybackPos>(p, 0);
    QMP_ASSERT(update, "the time-driven playback task has no update time");
    Outputs out{};
    if (!prepare(p, out, 1, 2))
        return;
    if (update->m_isAbsolute)
    {
        setAbsolute(out, update->m_value, update->m_isFraction != 0);
        return;
    }
    const TrackInfo& info = out.info;
    SyncEventPos previous;
    if (out.ownCreated)
    {
        // First frame: where the node starts, measured from the start event.
        SyncEventPos start;
        if (const auto* init = inputAttrib<AttribDataPlaybackPosInit>(p, 9))
        {
            const float value = std::max(finiteOr(init->m_startValue, 0.0f), 0.0f);
            if (init->m_startValueIsFraction)
                start = info.track->syncPosFromFraction(std::min(value, 1.0f));
            else
            {
                const float whole = std::floor(std::min(value, 65535.0f));
                start = {static_cast<uint32_t>(whole), std::min(value, 65535.0f) - whole};
            }
        }
        previous = realFromStart(info, start, out.loop);
    }
    else
    {
        previous = realFromStored(info, out.own->m_adjustedPos, out.loop);
    }

    Positions pos;
    pos.previousReal = info.track->fractionFromEventPos(previous);
    float delta = finiteOr(update->m_value, 0.0f);
    if (!update->m_isFraction)
        delta *= info.reciprocal;
    pos.fractionDelta = delta;
    float c = pos.previousReal + delta;
    if (c + kEndSnap >= 1.0f)
    {
        if (out.loop)
            c = c >= 1.0f ? std::fmod(c, 1.0f) : 0.0f; // within kEndSnap of the end wraps to the start
        else
        {
            c = 1.0f;
            pos.fractionDelta = 1.0f - pos.previousReal;
        }
    }
    else if (c < 0.0f)
    {
        // Stepping back past the start: wrap to the end, or stop at the start.
        if (out.loop)
            c -= std::floor(c);
        else
        {
            c = 0.0f;
            pos.fractionDelta = -pos.previousReal;
        }
    }
    pos.currentReal = c;
    SyncEventPos current;
    info.track->getEventPositionForTime(c, current);
    setOwn(out, current, deltaBetween(info, previous, current), false);
    writePositions(out, pos);
}

void TaskAnimSyncEventsUpdateSyncEventPos(Dispatcher::TaskParameters* p)
{
    const auto* parent = inputAttrib<AttribDataUpdateSyncEventPlaybackPos>(p, 0);
    QMP_ASSERT(parent, "the sync-event-driven playback task has no parent position");
    Outputs out{};
    if (!prepare(p, out, 2, 1))
        return;
    const TrackInfo& info = out.info;
    const float parentFraction = finiteOr(parent->m_realPos.m_fraction, 0.0f);
    if (parent->m_isAbsolute)
    {
        const SyncEventPos& at = parent->m_adjustedPos;
        SyncEventPos real{at.m_index + info.startIndex, finiteOr(at.m_fraction, 0.0f)};
        updateSyncEventPlaybackPosFrame(*info.track, real, out.loop || at.m_index < info.count);
        setOwn(out, real, {}, true);
        Positions pos;
        pos.previousReal = pos.currentReal = info.track->fractionFromEventPos(real);
        pos.setWithAbsolute = true;
        writePositions(out, pos);
        return;
    }

    SyncEventPos previous;
    if (out.ownCreated)
    {
        // First frame: where the parent was before this frame's step.
        int64_t index = static_cast<int64_t>(parent->m_realPos.m_index) - parent->m_delta.m_numEvents;
        if (index < 0)
            index = out.loop ? index + info.count : 0;
        if (index < 0)
            index = 0;
        float fraction = parentFraction - finiteOr(parent->m_delta.m_eventDistance, 0.0f);
        if (fraction < 0.0f)
            fraction = std::fmod(fraction, 1.0f) + 1.0f;
        previous = realFromStart(info, {static_cast<uint32_t>(index), fraction}, out.loop);
    }
    else
    {
        previous = realFromStored(info, out.own->m_adjustedPos, out.loop);
    }

    Positions pos;
    pos.previousReal = info.track->fractionFromEventPos(previous);
    SyncEventPos current = previous;
    SyncEventDelta delta;
    const bool atEnd = previous.m_index == info.count - 1 && previous.m_fraction == 1.0f;
    if (out.loop || !atEnd)
    {
        current = {previous.m_index + parent->m_delta.m_numEvents, parentFraction};
        updateSyncEventPlaybackPosFrame(*info.track, current, out.loop);
        delta = parent->m_delta;
    }
    pos.currentReal = info.track->fractionFromEventPos(current);
    pos.fractionDelta = pos.currentReal >= pos.previousReal ? pos.currentReal - pos.previousReal
                                                            : (1.0f - pos.previousReal) + pos.currentReal;
    setOwn(out, current, delta, false);
    writePositions(out, pos);
}

} // namespace KR
