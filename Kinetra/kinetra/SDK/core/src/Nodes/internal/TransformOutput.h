#pragma once

// The transform buffer output of the clip sampling tasks and the root motion
// they write into its channel 0.

#include "KR/AnimSource.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribDataTypes.h"
#include "KR/RigToAnimMap.h"
#include "Nodes/AnimSourceTasks.h"
#include "Nodes/internal/TaskInputs.h"
#include "QMP/DataBuffer.h"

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

// Channel 0 of `buffer` becomes the root's motion from `t.previous` to
// `t.current`, sampled by `sampler` from the clip's trajectory (looping as
// `loopFlag` says), and is marked used; without a trajectory it is an identity
// marked unused.
inline void writeRootDelta(QMP::DataBuffer* buffer, const AttribDataSourceAnim& sourceAnim, const PlaybackTimes& t,
                           const AttribData* loopFlag, SampleTrajectoryFn sampler)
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
    if (const TrajectorySourceBase* trajectory = sourceAnim.m_trajectory)
    {
        QMP::Quat a0, a1;
        QMP::Vector3 p0, p1;
        sampler(trajectory, t.previous, &a0, &p0);
        sampler(trajectory, t.current, &a1, &p1);
        UpdateDeltaTrajectories(positions[0], attitudes[0], sourceAnim, t.jumped, loopedOf(loopFlag), a0, p0, a1, p1);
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
