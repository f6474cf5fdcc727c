/*
 * Builds, queries and tears down one instance of an animation network. The network object, its
 * node bins, connections, output pins and task queue share a single block, laid out by one walk
 * that serves both measuring and construction. Attributes, bin entries, access records and
 * playback caches are allocated separately and hang off slots indexed by node ID. Lookups scan a
 * node's bin from the newest entry, and reference counts decide when an attribute held by bins is
 * freed. create sets the allocators before anything is added to a bin, and destroy empties the
 * slots before it frees the block that holds them.
 */
#include "KR/Network.h"

#include "KR/Manager.h"

#include "KR/AnimSourceNSA.h"
#include "KR/AnimSourceQSA.h"
#include "KR/PlaybackCacheKeyframe.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/Dispatcher.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/QSASection.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/NodeShare.h"
#include "QMP/Assert.h"
#include "QMP/Memory.h"
#include "QMP/MemoryAllocator.h"

#include <cstring>
#include <new>

namespace KR {

namespace {

using QMP::Memory::alignUp;
using QMP::Memory::Requirements;

template <typename T>
uint32_t alignOf()
{
    return static_cast<uint32_t>(alignof(T));
}

// Walks the block in creation order; with a null base it only measures.
struct Carver
{
    uint8_t* base;
    uint32_t offset = 0;

