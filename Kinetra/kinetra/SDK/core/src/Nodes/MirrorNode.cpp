/*
 * Reflects a child's pose, trajectory delta, event tracks and time so that the node plays as the
 * child's mirror image. Queue functions build a task and bind its numbered parameters, and the
 * matching Task functions later read those same numbers, so the two sides must change together.
 * Pose tasks go through subTaskMirrorTransforms. The sync event task writes a track with a shifted
 * start, which the time tasks take as input; they move the node's kept position along it and write
 * the update the child follows.
 */
#include "Nodes/MirrorNode.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/QueueParams.h"
#include "Nodes/SyncEventPlayback.h"
#include "KR/MirroredAnimMapping.h"
#include "KR/PlaybackPos.h"
#include "KR/SyncEventTrack.h"
#include "Nodes/TaskParameterAccess.h"
#include "Nodes/WorldTransforms.h"
#include "QMP/DataBuffer.h"

#include <cstring>

namespace KR {

namespace {

// The attribute stores the rig as an id rather than a pointer, so the rig is looked up on each
// call. The four id bytes are read at offset 16, which ties this to the attribute's memory layout.
const AnimRigDef* rigOf(const AttribData* attrib)
{
    if (!attrib)
        return nullptr;
    uint32_t rigID;
    std::memcpy(&rigID, attrib->bytes() + 16, sizeof(rigID));
    return static_cast<const AnimRigDef*>(Manager::findObjectByID(rigID));
}

// The cast is unchecked: the caller must pass a transform buffer attribute, or null, which gives
// null back.
QMP::DataBuffer* bufferOf(AttribData* attrib)
{
    return attrib ? static_cast<AttribDataTransformBuffer*>(attrib)->m_transformBuffer.get() : nullptr;
}

// Reflection across the plane normal to `axis`: the position's component on
// the axis flips, and so do the attitude's two other vector components.
void reflect(uint32_t axis, QMP::Vector3& p, QMP::Quat& q)
{
    // A turn about the mirror axis survives the reflection and turns about the other two reverse.
    // With axis 0, the position (1, 2, 3) becomes (-1, 2, 3), 30 degrees about X stays 30, and 30
    // degrees about Y becomes -30.
    switch (axis)
    {
    case 0:
        p.x = -p.x;
        q.y = -q.y;
        q.z = -q.z;
        break;
    case 1:
        p.y = -p.y;
        q.x = -q.x;
        q.z = -q.z;
        break;
    case 2:
        p.z = -p.z;
        q.x = -q.x;
        q.y = -q.y;
        break;
    // Reached with axis 3, which subTaskMirrorTransforms passes when there is no mapping; the
    // transform stays as it is.
    default:
        break;
    }
}

// A linear search; a null list counts as empty, so no bone is listed in it.
bool boneListed(const AttribDataArray* ids, uint32_t bone)
{
    for (uint32_t i = 0; ids && i < ids->m_numValues; ++i)
        if (ids->values<uint32_t>()[i] == bone)
            return true;
    return false;
}

void setUsed(QMP::DataBuffer* b, uint32_t channel, bool used)
{
    if (used)
        b->setChannelUsed(channel);
    else
        b->setChannelUnused(channel);
}

} // namespace

// The C++ remainder takes the sign of the dividend, so a negative one is moved up by one count.
// With 4 events, 9 gives 1, -1 gives -1 and then 3, and -4 gives 0.
uint32_t wrapSyncEventStartIndex(int64_t index, uint32_t count)
{
    if (count == 0)
        return 0;
    int64_t wrapped = index % int64_t(count);
    if (wrapped < 0)
        wrapped += count;
    return uint32_t(wrapped);
}

// The reflection has to happen in object space, where one plane serves the whole character; in
// local space each bone has its own axes. Everything is worked in place in the output, and the
// input is read again at the end to restore bones, so the two must be different buffers.
bool subTaskMirrorTransforms(const AnimRigDef* rig, const AttribDataMirroredAnimMapping* mapping,
                             const AttribDataArray* nonMirroredBones, const QMP::DataBuffer* input,
                             QMP::DataBuffer* output)
{
    const uint32_t channels = output->getLength();
    // Without a rig the bone count is 0: nothing is reflected and no channel has a parent, yet
    // pairs, offsets and restored bones are still handled, on the transforms as they came.
    const uint32_t bones = rig ? rig->getNumBones() : 0;
    if (rig)
        accumulateObjectSpaceTransforms(rig, input, output);
    else
    {
        // The byte copy also brings the input's internal pointers, so relocate must follow before
        // any channel of the output is touched. The output's block must hold at least the input's
        // m_size bytes.
        std::memcpy(static_cast<void*>(output), input, input->m_size);
        output->relocate();
    }

    const uint32_t axis = mapping ? mapping->m_axis : 3u;
    // Channels beyond the rig's bones are left unreflected.
    for (uint32_t i = 0; i < channels && i < bones; ++i)
        reflect(axis, *output->getPosQuatChannelPos(i), *output->getPosQuatChannelQuat(i));

    for (uint32_t k = 0; mapping && k < mapping->m_numBonePairs; ++k)
    {
        const MirroredBonePair& pair = mapping->m_bonePairs[k];
        const uint32_t c = pair.m_firstChannel;
        const uint32_t g = pair.m_secondChannel;
        if (c >= channels || g >= channels)
            continue;
        // Both sides are copied before either is written, since each write destroys what the other
        // side needs.
        const QMP::Quat qc = *output->getPosQuatChannelQuat(c);
        const QMP::Quat qg = *output->getPosQuatChannelQuat(g);
        const QMP::Vector3 pc = *output->getPosQuatChannelPos(c);
        const QMP::Vector3 pg = *output->getPosQuatChannelPos(g);
        const bool usedC = output->isChannelUsed(c);
        // The used flags travel with the transforms: if only the first channel was used, only the
        // second is afterwards. Each attitude is multiplied on the right by the offset for its new
        // bone, which turns it in that bone's own frame.
        const bool usedG = output->isChannelUsed(g);
        *output->getPosQuatChannelQuat(c) = qg * pair.m_offsets[1];
        *output->getPosQuatChannelQuat(g) = qc * pair.m_offsets[0];
        *output->getPosQuatChannelPos(c) = pg;
        *output->getPosQuatChannelPos(g) = pc;
        setUsed(output, c, usedG);
        setUsed(output, g, usedC);
    }

    // These single-bone offsets come after the exchange, so they act on the transform a bone ends
    // up with, on top of any pair offset.
    if (mapping && mapping->m_numBoneEntries != 0 && mapping->m_boneTable16 && mapping->m_boneTable4)
    {
        const auto* offsets = reinterpret_cast<const QMP::Quat*>(mapping->m_boneTable16.get());
        for (uint32_t k = 0; k < mapping->m_numBoneEntries; ++k)
        {
            const uint32_t bone = mapping->m_boneTable4[k];
            QMP::Quat offset;
            // Copying the bytes out avoids reading through a Quat reference into a table that may
            // not be aligned for one.
            std::memcpy(&offset, &offsets[k], sizeof(offset));
            if (bone < channels)
                *output->getPosQuatChannelQuat(bone) = *output->getPosQuatChannelQuat(bone) * offset;
        }
    }

    // Back to local space, children before their parents so each parent is
    // still in object space when its children use it.
    for (uint32_t i = channels; i-- > 0;)
    {
        QMP::Vector3& p = *output->getPosQuatChannelPos(i);
        QMP::Quat& q = *output->getPosQuatChannelQuat(i);
        // An unused channel is reset to a neutral transform, so it does not keep a reflected
        // leftover. Its children have higher indices and have already been converted by then.
        if (!output->isChannelUsed(i))
        {
            p = {0.0f, 0.0f, 0.0f, 0.0f};
            q = QMP::Quat::identity();
            continue;
        }
        // A bone with no parent, or whose parent is bone 0, keeps its object-space transform as
        // its local one. The check against i guards the order this loop relies on: a parent at a
        // higher index would already be in local space.
        const int32_t parent = i < bones ? rig->getParentBoneIndex(i) : -1;
        if (parent <= 0 || uint32_t(parent) >= i)
            continue;
        // The conjugate stands for the inverse, which holds for unit attitudes. With a parent at
        // (0, 1, 0) turned 90 degrees about Z and a child at (0, 3, 0), the difference (0, 2, 0)
        // turns back by 90 degrees into the local position (2, 0, 0).
        const QMP::Quat inverse = output->getPosQuatChannelQuat(uint32_t(parent))->conjugate();
        const QMP::Vector3& pp = *output->getPosQuatChannelPos(uint32_t(parent));
        // The fourth float is not part of the position; it is saved here because the assignment
        // below overwrites it.
        const float w = p.w;
        p = rotateByQuat(inverse, {p.x - pp.x, p.y - pp.y, p.z - pp.z, 0.0f});
        p.w = w;
        q = inverse * q;
    }

    // This has to follow the conversion to local space, which would otherwise work on the restored
    // values. Children of a restored bone keep the local transforms found against its mirrored
    // parent pose, so they move along with the restored bone.
    for (uint32_t i = 0; nonMirroredBones && i < nonMirroredBones->m_numValues; ++i)
    {
        const uint32_t bone = nonMirroredBones->values<uint32_t>()[i];
        if (bone < channels && bone < input->getLength() && output->isChannelUsed(bone))
        {
            *output->getPosQuatChannelPos(bone) = *input->getPosQuatChannelPos(bone);
            *output->getPosQuatChannelQuat(bone) = *input->getPosQuatChannelQuat(bone);
        }
    }

    // The exchange may have changed which channels are used, so the flag is worked out afresh from
    // the final state.
    output->calculateFullFlag();
    return output->isFull();
}

namespace {

// The indices are arguments because the two pose tasks number their parameters differently. The
// output is made with the input's channel count, as subTaskMirrorTransforms requires.
void mirrorBufferTask(Dispatcher::TaskParameters* p, uint32_t outIndex, uint32_t rigIndex, uint32_t mappingIndex,
                      uint32_t bonesIndex, uint32_t inIndex)
{
    const QMP::DataBuffer* input = bufferOf(inputAttrib<AttribData>(p, inIndex));
    QMP::DataBuffer* out = bufferOf(p->createOutputAttribTransformBuffer(outIndex, input->getLength()));
    subTaskMirrorTransforms(rigOf(inputAttrib<AttribData>(p, rigIndex)),
                            inputAttrib<AttribDataMirroredAnimMapping>(p, mappingIndex),
                            inputAttrib<AttribDataArray>(p, bonesIndex), input, out);
}

} // namespace

void TaskMirrorTransforms(Dispatcher::TaskParameters* p)
{
    // Output, rig, mapping, bones and input, in the numbering queueMirrorPose uses for task 135.
    mirrorBufferTask(p, 4, 0, 1, 2, 3);
}

void TaskMirrorTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* p)
{
    mirrorBufferTask(p, 0, 3, 1, 2, 4);
}

