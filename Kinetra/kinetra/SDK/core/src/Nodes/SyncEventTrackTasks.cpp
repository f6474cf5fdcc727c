#include "Nodes/SyncEventTrackTasks.h"
#include "Nodes/WeightClamp.h"

#include "KR/AttribDataDefinitions.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/EventTrack.h"
#include "KR/Manager.h"
#include "KR/PlaybackPos.h"
#include "KR/SyncEventTrack.h"
#include "Nodes/TaskParameterAccess.h"

#include <cmath>

namespace KR {

namespace {

AttribDataSyncEventTrack* trackOutput(Dispatcher::TaskParameters* p)
{
    TaskParameter& param = p->m_parameters[0];
    if (param.m_attribDataHandle.m_attribData)
        return static_cast<AttribDataSyncEventTrack*>(param.m_attribDataHandle.m_attribData);
    AttribDataHandle handle;
    AttribData* attrib = AttribDataSyncEventTrack::create(handle, *p->getOutputAllocator(0));
    QMP_ASSERT(attrib, "out of memory for a sync event track");
    p->registerOutput(0, handle);
    return static_cast<AttribDataSyncEventTrack*>(attrib);
}

using taskinputs::finiteOr;

} // namespace

void TaskInitSyncEventTrackFromDiscreteEventTrack(Dispatcher::TaskParameters* p)
{
    AttribDataSyncEventTrack* out = trackOutput(p);
    const AttribData* sourceTracks = inputAttrib<AttribData>(p, 1);
    const auto* sourceAnim = inputAttrib<AttribDataSourceAnim>(p, 2);
    QMP_ASSERT(sourceAnim, "a sync event track task has no source animation");
    const bool loop = readLoopFlag(p, 3);
    const auto* init = inputAttrib<AttribDataPlaybackPosInit>(p, 4);

    const EventTrackDefDiscrete* discrete = nullptr;
    if (sourceTracks)
    {
        uint32_t count = 0;
        const uint32_t* ids = getSourceEventTrackIDs(sourceTracks, 0, &count);
        if (ids && sourceAnim->m_syncTrackIndex < count)
            discrete = static_cast<const EventTrackDefDiscrete*>(Manager::findObjectByID(ids[sourceAnim->m_syncTrackIndex]));
    }
    const int32_t startIndex = static_cast<int32_t>(sourceAnim->m_startSyncEventIndex) +
                               (init ? init->m_adjustStartSyncEventIndex : 0);
    const float clipStart = finiteOr(sourceAnim->m_clipStartFraction, 0.0f);
    const float range = finiteOr(sourceAnim->m_clipEndFraction, 1.0f) - clipStart;
    out->m_syncEventTrack.initFromDiscreteEvents(clipStart, range, sourceAnim->m_syncTrackFirstEventIndex, discrete,
                                                 loop, startIndex,
                                                 range * finiteOr(sourceAnim->m_sourceDuration, 0.0f),
                                                 sourceAnim->playsBackwards());
}

void TaskInitUnitLengthSyncEventTrack(Dispatcher::TaskParameters* p)
{
    SyncEventTrack& track = trackOutput(p)->m_syncEventTrack;
    track.m_startEventIndex = 0;
    track.m_numEvents = 1;
    track.m_events[0] = {0.0f, 1.0f, 0u};
    track.m_duration = 1.0f;
    track.m_durationReciprocal = 1.0f;
}

} // namespace KR
