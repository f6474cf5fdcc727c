// What the host and the node library read and steer on a running network.

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/Message.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "QMP/Assert.h"
#include "QMP/DataBuffer.h"
#include "QMP/Matrix34.h"

#include <cstring>

namespace KR {

// Character controller attribute.
AttribDataCharacterController* Network::getCharacterControllerAttrib() const
{
    // The lookup uses node 0, kValidAllFrames and kAnySet, so it depends on neither the current
    // frame nor the active animation set. The methods below dereference the result without a
    // check, so a network that lacks this attribute must not reach them.
    NodeBinEntry* entry =
        getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_CHARACTER_CONTROLLER, 0, kAnyTarget, kValidAllFrames, kAnySet);
    QMP_ASSERT(entry, "the network has no character controller attribute");
    return static_cast<AttribDataCharacterController*>(entry->m_attribDataHandle.m_attribData);
}

bool Network::getCharacterOnGround() const
{
    // Only bit 0 counts as on ground, while the setter stores the whole byte: a stored 3 reads
    // back as true, a stored 2 as false.
    return (getCharacterControllerAttrib()->m_onGround & 1) != 0;
}

void Network::setCharacterOnGround(uint8_t value)
{
    getCharacterControllerAttrib()->m_onGround = value;
}

uint32_t Network::getCharacterStateValue() const
{
    return getCharacterControllerAttrib()->m_stateValue;
}

void Network::setCharacterStateValue(uint32_t value)
{
    getCharacterControllerAttrib()->m_stateValue = value;
}

void Network::setCharacterWorldRootTransform(const QMP::Matrix34& transform, bool keepPrevious)
{
    AttribDataCharacterController* cc = getCharacterControllerAttrib();
    // The old transform has to be saved before the next assignment overwrites it. With
    // keepPrevious false, the previous transform stays as it was and does not follow the current
    // one.
    if (keepPrevious)
        cc->m_prevWorldRootTransform = cc->m_worldRootTransform;
    cc->m_worldRootTransform = transform;
}

void Network::resetCharacterWorldRootTransform(const QMP::Matrix34& transform)
{
    AttribDataCharacterController* cc = getCharacterControllerAttrib();
    // Both transforms get the same value, so the difference between previous and current is zero
    // after a reset.
    cc->m_prevWorldRootTransform = transform;
    cc->m_worldRootTransform = transform;
}

QMP::Matrix34* Network::getCharacterWorldRootTransformPtr() const
{
    // Writing through this pointer changes the current transform only; the previous one is not
    // updated as it can be through setCharacterWorldRootTransform.
    return &getCharacterControllerAttrib()->m_worldRootTransform;
}

// Frame output.
NodeBinEntry* Network::findOutputNodeEntry(uint16_t semantic) const
{
    // An entry matches only if it is valid for the current frame and the active animation set. The
    // result is null when the output node has no such output, and the callers below each handle
    // that.
    return getAttribDataNodeBinEntry(semantic, getOutputNodeID(), kAnyTarget, m_currentFrameNo,
                                     getActiveAnimSetIndex());
}

QMP::Vector3 Network::getTrajectoryDeltaTranslation() const
{
    // createRootTask sets m_combinedOutput for the frame. When it is set, the trajectory delta is
    // channel 0 of the combined buffer, and the separate trajectory attribute is not tried even if
    // the buffer is missing.
    if (m_combinedOutput)
    {
        if (NodeBinEntry* entry = findOutputNodeEntry(ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER))
            return *static_cast<AttribDataTransformBuffer*>(entry->m_attribDataHandle.m_attribData)
                        ->m_transformBuffer->getPosQuatChannelPos(0);
    }
    else if (NodeBinEntry* entry = findOutputNodeEntry(ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM))
    {
        QMP::Vector3 translation;
        // In the separate attribute the attitude starts at byte 16 and the translation at byte 32;
        // the setter and getTrajectoryDeltaAttitude rely on the same offsets.
        std::memcpy(&translation, entry->m_attribDataHandle.m_attribData->bytes() + 32, sizeof(translation));
        return translation;
    }
    return QMP::Vector3{0.0f, 0.0f, 0.0f};
}

