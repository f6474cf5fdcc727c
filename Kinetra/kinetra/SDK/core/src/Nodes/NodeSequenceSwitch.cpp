#include "Nodes/NodeSequenceSwitch.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/PlaybackPos.h"
#include "Nodes/NodeShare.h"

#include <cstring>

namespace KR {

namespace {

constexpr uint16_t kFractionLifespan = 2;

// The child's fraction of last frame, or through its pass-through children.
const AttribDataPlaybackPos* findFraction(const Network* net, uint16_t child)
{
    const NetworkDef* def = net->getNetworkDef();
    uint16_t node = child;
    uint16_t target = kAnyTarget;
    for (uint32_t guard = 0; guard <= def->getNumNodeDefs() && node != kInvalidNodeID; ++guard)
    {
        if (const NodeBinEntry* entry = net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_FRACTION_POS, node, target,
                                                                       net->getCurrentFrameNo() - 1, kAnySet))
            return static_cast<const AttribDataPlaybackPos*>(entry->m_attribDataHandle.m_attribData);
        const NodeDef* nodeDef = def->getNodeDef(node);
        if (!nodeDef || !nodeDef->hasNodeFlag(NODE_FLAG_PASS_THROUGH) ||
            net->getNumActiveChildren(node) <= nodeDef->getPassThroughChildIndex())
            return nullptr;
        target = node;
        node = net->getActiveChildNodeID(node, nodeDef->getPassThroughChildIndex());
    }
    return nullptr;
}

uint16_t activeChild(const Network* net, uint16_t nodeID)
{
    const NodeConnections* c = net->getActiveNodesConnections(nodeID);
    return c->m_numActiveChildNodes ? c->m_activeChildNodeIDs[0] : kInvalidNodeID;
}

void updateActive(const NodeDef* nodeDef, Network* net, uint16_t child)
{
    NodeConnections* c = net->getActiveNodesConnections(nodeDef->getNodeID());
    c->m_numActiveChildNodes = 1;
    c->m_activeChildNodeIDs[0] = child;
    net->updateNodeInstanceConnections(child, net->getNodeBin(nodeDef->getNodeID())->m_outputAnimSet);
}

// Makes `next` the active child; the old one's instance is deleted before
// or after the new child's update.
void changeActiveChild(const NodeDef* nodeDef, Network* net, uint16_t old, uint16_t next, bool deleteFirst)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const bool changed = old != next;
    if (old == kInvalidNodeID || changed)
        net->addPostUpdateAccess(next, ATTRIB_SEMANTIC_FRACTION_POS, kFractionLifespan, false);
    const bool dropOld = old != kInvalidNodeID && changed;
    if (dropOld)
        net->removePostUpdateAccess(old, ATTRIB_SEMANTIC_FRACTION_POS);
    if (dropOld && deleteFirst)
        Network::deleteNodeInstance(net->getNetworkDef()->getNodeDef(old), net, nodeID, nodeID);
    updateActive(nodeDef, net, next);
    if (dropOld && !deleteFirst)
        Network::deleteNodeInstance(net->getNetworkDef()->getNodeDef(old), net, nodeID, nodeID);
}

float switchControlValue(const NodeDef* nodeDef, Network* net)
{
    if (nodeDef->getNumInputCPConnections() == 0)
        return 0.0f;
    const InputCPConnection* connection = nodeDef->getInputCPConnection(0);
    if (connection->m_sourceNodeID == kInvalidNodeID)
        return 0.0f;
    const auto* value = static_cast<const AttribDataFloat*>(
        net->updateOutputCPAttribute(connection->m_sourceNodeID, connection->m_sourcePinIndex));
    return value ? value->m_value : 0.0f;
}

} // namespace

uint32_t switchSelectWeightIndex(float value, const float* w, uint32_t n, uint32_t mode)
{
    if (n == 0)
        return 0;
    const float s = w[n - 1] - w[0] < 0.0f ? -1.0f : 1.0f;
    const float v = s * value;
    if (v <= s * w[0])
        return 0;
    if (v >= s * w[n - 1])
        return n - 1;
    switch (mode)
    {
    case 0:
        for (uint32_t i = 1; i < n; ++i)
            if (v < s * (w[i] - (w[i] - w[i - 1]) / 2.0f))
                return i - 1;
        return n - 1;
    case 1:
        for (uint32_t i = 1; i < n; ++i)
            if (v < s * w[i])
                return i - 1;
        return n - 1;
    case 2:
        for (uint32_t m = 1; m < n; ++m)
            if (s * w[m - 1] < v && v <= s * w[m])
                return m;
        return n - 1;
    default:
        return 0;
    }
}

