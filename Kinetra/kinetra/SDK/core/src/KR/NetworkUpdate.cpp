// The network's frame: startUpdate builds the task queue backwards from the
// wanted outputs, update runs it through the dispatcher.

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/Message.h"
#include "KR/Dispatcher.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "QMP/Assert.h"
#include "QMP/Log.h"
#include "QMP/MemoryAllocator.h"

#include <cstring>
#include <new>

namespace KR {

void Network::startUpdate(float updateTime, bool absoluteTime, bool wantTransforms, bool wantTrajectory,
                          bool wantSampledEvents)
{
    const NodeIDList* cpUpdates = m_netDef->getOutputCPUpdateNodeList();
    const NodeIDList* emitters = m_netDef->getMessageEmitterNodeList();
    // These tasks run before the frame number goes up, so they still see the number of the frame
    // that has ended. On the first call the number is 0, no frame has run yet, and both loops are
    // skipped.
    if (m_currentFrameNo != 0)
    {
        for (uint32_t i = 0; cpUpdates && i < cpUpdates->m_numNodes; ++i)
        {
            NodeDef* node = m_netDef->getNodeDef(cpUpdates->m_nodeIDs[i]);
            if (node)
                if (OutputCPTaskFn fn = node->getOutputCPTask(0))
                    fn(node, 0, this);
        }
        for (uint32_t i = 0; emitters && i < emitters->m_numNodes; ++i)
        {
            NodeDef* node = m_netDef->getNodeDef(emitters->m_nodeIDs[i]);
            // An emitter runs the task of its last output pin: with 3 pins that is pin 2. The test
            // for zero pins keeps the subtraction from wrapping round.
            if (node && node->getNumOutputCPPins())
                if (OutputCPTaskFn fn = node->getOutputCPTask(static_cast<uint16_t>(node->getNumOutputCPPins() - 1)))
                    fn(node, static_cast<uint16_t>(node->getNumOutputCPPins() - 1), this);
        }
    }

    ++m_currentFrameNo;
    // The list is dropped without freeing its items, which came from the temporary allocator.
    // Requests added before this point are lost; those stored by keepRequestedOutput are added
    // again for each frame.
    m_requestedOutputs = nullptr;
    for (uint32_t i = 0; i < m_numKeptRequestedOutputs; ++i)
        addRequestedOutput(m_keptRequestedOutputs[i]);
    m_characterControllerOverride = 0;
    if (m_characterController)
        m_characterController->resetRequestedProperties();

    // Messages go out after the reset of requests and before connections are updated, so what the
    // handlers change is in place when the nodes choose their active children.
    for (uint32_t i = 0; emitters && i < emitters->m_numNodes; ++i)
        deliverEmittedMessages(emitters->m_nodeIDs[i]);

    // Ageing follows the active connections as they stand before this frame's update, and so
    // reaches the nodes that were active until now. It also has to come before queuing, since it
    // drops the tasks queued for each node it visits.
    ageNodeAttributes(0);

    m_dispatcher->setPersistentMemoryAllocator(m_persistentMemoryAllocator);
    m_dispatcher->setTempMemoryAllocator(m_tempMemoryAllocator);
    m_dispatcher->setTaskQueue(m_taskQueue);
    m_taskQueue->startQueuing();
    m_dispatcher->resetCachedBlocks();

    // The time entry still carries the stamp of the previous frame. In frame 8 this looks for 7,
    // and the entry is stamped 8 below so that frame 9 can find it; without that stamp the assert
    // would fail in the next frame.
    NodeBinEntry* timeEntry =
        getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_UPDATE_TIME_POS, 0, kAnyTarget, m_currentFrameNo - 1, kAnySet);
    QMP_ASSERT(timeEntry, "the network has lost its update time");
    AttribData* time = timeEntry->m_attribDataHandle.m_attribData;
    float previous;
    std::memcpy(&previous, time->bytes() + 20, sizeof(previous));
    // The old value and its flag must be read before they are overwritten. A previous relative
    // step of 0.5 gives 0.5 here; if the previous update set an absolute time, that value is no
    // step and 0 is used.
    m_lastUpdateTimeStep = time->bytes()[17] == 0 ? previous : 0.0f;
    time->bytes()[16] = 0;
    time->bytes()[17] = absoluteTime ? 1 : 0;
    std::memcpy(time->bytes() + 20, &updateTime, sizeof(updateTime));
    timeEntry->m_address.m_validFrame = m_currentFrameNo;

