#include "Nodes/AnimSourceTasksQSA.h"

#include "KR/AnimRigDef.h"
#include "KR/AnimSourceQSA.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribDataTypes.h"
#include "KR/Manager.h"
#include "KR/RigToAnimMap.h"
#include "KR/Task.h"
#include "KR/TrajectorySourceQSA.h"
#include "Nodes/AnimSourceTasks.h"
#include "Nodes/internal/TaskInputs.h"
#include "Nodes/internal/TransformOutput.h"
#include "QMP/DataBuffer.h"

#include <cstring>

namespace KR {

namespace {

using namespace taskinputs;

// The rig a rig attribute names (its identifier at offset 16), or null.
const AnimRigDef* rigOf(const AttribData* attrib)
{
    if (!attrib)
        return nullptr;
    uint32_t rigID;
    std::memcpy(&rigID, attrib->bytes() + 16, sizeof(rigID));
    return static_cast<const AnimRigDef*>(Manager::findObjectByID(rigID, kAssetTypeAnimRig));
}

} // namespace

void TaskSampleTransformsFromAnimSourceQSA(Dispatcher::TaskParameters* p)
{
    const float time = readTime(attribOf(p, 0));
    const auto* sourceAnim = static_cast<const AttribDataSourceAnim*>(attribOf(p, 1));
    const AnimRigDef* rig = rigOf(attribOf(p, 2));
    const uint32_t channels = sourceAnim->m_rigToAnimMap->getNumRigChannels();
    AttribData* out = p->createOutputAttribTransformBuffer(3, channels);
    QMP::DataBuffer* buffer = static_cast<AttribDataTransformBuffer*>(out)->m_transformBuffer.get();
    AnimSourceQSA::sampleTransforms(sourceAnim->m_source, time, rig, sourceAnim->m_rigToAnimMap, 0, nullptr, buffer,
                                    p->m_dispatcher->getTempMemoryAllocator());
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
    AnimSourceQSA::sampleTransforms(sourceAnim->m_source, t.current, rigOf(attribOf(p, 4)),
                                    sourceAnim->m_rigToAnimMap, 0, nullptr, buffer,
                                    p->m_dispatcher->getTempMemoryAllocator());
    writeRootDelta(buffer, *sourceAnim, attribOf(p, 2), attribOf(p, 3), TrajectorySourceQSA::sampleTrajectory);
}

} // namespace KR