// The delta is a single transform with no partner bone, so it is reflected without any exchange or
// offset.
void TaskMirrorTrajectoryDelta(Dispatcher::TaskParameters* p)
{
    auto* out = newFixedOutput<AttribDataTrajectoryDeltaTransform>(p, 0, ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM);
    const auto* input = inputAttrib<AttribDataTrajectoryDeltaTransform>(p, 4);
    // A missing or filtered-out input gives an identity delta that is itself marked as filtered
    // out, so the mark passes on to whoever reads this output.
    if (!input || input->m_filteredOut)
    {
        out->m_deltaAtt = QMP::Quat::identity();
        out->m_deltaPos = {0.0f, 0.0f, 0.0f, 0.0f};
        out->m_filteredOut = 1;
        return;
    }
    out->m_deltaAtt = input->m_deltaAtt;
    out->m_deltaPos = input->m_deltaPos;
    out->m_filteredOut = 0;
    const auto* mapping = inputAttrib<AttribDataMirroredAnimMapping>(p, 1);
    const AnimRigDef* rig = rigOf(inputAttrib<AttribData>(p, 3));
    // A trajectory bone on the non-mirrored list keeps the child's delta. Without a rig the
    // trajectory bone is unknown, and the delta is reflected.
    if (mapping && !(rig && boneListed(inputAttrib<AttribDataArray>(p, 2), rig->m_trajectoryBoneIndex)))
        reflect(mapping->m_axis, out->m_deltaPos, out->m_deltaAtt);
}

