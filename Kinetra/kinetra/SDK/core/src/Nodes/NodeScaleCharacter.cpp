#include "Nodes/NodeScaleCharacter.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Manager.h"
#include "KR/Message.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/QueueParams.h"
#include "Nodes/TaskParameterAccess.h"
#include "QMP/DataBuffer.h"
#include "QMP/SourceMessage.h"

#include <algorithm>
#include <cstring>

namespace KR {

QMP::Memory::Requirements AttribDataScaleCharacterState::getMemoryRequirements(uint32_t numScales)
{
    return {kScalesOffset + 4 * ((numScales + 3) & ~3u), 16};
}

AttribDataScaleCharacterState* AttribDataScaleCharacterState::create(AttribDataHandle& outHandle,
                                                                     QMP::MemoryAllocator& allocator,
                                                                     uint32_t numScales, uint16_t refCount)
{
    auto* state = static_cast<AttribDataScaleCharacterState*>(createAttrib(
        outHandle, allocator, getMemoryRequirements(numScales), ATTRIB_TYPE_SCALE_CHARACTER_STATE, refCount));
    if (!state)
        return nullptr;
    state->m_numScales = numScales;
    relocate(state);
    for (uint32_t i = 0; i < numScales; ++i)
        state->m_scales[i] = 1.0f;
    return state;
}

bool AttribDataScaleCharacterState::locate(AttribData* attrib, uint32_t size)
{
    auto* state = static_cast<AttribDataScaleCharacterState*>(attrib);
    if (size < kScalesOffset || state->m_scales.raw() != (state->m_numScales ? kScalesOffset : 0u) ||
        uint64_t{state->m_numScales} * 4 > size - kScalesOffset)
        return false;
    state->m_scales.locate(attrib, size, 4 * state->m_numScales);
    return AttribData::locate(attrib, size);
}

void AttribDataScaleCharacterState::dislocate(AttribData* attrib)
{
    static_cast<AttribDataScaleCharacterState*>(attrib)->m_scales.dislocate(attrib);
}

void AttribDataScaleCharacterState::relocate(AttribData* attrib)
{
    auto* state = static_cast<AttribDataScaleCharacterState*>(attrib);
    state->m_scales.set(state->m_numScales ? reinterpret_cast<float*>(attrib->bytes() + kScalesOffset) : nullptr);
}

namespace {

QMP::DataBuffer* bufferOf(AttribData* attrib)
{
    return attrib ? static_cast<AttribDataTransformBuffer*>(attrib)->m_transformBuffer.get() : nullptr;
}

const AnimRigDef* rigOf(const AttribData* attrib)
{
    if (!attrib)
        return nullptr;
    uint32_t rigID;
    std::memcpy(&rigID, attrib->bytes() + 16, sizeof(rigID));
    return static_cast<const AnimRigDef*>(Manager::findObjectByID(rigID));
}

QMP::Vector3 scaled(const QMP::Vector3& v, float s)
{
    return {v.x * s, v.y * s, v.z * s, 0.0f};
}

// The output holds a copy of the input with every channel's position scaled
// by its bone's factor.
QMP::DataBuffer* scaleBuffer(Dispatcher::TaskParameters* p, uint32_t inIndex, uint32_t outIndex,
                             const AttribDataScaleCharacterState* state)
{
    const QMP::DataBuffer* input = bufferOf(inputAttrib<AttribData>(p, inIndex));
    QMP::DataBuffer* out = bufferOf(p->createOutputAttribTransformBuffer(outIndex, input->getLength()));
    std::memcpy(static_cast<void*>(out), input, input->m_size);
    out->relocate();
    for (uint32_t i = 0; i < out->getLength(); ++i)
    {
        QMP::Vector3* pos = out->getPosQuatChannelPos(i);
        *pos = scaled(*pos, state ? state->scale(i) : 1.0f);
    }
    return out;
}

uint32_t maxBoneCount(const NetworkDef* netDef)
{
    uint32_t most = 0;
    for (uint16_t set = 0; set < netDef->getNumAnimSets(); ++set)
        if (const AnimRigDef* rig = netDef->getRig(set))
            most = std::max(most, rig->getNumBones());
    return most;
}

AttribDataScaleCharacterState* ensureState(Network* net, uint16_t nodeID)
{
    if (AttribDataScaleCharacterState* state = getScaleCharacterState(net, nodeID))
        return state;
    AttribDataHandle handle;
    AttribDataScaleCharacterState* state = AttribDataScaleCharacterState::create(
        handle, *net->getPersistentMemoryAllocator(), maxBoneCount(net->getNetworkDef()), 0);
    if (!state)
        return nullptr;
    AttribAddress address;
    address.m_semantic = ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE;
    address.m_owningNodeID = nodeID;
    address.m_targetNodeID = kAnyTarget;
    address.m_validFrame = kAnyFrame;
    address.m_animSetIndex = kAnySet;
    net->addAttribData(address, handle, kLifespanPermanent);
    return state;
}

const AnimRigDef* currentRig(const Network* net, uint16_t nodeID)
{
    uint16_t set = nodeAnimSet(net, nodeID);
    if (set >= net->getNetworkDef()->getNumAnimSets())
        set = net->getActiveAnimSetIndex();
    return net->getNetworkDef()->getRig(set);
}

constexpr uint16_t kTB = ATTRIB_SEMANTIC_TRANSFORM_BUFFER;
constexpr uint16_t kTD = ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM;
constexpr uint16_t kTDTB = ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER;

void stateLookup(Task* task, Network* net, uint32_t index, uint16_t nodeID)
{
    TaskParameter* param = &task->m_params[index];
    param->init(ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID, kAnyTarget, kFlagsOptionalInput, kAnyFrame, kAnySet,
                kLifespanPermanent);
    if (NodeBinEntry* entry =
            net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID, kAnyTarget, kAnyFrame, kAnySet))
        param->m_attribDataHandle = entry->m_attribDataHandle;
}

void childInput(Task* task, Network* net, uint32_t index, uint16_t nodeID, uint16_t semantic)
{
    dependentInput(task, net, index, semantic, net->getActiveChildNodeID(nodeID, 0), kAnyTarget,
                   net->getCurrentFrameNo(), kAnySet);
}

Task* queueWithRig(uint32_t taskID, uint16_t semantic, NodeDef* nodeDef, TaskQueue* queue, Network* net,
                   Task* dependentTask, TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(taskID, nodeID, 4, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    childInput(task, net, 0, nodeID, semantic);
    frameOutput(task, net, 1, nodeID, semantic, kAnySet);
    definitionInput(task, 2, net->getNetworkDef(), ATTRIB_SEMANTIC_RIG, nodeAnimSet(net, nodeID));
    stateLookup(task, net, 3, nodeID);
    return task;
}

} // namespace

AttribDataScaleCharacterState* getScaleCharacterState(Network* net, uint16_t nodeID)
{
    NodeBinEntry* entry =
        net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID, kAnyTarget, kAnyFrame, kAnySet);
    if (!entry || !entry->m_attribDataHandle.m_attribData ||
        entry->m_attribDataHandle.m_attribData->m_typeID != ATTRIB_TYPE_SCALE_CHARACTER_STATE)
        return nullptr;
    return static_cast<AttribDataScaleCharacterState*>(entry->m_attribDataHandle.m_attribData);
}

