/*
 * Runs the network's bookkeeping tasks on the parameter slots the dispatcher passes in. Three of
 * them only publish a true bool through one shared helper, and two have empty bodies. The merge
 * starts from the rig's bind pose and overlays, source by source, the channels that each source's
 * mask lets through.
 */
#include "Nodes/NetworkTasks.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/Manager.h"
#include "KR/Task.h"
#include "QMP/DataBuffer.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstring>

namespace KR {

namespace {

// The marker output of an external task: a bool holding true.
void createMarker(Dispatcher::TaskParameters* parameters)
{
    TaskParameter& output = parameters->m_parameters[0];
    // An output that already holds data is set in place and keeps its handle; registerOutput is
    // reached only when the slot is empty.
    if (output.m_attribDataHandle.m_attribData)
    {
        static_cast<AttribDataBool*>(output.m_attribDataHandle.m_attribData)->m_value = 1;
        return;
    }
    AttribDataHandle handle;
    AttribDataBool::createTrue(handle, *parameters->getOutputAllocator(0));
    parameters->registerOutput(0, handle);
}

// Gives null for an empty slot. The cast checks no type, so the slot must hold a transform buffer.
QMP::DataBuffer* bufferOf(const TaskParameter& param)
{
    AttribData* attrib = param.m_attribDataHandle.m_attribData;
    return attrib ? static_cast<AttribDataTransformBuffer*>(attrib)->m_transformBuffer.get() : nullptr;
}

} // namespace

void TaskNetworkUpdateCharacterController(Dispatcher::TaskParameters* parameters)
{
    createMarker(parameters);
}

void TaskNetworkUpdatePhysics(Dispatcher::TaskParameters* parameters)
{
    createMarker(parameters);
}

void TaskNetworkUpdateRoot(Dispatcher::TaskParameters* parameters)
{
    createMarker(parameters);
}

void TaskNetworkMergePhysicsRigTransformBuffers(Dispatcher::TaskParameters* parameters)
{
    TaskParameter* params = parameters->m_parameters;
    const AttribData* rigAttrib = params[0].m_attribDataHandle.m_attribData;
    const AnimRigDef* rig = nullptr;
    if (rigAttrib)
    {
        uint32_t rigID;
        // The rig attribute is read as raw bytes: the rig's object ID sits at offset 16, and
        // memcpy avoids any alignment demand on it.
        std::memcpy(&rigID, rigAttrib->bytes() + 16, sizeof(rigID));
        rig = static_cast<const AnimRigDef*>(Manager::findObjectByID(rigID, kAssetTypeAnimRig));
    }
    const uint32_t numBones = rig ? rig->getNumBones() : 0;
    AttribData* outAttrib = parameters->createOutputAttribTransformBuffer(1, numBones);
    QMP::DataBuffer* out = static_cast<AttribDataTransformBuffer*>(outAttrib)->m_transformBuffer.get();
    // With every flag cleared first, the bind pose copied below supplies values but no used
    // channels; a channel becomes used only when a source writes it.
    out->setAllChannelsUnused();
    const QMP::DataBuffer* bind = rig && rig->getBindPose() ? rig->getBindPose()->m_transformBuffer.get() : nullptr;
    for (uint32_t j = 0; j < numBones && bind; ++j)
    {
        *out->getPosQuatChannelPos(j) = *bind->getPosQuatChannelPos(j);
        *out->getPosQuatChannelQuat(j) = *bind->getPosQuatChannelQuat(j);
    }
    // Slots 0 and 1 come before the (source, mask) pairs: 6 parameters give (6 - 2) / 2 = 2 pairs,
    // at slots 2-3 and 4-5.
    const uint32_t numPairs = (parameters->m_numParameters - 2) / 2;
    for (uint32_t i = 0; i < numPairs; ++i)
    {
        const QMP::DataBuffer* source = bufferOf(params[2 + 2 * i]);
        const AttribData* mask = params[3 + 2 * i].m_attribDataHandle.m_attribData;
        if (!source || !mask)
            continue;
        const AttribDataArray* maskArray = static_cast<const AttribDataArray*>(mask);
        const uint8_t* maskValues = maskArray->values<uint8_t>();
        const uint32_t limit = numBones < source->getLength() ? numBones : source->getLength();
        for (uint32_t j = 0; j < limit; ++j)
        {
            // A mask shorter than the rig counts as zero past its end. When several pairs pass the
            // same channel, the last one wins, so pair order matters.
            if (!source->isChannelUsed(j) || j >= maskArray->m_numValues || !maskValues[j])
                continue;
            *out->getPosQuatChannelPos(j) = *source->getPosQuatChannelPos(j);
            *out->getPosQuatChannelQuat(j) = *source->getPosQuatChannelQuat(j);
            out->setChannelUsed(j);
        }
    }
    out->calculateFullFlag();
}

void TaskNetworkDummyTask(Dispatcher::TaskParameters*) {}

void TaskEmptyTask(Dispatcher::TaskParameters*) {}

} // namespace KR