    // Aligns the offset, not the address, so the base itself must meet the strictest alignment
    // asked for. From offset 10, a request for 4 bytes aligned to 8 is placed at 16 and leaves the
    // offset at 20.
    void* take(uint32_t size, uint32_t alignment)
    {
        offset = alignUp(offset, alignment);
        void* at = base ? base + offset : nullptr;
        offset += size;
        return at;
    }
};

// The single description of the block's layout: getMemoryRequirements runs it to measure and
// create runs it to build, so a part added here is counted and placed alike. The part number tells
// the callback what it was given. Parts 0 to 2 must precede the rest, because the callback stores
// the later addresses through them.
template <typename F>
void walkBlock(const NetworkDef* def, Carver& carver, F&& place)
{
    const uint32_t numNodes = def->getNumNodeDefs();
    place(0, carver.take(sizeof(Network), alignOf<Network>()), 0u);
    place(1, carver.take(sizeof(NodeBin) * numNodes, alignOf<NodeBin>()), 0u);
    place(2, carver.take(sizeof(NodeConnections*) * numNodes, alignOf<NodeConnections*>()), 0u);
    for (uint32_t n = 0; n < numNodes; ++n)
    {
        const NodeDef* node = def->getNodeDef(static_cast<uint16_t>(n));
        // A node ID without a definition gets no connections and no pins, though it still has its
        // place in the per-node arrays.
        if (!node)
            continue;
        place(3, carver.take(sizeof(NodeConnections), alignOf<NodeConnections>()), n);
        // One 16-bit ID for each child in the definition, which is the most initNodeConnections
        // can write.
        place(4, carver.take(2u * node->getNumChildNodes(), 2), n);
    }
    for (uint32_t n = 0; n < numNodes; ++n)
    {
        const NodeDef* node = def->getNodeDef(static_cast<uint16_t>(n));
        if (!node)
            continue;
        place(5, carver.take(sizeof(OutputCPPin) * node->getNumOutputCPPins(), alignOf<OutputCPPin>()), n);
    }
    const Requirements queueReqs = TaskQueue::getMemoryRequirements();
    place(6, carver.take(queueReqs.size, queueReqs.alignment), 0u);
    place(7, carver.take(sizeof(PostUpdateAccessAttribEntry*) * numNodes, alignOf<PostUpdateAccessAttribEntry*>()), 0u);
}

// Gives up one reference and frees the attribute through its own allocator once none is left. An
// attribute held by two bins has count 2: the first release leaves 1, the second frees it.
// Uncounted attributes are left alone, and one without an allocator is counted down but not freed.
void releaseAttrib(AttribData* attrib)
{
    if (!attrib || attrib->m_refCount == kAttribRefCountNotCounted)
        return;
    if (attrib->m_refCount > 0)
        --attrib->m_refCount;
    if (attrib->m_refCount == 0 && attrib->m_allocator)
        attrib->m_allocator->free(attrib);
}

} // namespace

QMP::Memory::Requirements Network::getMemoryRequirements(const NetworkDef* netDef)
{
    Carver carver{nullptr};
    walkBlock(netDef, carver, [](int, void*, uint32_t) {});
    const uint32_t queueAlignment = TaskQueue::getMemoryRequirements().alignment;
    // At least 16, or more if the queue needs it. The size is rounded to the same figure: with
    // alignment 16, an end offset of 1000 gives 1008 bytes.
    const uint32_t alignment = queueAlignment > 16 ? queueAlignment : 16;
    return {alignUp(carver.offset, alignment), alignment};
}

namespace {
// One pointer for the whole process, not one per network. It is null until a hook is set, so
// whoever fetches it has to test it.
Network::StateChangeHook s_stateChangeHook = nullptr;
} // namespace

void Network::setStateChangeHook(StateChangeHook hook)
{
    s_stateChangeHook = hook;
}

Network::StateChangeHook Network::getStateChangeHook()
{
    return s_stateChangeHook;
}

Network* Network::create(NetworkDef* netDef, Dispatcher* dispatcher, QMP::MemoryAllocator* tempAllocator,
                         QMP::MemoryAllocator* persistentAllocator, CharacterControllerInterface* ccInterface)
{
    const Requirements reqs = getMemoryRequirements(netDef);
    uint8_t* block = static_cast<uint8_t*>(QMP::Memory::allocateCounted(reqs.size, reqs.alignment));
    QMP_ASSERT(block, "out of memory for a network of %u bytes", reqs.size);
    // Zeroing leaves null the connection slots of node IDs without a definition, which the walk
    // does not fill. getActiveParentNodeID and getNumActiveChildren test for that null.
    std::memset(block, 0, reqs.size);

    Network* net = nullptr;
    Carver carver{block};
    walkBlock(netDef, carver, [&](int part, void* at, uint32_t node) {
        switch (part)
        {
        case 0:
            // Later parts are stored through net, and initNodeConnections already reads m_netDef
            // during the walk, so both are set here.
            net = new (at) Network;
            net->m_netDef = netDef;
            break;
        case 1:
            net->m_nodeBins = static_cast<NodeBin*>(at);
            break;
        case 2:
            net->m_activeNodesConnections = static_cast<NodeConnections**>(at);
            break;
        case 3:
            net->m_activeNodesConnections[node] = static_cast<NodeConnections*>(at);
            break;
        case 4:
            // The child array has to be attached before initNodeConnections, which writes the
            // child IDs into it.
            net->m_activeNodesConnections[node]->m_activeChildNodeIDs = static_cast<uint16_t*>(at);
            net->initNodeConnections(static_cast<uint16_t>(node));
            break;
        case 5:
        {
            OutputCPPin* pins = static_cast<OutputCPPin*>(at);
            const uint8_t count = netDef->getNodeDef(static_cast<uint16_t>(node))->getNumOutputCPPins();
            // Pins start stamped with frame 0, the same as m_currentFrameNo below. While both are
            // 0, updateOutputCPAttribute returns the stored attribute and does not run the pin's
            // task.
            for (uint8_t p = 0; p < count; ++p)
                pins[p] = {0, {nullptr, {0, 4}}};
            net->m_nodeBins[node].m_outputCPPins = pins;
            break;
        }
        case 6:
            // The queue receives a network whose dispatcher and allocators are not set yet; they
            // follow after the walk.
            net->m_taskQueue = TaskQueue::init(at, net);
            break;
        case 7:
            net->m_postUpdateAccessAttribs = static_cast<PostUpdateAccessAttribEntry**>(at);
            break;
        default:
            break;
        }
    });

    net->m_dispatcher = dispatcher;
    net->m_qsaContextBlock = nullptr;
    net->m_qsaContextSize = 0;
    // The three cache tables are made at the first request for a cache of their kind. Until then
    // null means there is nothing to drop or free.
    net->m_nsaPlaybackCaches = nullptr;
    net->m_keyframePlaybackCaches = nullptr;
    net->m_qsaPlaybackCaches = nullptr;
    net->m_tempMemoryAllocator = tempAllocator;
    net->m_persistentMemoryAllocator = persistentAllocator;
    net->m_currentFrameNo = 0;
    net->m_lastUpdateState = 0;
    const uint32_t numNodes = netDef->getNumNodeDefs();
    for (uint32_t n = 0; n < numNodes; ++n)
    {
        NodeBin& bin = net->m_nodeBins[n];
        bin.m_lastFrameUpdate = kFrameNever;
        bin.m_attributes = nullptr;
        bin.m_lastFrameAged = 0;
        bin.m_queuedTaskList = nullptr;
    }
    // Frame-start allocators are set again by each startUpdate; set them now so
    // initialisation can create attributes.
    dispatcher->setTempMemoryAllocator(tempAllocator);
    dispatcher->setPersistentMemoryAllocator(persistentAllocator);
    dispatcher->setTaskQueue(net->m_taskQueue);

    // Node initialisers run once the bins, allocators and task queue are usable, but before the
    // network adds its own attributes to node 0. They cannot find the character controller, update
    // time or animation set there yet.
    for (uint32_t n = 0; n < numNodes; ++n)
    {
        NodeDef* node = netDef->getNodeDef(static_cast<uint16_t>(n));
        if (node)
            if (InitNodeInstanceFn init = node->getInitNodeInstanceFn())
                init(node, net);
    }
    net->setCharacterControllerInterface(ccInterface);

    AttribDataHandle timeHandle;
    AttribData* time = createFixedAttrib(timeHandle, *persistentAllocator, ATTRIB_TYPE_UPDATE_PLAYBACK_POS);
    QMP_ASSERT(time, "out of memory for the update time");
    time->bytes()[17] = 1; // absolute time, value 0
    net->addAttribData({0, kAnyTarget, ATTRIB_SEMANTIC_UPDATE_TIME_POS, kAnySet, 0}, timeHandle, kLifespanPermanent);

    AttribDataUInt::create(net->m_activeAnimSetAttrib, *persistentAllocator, 0);
    QMP_ASSERT(net->m_activeAnimSetAttrib.m_attribData, "out of memory for the active animation set");
    // Needs the attribute created just above, because it writes the index through that handle. It
    // also needs the dispatcher and the persistent allocator, which it uses to size blocks and
    // make the playback caches.
    net->setActiveAnimSet(0);
    net->addAttribData({0, kAnyTarget, ATTRIB_SEMANTIC_ACTIVE_ANIM_SET_INDEX, kAnySet, kValidAllFrames},
                       net->m_activeAnimSetAttrib, kLifespanPermanent);
    net->m_nodeBins[0].m_outputAnimSet = 0;
    return net;
}

// Frees what hangs off the block first and the block last, since the definition pointer, the
// allocator and the slot arrays are read from it throughout. The network is part 0 at offset 0, so
// its own address is the address of the block, and no member may be touched after the final call.
void Network::destroy()
{
    const uint32_t numNodes = m_netDef->getNumNodeDefs();
    for (uint32_t n = 0; n < numNodes; ++n)
    {
        if (!m_netDef->getNodeDef(static_cast<uint16_t>(n)))
            continue;
        NodeBin* bin = &m_nodeBins[n];
        // Releasing the head moves m_attributes on to the next entry, so the loop ends with an
        // empty bin.
        while (bin->m_attributes)
            releaseBinEntry(bin, bin->m_attributes, nullptr);
        bin->m_queuedTaskList = nullptr;
        PostUpdateAccessAttribEntry* access = m_postUpdateAccessAttribs[n];
        while (access)
        {
            // The link is read before the record that holds it is freed.
            PostUpdateAccessAttribEntry* next = access->m_next;
            m_persistentMemoryAllocator->free(access);
            access = next;
        }
        m_postUpdateAccessAttribs[n] = nullptr;
        const uint8_t numPins = m_netDef->getNodeDef(static_cast<uint16_t>(n))->getNumOutputCPPins();
        for (uint8_t p = 0; p < numPins; ++p)
        {
            OutputCPPin& pin = bin->m_outputCPPins[p];
            // The pin counts as sole owner: its attribute is freed whatever the reference count
            // says, so it must not be held by a bin entry as well. An attribute without an
            // allocator is only forgotten.
            AttribData* attrib = pin.m_attribDataHandle.m_attribData;
            if (attrib && attrib->m_allocator)
                attrib->m_allocator->free(attrib);
            pin = {0, {nullptr, {0, 4}}};
        }
    }
    if (m_qsaContextBlock)
        m_persistentMemoryAllocator->free(m_qsaContextBlock);
    m_qsaContextBlock = nullptr;
    if (m_nsaPlaybackCaches)
    {
        // The caches go before the table, which is the only place here that lists them.
        for (uint32_t n = 0; n < numNodes; ++n)
            dropNSAPlaybackCache(static_cast<uint16_t>(n));
        m_persistentMemoryAllocator->free(m_nsaPlaybackCaches);
        m_nsaPlaybackCaches = nullptr;
    }
    if (m_keyframePlaybackCaches)
    {
        for (uint32_t n = 0; n < numNodes; ++n)
            dropKeyframePlaybackCache(static_cast<uint16_t>(n));
        m_persistentMemoryAllocator->free(m_keyframePlaybackCaches);
        m_keyframePlaybackCaches = nullptr;
    }
    if (m_qsaPlaybackCaches)
    {
        for (uint32_t n = 0; n < numNodes; ++n)
            dropQSAPlaybackCache(static_cast<uint16_t>(n));
        m_persistentMemoryAllocator->free(m_qsaPlaybackCaches);
        m_qsaPlaybackCaches = nullptr;
    }
    QMP::Memory::freeCounted(this);
}

// The block only grows: one of 4096 bytes also serves a request for 3000, while a request for 5000
// replaces it. Nothing is copied across, so a context obtained before the growth is gone
// afterwards.
void Network::reserveQSASampleContext(uint32_t numRigChannels)
{
    uint32_t alignment = 0;
    const uint32_t size = QSASampleContext::getMemoryRequirements(numRigChannels, alignment);
    if (m_qsaContextBlock && size <= m_qsaContextSize)
        return;
    void* block = m_persistentMemoryAllocator->allocate(size, alignment);
    QMP_ASSERT(block, "out of memory for a sampling context of %u channels", numRigChannels);
    if (m_qsaContextBlock)
        m_persistentMemoryAllocator->free(m_qsaContextBlock);
    m_qsaContextBlock = block;
    m_qsaContextSize = size;
}

// The context is initialised anew in the network's one block at each call, so a second call takes
// over the memory of the context returned before. Only one can be in use at a time.
QSASampleContext* Network::getQSASampleContext(uint32_t numRigChannels)
{
    reserveQSASampleContext(numRigChannels);
    uint32_t alignment = 0;
    // Called again just for the alignment; the size in use is that of the block, which may be
    // larger than this rig needs.
    QSASampleContext::getMemoryRequirements(numRigChannels, alignment);
    return QSASampleContext::init(m_qsaContextBlock, m_qsaContextSize, alignment, numRigChannels);
}

// Puts the node's links back to what the definition says. Missing children are skipped and the
// rest move up, so definition children 4, none, 6 become active children 4, 6 with a count of 2
// and a maximum of 3. An index into the active list can therefore differ from the definition's
// child index.
void Network::initNodeConnections(uint16_t nodeID)
{
    const NodeDef* node = m_netDef->getNodeDef(nodeID);
    NodeConnections* connections = m_activeNodesConnections[nodeID];
    connections->m_justBecameActive = 0;
    connections->m_flag2 = 0;
    connections->m_activeParentNodeID = node->getParentNodeID();
    connections->m_maxNumActiveChildNodes = node->getNumChildNodes();
    uint16_t count = 0;
    for (uint16_t c = 0; c < node->getNumChildNodes(); ++c)
        if (node->getChildNodeID(c) != kInvalidNodeID)
            connections->m_activeChildNodeIDs[count++] = node->getChildNodeID(c);
    connections->m_numActiveChildNodes = count;
}

// Animation set and character controller.
bool Network::setActiveAnimSet(uint32_t animSet)
{
    static_cast<AttribDataUInt*>(m_activeAnimSetAttrib.m_attribData)->m_value = animSet;
    m_nodeBins[0].m_outputAnimSet = static_cast<uint16_t>(animSet);
    // Cached blocks are dropped before the new requirements are set, so blocks of the earlier size
    // are not handed out for the new one.
    m_dispatcher->resetCachedBlocks();
    QMP::Memory::Requirements bufferReqs;
    m_dispatcher->setCachedBlockRequirements(
        AttribDataTransformBuffer::getMemoryRequirements(m_netDef->getMaxBoneCount(), bufferReqs));
    // Reserving for the definition's largest bone count spares later samples of rigs up to that
    // size from growing the block.
    reserveQSASampleContext(m_netDef->getMaxBoneCount());
    makePlaybackCaches(static_cast<uint16_t>(animSet));
    // The hook runs last and sees the index, the block sizes and the caches already switched to
    // the new set.
    if (AnimSetChangedFn hook = Manager::getAnimSetChangedHook())
        hook(this, animSet);
    return true;
}

// Every clip node's playback cache for the set's clips, made now: a node
// first sampled later (an animal's first trot, a move first asked for minutes
// into the game) then finds its cache and the frame allocates nothing. Clips
// the definition has not bound yet get theirs on their first sample.
void Network::makePlaybackCaches(uint16_t animSet)
{
    for (uint32_t n = 0; n < m_netDef->getNumNodeDefs(); ++n)
    {
        const uint16_t node = static_cast<uint16_t>(n);
        const AttribDataSourceAnim* attrib = m_netDef->getSourceAnim(node, animSet);
        if (!attrib || !attrib->m_source)
            continue;
        // The results are ignored: a cache that could not be made leaves its slot null, and the
        // next request tries again. Each format has one slot per node, so a clip of the new set
        // takes over or replaces the cache of the previous set's clip in the same format.
        switch (attrib->m_source->m_formatID)
        {
        case ANIM_FORMAT_QSA: getQSAPlaybackCache(node, attrib->m_source); break;
        case ANIM_FORMAT_NSA: getNSAPlaybackCache(node, attrib->m_source); break;
        case ANIM_FORMAT_ASA:
        case ANIM_FORMAT_MBA:
            // Keyframe caches are measured from the clip together with its map, so without a map
            // there is nothing to size them by.
            if (attrib->m_rigToAnimMap)
                getKeyframePlaybackCache(node, attrib->m_source, attrib->m_rigToAnimMap);
            break;
        default: break;
        }
    }
}

uint16_t Network::getActiveAnimSetIndex() const
{
    return static_cast<uint16_t>(static_cast<AttribDataUInt*>(m_activeAnimSetAttrib.m_attribData)->m_value);
}

void Network::setCharacterControllerInterface(CharacterControllerInterface* ccInterface)
{
    // The pointer is replaced at each call, but the attribute is created only if node 0 has none
    // yet. A second call with another controller therefore adds no second entry.
    m_characterController = ccInterface;
    if (getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_CHARACTER_CONTROLLER, 0, kAnyTarget, kValidAllFrames))
        return;
    AttribDataHandle handle;
    AttribDataCharacterController::create(handle, *m_persistentMemoryAllocator, 0);
    QMP_ASSERT(handle.m_attribData, "out of memory for the character controller attribute");
    addAttribData({0, kAnyTarget, ATTRIB_SEMANTIC_CHARACTER_CONTROLLER, kAnySet, kValidAllFrames}, handle,
                  kLifespanPermanent);
}

