#include "PhysicsLayer/PhysicsNodeShared.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "Nodes/QueueParams.h"
#include "Nodes/TaskParameterAccess.h"
#include "QMP/DataBuffer.h"

namespace KR {

float networkFrameTimeStep(const Network* net)
{
    NodeBinEntry* entry = net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_UPDATE_TIME_POS, 0, kAnyTarget,
                                                         net->getCurrentFrameNo(), kAnySet);
    if (!entry || !entry->m_attribDataHandle.m_attribData)
        return 0.0f;
    const AttribData* time = entry->m_attribDataHandle.m_attribData;
    return time->bytes()[17] == 0 ? readField<float>(time, 20) : 0.0f;
}

void binInput(Task* task, Network* net, uint32_t index, uint16_t semantic, uint16_t owner)
{
    TaskParameter* param = &task->m_params[index];
    param->init(semantic, owner, kAnyTarget, kFlagsOptionalInput, kAnyFrame, kAnySet, kLifespanPermanent);
    if (NodeBinEntry* entry = net->getAttribDataNodeBinEntry(semantic, owner, kAnyTarget, kAnyFrame, kAnySet))
        param->m_attribDataHandle = entry->m_attribDataHandle;
}

void controlParamInput(Task* task, Network* net, uint32_t index, const NodeDef* nodeDef, uint32_t connection,
                       uint16_t semantic)
{
    TaskParameter* param = &task->m_params[index];
    const bool connected = connection < nodeDef->getNumInputCPConnections() &&
                           nodeDef->getInputCPConnection(uint8_t(connection))->m_sourceNodeID != kInvalidNodeID;
    if (connected)
    {
        const InputCPConnection* c = nodeDef->getInputCPConnection(uint8_t(connection));
        param->init(semantic, c->m_sourceNodeID, kAnyTarget, kFlagsOptionalInput, net->getCurrentFrameNo(), kAnySet,
                    kLifespanPermanent);
        if (const OutputCPPin* pin = net->getOutputCPPin(c->m_sourceNodeID, c->m_sourcePinIndex))
            param->m_attribDataHandle.m_attribData = pin->m_attribDataHandle.m_attribData;
        return;
    }
    param->init(semantic, nodeDef->getNodeID(), kAnyTarget, kFlagsOptionalInput, kValidAllFrames, 0,
                kLifespanPermanent);
    if (nodeDef->getAttribData(semantic, 0))
        param->m_attribDataHandle = nodeDef->getAttribDataHandle(semantic, 0);
}

const void* characterControllerDefOf(const AttribData* attrib)
{
    if (!attrib)
        return nullptr;
    const uint32_t objectID = readField<uint32_t>(attrib, 16);
    return objectID ? Manager::findObjectByID(objectID) : nullptr;
}

const QMP::DataBuffer* bindPoseOf(const AttribData* rigAttrib)
{
    const AnimRigDef* rig = rigFromAttrib(rigAttrib);
    if (!rig || !rig->getBindPose())
        return nullptr;
    return rig->getBindPose()->m_transformBuffer.get();
}

void copyPoseChannels(QMP::DataBuffer* out, const QMP::DataBuffer* in)
{
    if (!out || !in)
        return;
    const uint32_t n = out->getLength() < in->getLength() ? out->getLength() : in->getLength();
    for (uint32_t i = 0; i < n; ++i)
    {
        *out->getPosQuatChannelPos(i) = *in->getPosQuatChannelPos(i);
        *out->getPosQuatChannelQuat(i) = *in->getPosQuatChannelQuat(i);
        if (in->isChannelUsed(i))
            out->setChannelUsed(i);
        else
            out->setChannelUnused(i);
    }
    out->calculateFullFlag();
}

} // namespace KR