bool Network::setTrajectoryDeltaTranslation(const QMP::Vector3& translation)
{
    // This must pick the same storage as getTrajectoryDeltaTranslation, or a value set here would
    // not be read back. False means that there was no entry for this frame and nothing was
    // written.
    if (m_combinedOutput)
    {
        if (NodeBinEntry* entry = findOutputNodeEntry(ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER))
        {
            QMP::Vector3* position = static_cast<AttribDataTransformBuffer*>(entry->m_attribDataHandle.m_attribData)
                                         ->m_transformBuffer->getPosQuatChannelPos(0);
            position->x = translation.x;
            position->y = translation.y;
            position->z = translation.z;
            return true;
        }
    }
    else if (NodeBinEntry* entry = findOutputNodeEntry(ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM))
    {
        // Three floats, as the getter reads them (the fourth is left alone).
        std::memcpy(entry->m_attribDataHandle.m_attribData->bytes() + 32, &translation, 3 * sizeof(float));
        return true;
    }
    return false;
}

QMP::Quat Network::getTrajectoryDeltaAttitude() const
{
    if (m_combinedOutput)
    {
        if (NodeBinEntry* entry = findOutputNodeEntry(ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER))
            return *static_cast<AttribDataTransformBuffer*>(entry->m_attribDataHandle.m_attribData)
                        ->m_transformBuffer->getPosQuatChannelQuat(0);
    }
    else if (NodeBinEntry* entry = findOutputNodeEntry(ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM))
    {
        QMP::Quat attitude;
        std::memcpy(&attitude, entry->m_attribDataHandle.m_attribData->bytes() + 16, sizeof(attitude));
        return attitude;
    }
    // Without an output entry the delta is the identity rotation, matching the zero translation
    // above, so a caller that applies both gets no movement.
    return QMP::Quat::identity();
}

QMP::DataBuffer* Network::getRootTransformsWithBindPoseFill()
{
    // The frame has one of two transform buffers, depending on what createRootTask asked for. The
    // one found is edited in place and returned, so the caller sees the network's own buffer and
    // not a copy.
    NodeBinEntry* entry = findOutputNodeEntry(m_combinedOutput ? ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER
                                                               : ATTRIB_SEMANTIC_TRANSFORM_BUFFER);
    if (!entry)
        return nullptr;
    QMP::DataBuffer* buffer =
        static_cast<AttribDataTransformBuffer*>(entry->m_attribDataHandle.m_attribData)->m_transformBuffer.get();
    const AnimRigDef* rig = getActiveRig();
    const uint32_t numBones = rig ? rig->getNumBones() : 0;
    const QMP::DataBuffer* bind =
        rig && rig->getBindPose() ? rig->getBindPose()->m_transformBuffer.get() : nullptr;
    const uint32_t length = buffer->getLength();
    // Only channels that both the rig and the buffer have can be filled. With 50 bones and 60
    // channels, 0 to 49 are candidates and 50 to 59 are marked unused below; without a rig the
    // bone count is 0 and every channel is marked unused.
    const uint32_t filled = numBones < length ? numBones : length;
    for (uint32_t c = 0; c < filled; ++c)
    {
        // Channels already in use keep their animated values. A channel beyond the bind pose's
        // length, or any unused one when there is no bind pose, is left untouched.
        if (buffer->isChannelUsed(c) || !bind || c >= bind->getLength())
            continue;
        *buffer->getPosQuatChannelPos(c) = *bind->getPosQuatChannelPos(c);
        *buffer->getPosQuatChannelQuat(c) = *bind->getPosQuatChannelQuat(c);
        // Marking the channel used also makes a second call in the same frame skip it.
        buffer->setChannelUsed(c);
    }
    if (numBones < length)
    {
        for (uint32_t c = numBones; c < length; ++c)
            buffer->setChannelUnused(c);
        // Channels past the rig's bones have just been marked unused, so the buffer cannot count
        // as full.
        buffer->m_full = 0;
    }
    else
    {
        buffer->m_full = 1;
    }
    return buffer;
}

// Rig and definitions.
AnimRigDef* Network::getActiveRig() const
{
    return m_netDef->getRig(getActiveAnimSetIndex());
}

AnimRigDef* Network::getRig(uint16_t animSet) const
{
    return m_netDef->getRig(animSet);
}

uint32_t Network::getActiveRigBoneCount() const
{
    const AnimRigDef* rig = getActiveRig();
    return rig ? rig->getNumBones() : 0;
}

void* Network::getActiveCharacterControllerDef() const
{
    return m_netDef->getCharacterControllerDef(getActiveAnimSetIndex());
}