// Attribute bins.
NodeBinEntry* Network::getAttribDataNodeBinEntry(uint16_t semantic, uint16_t owningNode, uint16_t targetNode,
                                                 uint32_t validFrame, uint16_t animSet) const
{
    // Entries are prepended when added, so the newest match wins, not the most specific. If an
    // entry for target 5 was added first and one for kAnyTarget after it, a lookup for target 5
    // returns the later, general one.
    for (NodeBinEntry* entry = m_nodeBins[owningNode].m_attributes; entry; entry = entry->m_next)
    {
        const AttribAddress& a = entry->m_address;
        if (a.m_semantic != semantic)
            continue;
        if (targetNode != kAnyTarget && a.m_targetNodeID != targetNode && a.m_targetNodeID != kAnyTarget)
            continue;
        // A wildcard works from either side, as for target and set: the caller may accept any
        // frame, or the entry may be valid for all of them.
        if (validFrame != kAnyFrame && a.m_validFrame != validFrame && a.m_validFrame != kValidAllFrames)
            continue;
        if (animSet != kAnySet && a.m_animSetIndex != animSet && a.m_animSetIndex != kAnySet)
            continue;
        return entry;
    }
    return nullptr;
}

// Stricter than getAttribDataNodeBinEntry. The set must be equal, so kAnySet finds only entries
// stored with kAnySet, and only the entry's target may be a wildcard. The frame is not compared,
// so an entry is found whatever frame it was valid for.
NodeBinEntry* Network::findAttribDataBinEntry(const AttribAddress& address) const
{
    for (NodeBinEntry* entry = m_nodeBins[address.m_owningNodeID].m_attributes; entry; entry = entry->m_next)
    {
        const AttribAddress& a = entry->m_address;
        if (a.m_semantic == address.m_semantic && a.m_animSetIndex == address.m_animSetIndex &&
            (a.m_targetNodeID == address.m_targetNodeID || a.m_targetNodeID == kAnyTarget))
            return entry;
    }
    return nullptr;
}

