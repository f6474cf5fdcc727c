/*
 * Blends the sync event tracks of two, four or any number of children into one track, and steps
 * playback along such a track. The track tasks write parameter 0 in place through pairwise blends
 * that count events from 0, then set the start event as the last step. The time tasks read a
 * finished track, so it has to be filled before they run. They take the step from an update time
 * or from a parent's sync event position, and write the node's own position, its time and
 * fraction, and the children's update from that one step.
 */
#include "Nodes/BlendSyncEventTasks.h"

#include "KR/AttribDataTypes.h"
#include "KR/PlaybackPos.h"
#include "KR/SyncEventTrack.h"
#include "KR/Task.h"
#include "Nodes/SyncEventPlayback.h"
#include "Nodes/TaskParameterAccess.h"
#include "Nodes/internal/TaskInputs.h"
#include "QMP/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace KR {

namespace {

using Params = Dispatcher::TaskParameters;

using namespace taskinputs;

float floatInput(Params* p, uint32_t index)
{
    return weightInput(p, index, "a sync event track blend");
}

// Returns a reference into the input attribute, not a copy, so the result is valid only as long as
// that attribute is.
const SyncEventTrack& trackInput(Params* p, uint32_t index)
{
    const auto* attrib = inputAttrib<AttribDataSyncEventTrack>(p, index);
    QMP_ASSERT(attrib, "a sync-events task has no sync event track in parameter %u", index);
    return attrib->m_syncEventTrack;
}

// Reuses the track already bound to parameter 0, with whatever it holds; otherwise creates one
// from the output's allocator and registers it there.
SyncEventTrack& trackOutput(Params* p)
{
    AttribData* bound = p->m_parameters[0].m_attribDataHandle.m_attribData;
    if (bound)
        return static_cast<AttribDataSyncEventTrack*>(bound)->m_syncEventTrack;
    AttribDataHandle handle;
    AttribData* attrib = AttribDataSyncEventTrack::create(handle, *p->getOutputAllocator(0));
    QMP_ASSERT(attrib, "out of memory for a sync event track");
    p->registerOutput(0, handle);
    return static_cast<AttribDataSyncEventTrack*>(attrib)->m_syncEventTrack;
}

// Blends a and b into out, numbered from their start events: the result's
// event 0 is where both begin a cycle, so its start index is 0. `out` may
// be a or b.
void blendInto(SyncEventTrack& out, const SyncEventTrack& a, const SyncEventTrack& b, float weight)
{
    out.blend(a, b, weight, 0);
    out.m_startEventIndex = 0;
}

// The node's start event: its definition's index moved by the start
// position's adjustment, wrapped into the track's event count.
void setStartEventIndex(SyncEventTrack& track, Params* p, uint32_t indexParam, uint32_t initParam)
{
    const auto* index = inputAttrib<AttribDataUInt>(p, indexParam);
    QMP_ASSERT(index, "a sync event track blend has no start sync event index");
    const auto* init = inputAttrib<AttribDataPlaybackPosInit>(p, initParam);
    // Signed 64-bit, so that a negative adjustment stays negative in the sum below instead of
    // wrapping round.
    const int64_t count = std::min(track.m_numEvents, kMaxSyncEvents);
    // An empty track has no event to start from, and the remainder below would divide by zero.
    if (count == 0)
    {
        track.m_startEventIndex = 0;
        return;
    }
    int64_t start = static_cast<int64_t>(index->m_value) + (init ? init->m_adjustStartSyncEventIndex : 0);
    // The remainder keeps the sign of the dividend, hence the correction after it. With 4 events,
    // index 1 and adjustment -3, start is -2, stays -2 here and becomes 2.
    start %= count;
    if (start < 0)
        start += count;
    track.m_startEventIndex = static_cast<uint32_t>(start);
}

// What a time task writes, plus the track's playback data. ownCreated tells whether `own` was made
// in this run and so holds no earlier position.
struct TimeOutputs
{
    AttribDataUpdateSyncEventPlaybackPos* own;
    bool ownCreated;
    AttribDataPlaybackPos* time;
    AttribDataPlaybackPos* fraction;
    AttribDataUpdatePlaybackPos* children;
    SyncEventPlaybackTrack info;
};

TimeOutputs prepareTime(Params* p, uint32_t trackIndex)
{
    TimeOutputs out{};
    out.time = newFixedOutput<AttribDataPlaybackPos>(p, 1, ATTRIB_TYPE_PLAYBACK_POS);
    out.fraction = newFixedOutput<AttribDataPlaybackPos>(p, 2, ATTRIB_TYPE_PLAYBACK_POS);
    out.own = fixedOutput<AttribDataUpdateSyncEventPlaybackPos>(p, 5, ATTRIB_TYPE_UPDATE_SYNC_EVENT_PLAYBACK_POS,
                                                                &out.ownCreated);
    out.children = fixedOutput<AttribDataUpdatePlaybackPos>(p, 6, ATTRIB_TYPE_UPDATE_PLAYBACK_POS);
    const auto* track = inputAttrib<AttribDataSyncEventTrack>(p, trackIndex);
    QMP_ASSERT(track, "a blend time task has no sync event track");
    out.info = SyncEventPlaybackTrack::from(*track);
    return out;
}

void writeTime(TimeOutputs& out, const SyncEventPlaybackStep& step)
{
    writeOwnSyncEventPos(*out.own, out.info, step);
    writeTimeAndFractionPos(*out.time, *out.fraction, out.info, step);
    writeChildrenUpdateTime(*out.children, out.info, step);
}

} // namespace