    const uint16_t outputNode = getOutputNodeID();
    NodeBin& outputBin = m_nodeBins[outputNode];
    // This starts the walk that updates connections for the frame. The output node gets the same
    // treatment as in updateNodeInstanceConnections, with the active animation set as its set.
    if (outputBin.m_lastFrameUpdate != m_currentFrameNo)
    {
        NodeConnections* connections = m_activeNodesConnections[outputNode];
        connections->m_justBecameActive = outputBin.m_lastFrameUpdate != m_currentFrameNo - 1 ? 1 : 0;
        connections->m_flag2 = 0;
        outputBin.m_lastFrameUpdate = m_currentFrameNo;
        outputBin.m_outputAnimSet = getActiveAnimSetIndex();
        NodeDef* node = m_netDef->getNodeDef(outputNode);
        node->getUpdateNodeConnectionsFn()(node, this);
    }
    outputBin.m_lastFrameUpdate = m_currentFrameNo;

    // The lists are rebuilt every frame, and only after the connections are updated, because the
    // collection follows the active children. The counts must start at zero, since
    // collectActiveNodesWithFlags appends; the special flag may be raised by either pass.
    m_specialPhysicalNodeFlag = 0;
    m_numActivePhysicalNodes = 0;
    m_numActiveGrouperNodes = 0;
    collectActiveNodesWithFlags(outputNode, NODE_FLAG_IS_PHYSICAL, m_numActivePhysicalNodes, m_activePhysicalNodeIDs);
    collectActiveNodesWithFlags(outputNode, NODE_FLAG_CONTAINS_PHYSICAL, m_numActiveGrouperNodes,
                                m_activeGrouperNodeIDs);

    // Creating the root task pulls in the whole queue: each parameter asks its producer to queue
    // itself, and the producers can do the same for their inputs. It must therefore lie between
    // startQueuing and finishQueuing.
    createRootTask(wantTransforms, wantTrajectory, wantSampledEvents);

    m_taskQueue->finishQueuing();
    m_lastUpdateState = UPDATE_STATE_STARTED;
}

Network::UpdateState Network::update(Task** outStoppedAt)
{
    Task* stopped = nullptr;
    if (outStoppedAt)
        *outStoppedAt = nullptr;
    const Dispatcher::ExecuteResult result = m_dispatcher->execute(m_taskQueue, &stopped);
    if (result == Dispatcher::EXECUTE_RESULT_BLOCKED)
    {
        m_lastUpdateState = UPDATE_STATE_BLOCKED;
        // These three kinds of task are run here on behalf of the caller. Any other task that
        // blocks is only reported through outStoppedAt and is neither run nor marked as done here.
        if (stopped->m_taskid == TaskNetworkUpdateCharacterControllerID ||
            stopped->m_taskid == TaskNetworkUpdatePhysicsID || stopped->m_taskid == TaskNetworkUpdateRootID)
        {
            Dispatcher::TaskFn fn = m_dispatcher->getTaskFn(stopped);
            QMP_ASSERT(fn, "no task function is registered for task %u", stopped->m_taskid);
            Dispatcher::TaskParameters parameters{stopped->m_params, stopped->m_numParams, m_dispatcher};
            fn(&parameters);
            // The task was run outside the dispatcher's execute, so its completion is recorded by
            // hand. Otherwise the queue would still count it as remaining and its dependents would
            // not be released.
            m_taskQueue->decrementRemaining();
            m_taskQueue->releaseDependents(stopped);
        }
        if (outStoppedAt)
            *outStoppedAt = stopped;
        // BLOCKED is returned even when the blocking task has just been run, because the rest of
        // the queue still has to execute. The queue is kept, and the caller goes on by calling
        // update again.
        return UPDATE_STATE_BLOCKED;
    }
    m_lastUpdateState = UPDATE_STATE_COMPLETE;
    m_taskQueue->clear();
    // Request conditions are cleared only once the whole queue has completed, so they survive a
    // blocked update and do not carry over into the next frame.
    clearAllStateMachineRequestConditions();
    return UPDATE_STATE_COMPLETE;
}