void TaskMirrorSyncEventsAndOffset(Dispatcher::TaskParameters* p)
{
    AttribDataHandle handle;
    auto* out = static_cast<AttribDataSyncEventTrack*>(
        AttribDataSyncEventTrack::create(handle, *p->getOutputAllocator(0)));
    QMP_ASSERT(out, "out of memory for a sync event track");
    p->registerOutput(0, handle);
    const auto* input = inputAttrib<AttribDataSyncEventTrack>(p, 1);
    SyncEventTrack& track = out->m_syncEventTrack;
    track.copy(input->m_syncEventTrack);
    // All kMaxSyncEvents slots get the input's user data, including those past the track's last
    // event.
    for (uint32_t i = 0; i < kMaxSyncEvents; ++i)
        track.m_events[i].m_userData = input->m_syncEventTrack.m_events[i].m_userData;

    const auto* offset = inputAttrib<AttribDataInt>(p, 2);
    // The node's offset and the start adjustment add up in 64 bits, so two large values cannot
    // overflow before the wrap. With 3 events, an offset of 1 and an adjustment of 2 give 3, which
    // wraps to event 0.
    int64_t start = offset ? offset->m_value : 0;
    if (const auto* init = inputAttrib<AttribDataPlaybackPosInit>(p, 4))
        start += init->m_adjustStartSyncEventIndex;
    // An empty track has no event to start on (wrapping into [0, 0) would
    // never end).
    track.m_startEventIndex = wrapSyncEventStartIndex(start, track.m_numEvents);

    // Runs on the output's own copy, so the child's track keeps its identifiers. Without a mapping
    // the user data stays as copied.
    if (const auto* mapping = inputAttrib<AttribDataMirroredAnimMapping>(p, 3))
        for (uint32_t i = 0; i < track.m_numEvents && i < kMaxSyncEvents; ++i)
            track.m_events[i].m_userData = mapping->getMirroredEventUserData(track.m_events[i].m_userData);
}

