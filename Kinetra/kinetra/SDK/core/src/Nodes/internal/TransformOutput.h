#pragma once

// Private to KinetraCore: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_KinetraCore
#error "an internal header of KinetraCore: include its public headers instead"
#endif

// The outputs of the clip sampling tasks: the transform buffer, the root
// motion written into its channel 0, and the trajectory delta.

#include "KR/AnimSource.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribDataTypes.h"
#include "KR/RigToAnimMap.h"
#include "Nodes/AnimSourceTasks.h"
#include "Nodes/internal/TaskInputs.h"
#include "QMP/DataBuffer.h"

#include <cstring>

namespace KR::taskinputs {

// The transform buffer of parameter 0: the bound one, or a new one with a
// channel for every rig channel of the clip's map.
inline QMP::DataBuffer* transformBufferOutput(Dispatcher::TaskParameters* p, const AttribDataSourceAnim& sourceAnim)
{
    AttribData* out = attribOf(p, 0);
    if (!out)
        out = p->createOutputAttribTransformBuffer(0, sourceAnim.m_rigToAnimMap->getNumRigChannels());
    return static_cast<AttribDataTransformBuffer*>(out)->m_transformBuffer.get();
}

// A trajectory sampler that goes through the trajectory's own sampling function.
inline void sampleOwnTrajectory(const TrajectorySourceBase* trajectory, float time, QMP::Quat* outAttitude,
                                QMP::Vector3* outPosition)
{
    trajectory->sample(time, outAttitude, outPosition);
}

// The root's motion between the playback position's previous and current
// times, sampled by `sampler` from the clip's trajectory (looping as
// `loopFlag` says). False, and the outputs untouched, without a trajectory;
// the playback and loop attributes are read only with one.
inline bool sampleRootDelta(const AttribDataSourceAnim& sourceAnim, const AttribData* playback,
                            const AttribData* loopFlag, SampleTrajectoryFn sampler, QMP::Vector3& outPosition,
                            QMP::Quat& outAttitude)
{
    const TrajectorySourceBase* trajectory = sourceAnim.m_trajectory;
    if (!trajectory)
        return false;
    const PlaybackTimes t = readPlayback(playback);
    QMP::Quat a0, a1;
    QMP::Vector3 p0, p1;
    sampler(trajectory, t.previous, &a0, &p0);
    sampler(trajectory, t.current, &a1, &p1);
    // A wrap goes the way clip time moved: the sample delta says which,
    // whatever the clip's own direction (a negative step on a forward clip
    // wraps from its start to its end).
    const bool clipTimeBackwards = t.delta < 0.0f || (!(t.delta > 0.0f) && sourceAnim.playsBackwards());
    UpdateDeltaTrajectoriesInDirection(outPosition, outAttitude, sourceAnim, t.jumped, loopedOf(loopFlag),
                                       clipTimeBackwards, a0, p0, a1, p1);
    return true;
}

// The delta-trajectory task: a new trajectory delta output at parameter 0
// holding the root's motion (parameters 1 source, 2 playback position, 3 loop
// flag), or an identity flagged as filtered out without a trajectory.
inline void writeTrajectoryDelta(Dispatcher::TaskParameters* p, SampleTrajectoryFn sampler)
{
    AttribDataHandle handle;
    AttribData* out = createFixedAttrib(handle, *p->getOutputAllocator(0), ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM);
    p->registerOutput(0, handle);
    const auto* sourceAnim = static_cast<const AttribDataSourceAnim*>(attribOf(p, 1));
    QMP::Quat attitude = QMP::Quat::identity();
    QMP::Vector3 position(0, 0, 0, 0);
    const uint8_t filteredOut =
        sampleRootDelta(*sourceAnim, attribOf(p, 2), attribOf(p, 3), sampler, position, attitude) ? 0 : 1;
    std::memcpy(out->bytes() + 16, &attitude, 16);
    std::memcpy(out->bytes() + 32, &position, 16);
    out->bytes()[48] = filteredOut;
}

// Channel 0 of `buffer` becomes the root's motion (see sampleRootDelta) and
// is marked used; without a trajectory it is an identity marked unused.
inline void writeRootDelta(QMP::DataBuffer* buffer, const AttribDataSourceAnim& sourceAnim,
                           const AttribData* playback, const AttribData* loopFlag, SampleTrajectoryFn sampler)
{
    // The element arrays are found by their types, not their order.
    QMP::Vector3* positions = nullptr;
    QMP::Quat* attitudes = nullptr;
    for (uint32_t e = 0; e < buffer->getElementCount(); ++e)
    {
        if (buffer->m_descriptors[e].type == QMP::DataBuffer::kTypeVector3)
            positions = static_cast<QMP::Vector3*>(buffer->getElementData(e));
        else if (buffer->m_descriptors[e].type == QMP::DataBuffer::kTypeQuat)
            attitudes = static_cast<QMP::Quat*>(buffer->getElementData(e));
    }
    if (sampleRootDelta(sourceAnim, playback, loopFlag, sampler, positions[0], attitudes[0]))
    {
        buffer->setChannelUsed(0);
    }
    else
    {
        attitudes[0] = QMP::Quat::identity();
        positions[0] = QMP::Vector3(0, 0, 0, 0);
        buffer->setChannelUnused(0);
    }
}

} // namespace KR::taskinputs