uint16_t Network::updateNodeInstanceConnections(uint16_t nodeID, uint16_t animSet)
{
    NodeBin& bin = m_nodeBins[nodeID];
    // A node reached through several parents is updated once per frame, and the animation set of
    // the first call stands.
    if (bin.m_lastFrameUpdate == m_currentFrameNo)
        return nodeID;
    NodeConnections* connections = m_activeNodesConnections[nodeID];
    // The node has just become active if it was not updated in the frame before: in frame 10, a
    // last update of 9 gives 0 and one of 8 gives 1. This must be worked out before the stamp is
    // overwritten.
    connections->m_justBecameActive = bin.m_lastFrameUpdate != m_currentFrameNo - 1 ? 1 : 0;
    connections->m_flag2 = 0;
    // The stamp is set before the node's function runs, so that a call coming back to this node
    // during the function returns at once.
    bin.m_lastFrameUpdate = m_currentFrameNo;
    bin.m_outputAnimSet = animSet;
    NodeDef* node = m_netDef->getNodeDef(nodeID);
    return node->getUpdateNodeConnectionsFn()(node, this);
}

bool Network::queueTaskForParameter(Task* dependentTask, TaskParameter* parameter)
{
    NodeDef* owner = m_netDef->getNodeDef(parameter->m_attribAddress.m_owningNodeID);
    QueueAttrTaskFn fn = owner->getTaskQueueingFn(parameter->m_attribAddress.m_semantic);
    QMP_ASSERT(fn, "node %u cannot produce semantic %u", owner->getNodeID(), parameter->m_attribAddress.m_semantic);
    // The node's function may return null, in which case there is no task to add. Unlike
    // addDependency, this does not look for existing data first and requires the node to have a
    // queueing function.
    if (Task* task = fn(owner, m_taskQueue, this, dependentTask, parameter))
        m_taskQueue->addToQueue(task);
    return true;
}

bool addDependency(Task* task, Network* net, TaskParameter* parameter)
{
    const AttribAddress& address = parameter->m_attribAddress;
    // There are three sources, tried in order. Data that already exists for this address is bound
    // to the parameter at once, and no task is queued.
    if (NodeBinEntry* entry = net->getAttribDataNodeBinEntry(address))
    {
        parameter->m_attribDataHandle = entry->m_attribDataHandle;
        parameter->m_taskParamFlags |= TPARAM_FLAG_RESOLVED;
        return true;
    }
    NodeDef* owner = net->getNetworkDef()->getNodeDef(address.m_owningNodeID);
    QMP_ASSERT(owner, "a task depends on node %u, which has no definition", address.m_owningNodeID);
    // Otherwise the owner queues a task that will produce the data. The parameter is not marked
    // resolved here, since the dependent task has to wait for the producer.
    if (QueueAttrTaskFn fn = owner->getTaskQueueingFn(address.m_semantic))
    {
        if (Task* producer = fn(owner, net->getTaskQueue(), net, task, parameter))
            net->getTaskQueue()->addToQueue(producer);
        return true;
    }
    // A semantic without a queueing function is taken from the node's definition, which needs no
    // task, so the parameter is resolved immediately.
    parameter->m_attribDataHandle = owner->getAttribDataHandle(address.m_semantic, address.m_animSetIndex);
    parameter->m_taskParamFlags |= TPARAM_FLAG_RESOLVED;
    return true;
}

void Network::RootTaskAddParamAndDependency(Task* task, uint32_t index, uint16_t semantic, uint16_t owningNode,
                                            uint16_t targetNode, uint32_t flags, uint32_t validFrame,
                                            uint16_t animSet)
{
    // The index must be below the parameter count given when the task was created. The parameter
    // has to be initialised first, because addDependency reads its address.
    TaskParameter* param = &task->m_params[index];
    param->init(semantic, owningNode, targetNode, flags, validFrame, animSet, 0);
    addDependency(task, this, param);
}

