/*
 * Turns a playback step into the list of events it crosses and the curve samples at its end. The
 * sampling task maps the step into the playing part of the clip, gathers discrete events into
 * fixed arrays on the stack, and creates the output only when their number is known. It then
 * copies the events across and samples the curves directly into the output. The other task creates
 * the same kind of output with nothing in it.
 */
#include "Nodes/SampledEventsTasks.h"
#include "Nodes/WeightClamp.h"

#include "KR/AttribDataDefinitions.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/EventTrack.h"
#include "KR/Manager.h"
#include "KR/PlaybackPos.h"
#include "KR/SampledEventsBuffers.h"
#include "Nodes/TaskParameterAccess.h"
#include "QMP/Log.h"

#include <algorithm>
#include <cmath>

namespace KR {

namespace {

using taskinputs::finiteOr;

// Both tasks write parameter 0, so the allocator and the registration use that slot.
AttribDataSampledEvents* createEventsOutput(Dispatcher::TaskParameters* p, uint32_t discrete, uint32_t curves)
{
    AttribDataHandle handle;
    AttribData* attrib = AttribDataSampledEvents::create(handle, *p->getOutputAllocator(0), discrete, curves);
    QMP_ASSERT(attrib, "out of memory for %u sampled events", discrete + curves);
    p->registerOutput(0, handle);
    return static_cast<AttribDataSampledEvents*>(attrib);
}

template <typename T>
const T* trackAt(const uint32_t* ids, uint32_t index)
{
    return static_cast<const T*>(Manager::findObjectByID(ids[index]));
}

} // namespace

// With a clip from 0.2 to 0.7, a step from 0.4 to 0.6 and delta 0.2 give start 0.4, end 0.5 and
// delta 0.1. Played backwards, the same step gives start 0.5 and end 0.4, with delta still 0.1:
// the direction is not in its sign.
SourceSampleWindow getSourceSampleWindow(const AttribDataPlaybackPos& fractionPos, const AttribDataSourceAnim& sourceAnim)
{
    const float clipStart = finiteOr(sourceAnim.m_clipStartFraction, 0.0f);
    const float range = finiteOr(sourceAnim.m_clipEndFraction, 1.0f) - clipStart;
    float start = finiteOr(fractionPos.m_previousPosReal, 0.0f);
    float end = finiteOr(fractionPos.m_currentPosReal, 0.0f);
    // Capped so that one step covers at most the length of the whole clip.
    const float delta = std::min(range * finiteOr(fractionPos.m_delta, 0.0f), 1.0f);
    if (sourceAnim.playsBackwards())
    {
        start = 1.0f - start;
        end = 1.0f - end;
    }
    return {clipStart + start * range, clipStart + end * range, delta, fractionPos.m_fromStart != 0};
}

void TaskSampleEventsFromSourceTracks(Dispatcher::TaskParameters* p)
{
    const AttribData* sourceTracks = inputAttrib<AttribData>(p, 1);
    const auto* fractionPos = inputAttrib<AttribDataPlaybackPos>(p, 2);
    const auto* sourceAnim = inputAttrib<AttribDataSourceAnim>(p, 3);
    QMP_ASSERT(fractionPos && sourceAnim, "the event sampling task lacks its position or its source animation");
    const bool loop = readLoopFlag(p, 4);
    const SourceSampleWindow window = getSourceSampleWindow(*fractionPos, *sourceAnim);
    const float clipStart = finiteOr(sourceAnim->m_clipStartFraction, 0.0f);
    const float clipEnd = finiteOr(sourceAnim->m_clipEndFraction, 1.0f);
    const bool backwards = sourceAnim->playsBackwards();

    // The counts stay 0 when the node has no source tracks, and the output is then empty.
    uint32_t numDiscrete = 0, numCurves = 0;
    const uint32_t* discreteIDs = sourceTracks ? getSourceEventTrackIDs(sourceTracks, 0, &numDiscrete) : nullptr;
    const uint32_t* curveIDs = sourceTracks ? getSourceEventTrackIDs(sourceTracks, 1, &numCurves) : nullptr;

    // Every event the step crosses, in track order; a track that yields
    // events records where its events start.
    struct TrackHit
    {
        uint32_t first;
        uint32_t count;
        uint32_t runtimeID;
        uint32_t userData;
    };
    // Points at the tracks' own events; nothing is copied until the output exists.
    const EventDiscrete* slots[kMaxSampledEvents];
    // One entry per possible event is enough, because a track is recorded only if it yields at
    // least one.
    TrackHit hits[kMaxSampledEvents];
    uint32_t used = 0, numHits = 0;
    for (uint32_t t = 0; discreteIDs && t < numDiscrete && used < kMaxSampledEvents; ++t)
    {
        const auto* track = trackAt<EventTrackDefDiscrete>(discreteIDs, t);
        if (!track)
            continue;
        // Each track writes behind the events of the earlier ones and is told how much room is
        // left.
        const uint32_t n = sampleDiscreteEventTrack(track, window.start, backwards, window.delta, loop, slots + used,
                                                    kMaxSampledEvents - used, clipStart, clipEnd, window.fromStart);
        if (n == 0)
            continue;
        hits[numHits++] = {used, n, track->m_runtimeID, track->m_userData};
        used += n;
    }
    // Also true when exactly the limit was crossed, since the count cannot show whether more would
    // have followed.
    if (used == kMaxSampledEvents)
        QMP::getLog().output("Sampled events: a frame reached the limit of %u events; any further ones were dropped.\n",
                                    kMaxSampledEvents);

    // The discrete buffer is sized to the events found, the curve buffer to the number of track
    // IDs.
    AttribDataSampledEvents* out = createEventsOutput(p, used, curveIDs ? numCurves : 0);
    DiscreteEventsBuffer* discrete = out->m_discreteBuffer.get();
    for (uint32_t h = 0; h < numHits; ++h)
        for (uint32_t i = 0; i < hits[h].count; ++i)
        {
            // Output indices equal slot indices, so track order is kept.
            const EventDiscrete* event = slots[hits[h].first + i];
            discrete->setEvent(hits[h].first + i, {hits[h].runtimeID, hits[h].userData, event->m_userData, 1.0f});
        }

    SampledDurationEventsBuffer* curves = out->m_curveBuffer.get();
    const float current = finiteOr(fractionPos->m_currentPosReal, 0.0f);
    // The same mapping that gives the window's end.
    const float position = clipStart + (backwards ? 1.0f - current : current) * (clipEnd - clipStart);
    for (uint32_t t = 0; curveIDs && t < numCurves; ++t)
    {
        const auto* track = trackAt<EventTrackDefCurve>(curveIDs, t);
        // A missing curve track is still passed on, with runtime ID 0, whereas a missing discrete
        // track is skipped.
        sampleCurveEventTrack(*curves, track, position, track ? track->m_runtimeID : 0u);
    }
}

void TaskInitSampledEventsBuffer(Dispatcher::TaskParameters* p)
{
    createEventsOutput(p, 0, 0);
}

} // namespace KR