uint32_t switchChildSlot(uint32_t index, uint32_t numWeights, uint32_t numChildren)
{
    if (index == numWeights - 1 && numWeights != numChildren)
        return 0;
    return index < numChildren ? index : 0;
}

uint16_t nodeSequenceUpdateConnections(NodeDef* nodeDef, Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    NodeConnections* c = net->getActiveNodesConnections(nodeID);
    if (c->m_justBecameActive)
        c->m_numActiveChildNodes = 0;
    const uint16_t d = activeChild(net, nodeID);
    const uint16_t numChildren = nodeDef->getNumChildNodes();
    if (numChildren == 0)
        return nodeID;
    if (d != kInvalidNodeID)
    {
        const AttribDataPlaybackPos* fraction = findFraction(net, d);
        if (!fraction || fraction->m_currentPosAdj + fraction->m_delta + 0.0001f < 1.0f)
        {
            updateActive(nodeDef, net, d);
            return nodeID;
        }
        const NodeDef* dDef = net->getNetworkDef()->getNodeDef(d);
        if (dDef && dDef->getNodeTypeID() == kSequenceNodeType && dDef->getNumChildNodes() > 0 &&
            activeChild(net, d) != dDef->getChildNodeID(static_cast<uint16_t>(dDef->getNumChildNodes() - 1)))
        {
            updateActive(nodeDef, net, d);
            return nodeID;
        }
    }
    uint16_t next = nodeDef->getChildNodeID(0);
    for (uint16_t i = 0; i < numChildren && d != kInvalidNodeID; ++i)
    {
        if (nodeDef->getChildNodeID(i) != d)
            continue;
        if (i + 1 < numChildren)
        {
            next = nodeDef->getChildNodeID(static_cast<uint16_t>(i + 1));
        }
        else
        {
            const auto* loop = static_cast<const AttribDataBool*>(nodeDef->getAttribData(ATTRIB_SEMANTIC_CP_BOOL, 0));
            if (!loop || !(loop->m_value & 1))
            {
                updateActive(nodeDef, net, d);
                return nodeID;
            }
        }
        break;
    }
    changeActiveChild(nodeDef, net, d, next, false);
    return nodeID;
}

uint16_t nodeSwitchUpdateConnections(NodeDef* nodeDef, Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const float value = switchControlValue(nodeDef, net);
    const uint16_t old = activeChild(net, nodeID);
    uint8_t onlyAtEnd = 0;
    uint32_t mode = 0;
    const AttribDataHandle def = nodeDef->getAttribDataHandle(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    if (def.m_attribData && def.m_format.size >= 24)
    {
        onlyAtEnd = def.m_attribData->bytes()[16] & 1;
        std::memcpy(&mode, def.m_attribData->bytes() + 20, sizeof(mode));
    }
    if (onlyAtEnd && old != kInvalidNodeID)
    {
        const AttribDataPlaybackPos* fraction = findFraction(net, old);
        if (!fraction ||
            (fraction->m_currentPosAdj >= fraction->m_previousPosAdj && fraction->m_currentPosAdj < 0.9999999f))
        {
            updateActive(nodeDef, net, old);
            return nodeID;
        }
    }
    const auto* weights =
        static_cast<const AttribDataFloatArray*>(nodeDef->getAttribData(ATTRIB_SEMANTIC_CHILD_NODE_WEIGHTS, 0));
    const uint32_t numWeights = weights ? weights->m_numValues : 0;
    const uint32_t index = numWeights ? switchSelectWeightIndex(value, weights->values<float>(), numWeights, mode) : 0;
    const uint32_t slot = numWeights ? switchChildSlot(index, numWeights, nodeDef->getNumChildNodes()) : 0;
    if (nodeDef->getNumChildNodes() == 0)
        return nodeID;
    changeActiveChild(nodeDef, net, old, nodeDef->getChildNodeID(static_cast<uint16_t>(slot)), true);
    return nodeID;
}

void nodeSequenceAndSwitchDeleteInstance(const NodeDef* nodeDef, Network* net, uint16_t requestingNodeID)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t active = activeChild(net, nodeID);
    nodeShareDeleteInstanceWithChildren(nodeDef, net, requestingNodeID);
    if (active != kInvalidNodeID)
        net->removePostUpdateAccess(active, ATTRIB_SEMANTIC_FRACTION_POS);
    NodeConnections* c = net->getActiveNodesConnections(nodeID);
    for (uint16_t i = 0; i < c->m_maxNumActiveChildNodes; ++i)
        c->m_activeChildNodeIDs[i] = kInvalidNodeID;
    c->m_numActiveChildNodes = 0;
}

} // namespace KR