NodeBinEntry* Network::findAttribDataThroughPassThroughParents(uint16_t semantic, uint16_t node, uint16_t target,
                                                               uint32_t frame, uint16_t animSet) const
{
    // A parent chain is at most as long as the node count: a bad chain cannot loop.
    for (uint32_t steps = 0; steps <= m_netDef->getNumNodeDefs(); ++steps)
    {
        // Each step up searches the parent's bin for data addressed to the node just left.
        // Starting at node 9 with parent 4 and grandparent 2, the searches are node 9 for the
        // caller's target, node 4 for target 9, then node 2 for target 4.
        if (NodeBinEntry* entry = getAttribDataNodeBinEntry(semantic, node, target, frame, animSet))
            return entry;
        const uint16_t parent = getActiveParentNodeID(node);
        if (parent == kInvalidNodeID)
            return nullptr;
        const NodeDef* parentDef = m_netDef->getNodeDef(parent);
        const QueueAttrTaskFn fn = parentDef ? parentDef->getTaskQueueingFn(semantic) : nullptr;
        // The climb goes on only where the parent merely passes this semantic through. A parent
        // that queues a real task for it would produce different data, so what lies above does not
        // answer for the child.
        if (!fn || !isPassThroughQueuingFn(fn))
            return nullptr;
        target = node;
        node = parent;
    }
    return nullptr;
}