// Messages.
uint32_t Network::sendMessageToNodes(const Message* message)
{
    // The definition must have a distributor for the message's identifier; callers that are not
    // sure of it have to ask getMessageDistributor first, as deliverEmittedMessages does.
    const MessageDistributor* distributor = m_netDef->getMessageDistributor(message->m_id);
    QMP_ASSERT(distributor, "message %u has no distributor", message->m_id);
    uint32_t accepted = 0;
    for (uint32_t i = 0; i < distributor->m_numNodes; ++i)
    {
        const uint16_t nodeID = distributor->m_nodeIDs[i];
        const NodeDef* node = m_netDef->getNodeDef(nodeID);
        if (!node)
            continue;
        // The result is the sum of what the handlers return. A node without a handler or a
        // definition adds nothing.
        if (MessageHandlerFn handler = node->getMessageHandlerFn())
            accepted += handler(message, nodeID, this);
    }
    return accepted;
}

// Node questions.
bool Network::nodeIsPhysical(const NodeDef* nodeDef) const
{
    // The node's own flags settle the question without a walk. Otherwise the active children are
    // searched recursively, so the answer can change with the connections of the frame.
    if (nodeDef->getNodeFlags() & (NODE_FLAG_IS_PHYSICAL | NODE_FLAG_CONTAINS_PHYSICAL))
        return true;
    const uint16_t nodeID = nodeDef->getNodeID();
    for (uint16_t c = 0; c < getNumActiveChildren(nodeID); ++c)
    {
        const uint16_t child = getActiveChildNodeID(nodeID, c);
        // A node may appear as its own active child; following that link would recurse without
        // end.
        if (child == kInvalidNodeID || child == nodeID)
            continue;
        if (const NodeDef* childDef = m_netDef->getNodeDef(child); childDef && nodeIsPhysical(childDef))
            return true;
    }
    return false;
}

bool Network::physicalNodeHasAnimatedChild(const NodeDef* nodeDef) const
{
    if (nodeDef->hasNodeFlag(NODE_FLAG_IS_PHYSICAL))
        return true;
    if (!nodeDef->hasNodeFlag(NODE_FLAG_CONTAINS_PHYSICAL))
        return false;
    const uint16_t nodeID = nodeDef->getNodeID();
    for (uint16_t c = 0; c < getNumActiveChildren(nodeID); ++c)
    {
        const NodeDef* childDef = m_netDef->getNodeDef(getActiveChildNodeID(nodeID, c));
        // A child counts as animated when neither it nor anything reached through its active
        // children is physical. An invalid child identifier is out of range for getNodeDef, gives
        // null and is skipped.
        if (childDef && !nodeIsPhysical(childDef))
            return true;
    }
    return false;
}

uint16_t Network::findFlaggedAncestorNode(const NodeDef* nodeDef, bool* found) const
{
    // The search starts at the parent, so the node's own flag has no effect.
    uint16_t node = getActiveParentNodeID(nodeDef->getNodeID());
    // Node 0 ends the walk and is never tested. The step limit, based on the number of nodes, ends
    // it as well if the active parent links form a loop.
    for (uint32_t steps = 0; node != kInvalidNodeID && node != 0 && steps <= m_netDef->getNumNodeDefs(); ++steps)
    {
        const NodeDef* def = m_netDef->getNodeDef(node);
        if (def && def->hasNodeFlag(NODE_FLAG_ENDS_ANCESTOR_SEARCH))
        {
            if (found)
                *found = true;
            return node;
        }
        node = getActiveParentNodeID(node);
    }
    // The output node is returned as a fallback, but it could also be a flagged ancestor. Only
    // `found` tells the two cases apart.
    if (found)
        *found = false;
    return getOutputNodeID();
}

QMP::DataBuffer* getNodeTransformsBuffer(uint16_t nodeID, const Network* net, uint32_t frame)
{
    // The plain transform buffer is preferred; the combined one is tried only when the node has no
    // plain one for that frame.
    NodeBinEntry* entry = net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_TRANSFORM_BUFFER, nodeID, kAnyTarget, frame);
    if (!entry)
        entry = net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER, nodeID, kAnyTarget,
                                               frame);
    if (!entry || !entry->m_attribDataHandle.m_attribData)
        return nullptr;
    return static_cast<AttribDataTransformBuffer*>(entry->m_attribDataHandle.m_attribData)->m_transformBuffer.get();
}

} // namespace KR