void Network::addRequestedOutput(const AttribAddress& address)
{
    // Only owner and semantic are compared, so a request that differs just in target or animation
    // set counts as a duplicate and the first one stands.
    for (RequestedOutput* r = m_requestedOutputs; r; r = r->m_next)
        if (r->m_address.m_owningNodeID == address.m_owningNodeID && r->m_address.m_semantic == address.m_semantic)
            return;
    void* memory = m_tempMemoryAllocator->allocate(sizeof(RequestedOutput), alignof(RequestedOutput));
    QMP_ASSERT(memory, "out of frame memory for a requested output");
    // New items go to the head, so the list runs in reverse order of the requests. They live in
    // frame memory, and startUpdate resets the list before that memory's contents could be used in
    // another frame.
    m_requestedOutputs = new (memory) RequestedOutput{address, m_requestedOutputs};
}

bool Network::keepRequestedOutput(const AttribAddress& address)
{
    // False means the fixed array is full and nothing was stored. Repeated addresses each take a
    // slot here; they are merged when startUpdate passes them to addRequestedOutput. A kept output
    // takes effect from the next startUpdate.
    if (m_numKeptRequestedOutputs >= kMaxKeptRequestedOutputs)
        return false;
    m_keptRequestedOutputs[m_numKeptRequestedOutputs++] = address;
    return true;
}

bool Network::setCharacterControllerOverride(int32_t level)
{
    if (level == 0)
    {
        m_characterControllerOverride = 0;
        if (m_characterController)
            m_characterController->resetRequestedProperties();
        return true;
    }
    // A request below the level in force is refused. With 2 in force, 1 fails, 2 succeeds and 3
    // takes over. Level 0 is the release: it always succeeds and also resets the controller's
    // requested properties. startUpdate goes back to 0 each frame.
    if (m_characterControllerOverride > level)
        return false;
    m_characterControllerOverride = level;
    return true;
}

bool Network::isSemanticAvailable(uint16_t outputNode, uint16_t semantic) const
{
    // The checks go from cheap to costly: data present for this frame, then an attribute in the
    // node's definition, then the node's own search for a node that can generate the semantic.
    if (getAttribDataNodeBinEntry(semantic, outputNode, kAnyTarget, m_currentFrameNo, kAnySet))
        return true;
    NodeDef* node = m_netDef->getNodeDef(outputNode);
    if (node->getAttribIndex(semantic, kAnySet) != kNoAttribIndex)
        return true;
    if (FindGeneratingNodeForSemanticFn find = node->getFindGeneratingNodeFn())
        return find(0, true, semantic, node, const_cast<Network*>(this)) != kInvalidNodeID;
    return false;
}

void Network::createRootTask(bool wantTransforms, bool wantTrajectory, bool wantSampledEvents)
{
    const uint16_t outputNode = getOutputNodeID();
    // Three slots suffice: the separate branch adds at most transforms and trajectory, the
    // combined branch at most one buffer, and sampled events add one more.
    uint16_t wanted[3];
    uint32_t numWanted = 0;
    if (wantTransforms && wantTrajectory && m_netDef->canCombineTrajectoryAndTransforms())
    {
        // The mode is recorded even if the combined buffer turns out to be unavailable. The
        // trajectory getters and getRootTransformsWithBindPoseFill read it to know which attribute
        // to look for.
        m_combinedOutput = 1;
        if (isSemanticAvailable(outputNode, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER))
            wanted[numWanted++] = ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER;
    }
    else
    {
        m_combinedOutput = 0;
        if (wantTransforms && isSemanticAvailable(outputNode, ATTRIB_SEMANTIC_TRANSFORM_BUFFER))
            wanted[numWanted++] = ATTRIB_SEMANTIC_TRANSFORM_BUFFER;
        if (wantTrajectory && isSemanticAvailable(outputNode, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM))
            wanted[numWanted++] = ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM;
    }
    if (wantSampledEvents && isSemanticAvailable(outputNode, ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER))
        wanted[numWanted++] = ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER;

    uint32_t numRequested = 0;
    // Requests for nodes that were not updated this frame are left out. The loop that adds the
    // parameters applies the same test, so the count given to createIndependentTask matches the
    // number of parameters filled in.
    for (RequestedOutput* r = m_requestedOutputs; r; r = r->m_next)
        if (m_nodeBins[r->m_address.m_owningNodeID].m_lastFrameUpdate == m_currentFrameNo)
            ++numRequested;

    Task* root = m_taskQueue->createIndependentTask(TaskEmptyTaskID, 0, numWanted + numRequested);
    uint32_t index = 0;
    for (uint32_t i = 0; i < numWanted; ++i)
        RootTaskAddParamAndDependency(root, index++, wanted[i], outputNode, kAnyTarget, TPARAM_FLAG_INPUT,
                                      m_currentFrameNo, kAnySet);
    for (RequestedOutput* r = m_requestedOutputs; r; r = r->m_next)
    {
        const uint16_t owner = r->m_address.m_owningNodeID;
        if (m_nodeBins[owner].m_lastFrameUpdate != m_currentFrameNo)
            continue;
        // The owner's own animation set for this frame is used, which need not be the network's
        // active one.
        RootTaskAddParamAndDependency(root, index++, r->m_address.m_semantic, owner, r->m_address.m_targetNodeID,
                                      TPARAM_FLAG_INPUT, m_currentFrameNo, m_nodeBins[owner].m_outputAnimSet);
    }
}