// Puts a new entry at the head of the owning node's bin and takes a reference on the attribute. An
// entry with the same address is not replaced, only found later than the new one. The entry keeps
// its allocator, which releaseBinEntry uses to free it.
NodeBinEntry* Network::addAttribData(const AttribAddress& address, const AttribDataHandle& handle, uint16_t lifespan)
{
    void* memory = m_persistentMemoryAllocator->allocate(sizeof(NodeBinEntry), alignof(NodeBinEntry));
    QMP_ASSERT(memory, "out of memory for a bin entry");
    NodeBin& bin = m_nodeBins[address.m_owningNodeID];
    NodeBinEntry* entry =
        new (memory) NodeBinEntry{bin.m_attributes, handle, address, m_persistentMemoryAllocator, lifespan};
    bin.m_attributes = entry;
    if (handle.m_attribData && handle.m_attribData->m_refCount != kAttribRefCountNotCounted)
        ++handle.m_attribData->m_refCount;
    return entry;
}

// Releasing.
void Network::releaseBinEntry(NodeBin* bin, NodeBinEntry* entry, NodeBinEntry* previous)
{
    // May free the attribute, if this was the last reference, and afterwards frees the entry
    // itself. Callers walking the list have to read m_next beforehand.
    releaseAttrib(entry->m_attribDataHandle.m_attribData);
    entry->m_attribDataHandle.m_attribData = nullptr;
    // previous must be the entry directly in front, or null only for the head. Null for an entry
    // further down would cut off those before it.
    if (previous)
        previous->m_next = entry->m_next;
    else
        bin->m_attributes = entry->m_next;
    entry->m_allocatorUsed->free(entry);
}

// Relies on the newest entry being at the head. In a bin holding D, C, B, A, passing B releases D
// and C and keeps B and A. With null, or an entry that is not in this bin, the whole bin is
// emptied.
void Network::releaseBinEntriesNewerThan(uint16_t nodeID, const NodeBinEntry* oldest)
{
    NodeBin* bin = &m_nodeBins[nodeID];
    while (bin->m_attributes && bin->m_attributes != oldest)
        releaseBinEntry(bin, bin->m_attributes, nullptr);
}

void Network::dropQueuedTasks(uint16_t nodeID)
{
    // Only the head pointer is cleared; the tasks themselves are not freed here.
    m_nodeBins[nodeID].m_queuedTaskList = nullptr;
}

// Returns a node to its unused state: no attributes, tasks or playback caches, and the connections
// of the definition. Output pins and post-update access records are kept. The node must have a
// definition, because initNodeConnections reads it.
NodeDef* Network::clearNodeInstance(uint16_t nodeID)
{
    NodeBin* bin = &m_nodeBins[nodeID];
    while (bin->m_attributes)
        releaseBinEntry(bin, bin->m_attributes, nullptr);
    dropQueuedTasks(nodeID);
    dropNSAPlaybackCache(nodeID);
    dropKeyframePlaybackCache(nodeID);
    dropQSAPlaybackCache(nodeID);
    bin->m_lastFrameUpdate = kFrameNever;
    initNodeConnections(nodeID);
    return m_netDef->getNodeDef(nodeID);
}