namespace {

// Carries the outputs both time tasks share from prepareMirrorTime to writeMirrorTime, with the
// step worked out in between.
struct MirrorTimeOutputs
{
    // Input and output at once: it holds the position kept from before until writeMirrorTime
    // overwrites it, so the step must be computed first.
    AttribDataUpdateSyncEventPlaybackPos* own;
    // True when the position was made just now and holds no earlier state; the step functions then
    // get null in its place.
    bool ownCreated;
    AttribDataPlaybackPos* time;
    AttribDataPlaybackPos* fraction;
    AttribDataUpdatePlaybackPos* child;
    SyncEventPlaybackTrack info;
};

// Parameters 1 to 5 mean the same in tasks 142 and 143, which lets both use this.
MirrorTimeOutputs prepareMirrorTime(Dispatcher::TaskParameters* p)
{
    MirrorTimeOutputs out{};
    out.time = newFixedOutput<AttribDataPlaybackPos>(p, 1, ATTRIB_TYPE_PLAYBACK_POS);
    out.fraction = newFixedOutput<AttribDataPlaybackPos>(p, 2, ATTRIB_TYPE_PLAYBACK_POS);
    out.own = fixedOutput<AttribDataUpdateSyncEventPlaybackPos>(p, 4, ATTRIB_TYPE_UPDATE_SYNC_EVENT_PLAYBACK_POS,
                                                                &out.ownCreated);
    out.child = fixedOutput<AttribDataUpdatePlaybackPos>(p, 5, ATTRIB_TYPE_UPDATE_PLAYBACK_POS);
    const auto* track = inputAttrib<AttribDataSyncEventTrack>(p, 3);
    QMP_ASSERT(track, "a mirror time task has no sync event track");
    out.info = SyncEventPlaybackTrack::from(*track);
    return out;
}

void writeMirrorTime(MirrorTimeOutputs& out, const SyncEventPlaybackStep& step)
{
    writeOwnSyncEventPos(*out.own, out.info, step);
    writeTimeAndFractionPos(*out.time, *out.fraction, out.info, step);
    writeChildrenUpdateTime(*out.child, out.info, step);
}

} // namespace

void TaskMirrorUpdateTimeViaSyncEventPos(Dispatcher::TaskParameters* p)
{
    const auto* parent = inputAttrib<AttribDataUpdateSyncEventPlaybackPos>(p, 0);
    QMP_ASSERT(parent, "the sync-event-driven mirror time task has no parent position");
    MirrorTimeOutputs out = prepareMirrorTime(p);
    const SyncEventPlaybackStep step =
        stepSyncEventPlaybackBySyncEventPos(out.info, *parent, out.ownCreated ? nullptr : out.own, true);
    writeMirrorTime(out, step);
}