void TaskBlend2SyncEventTracks(Params* p)
{
    SyncEventTrack& out = trackOutput(p);
    blendInto(out, trackInput(p, 1), trackInput(p, 2), clamp01(floatInput(p, 4)));
    setStartEventIndex(out, p, 3, 5);
}

void TaskBlend2x2SyncEventTracks(Params* p)
{
    SyncEventTrack& out = trackOutput(p);
    const float x = clamp01(floatInput(p, 6));
    const float y = clamp01(floatInput(p, 7));
    // The first pair is blended straight into the output, the second on the
    // stack; then the output takes the second by Y.
    SyncEventTrack second{};
    blendInto(second, trackInput(p, 3), trackInput(p, 4), x);
    blendInto(out, trackInput(p, 1), trackInput(p, 2), x);
    blendInto(out, out, second, y);
    // Has to follow the last blend, since blendInto resets the start index to 0.
    setStartEventIndex(out, p, 5, 8);
}

void TaskBlendAllSyncEventTracks(Params* p)
{
    QMP_ASSERT(p->m_numParameters >= 5, "a blend-all track task needs at least one child");
    // The four others are the output (0), the start index (1), and, after the children, the
    // weights and the start position. Three children make 7 parameters, with weights in 5 and
    // start position in 6.
    const uint32_t numChildren = p->m_numParameters - 4;
    SyncEventTrack& out = trackOutput(p);
    const auto* weights = inputAttrib<AttribDataArray>(p, numChildren + 2);
    QMP_ASSERT(weights, "a blend-all track task has no child weights");
    auto weightOf = [&](uint32_t i) {
        // A child past the end of the weight array counts as weight 0.
        return i < weights->m_numValues ? finiteOr(weights->values<float>()[i], 0.0f) : 0.0f;
    };

    const SyncEventTrack& first = trackInput(p, 2);
    float folded = weightOf(0);
    if (numChildren == 1 || folded == 1.0f)
    {
        // A weight-0 blend with itself: the first child's lengths, numbered
        // from its start event like every blended result.
        blendInto(out, first, first, 0.0f);
    }
    else
    {
        // The output is the running result; it never aliases a child's track.
        const SyncEventTrack* running = &first;
        for (uint32_t i = 1; i < numChildren; ++i)
        {
            const float wi = weightOf(i);
            const float total = folded + wi;
            // The new child's part of the weight so far. Weights 0.5, 0.25, 0.25 give shares 1/3
            // (0.25 of 0.75) and then 1/4. While the total is not above 0, the share is 0, which
            // also avoids the division.
            const float share = total > 0.0f ? std::clamp(1.0f - folded / total, 0.0f, 1.0f) : 0.0f;
            blendInto(out, *running, trackInput(p, 2 + i), share);
            running = &out;
            folded = total;
        }
    }
    setStartEventIndex(out, p, 1, numChildren + 3);
}

void TaskBlend2SyncEventsUpdateTimeViaTimePos(Params* p)
{
    const auto* update = inputAttrib<AttribDataUpdatePlaybackPos>(p, 0);
    QMP_ASSERT(update, "the time-driven blend time task has no update time");
    TimeOutputs out = prepareTime(p, 4);
    // The step reads the previous position from `own`, so it must be computed before writeTime
    // overwrites it. A newly created `own` is passed as null, meaning no previous position.
    const SyncEventPlaybackStep step =
        stepSyncEventPlaybackByTime(out.info, *update, out.ownCreated ? nullptr : out.own,
                                    inputAttrib<AttribDataPlaybackPosInit>(p, 7), readLoopFlag(p, 3));
    writeTime(out, step);
}

void TaskBlend2SyncEventsUpdateTimeViaSyncEventPos(Params* p)
{
    const auto* parent = inputAttrib<AttribDataUpdateSyncEventPlaybackPos>(p, 0);
    QMP_ASSERT(parent, "the sync-event-driven blend time task has no parent position");
    TimeOutputs out = prepareTime(p, 3);
    // Takes no start position, unlike the time-driven task: the parent's position drives the step.
    const SyncEventPlaybackStep step = stepSyncEventPlaybackBySyncEventPos(
        out.info, *parent, out.ownCreated ? nullptr : out.own, readLoopFlag(p, 4));
    writeTime(out, step);
}

} // namespace KR