// Returns the node's cache, making the table and the cache as needed, or null if the node ID is
// out of range, there is no allocator or memory ran out for the table. A cache moves to another
// clip if it is large enough: one with capacity 40 is cleared for a clip of 30 steps and replaced
// for one of 60.
PlaybackCacheNSA* Network::getNSAPlaybackCache(uint16_t nodeID, const AnimSourceBase* source)
{
    const uint32_t numNodes = m_netDef->getNumNodeDefs();
    if (nodeID >= numNodes || !m_persistentMemoryAllocator)
        return nullptr;
    if (!m_nsaPlaybackCaches)
    {
        m_nsaPlaybackCaches = static_cast<PlaybackCacheNSA**>(
            m_persistentMemoryAllocator->allocate(sizeof(PlaybackCacheNSA*) * numNodes, alignof(PlaybackCacheNSA*)));
        if (!m_nsaPlaybackCaches)
            return nullptr;
        // The slots have to be null before use, since a null slot is what marks a node without a
        // cache.
        for (uint32_t n = 0; n < numNodes; ++n)
            m_nsaPlaybackCaches[n] = nullptr;
    }
    // A reference to the slot, so it reads null once the drop below has run, and a new cache is
    // stored straight into the table.
    PlaybackCacheNSA*& cache = m_nsaPlaybackCaches[nodeID];
    // Sized for the clip it was made for: another clip gets its own.
    if (cache && cache->m_capacity < getPlaybackCacheStepsNSA(source) && cache->m_source != source)
        dropNSAPlaybackCache(nodeID);
    if (cache && cache->m_source != source)
        cache->clear();
    if (!cache)
        cache = createPlaybackCacheNSA(m_persistentMemoryAllocator, source);
    return cache;
}

// Does nothing if the table, the node or its cache does not exist. Clearing the slot makes a
// second drop harmless and lets the next request create a fresh cache. The keyframe and QSA
// versions keep the same rule.
void Network::dropNSAPlaybackCache(uint16_t nodeID)
{
    if (!m_nsaPlaybackCaches || nodeID >= m_netDef->getNumNodeDefs() || !m_nsaPlaybackCaches[nodeID])
        return;
    destroyPlaybackCacheNSA(m_persistentMemoryAllocator, m_nsaPlaybackCaches[nodeID]);
    m_nsaPlaybackCaches[nodeID] = nullptr;
}

PlaybackCacheKeyframe* Network::getKeyframePlaybackCache(uint16_t nodeID, const AnimSourceBase* source,
                                                         const RigToAnimMap* map)
{
    const uint32_t numNodes = m_netDef->getNumNodeDefs();
    if (nodeID >= numNodes || !m_persistentMemoryAllocator)
        return nullptr;
    if (!m_keyframePlaybackCaches)
    {
        m_keyframePlaybackCaches = static_cast<PlaybackCacheKeyframe**>(m_persistentMemoryAllocator->allocate(
            sizeof(PlaybackCacheKeyframe*) * numNodes, alignof(PlaybackCacheKeyframe*)));
        if (!m_keyframePlaybackCaches)
            return nullptr;
        for (uint32_t n = 0; n < numNodes; ++n)
            m_keyframePlaybackCaches[n] = nullptr;
    }
    PlaybackCacheKeyframe*& cache = m_keyframePlaybackCaches[nodeID];
    // A cache filled for this clip and map was large enough; another pair is
    // measured once, when it takes the cache over.
    if (cache && cache->m_source == source && cache->m_map == map)
        return cache;
    // Reached when the slot is empty or the clip or map differs. Both count, because the number of
    // steps is worked out from the pair.
    const uint32_t steps = getPlaybackCacheStepsKeyframe(source, map);
    if (cache && cache->m_capacity < steps)
        dropKeyframePlaybackCache(nodeID);
    // Whatever is still in the slot has room for the steps, so its memory is kept and only the
    // contents are discarded.
    if (cache)
        cache->clear();
    else
        cache = createPlaybackCacheKeyframe(m_persistentMemoryAllocator, steps);
    return cache;
}

void Network::dropKeyframePlaybackCache(uint16_t nodeID)
{
    if (!m_keyframePlaybackCaches || nodeID >= m_netDef->getNumNodeDefs() || !m_keyframePlaybackCaches[nodeID])
        return;
    destroyPlaybackCacheKeyframe(m_persistentMemoryAllocator, m_keyframePlaybackCaches[nodeID]);
    m_keyframePlaybackCaches[nodeID] = nullptr;
}

PlaybackCacheQSA* Network::getQSAPlaybackCache(uint16_t nodeID, const AnimSourceBase* source)
{
    const uint32_t numNodes = m_netDef->getNumNodeDefs();
    if (nodeID >= numNodes || !m_persistentMemoryAllocator)
        return nullptr;
    if (!m_qsaPlaybackCaches)
    {
        m_qsaPlaybackCaches = static_cast<PlaybackCacheQSA**>(
            m_persistentMemoryAllocator->allocate(sizeof(PlaybackCacheQSA*) * numNodes, alignof(PlaybackCacheQSA*)));
        if (!m_qsaPlaybackCaches)
            return nullptr;
        for (uint32_t n = 0; n < numNodes; ++n)
            m_qsaPlaybackCaches[n] = nullptr;
    }
    PlaybackCacheQSA*& cache = m_qsaPlaybackCaches[nodeID];
    // Sized for the clip it was made for: another clip too large for it gets
    // its own.
    if (cache && cache->m_source != source)
    {
        // The fit is tested only when the clip changes. If it fails, the drop empties the slot and
        // the creation below fills it again; if it holds, the old clip's contents are cleared so
        // they cannot be taken for the new one's.
        if (!playbackCacheFitsQSA(cache, source))
            dropQSAPlaybackCache(nodeID);
        else
            cache->clear();
    }
    if (!cache)
        cache = createPlaybackCacheQSA(m_persistentMemoryAllocator, source);
    return cache;
}

