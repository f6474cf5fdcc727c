/*
 * Fills single parameter slots of a task while it is being queued, and answers two questions about
 * a node that decide how it is queued. The filling functions first call init, which sets the
 * slot's semantic, owner, target, flags, frame, anim set and lifespan. What follows differs: a
 * dependency on another task, a data handle bound at once, or nothing more. Callers choose slot
 * indices that match the order the task reads.
 */
#include "Nodes/QueueParams.h"

#include "KR/AttribSemantics.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"

namespace KR {

// The header spells these flags as plain numbers and includes no task header, so the build stops
// here if the two sets of values drift apart.
static_assert(kFlagsDefinitionInput == (TPARAM_FLAG_INPUT | TPARAM_FLAG_RESOLVED));
static_assert(kFlagsOptionalInput == (kFlagsDefinitionInput | TPARAM_FLAG_OPTIONAL));
static_assert(kFlagsReadWriteOutput == (TPARAM_FLAG_OUTPUT | kFlagsOptionalInput));

// The slot must be initialised before addDependency, which is handed the filled parameter. Without
// the resolved flag, the data is still to come from another task.
void dependentInput(Task* task, Network* net, uint32_t index, uint16_t semantic, uint16_t owner, uint16_t target,
                    uint32_t validFrame, uint16_t animSet)
{
    TaskParameter* param = &task->m_params[index];
    param->init(semantic, owner, target, TPARAM_FLAG_INPUT, validFrame, animSet, 0);
    addDependency(task, net, param);
}

// The handle is taken from the definition while queuing, so no task has to run first.
void definitionInput(Task* task, uint32_t index, const NodeDef* owner, uint16_t semantic, uint16_t animSet)
{
    TaskParameter* param = &task->m_params[index];
    param->init(semantic, owner->getNodeID(), kAnyTarget, kFlagsDefinitionInput, kValidAllFrames, animSet,
                kLifespanPermanent);
    param->m_attribDataHandle = owner->getAttribDataHandle(semantic, animSet);
}

void frameOutput(Task* task, Network* net, uint32_t index, uint16_t nodeID, uint16_t semantic, uint16_t animSet)
{
    task->m_params[index].init(semantic, nodeID, kAnyTarget, TPARAM_FLAG_OUTPUT, net->getCurrentFrameNo(), animSet,
                               net->getPostUpdateAccessLifespan(nodeID, semantic, 0));
}

void onceOutput(Task* task, uint32_t index, uint16_t nodeID, uint16_t semantic, uint16_t animSet)
{
    task->m_params[index].init(semantic, nodeID, kAnyTarget, TPARAM_FLAG_OUTPUT, kValidAllFrames, animSet,
                               kLifespanPermanent);
}

void persistentOutput(Task* task, Network* net, uint32_t index, uint16_t nodeID, uint16_t semantic, uint32_t flags)
{
    TaskParameter* param = &task->m_params[index];
    param->init(semantic, nodeID, kAnyTarget, flags, net->getCurrentFrameNo(), kAnySet, kLifespanPermanent);
    // The lookup uses the address that init just filled. With no entry, no handle is bound here.
    if (NodeBinEntry* entry = net->findAttribDataBinEntry(param->m_attribAddress))
    {
        param->m_attribDataHandle = entry->m_attribDataHandle;
        entry->m_lifespan = kLifespanPermanent;
        // Restamps the kept entry with this frame's number.
        entry->m_address.m_validFrame = net->getCurrentFrameNo();
    }
}

// Adds no dependency: the value is looked up now, for any frame and set, and marked optional.
void playbackPosInitInput(Task* task, Network* net, uint32_t index, uint16_t nodeID)
{
    TaskParameter* param = &task->m_params[index];
    param->init(ATTRIB_SEMANTIC_PLAYBACK_POS_INIT, nodeID, kAnyTarget, kFlagsOptionalInput, kAnyFrame, kAnySet, 0);
    if (NodeBinEntry* entry = net->findAttribDataThroughPassThroughParents(ATTRIB_SEMANTIC_PLAYBACK_POS_INIT, nodeID,
                                                                          kAnyTarget, kAnyFrame, kAnySet))
        param->m_attribDataHandle = entry->m_attribDataHandle;
}

uint16_t nodeAnimSet(const Network* net, uint16_t nodeID)
{
    return net->getNodeBin(nodeID)->m_outputAnimSet;
}

// A node without an active parent, or whose parent has no find function, counts as time driven.
// Otherwise the parent is asked on behalf of this child.
bool isTimeDriven(const NodeDef* nodeDef, Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t parent = net->getActiveParentNodeID(nodeID);
    NodeDef* parentDef = parent == kInvalidNodeID ? nullptr : net->getNetworkDef()->getNodeDef(parent);
    if (!parentDef)
        return true;
    FindGeneratingNodeForSemanticFn find = parentDef->getFindGeneratingNodeFn();
    return !find || find(nodeID, false, ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, parentDef, net) == kInvalidNodeID;
}

} // namespace KR
