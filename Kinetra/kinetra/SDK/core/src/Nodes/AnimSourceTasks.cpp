#include "Nodes/AnimSourceTasks.h"

#include "KR/AnimSource.h"
#include "KR/AnimSourceNSA.h"
#include "KR/PlaybackCacheKeyframe.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribDataTypes.h"
#include "KR/Network.h"
#include "KR/RigToAnimMap.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/internal/TaskInputs.h"
#include "Nodes/internal/TransformOutput.h"
#include "QMP/DataBuffer.h"

#include <cstring>

namespace KR {

namespace {

using namespace taskinputs;

// Samples the clip into `buffer`; "nsa", "asa" and "mba" go through the
// playback cache of the node's instance (the owner of output `outputIndex`)
// when the task runs in a network.
template <uint8_t Format>
void sampleInto(Dispatcher::TaskParameters* p, const AttribDataSourceAnim& sourceAnim, float time,
                QMP::DataBuffer* buffer, uint32_t outputIndex)
{
    if constexpr (Format == ANIM_FORMAT_NSA)
    {
        TaskQueue* queue = p->m_dispatcher->getTaskQueue();
        Network* net = queue ? queue->getNetwork() : nullptr;
        PlaybackCacheNSA* cache =
            net ? net->getNSAPlaybackCache(p->m_parameters[outputIndex].m_attribAddress.m_owningNodeID,
                                           sourceAnim.m_source)
                : nullptr;
        sampleTransformsCachedNSA(sourceAnim.m_source, time, sourceAnim.m_rigToAnimMap, buffer, cache);
    }
    else if constexpr (Format == ANIM_FORMAT_ASA || Format == ANIM_FORMAT_MBA)
    {
        TaskQueue* queue = p->m_dispatcher->getTaskQueue();
        Network* net = queue ? queue->getNetwork() : nullptr;
        PlaybackCacheKeyframe* cache =
            net ? net->getKeyframePlaybackCache(p->m_parameters[outputIndex].m_attribAddress.m_owningNodeID,
                                                sourceAnim.m_source, sourceAnim.m_rigToAnimMap)
                : nullptr;
        sampleTransformsCachedKeyframe(sourceAnim.m_source, time, sourceAnim.m_rigToAnimMap, buffer, cache);
    }
    else
    {
        getAnimFunctionTable(Format)->sampleTransforms(sourceAnim.m_source, time, nullptr,
                                                       sourceAnim.m_rigToAnimMap, 0, nullptr, buffer,
                                                       p->m_dispatcher->getTempMemoryAllocator());
    }
}

template <uint8_t Format>
void sampleTransforms(Dispatcher::TaskParameters* p)
{
    const float time = readTime(attribOf(p, 0));
    const auto* sourceAnim = static_cast<const AttribDataSourceAnim*>(attribOf(p, 1));
    const uint32_t channels = sourceAnim->m_rigToAnimMap->getNumRigChannels();
    AttribData* out = p->createOutputAttribTransformBuffer(2, channels);
    QMP::DataBuffer* buffer = static_cast<AttribDataTransformBuffer*>(out)->m_transformBuffer.get();
    sampleInto<Format>(p, *sourceAnim, time, buffer, 2);
}

template <uint8_t Format>
void updateDeltaTrajectory(Dispatcher::TaskParameters* p)
{
    writeTrajectoryDelta(p, sampleOwnTrajectory);
}

template <uint8_t Format>
void updateDeltaTrajectoryAndTransforms(Dispatcher::TaskParameters* p)
{
    const auto* sourceAnim = static_cast<const AttribDataSourceAnim*>(attribOf(p, 1));
    QMP::DataBuffer* buffer = transformBufferOutput(p, *sourceAnim);
    const PlaybackTimes t = readPlayback(attribOf(p, 2));
    sampleInto<Format>(p, *sourceAnim, t.current, buffer, 0);
    writeRootDelta(buffer, *sourceAnim, attribOf(p, 2), attribOf(p, 3), sampleOwnTrajectory);
}

} // namespace

QMP::Vector3 rotateByInverse(const QMP::Quat& q, const QMP::Vector3& v)
{
    const QMP::Vector3 u(q.x, q.y, q.z);
    const QMP::Vector3 r = v * (2.0f * q.w * q.w - 1.0f) - u.cross(v) * (2.0f * q.w) + u * (2.0f * u.dot(v));
    return {r.x, r.y, r.z, 0.0f};
}

void UpdateDeltaTrajectories(QMP::Vector3& outPositionDelta, QMP::Quat& outAttitudeDelta,
                             const AttribDataSourceAnim& sourceAnim, bool jumped, bool looped,
                             const QMP::Quat& attitude0, const QMP::Vector3& position0, const QMP::Quat& attitude1,
                             const QMP::Vector3& position1)
{
    UpdateDeltaTrajectoriesInDirection(outPositionDelta, outAttitudeDelta, sourceAnim, jumped, looped,
                                       sourceAnim.playsBackwards(), attitude0, position0, attitude1, position1);
}

void UpdateDeltaTrajectoriesInDirection(QMP::Vector3& outPositionDelta, QMP::Quat& outAttitudeDelta,
                                        const AttribDataSourceAnim& sourceAnim, bool jumped, bool looped,
                                        bool clipTimeBackwards, const QMP::Quat& attitude0,
                                        const QMP::Vector3& position0, const QMP::Quat& attitude1,
                                        const QMP::Vector3& position1)
{
    if (jumped)
    {
        outPositionDelta = QMP::Vector3(0, 0, 0, 0);
        outAttitudeDelta = QMP::Quat::identity();
        return;
    }
    if (!looped)
    {
        outPositionDelta = rotateByInverse(attitude0, position1 - position0);
        outAttitudeDelta = attitude0.conjugate() * attitude1;
        return;
    }
    const bool backwards = clipTimeBackwards;
    const QMP::Vector3& endPosition = backwards ? sourceAnim.m_clipStartPosition : sourceAnim.m_clipEndPosition;
    const QMP::Quat& endAttitude = backwards ? sourceAnim.m_clipStartAttitude : sourceAnim.m_clipEndAttitude;
    const QMP::Vector3& startPosition = backwards ? sourceAnim.m_clipEndPosition : sourceAnim.m_clipStartPosition;
    const QMP::Quat& startAttitude = backwards ? sourceAnim.m_clipEndAttitude : sourceAnim.m_clipStartAttitude;
    const QMP::Vector3 d = rotateByInverse(attitude0, endPosition - position0) +
                           rotateByInverse(startAttitude, position1 - startPosition);
    outPositionDelta = QMP::Vector3(d.x, d.y, d.z, 0.0f);
    outAttitudeDelta = (startAttitude.conjugate() * attitude1) * (attitude0.conjugate() * endAttitude);
}

void TaskSampleTransformsFromAnimSourceASA(Dispatcher::TaskParameters* p) { sampleTransforms<ANIM_FORMAT_ASA>(p); }
void TaskSampleTransformsFromAnimSourceMBA(Dispatcher::TaskParameters* p) { sampleTransforms<ANIM_FORMAT_MBA>(p); }
void TaskSampleTransformsFromAnimSourceNSA(Dispatcher::TaskParameters* p) { sampleTransforms<ANIM_FORMAT_NSA>(p); }
void TaskUpdateDeltaTrajectoryFromTrajectorySourceASA(Dispatcher::TaskParameters* p)
{
    updateDeltaTrajectory<ANIM_FORMAT_ASA>(p);
}
void TaskUpdateDeltaTrajectoryFromTrajectorySourceMBA(Dispatcher::TaskParameters* p)
{
    updateDeltaTrajectory<ANIM_FORMAT_MBA>(p);
}
void TaskUpdateDeltaTrajectoryFromTrajectorySourceNSA(Dispatcher::TaskParameters* p)
{
    updateDeltaTrajectory<ANIM_FORMAT_NSA>(p);
}
void TaskUpdateDeltaTrajectoryAndTransformsFromSourceASA(Dispatcher::TaskParameters* p)
{
    updateDeltaTrajectoryAndTransforms<ANIM_FORMAT_ASA>(p);
}
void TaskUpdateDeltaTrajectoryAndTransformsFromSourceMBA(Dispatcher::TaskParameters* p)
{
    updateDeltaTrajectoryAndTransforms<ANIM_FORMAT_MBA>(p);
}
void TaskUpdateDeltaTrajectoryAndTransformsFromSourceNSA(Dispatcher::TaskParameters* p)
{
    updateDeltaTrajectoryAndTransforms<ANIM_FORMAT_NSA>(p);
}

} // namespace KR