void Network::dropQSAPlaybackCache(uint16_t nodeID)
{
    if (!m_qsaPlaybackCaches || nodeID >= m_netDef->getNumNodeDefs() || !m_qsaPlaybackCaches[nodeID])
        return;
    destroyPlaybackCacheQSA(m_persistentMemoryAllocator, m_qsaPlaybackCaches[nodeID]);
    m_qsaPlaybackCaches[nodeID] = nullptr;
}

namespace {

bool inList(uint16_t semantic, uint32_t count, const uint16_t* semantics)
{
    for (uint32_t i = 0; i < count; ++i)
        if (semantics[i] == semantic)
            return true;
    return false;
}

} // namespace

// Keeps the listed semantics and releases the rest; with a count of 0 the bin is emptied. previous
// moves on only past entries that stay: for A, B, C with B unlisted, A is still previous when B
// goes, so A is linked to C.
void Network::releaseNodeAttribsExceptSemantics(uint16_t nodeID, uint32_t count, const uint16_t* semantics)
{
    NodeBin* bin = &m_nodeBins[nodeID];
    NodeBinEntry* previous = nullptr;
    NodeBinEntry* entry = bin->m_attributes;
    while (entry)
    {
        // Saved first, because releasing the entry frees the memory that holds the link.
        NodeBinEntry* next = entry->m_next;
        if (!inList(entry->m_address.m_semantic, count, semantics))
            releaseBinEntry(bin, entry, previous);
        else
            previous = entry;
        entry = next;
    }
}

// The reverse selection: listed semantics go and others stay, so a count of 0 releases nothing.
void Network::releaseNodeAttribsWithSemantics(uint16_t nodeID, uint32_t count, const uint16_t* semantics)
{
    NodeBin* bin = &m_nodeBins[nodeID];
    NodeBinEntry* previous = nullptr;
    NodeBinEntry* entry = bin->m_attributes;
    while (entry)
    {
        NodeBinEntry* next = entry->m_next;
        if (inList(entry->m_address.m_semantic, count, semantics))
            releaseBinEntry(bin, entry, previous);
        else
            previous = entry;
        entry = next;
    }
}

// A guarded node survives if the requesting node lies on the active path from startNode up to just
// below the guarded node's defined parent. Say node 7 has parent 3 and the path is 9, 7, 3: a
// request from 9 or 7 returns early, while one from 12 or from 3 itself reaches the delete
// function.
void Network::deleteNodeInstance(const NodeDef* nodeDef, Network* net, uint16_t startNode, uint16_t requestingNode)
{
    if (nodeDef->hasNodeFlag(NODE_FLAG_GUARDED_DELETE))
    {
        const uint16_t stopAt = nodeDef->getParentNodeID();
        uint16_t node = startNode;
        // The step limit ends the walk even if the active parents form a loop. Running off the top
        // without meeting the requester leads to the delete as well.
        for (uint32_t steps = 0; node != kInvalidNodeID && steps <= net->m_netDef->getNumNodeDefs(); ++steps)
        {
            if (node == requestingNode)
                return;
            const uint16_t parent = net->getActiveParentNodeID(node);
            if (parent == stopAt)
                break;
            node = parent;
        }
    }
    if (DeleteNodeInstanceFn fn = nodeDef->getDeleteNodeInstanceFn())
        fn(nodeDef, net, requestingNode);
}

// Output control parameters.
OutputCPPin* Network::getOutputCPPin(uint16_t nodeID, uint16_t pinIndex) const
{
    // Locate refuses definitions whose functions use pins a node lacks: a
    // pin past the count is a programming error, not bad data.
    QMP_ASSERT(pinIndex < m_netDef->getNodeDef(nodeID)->getNumOutputCPPins(), "node %u has no output pin %u", nodeID,
               pinIndex);
    return &m_nodeBins[nodeID].m_outputCPPins[pinIndex];
}

AttribData* Network::updateOutputCPAttribute(uint16_t nodeID, uint16_t pinIndex)
{
    OutputCPPin* pin = getOutputCPPin(nodeID, pinIndex);
    // A pin is computed at most once per frame. One stamped kFrameNever does not run its task at
    // all and gives its stored attribute as it stands.
    if (pin->m_lastUpdateFrame == m_currentFrameNo || pin->m_lastUpdateFrame == kFrameNever)
        return pin->m_attribDataHandle.m_attribData;
    NodeDef* node = m_netDef->getNodeDef(nodeID);
    OutputCPTaskFn fn = node->getOutputCPTask(pinIndex);
    QMP_ASSERT(fn, "node %u has no task for output pin %u", nodeID, pinIndex);
    // Later calls in the same frame return the pin's handle and not this result, so the task has
    // to leave its attribute in the pin. The stamp is written only after the task returns, so a
    // task must not ask for its own pin, directly or through others.
    AttribData* result = fn(node, pinIndex, this);
    pin->m_lastUpdateFrame = m_currentFrameNo;
    m_nodeBins[nodeID].m_lastFrameUpdate = m_currentFrameNo;
    return result;
}