void TaskScaleCharacterTransforms(Dispatcher::TaskParameters* p)
{
    scaleBuffer(p, 0, 1, inputAttrib<AttribDataScaleCharacterState>(p, 2));
}

void TaskScaleCharacterDeltaTransform(Dispatcher::TaskParameters* p)
{
    auto* out = newFixedOutput<AttribDataTrajectoryDeltaTransform>(p, 1, ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM);
    const auto* input = inputAttrib<AttribDataTrajectoryDeltaTransform>(p, 0);
    const AnimRigDef* rig = rigOf(inputAttrib<AttribData>(p, 2));
    const auto* state = inputAttrib<AttribDataScaleCharacterState>(p, 3);
    const float s = state && rig ? state->scale(rig->m_trajectoryBoneIndex) : 1.0f;
    out->m_deltaAtt = input ? input->m_deltaAtt : QMP::Quat::identity();
    out->m_deltaPos = scaled(input ? input->m_deltaPos : QMP::Vector3{0.0f, 0.0f, 0.0f, 0.0f}, s);
    out->m_filteredOut = 0;
}

void TaskScaleCharacterDeltaAndTransforms(Dispatcher::TaskParameters* p)
{
    const auto* state = inputAttrib<AttribDataScaleCharacterState>(p, 3);
    QMP::DataBuffer* out = scaleBuffer(p, 0, 1, state);
    if (out->getLength() == 0)
        return;
    const QMP::DataBuffer* input = bufferOf(inputAttrib<AttribData>(p, 0));
    const AnimRigDef* rig = rigOf(inputAttrib<AttribData>(p, 2));
    const float s = state && rig ? state->scale(rig->m_trajectoryBoneIndex) : 1.0f;
    *out->getPosQuatChannelPos(0) = scaled(*input->getPosQuatChannelPos(0), s);
    *out->getPosQuatChannelQuat(0) = *input->getPosQuatChannelQuat(0);
}

Task* nodeScaleCharacterQueueUpdateTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                              TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(68, nodeID, 3, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    childInput(task, net, 0, nodeID, kTB);
    frameOutput(task, net, 1, nodeID, kTB, kAnySet);
    stateLookup(task, net, 2, nodeID);
    return task;
}

Task* nodeScaleCharacterQueueTrajectoryDeltaTransform(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                      Task* dependentTask, TaskParameter* dependentParameter)
{
    return queueWithRig(69, kTD, nodeDef, queue, net, dependentTask, dependentParameter);
}

Task* nodeScaleCharacterQueueTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                          Task* dependentTask, TaskParameter* dependentParameter)
{
    return queueWithRig(70, kTDTB, nodeDef, queue, net, dependentTask, dependentParameter);
}

uint16_t nodeScaleCharacterUpdateConnections(NodeDef* nodeDef, Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    ensureState(net, nodeID);
    const uint16_t child = net->getActiveChildNodeID(nodeID, 0);
    if (child != kInvalidNodeID)
        net->updateNodeInstanceConnections(child, net->getNodeBin(nodeID)->m_outputAnimSet);
    return nodeID;
}

uint32_t nodeScaleCharacterMessageHandler(const Message* message, uint16_t nodeID, Network* net)
{
    const auto* data = static_cast<const uint8_t*>(message->m_data.get());
    if (!data || message->m_dataSize == 0)
    {
        QMP::printSourceMessage(__FILE__, __LINE__, "Scale character: invalid message size.");
        return 1;
    }
    const bool perBone = data[0] != 0;
    // The values start at the first 4-aligned address after the flag byte.
    const uintptr_t flagAddress = reinterpret_cast<uintptr_t>(data);
    const uint32_t start = static_cast<uint32_t>(((flagAddress + 1 + 3) & ~uintptr_t{3}) - flagAddress);
    const uint32_t length = message->m_dataSize > start ? message->m_dataSize - start : 0;
    const AnimRigDef* rig = currentRig(net, nodeID);
    const uint32_t bones = rig ? rig->getNumBones() : 0;
    const uint32_t expected = perBone ? 4 * bones : 8;
    AttribDataScaleCharacterState* state = ensureState(net, nodeID);
    if (length != expected || message->m_dataSize < start + expected || !state)
    {
        QMP::printSourceMessage(__FILE__, __LINE__, "Scale character: invalid message size.");
        return 1;
    }
    if (perBone)
    {
        const uint32_t count = std::min(bones, state->m_numScales);
        std::memcpy(state->m_scales.get(), data + start, 4 * count);
        return 1;
    }
    float trajectoryScale;
    float boneScale;
    std::memcpy(&trajectoryScale, data + start, 4);
    std::memcpy(&boneScale, data + start + 4, 4);
    for (uint32_t i = 0; i < std::min(bones, state->m_numScales); ++i)
        state->m_scales[i] = boneScale;
    if (rig->m_trajectoryBoneIndex < state->m_numScales)
        state->m_scales[rig->m_trajectoryBoneIndex] = trajectoryScale;
    return 1;
}

} // namespace KR
