#include "Nodes/AnimSourceTasksQSA.h"

#include "KR/AnimRigDef.h"
#include "KR/AnimSourceQSA.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribDataTypes.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/RigToAnimMap.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "KR/TrajectorySourceQSA.h"
#include "Nodes/AnimSourceTasks.h"
#include "Nodes/TaskParameterAccess.h"
#include "Nodes/internal/TaskInputs.h"
#include "Nodes/internal/TransformOutput.h"
#include "QMP/DataBuffer.h"

#include <cstring>

namespace KR {

namespace {

using namespace taskinputs;

// Samples through the network's own context, made when its animation set was
// set up, so a frame allocates none, and the playback cache of the node's
// instance (the owner of output `outputIndex`); a task run without a network
// (tools, tests) takes a context from the dispatcher's temporary allocator.
void sampleQSA(Dispatcher::TaskParameters* p, const AttribDataSourceAnim& sourceAnim, float time,
               const AnimRigDef* rig, QMP::DataBuffer* buffer, uint32_t outputIndex)
{
    TaskQueue* queue = p->m_dispatcher->getTaskQueue();
    Network* net = queue ? queue->getNetwork() : nullptr;
    const RigToAnimMap* map = sourceAnim.m_rigToAnimMap;
    if (net)
        sampleTransformsCachedQSA(
            sourceAnim.m_source, time, rig, map, buffer, net->getQSASampleContext(map->getNumRigChannels()),
            net->getQSAPlaybackCache(p->m_parameters[outputIndex].m_attribAddress.m_owningNodeID,
                                     sourceAnim.m_source));
    else
        AnimSourceQSA::sampleTransforms(sourceAnim.m_source, time, rig, map, 0, nullptr, buffer,
                                        p->m_dispatcher->getTempMemoryAllocator());
}

} // namespace

void TaskSampleTransformsFromAnimSourceQSA(Dispatcher::TaskParameters* p)
{
    const float time = readTime(attribOf(p, 0));
    const auto* sourceAnim = static_cast<const AttribDataSourceAnim*>(attribOf(p, 1));
    const AnimRigDef* rig = rigFromAttrib(attribOf(p, 2));
    const uint32_t channels = sourceAnim->m_rigToAnimMap->getNumRigChannels();
    AttribData* out = p->createOutputAttribTransformBuffer(3, channels);
    QMP::DataBuffer* buffer = static_cast<AttribDataTransformBuffer*>(out)->m_transformBuffer.get();
    sampleQSA(p, *sourceAnim, time, rig, buffer, 3);
}

void TaskUpdateDeltaTrajectoryFromTrajectorySourceQSA(Dispatcher::TaskParameters* p)
{
    writeTrajectoryDelta(p, TrajectorySourceQSA::sampleTrajectory);
}

void TaskUpdateDeltaTrajectoryAndTransformsFromSourceQSA(Dispatcher::TaskParameters* p)
{
    const auto* sourceAnim = static_cast<const AttribDataSourceAnim*>(attribOf(p, 1));
    QMP::DataBuffer* buffer = transformBufferOutput(p, *sourceAnim);
    const PlaybackTimes t = readPlayback(attribOf(p, 2));
    sampleQSA(p, *sourceAnim, t.current, rigFromAttrib(attribOf(p, 4)), buffer, 0);
    writeRootDelta(buffer, *sourceAnim, attribOf(p, 2), attribOf(p, 3), TrajectorySourceQSA::sampleTrajectory);
}

} // namespace KR