void TaskMirrorUpdateTimeViaTimePos(Dispatcher::TaskParameters* p)
{
    const auto* update = inputAttrib<AttribDataUpdatePlaybackPos>(p, 0);
    QMP_ASSERT(update, "the time-driven mirror time task has no update time");
    MirrorTimeOutputs out = prepareMirrorTime(p);
    const SyncEventPlaybackStep step = stepSyncEventPlaybackByTime(
        out.info, *update, out.ownCreated ? nullptr : out.own, inputAttrib<AttribDataPlaybackPosInit>(p, 6), true);
    writeMirrorTime(out, step);
    // The node's track starts some events later than the child's, so on its
    // first frame the child is set to where the node starts. After that the
    // child moves by the same time delta and stays in step; a child set
    // absolutely every frame would pass no time and never sample an event.
    if (out.ownCreated && out.info.count != 0)
    {
        out.child->m_isFraction = 1;
        out.child->m_isAbsolute = 1;
        out.child->m_value = step.currentReal;
    }
}

namespace {

// The same semantic is asked of the child and put out for this node, so each pose form mirrors its
// own kind of data.
template <uint32_t TaskID, uint16_t Semantic>
Task* queueMirrorPose(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                      TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    Task* task = queue->createTask(TaskID, nodeID, 5, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    // 135 lists rig, mapping, bones, input, output; 136 and 137 output,
    // mapping, bones, rig, input.
    const bool transforms = TaskID == 135;
    const uint32_t rigAt = transforms ? 0 : 3;
    const uint32_t inputAt = transforms ? 3 : 4;
    const uint32_t outputAt = transforms ? 4 : 0;
    definitionInput(task, rigAt, net->getNetworkDef(), ATTRIB_SEMANTIC_RIG, animSet);
    definitionInput(task, 1, net->getNetworkDef(), ATTRIB_SEMANTIC_MIRRORED_ANIM_MAPPING, animSet);
    definitionInput(task, 2, nodeDef, ATTRIB_SEMANTIC_BONE_IDS, animSet);
    dependentInput(task, net, inputAt, Semantic, net->getActiveChildNodeID(nodeID, 0), kAnyTarget,
                   net->getCurrentFrameNo(), kAnySet);
    frameOutput(task, net, outputAt, nodeID, Semantic, kAnySet);
    return task;
}

} // namespace

Task* nodeMirrorQueueTransformBuff(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                   TaskParameter* dependentParameter)
{
    return queueMirrorPose<135, ATTRIB_SEMANTIC_TRANSFORM_BUFFER>(nodeDef, queue, net, dependentTask,
                                                                  dependentParameter);
}

Task* nodeMirrorQueueTrajectoryDeltaTransform(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                              TaskParameter* dependentParameter)
{
    return queueMirrorPose<136, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM>(nodeDef, queue, net, dependentTask,
                                                                            dependentParameter);
}

Task* nodeMirrorQueueTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                  Task* dependentTask, TaskParameter* dependentParameter)
{
    return queueMirrorPose<137, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER>(nodeDef, queue, net,
                                                                                   dependentTask, dependentParameter);
}

namespace {

// The root definition's mirror mapping for the node's anim set.
void mappingInput(Task* task, Network* net, uint32_t index, uint16_t animSet)
{
    definitionInput(task, index, net->getNetworkDef(), ATTRIB_SEMANTIC_MIRRORED_ANIM_MAPPING, animSet);
}

void childInput(Task* task, Network* net, uint32_t index, uint16_t semantic, uint16_t nodeID)
{
    dependentInput(task, net, index, semantic, net->getActiveChildNodeID(nodeID, 0), kAnyTarget,
                   net->getCurrentFrameNo(), kAnySet);
}

// Reads an output of the mirror node itself, such as the shifted track that
// nodeMirrorQueueSyncEventsBuffer queues, rather than the child's unshifted one.
void ownInput(Task* task, Network* net, uint32_t index, uint16_t semantic, uint16_t nodeID)
{
    dependentInput(task, net, index, semantic, nodeID, kAnyTarget, net->getCurrentFrameNo(), kAnySet);
}

} // namespace