void Network::ageNodeAttributes(uint16_t nodeID)
{
    NodeBin* bin = &m_nodeBins[nodeID];
    if (bin->m_lastFrameAged == m_currentFrameNo)
        return;
    // Marking first keeps a malformed cycle of connections from recursing forever.
    bin->m_lastFrameAged = m_currentFrameNo;
    const NodeConnections* connections = m_activeNodesConnections[nodeID];
    for (uint16_t c = 0; connections && c < connections->m_numActiveChildNodes; ++c)
    {
        const uint16_t child = connections->m_activeChildNodeIDs[c];
        if (child != kInvalidNodeID)
            ageNodeAttributes(child);
    }
    // The children have been aged by now; the node's queued tasks are dropped before any of its
    // attributes are released.
    dropQueuedTasks(nodeID);
    NodeBinEntry* previous = nullptr;
    NodeBinEntry* entry = bin->m_attributes;
    while (entry)
    {
        // The next link is read first because releasing the entry may make it unusable.
        NodeBinEntry* next = entry->m_next;
        // The lifespan counts ageing passes: an entry with 1 is released now, one with 2 survives
        // this pass and goes in the next. Permanent entries are not counted down.
        if (entry->m_lifespan != kLifespanPermanent && --entry->m_lifespan == 0)
        {
            releaseBinEntry(bin, entry, previous);
        }
        else
        {
            // `previous` moves on only past entries that stay, so that releaseBinEntry always gets
            // the surviving entry before the one being removed, or null at the head.
            previous = entry;
        }
        entry = next;
    }
}

void Network::collectActiveNodesWithFlags(uint16_t nodeID, uint16_t mask, uint32_t& count, uint16_t* list)
{
    const NodeDef* node = m_netDef->getNodeDef(nodeID);
    if (!node)
        return;
    if (node->getNodeFlags() & mask)
    {
        // A matching node that is already listed, or that finds the list full, ends the walk on
        // this branch, and its children are not visited. A node reached through two parents is
        // thus listed once.
        if (count >= kMaxCollectedNodes)
            return;
        for (uint32_t i = 0; i < count; ++i)
            if (list[i] == nodeID)
                return;
        list[count++] = nodeID;
        if (node->hasNodeFlag(NODE_FLAG_SPECIAL_PHYSICAL))
            m_specialPhysicalNodeFlag = 1;
    }
    const NodeConnections* connections = m_activeNodesConnections[nodeID];
    for (uint16_t c = 0; c < connections->m_numActiveChildNodes; ++c)
    {
        const uint16_t child = connections->m_activeChildNodeIDs[c];
        if (child != kInvalidNodeID && child != nodeID)
            collectActiveNodesWithFlags(child, mask, count, list);
    }
}

namespace {

// The emitted-messages map, a definition attribute of each emitting node: at
// 16 the entry count, from 20 one entry per message. Entry i is raised by bit
// i of the node's emitted-messages word, so entries past the 32nd are never
// delivered.
struct EmittedMessageEntry
{
    uint32_t m_messageID;    // kResetRequestConditions resets instead of sending
    uint16_t m_targetNodeID; // 0: every node the message is distributed to; 0xFFFF: none
    uint8_t m_status;        // bit 0: the request is set (else cleared)
    uint8_t m_reserved;
};
static_assert(sizeof(EmittedMessageEntry) == 8);

constexpr uint32_t kEmittedMapEntriesAt = 20;
constexpr uint32_t kMaxEmittedMessages = 32;
constexpr uint32_t kResetRequestConditions = 0xFFFFFFFFu;

} // namespace

