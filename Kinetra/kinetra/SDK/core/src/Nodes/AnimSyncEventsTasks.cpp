/*
 * Both tasks take the same three steps: prepare binds the outputs and reads the track, a step
 * function works out this frame's move, and writeOutputs turns that move into positions and the
 * looped flag. They differ in what drives the step and in the order of two parameters. The node's
 * own position is both read and overwritten, so the step has to be computed before anything is
 * written.
 */
#include "Nodes/AnimSyncEventsTasks.h"
#include "Nodes/WeightClamp.h"

#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribDataTypes.h"
#include "KR/PlaybackPos.h"
#include "KR/SyncEventTrack.h"
#include "KR/Task.h"
#include "Nodes/SyncEventPlayback.h"
#include "Nodes/TaskParameterAccess.h"
#include "QMP/Assert.h"

#include <cmath>

namespace KR {

namespace {

using taskinputs::finiteOr;

struct Outputs
{
    AttribDataUpdateSyncEventPlaybackPos* own;
    // True when this call created own, which then holds no earlier position to advance from.
    bool ownCreated;
    AttribDataPlaybackPos* time;
    AttribDataPlaybackPos* sample;
    AttribDataPlaybackPos* fraction;
    AttribDataBool* looped;
    bool loop;
    const AttribDataSourceAnim* sourceAnim;
    SyncEventPlaybackTrack info;
};

// Clip time of a time along the track: the track covers the part of the clip
// between its start and end fractions, read backwards when the clip plays
// backwards.
float clipSampleTime(const AttribDataSourceAnim* sourceAnim, float trackTime)
{
    if (!sourceAnim)
        return trackTime;
    const float length = finiteOr(sourceAnim->m_sourceDuration, 0.0f);
    // For a 2 s clip with end fraction 0.75, track time 0.5 gives 1.5 - 0.5 = 1.0; forwards with
    // start fraction 0.25 it gives 0.5 + 0.5 = 1.0.
    if (sourceAnim->playsBackwards())
        return finiteOr(sourceAnim->m_clipEndFraction, 1.0f) * length - trackTime;
    return finiteOr(sourceAnim->m_clipStartFraction, 0.0f) * length + trackTime;
}

void writeOutputs(Outputs& out, const SyncEventPlaybackStep& step)
{
    writeOwnSyncEventPos(*out.own, out.info, step);
    writeTimeAndFractionPos(*out.time, *out.fraction, out.info, step);
    const float d = out.info.duration;
    const float current = clipSampleTime(out.sourceAnim, step.currentReal * d);
    const float previous = clipSampleTime(out.sourceAnim, step.previousReal * d);
    // Backwards, clip time falls as track time rises, so the delta changes sign to agree with
    // current and previous.
    const float delta =
        out.sourceAnim && out.sourceAnim->playsBackwards() ? -step.fractionDelta * d : step.fractionDelta * d;
    out.sample->set(current, previous, current, previous, delta, step.setWithAbsolute);
    out.time->m_fromStart = out.sample->m_fromStart = out.fraction->m_fromStart = step.fromStart ? 1 : 0;
    // Wrapped: moved past the track's end to its start, or (a negative step)
    // past its start to its end. A plain step back is no wrap.
    const bool wrapped = step.fractionDelta < 0.0f ? step.currentReal > step.previousReal
                                                   : step.currentReal < step.previousReal;
    // Going from 0.9 to 0.1 on a step of +0.2 is a wrap, from 0.5 to 0.3 on a step of -0.2 is not.
    // An absolute set jumps, so it never reports one.
    out.looped->m_value = !step.setWithAbsolute && wrapped ? 1 : 0;
}

// Creates or binds every output.
void prepare(Dispatcher::TaskParameters* p, Outputs& out, uint32_t ownIndex, uint32_t timeIndex)
{
    // The caller gives these two indices because the tasks hold the parameters in opposite order;
    // 3 to 8 are the same for both.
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
    out.info = SyncEventPlaybackTrack::from(*track);
}

} // namespace

void TaskAnimSyncEventsUpdateTimePos(Dispatcher::TaskParameters* p)
{
    const auto* update = inputAttrib<AttribDataUpdatePlaybackPos>(p, 0);
    QMP_ASSERT(update, "the time-driven playback task has no update time");
    Outputs out{};
    prepare(p, out, 1, 2);
    // A newly created own position goes in as null, so its initial contents are not taken for last
    // frame's place.
    const SyncEventPlaybackStep step = stepSyncEventPlaybackByTime(
        out.info, *update, out.ownCreated ? nullptr : out.own, inputAttrib<AttribDataPlaybackPosInit>(p, 9), out.loop);
    writeOutputs(out, step);
}

void TaskAnimSyncEventsUpdateSyncEventPos(Dispatcher::TaskParameters* p)
{
    const auto* parent = inputAttrib<AttribDataUpdateSyncEventPlaybackPos>(p, 0);
    QMP_ASSERT(parent, "the sync-event-driven playback task has no parent position");
    Outputs out{};
    prepare(p, out, 2, 1);
    // Unlike the time-driven step, this one takes no start position: the parent's position leads.
    const SyncEventPlaybackStep step =
        stepSyncEventPlaybackBySyncEventPos(out.info, *parent, out.ownCreated ? nullptr : out.own, out.loop);
    writeOutputs(out, step);
}

} // namespace KR