Task* nodeMirrorQueueSampledEventsBuffer(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                         TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    const bool timeDriven = isTimeDriven(nodeDef, net);
    // Both the task and its parameter count hang on how time reaches the node. Parameters 0 and 1
    // agree, but the mapping sits at 2 in task 138 and at 6 in task 139.
    Task* task = queue->createTask(timeDriven ? 139 : 138, nodeID, timeDriven ? 7 : 3, dependentTask,
                                   dependentParameter);
    if (!task)
        return nullptr;
    frameOutput(task, net, 0, nodeID, ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER, kAnySet);
    childInput(task, net, 1, ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER, nodeID);
    if (!timeDriven)
    {
        mappingInput(task, net, 2, animSet);
        return task;
    }
    ownInput(task, net, 2, ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET, nodeID);
    ownInput(task, net, 3, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, nodeID);
    const uint16_t child = net->getActiveChildNodeID(nodeID, 0);
    childInput(task, net, 4, ATTRIB_SEMANTIC_FRACTION_POS, nodeID);
    // The child's loop flag, when its definition has one; absent means looping.
    TaskParameter* loop = &task->m_params[5];
    loop->init(ATTRIB_SEMANTIC_LOOP, child, kAnyTarget, kFlagsOptionalInput, kValidAllFrames, animSet,
               kLifespanPermanent);
    // The definition is not looked up for an invalid child id; the parameter then stays as init
    // left it, which its optional flag allows for.
    if (NodeDef* childDef = child == kInvalidNodeID ? nullptr : net->getNetworkDef()->getNodeDef(child))
        loop->m_attribDataHandle = childDef->getAttribDataHandle(ATTRIB_SEMANTIC_LOOP, animSet);
    mappingInput(task, net, 6, animSet);
    return task;
}

Task* nodeMirrorQueueSyncEventsBuffer(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                      TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    Task* task = queue->createTask(140, nodeID, 5, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    frameOutput(task, net, 0, nodeID, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, kAnySet);
    childInput(task, net, 1, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, nodeID);
    // An offset set at run time in the node's bin wins over the definition's.
    TaskParameter* offset = &task->m_params[2];
    offset->init(ATTRIB_SEMANTIC_SYNC_EVENT_OFFSET, nodeID, kAnyTarget, kFlagsDefinitionInput, kAnyFrame, kAnySet,
                 kLifespanPermanent);
    // The lookup uses the address that init has just filled in, so init must come first.
    if (NodeBinEntry* entry = net->findAttribDataBinEntry(offset->m_attribAddress))
        offset->m_attribDataHandle = entry->m_attribDataHandle;
    else
        offset->m_attribDataHandle = nodeDef->getAttribDataHandle(ATTRIB_SEMANTIC_SYNC_EVENT_OFFSET, animSet);
    mappingInput(task, net, 3, animSet);
    // The start adjustment may be absent; TaskMirrorSyncEventsAndOffset then uses the offset
    // alone.
    playbackPosInitInput(task, net, 4, nodeID);
    return task;
}

Task* nodeMirrorQueueDurationEventsBuffer(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                          TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(141, nodeID, 3, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    // Here the child's input comes first and the output second, the reverse of the sampled and
    // sync event tasks.
    childInput(task, net, 0, ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET, nodeID);
    frameOutput(task, net, 1, nodeID, ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET, kAnySet);
    mappingInput(task, net, 2, nodeAnimSet(net, nodeID));
    return task;
}

Task* nodeMirrorQueueTimePos(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                             TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const bool timeDriven = isTimeDriven(nodeDef, net);
    Task* task = queue->createTask(timeDriven ? 143 : 142, nodeID, timeDriven ? 7 : 6, dependentTask,
                                   dependentParameter);
    if (!task)
        return nullptr;
    // The position is requested from the parent with this node as its target, because a parent can
    // hold a separate value for each child.
    const uint16_t parent = net->getActiveParentNodeID(nodeID);
    dependentInput(task, net, 0, timeDriven ? ATTRIB_SEMANTIC_UPDATE_TIME_POS : ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS,
                   parent, nodeID, net->getCurrentFrameNo(), kAnySet);
    frameOutput(task, net, 1, nodeID, ATTRIB_SEMANTIC_TIME_POS, kAnySet);
    frameOutput(task, net, 2, nodeID, ATTRIB_SEMANTIC_FRACTION_POS, kAnySet);
    ownInput(task, net, 3, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, nodeID);
    // Read and write, because the task steps on from the position kept here before storing the new
    // one.
    persistentOutput(task, net, 4, nodeID, ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, kFlagsReadWriteOutput);
    // The child gets a time update in both cases, so it is driven by time even when this node
    // follows sync events.
    persistentOutput(task, net, 5, nodeID, ATTRIB_SEMANTIC_UPDATE_TIME_POS, TPARAM_FLAG_OUTPUT);
    if (timeDriven)
        playbackPosInitInput(task, net, 6, nodeID);
    return task;
}

} // namespace KR