// Post-update access.
void Network::addPostUpdateAccess(uint16_t nodeID, uint16_t semantic, uint16_t lifespan, bool towardsChild)
{
    // Records the request on this node and, through pass-through nodes, on the next ones along the
    // active links. If node 8 passes through to child 11 and 11 does not pass through, both get a
    // record and the walk ends at 11.
    for (uint32_t steps = 0; nodeID != kInvalidNodeID && steps <= m_netDef->getNumNodeDefs(); ++steps)
    {
        PostUpdateAccessAttribEntry* record = m_postUpdateAccessAttribs[nodeID];
        while (record && record->m_semantic != semantic)
            record = record->m_next;
        // A node has one record per semantic. It keeps the longest lifespan asked for: a record of
        // 2 becomes 5 for a request of 5 and stays 5 for a later 1, while the count rises each
        // time. The walk stops here, so records further along are left as they are.
        if (record)
        {
            if (lifespan > record->m_lifespan)
                record->m_lifespan = lifespan;
            ++record->m_refCount;
            return;
        }
        void* memory = m_persistentMemoryAllocator->allocate(sizeof(PostUpdateAccessAttribEntry),
                                                             alignof(PostUpdateAccessAttribEntry));
        QMP_ASSERT(memory, "out of memory for a post-update access record");
        PostUpdateAccessAttribEntry* head = m_postUpdateAccessAttribs[nodeID];
        record = new (memory) PostUpdateAccessAttribEntry{nullptr, head, nodeID, semantic, lifespan, 1};
        // The back link lets removePostUpdateAccess unlink a record without searching for the one
        // before it.
        if (head)
            head->m_prev = record;
        m_postUpdateAccessAttribs[nodeID] = record;

        const NodeDef* node = m_netDef->getNodeDef(nodeID);
        if (!node || !node->hasNodeFlag(NODE_FLAG_PASS_THROUGH))
            return;
        if (towardsChild)
        {
            const NodeConnections* connections = m_activeNodesConnections[nodeID];
            const uint16_t index = node->getPassThroughChildIndex();
            // The index is applied to the compacted active list, so it is checked against the
            // active count and not the defined number of children.
            if (connections->m_numActiveChildNodes == 0 || index >= connections->m_numActiveChildNodes)
                return;
            nodeID = connections->m_activeChildNodeIDs[index];
        }
        else
        {
            nodeID = getActiveParentNodeID(nodeID);
        }
    }
}

// The larger of the recorded lifespan and the minimum: a record of 3 gives 3 for a minimum of 1
// and 5 for a minimum of 5. Without a record the minimum is the answer.
uint16_t Network::getPostUpdateAccessLifespan(uint16_t nodeID, uint16_t semantic, uint32_t minimum) const
{
    for (const PostUpdateAccessAttribEntry* record = m_postUpdateAccessAttribs[nodeID]; record; record = record->m_next)
        if (record->m_semantic == semantic)
            return static_cast<uint16_t>(record->m_lifespan > minimum ? record->m_lifespan : minimum);
    return static_cast<uint16_t>(minimum);
}

// Drops one reference on this node alone; records that addPostUpdateAccess placed further along
// need their own removal. True means the last reference went and the record was freed. False
// covers both no record and references remaining, and in the latter case the lifespan is not
// lowered.
bool Network::removePostUpdateAccess(uint16_t nodeID, uint16_t semantic)
{
    PostUpdateAccessAttribEntry* record = m_postUpdateAccessAttribs[nodeID];
    while (record && record->m_semantic != semantic)
        record = record->m_next;
    if (!record)
        return false;
    if (--record->m_refCount != 0)
        return false;
    if (record->m_prev)
        record->m_prev->m_next = record->m_next;
    else
        m_postUpdateAccessAttribs[nodeID] = record->m_next;
    if (record->m_next)
        record->m_next->m_prev = record->m_prev;
    m_persistentMemoryAllocator->free(record);
    return true;
}

// Connections.
uint16_t Network::getActiveParentNodeID(uint16_t nodeID) const
{
    // Null for a node ID without a definition, which is then reported as having no parent.
    const NodeConnections* connections = m_activeNodesConnections[nodeID];
    return connections ? connections->m_activeParentNodeID : kInvalidNodeID;
}

uint16_t Network::getNumActiveChildren(uint16_t nodeID) const
{
    const NodeConnections* connections = m_activeNodesConnections[nodeID];
    return connections ? connections->m_numActiveChildNodes : 0;
}

// The index counts active children and must be below getNumActiveChildren. Unlike there, the
// connections are not tested for null, so the node needs a definition.
uint16_t Network::getActiveChildNodeID(uint16_t nodeID, uint16_t index) const
{
    return m_activeNodesConnections[nodeID]->m_activeChildNodeIDs[index];
}

uint16_t Network::getOutputNodeID() const
{
    return m_netDef->getChildNodeID(0);
}

} // namespace KR