void Network::deliverEmittedMessages(uint16_t emitterID)
{
    const NodeBinEntry* entry =
        getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_EMITTED_MESSAGES, 0, emitterID, kAnyFrame, kAnySet);
    if (!entry || !entry->m_attribDataHandle.m_attribData)
        return;
    // The word belongs to node 0 and is addressed to the emitter as its target, so each emitter
    // has its own. A word of 0 means nothing was raised, and the map is not looked at.
    AttribData* word = entry->m_attribDataHandle.m_attribData;
    uint32_t mask;
    std::memcpy(&mask, word->bytes() + 16, sizeof(mask));
    if (mask == 0)
        return;

    const NodeDef* emitter = m_netDef->getNodeDef(emitterID);
    const AttribDataHandle map =
        emitter ? emitter->getAttribDataHandle(ATTRIB_SEMANTIC_EMITTED_MESSAGES_MAP, 0) : AttribDataHandle{};
    uint32_t count = 0;
    if (map.m_attribData && map.m_format.size >= kEmittedMapEntriesAt)
    {
        std::memcpy(&count, map.m_attribData->bytes() + 16, sizeof(count));
        // The listed count is checked against the size of the data: a map of 36 bytes holds (36 -
        // 20) / 8 = 2 entries, so a count of 3 is logged and cut to 2. The size test above keeps
        // the subtraction from wrapping.
        const uint32_t fits = (map.m_format.size - kEmittedMapEntriesAt) / sizeof(EmittedMessageEntry);
        if (count > fits)
        {
            QMP::getLog().outputError("Node %u: its emitted-messages map lists %u entries but holds %u; the rest are "
                                      "ignored.\n",
                                      emitterID, count, fits);
            count = fits;
        }
    }
    // The limit also keeps the shift below within the width of the 32-bit mask.
    if (count > kMaxEmittedMessages)
        count = kMaxEmittedMessages;

    for (uint32_t i = 0; i < count; ++i)
    {
        // A mask of 5 has bits 0 and 2 set, so entries 0 and 2 are delivered and entry 1 is
        // skipped.
        if ((mask & (1u << i)) == 0)
            continue;
        EmittedMessageEntry message;
        std::memcpy(&message, map.m_attribData->bytes() + kEmittedMapEntriesAt + i * sizeof(message), sizeof(message));
        const uint16_t target = message.m_targetNodeID;
        if (target == kInvalidNodeID)
            continue;
        // Once past this check a non-zero target has a definition, so the handler lookup further
        // down can use it without testing for null.
        if (target != 0 && !m_netDef->getNodeDef(target))
        {
            QMP::getLog().outputError("Node %u emits message %u to node %u, which does not exist.\n", emitterID,
                                      message.m_messageID, target);
            continue;
        }
        if (message.m_messageID == kResetRequestConditions)
        {
            if (target == 0)
                clearAllStateMachineRequestConditions();
            else
                clearStateMachineRequestConditions(target);
            continue;
        }
        Message request{};
        request.m_id = message.m_messageID;
        request.m_type = kMessageTypeRequest;
        request.m_status = message.m_status & 1;
        if (target != 0)
        {
            if (MessageHandlerFn handler = m_netDef->getNodeDef(target)->getMessageHandlerFn())
                handler(&request, target, this);
        }
        else if (m_netDef->getMessageDistributor(request.m_id))
        {
            // sendMessageToNodes asserts that a distributor exists, so a message without one is
            // passed over before the call.
            sendMessageToNodes(&request);
        }
    }
    // Clearing the word keeps the same messages from being delivered again in the next frame.
    mask = 0;
    std::memcpy(word->bytes() + 16, &mask, sizeof(mask));
}

void Network::clearAllStateMachineRequestConditions()
{
    const NodeIDList* machines = m_netDef->getStateMachineNodeList();
    for (uint32_t i = 0; machines && i < machines->m_numNodes; ++i)
        clearStateMachineRequestConditions(machines->m_nodeIDs[i]);
}

} // namespace KR
