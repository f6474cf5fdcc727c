#pragma once

// KR::Network: one running instance of a network definition, one per animated
// character.
//
// Per node it keeps a bin of the attributes the node's tasks produced (a list,
// newest first, each entry addressed by owning node, target, semantic,
// animation set and valid frame, and released when its lifespan runs out), the
// node's current connections, its output control-parameter pins and the
// post-update access requests that keep some attributes alive for the host.
// Everything sized by the definition is carved from one block taken at
// creation; per-frame data comes from the temporary allocator, which the host
// resets after each update; attributes that outlive a frame, bin entries and
// access records come from the persistent allocator.
//
// A frame: startUpdate builds the task queue backwards from the outputs the
// host wants; each update runs it through the dispatcher until it stops in
// front of an external task (157 character controller, 158 physics, 159 root
// update), runs that task and answers 3, or answers 0 after the last task.
// Single-threaded.

#include "KR/AttribAddress.h"
#include "KR/AttribData.h"
#include "KR/NodeFunctions.h"
#include "QMP/Memory.h"
#include "QMP/Quat.h"

#include <cstdint>

namespace QMP {
class MemoryAllocator;
struct DataBuffer;
struct Matrix34;
} // namespace QMP

namespace KR {

class Dispatcher;
class NetworkDef;
class NodeDef;
class TaskQueue;
class CharacterControllerInterface;
struct AnimRigDef;
struct AttribDataCharacterController;
struct NodeTaskListEntry;
struct QSASampleContext;
struct PlaybackCacheNSA;
struct PlaybackCacheKeyframe;
struct PlaybackCacheQSA;
struct RigToAnimMap;
struct AnimSourceBase;
struct Task;
struct TaskParameter;
struct Message;

inline constexpr uint32_t kFrameNever = 0xFFFFFFFFu;
inline constexpr uint32_t kMaxCollectedNodes = 32;

// One attribute in a node's bin.
struct NodeBinEntry
{
    NodeBinEntry* m_next;
    AttribDataHandle m_attribDataHandle;
    AttribAddress m_address;
    QMP::MemoryAllocator* m_allocatorUsed;
    uint16_t m_lifespan; // frames left; 0xFFFF permanent
};

// One output control-parameter pin.
struct OutputCPPin
{
    uint32_t m_lastUpdateFrame; // 0xFFFFFFFF: current in every frame
    AttribDataHandle m_attribDataHandle;
};

struct NodeBin
{
    uint32_t m_lastFrameUpdate; // 0xFFFFFFFF: never, or cleared
    NodeBinEntry* m_attributes;
    uint32_t m_lastFrameAged;
    NodeTaskListEntry* m_queuedTaskList; // kept by the task queue, dropped by ageing
    OutputCPPin* m_outputCPPins;
    uint16_t m_outputAnimSet; // the node's animation set this frame
};

struct NodeConnections
{
    uint8_t m_justBecameActive; // 1 when the node was not updated in the previous frame
    uint8_t m_flag2; // cleared with it
    uint16_t m_activeParentNodeID;
    uint16_t* m_activeChildNodeIDs;
    uint16_t m_maxNumActiveChildNodes;
    uint16_t m_numActiveChildNodes;
};

// A request that an attribute outlive the update so the host can read it.
struct PostUpdateAccessAttribEntry
{
    PostUpdateAccessAttribEntry* m_prev;
    PostUpdateAccessAttribEntry* m_next;
    uint16_t m_nodeID;
    uint16_t m_semantic;
    uint16_t m_lifespan;
    uint16_t m_refCount;
};

// One more root-task input of this frame.
struct RequestedOutput
{
    AttribAddress m_address;
    RequestedOutput* m_next;
};

class Network
{
public:
    enum UpdateState : int32_t
    {
        UPDATE_STATE_COMPLETE = 0,
        UPDATE_STATE_STARTED = 2,
        UPDATE_STATE_BLOCKED = 3,
    };

    // Creation and destruction.
    static QMP::Memory::Requirements getMemoryRequirements(const NetworkDef* netDef);
    // The dispatcher, both allocators and the interface stay the creator's.
    // Released with destroy.
    static Network* create(NetworkDef* netDef, Dispatcher* dispatcher, QMP::MemoryAllocator* tempAllocator,
                           QMP::MemoryAllocator* persistentAllocator, CharacterControllerInterface* ccInterface);
    void destroy();

    // Animation set and character controller.
    bool setActiveAnimSet(uint32_t animSet);
    uint16_t getActiveAnimSetIndex() const;
    void setCharacterControllerInterface(CharacterControllerInterface* ccInterface);
    CharacterControllerInterface* getCharacterControllerInterface() const { return m_characterController; }

    // Attribute bins.
    NodeBinEntry* getAttribDataNodeBinEntry(uint16_t semantic, uint16_t owningNode, uint16_t targetNode,
                                            uint32_t validFrame, uint16_t animSet = kAnySet) const;
    NodeBinEntry* getAttribDataNodeBinEntry(const AttribAddress& address) const
    {
        return getAttribDataNodeBinEntry(address.m_semantic, address.m_owningNodeID, address.m_targetNodeID,
                                         address.m_validFrame, address.m_animSetIndex);
    }
    NodeBinEntry* findAttribDataBinEntry(const AttribAddress& address) const;
    NodeBinEntry* findAttribDataThroughPassThroughParents(uint16_t semantic, uint16_t node, uint16_t target,
                                                          uint32_t frame, uint16_t animSet) const;
    // Adds an entry at the head of the owner's list (persistent allocator);
    // raises the attribute's count unless it is not counted.
    NodeBinEntry* addAttribData(const AttribAddress& address, const AttribDataHandle& handle, uint16_t lifespan);

    // Releasing.
    NodeDef* clearNodeInstance(uint16_t nodeID);
    void releaseNodeAttribsExceptSemantics(uint16_t nodeID, uint32_t count, const uint16_t* semantics);
    void releaseNodeAttribsWithSemantics(uint16_t nodeID, uint32_t count, const uint16_t* semantics);
    static void deleteNodeInstance(const NodeDef* nodeDef, Network* net, uint16_t startNode, uint16_t requestingNode);

    // Output control parameters.
    AttribData* updateOutputCPAttribute(uint16_t nodeID, uint16_t pinIndex);
    OutputCPPin* getOutputCPPin(uint16_t nodeID, uint16_t pinIndex) const;

    // Post-update access.
    // A private evaluation of part of the network inside a connection update
    // (the closest-anim node scoring its candidates) runs under its own frame
    // numbers and task queue and puts the network's own back afterwards.
    void setCurrentFrameNo(uint32_t frame) { m_currentFrameNo = frame; }
    TaskQueue* swapTaskQueue(TaskQueue* queue)
    {
        TaskQueue* previous = m_taskQueue;
        m_taskQueue = queue;
        return previous;
    }
    // Releases the node's bin entries added after `oldest` was the newest
    // (null: all of them), so nothing is left pointing into frame memory
    // that the private evaluation gives back.
    void releaseBinEntriesNewerThan(uint16_t nodeID, const NodeBinEntry* oldest);

    void addPostUpdateAccess(uint16_t nodeID, uint16_t semantic, uint16_t lifespan, bool towardsChild);
    uint16_t getPostUpdateAccessLifespan(uint16_t nodeID, uint16_t semantic, uint32_t minimum) const;
    bool removePostUpdateAccess(uint16_t nodeID, uint16_t semantic);

    // The frame.
    void startUpdate(float updateTime, bool absoluteTime, bool wantTransforms, bool wantTrajectory,
                     bool wantSampledEvents);
    UpdateState update(Task** outStoppedAt);
    uint16_t updateNodeInstanceConnections(uint16_t nodeID, uint16_t animSet);
    bool queueTaskForParameter(Task* dependentTask, TaskParameter* parameter);
    void RootTaskAddParamAndDependency(Task* task, uint32_t index, uint16_t semantic, uint16_t owningNode,
                                       uint16_t targetNode, uint32_t flags, uint32_t validFrame, uint16_t animSet);
    void addRequestedOutput(const AttribAddress& address);
    // An output requested again at the start of every update, for a reader
    // outside the network (a node's attribute nothing inside asks for);
    // computed only in frames where its node is active. At most
    // kMaxKeptRequestedOutputs; false when full.
    static constexpr uint32_t kMaxKeptRequestedOutputs = 4;
    bool keepRequestedOutput(const AttribAddress& address);
    bool setCharacterControllerOverride(int32_t level);
    int32_t getCharacterControllerOverride() const { return m_characterControllerOverride; }
    void ageNodeAttributes(uint16_t nodeID);
    void collectActiveNodesWithFlags(uint16_t nodeID, uint16_t mask, uint32_t& count, uint16_t* list);
    // Sends the messages the emitter's task raised last frame (bit i of its
    // emitted-messages word raises entry i of its emitted-messages map) and
    // clears the word.
    void deliverEmittedMessages(uint16_t emitterID);
    void clearAllStateMachineRequestConditions();
    // Resets the request conditions of one state machine (global list and the
    // active state's list) when it has its state attribute.
    void clearStateMachineRequestConditions(uint16_t stateMachineNodeID);
    // Makes the state whose node is `targetNodeID` the machine's target: the
    // machine switches to it, without a transition, at its next update (no
    // state matching: no target). False, nothing changed, when the node is
    // not a state machine.
    bool setStateMachineTargetState(uint16_t stateMachineNodeID, uint16_t targetNodeID);

    // One hook for every network, called with the network whenever one of its
    // state machines moves from its active state to another (entering the
    // first state after creation or reactivation is no change). Null: none.
    using StateChangeHook = void (*)(Network* net);
    static void setStateChangeHook(StateChangeHook hook);
    static StateChangeHook getStateChangeHook();

    // Character controller attribute (node 0).
    AttribDataCharacterController* getCharacterControllerAttrib() const;
    bool getCharacterOnGround() const;
    void setCharacterOnGround(uint8_t value);
    uint32_t getCharacterStateValue() const;
    void setCharacterStateValue(uint32_t value);
    void setCharacterWorldRootTransform(const QMP::Matrix34& transform, bool keepPrevious);
    void resetCharacterWorldRootTransform(const QMP::Matrix34& transform);
    QMP::Matrix34* getCharacterWorldRootTransformPtr() const;

    // Frame output.
    QMP::Vector3 getTrajectoryDeltaTranslation() const;
    // Overwrites this frame's trajectory delta translation (the host writes
    // back the movement its character controller achieved). False, nothing
    // written, when the frame produced no trajectory delta.
    bool setTrajectoryDeltaTranslation(const QMP::Vector3& translation);
    QMP::Quat getTrajectoryDeltaAttitude() const;
    QMP::DataBuffer* getRootTransformsWithBindPoseFill();

    // Rig and definitions.
    AnimRigDef* getActiveRig() const;
    AnimRigDef* getRig(uint16_t animSet) const;
    uint32_t getActiveRigBoneCount() const;
    void* getActiveCharacterControllerDef() const;

    // Messages.
    uint32_t sendMessageToNodes(const Message* message);

    // Node questions.
    bool hasActiveNodeWithFlag8() const { return m_specialPhysicalNodeFlag != 0; }
    bool nodeIsPhysical(const NodeDef* nodeDef) const;
    bool physicalNodeHasAnimatedChild(const NodeDef* nodeDef) const;
    uint16_t findFlaggedAncestorNode(const NodeDef* nodeDef, bool* found = nullptr) const;

    // Accessors.
    NetworkDef* getNetworkDef() const { return m_netDef; }
    TaskQueue* getTaskQueue() const { return m_taskQueue; }
    Dispatcher* getDispatcher() const { return m_dispatcher; }
    NodeBin* getNodeBin(uint16_t nodeID) const { return &m_nodeBins[nodeID]; }
    NodeConnections* getActiveNodesConnections(uint16_t nodeID) const { return m_activeNodesConnections[nodeID]; }
    uint16_t getActiveParentNodeID(uint16_t nodeID) const;
    uint16_t getNumActiveChildren(uint16_t nodeID) const;
    uint16_t getActiveChildNodeID(uint16_t nodeID, uint16_t index) const;
    uint32_t getCurrentFrameNo() const { return m_currentFrameNo; }
    uint16_t getOutputNodeID() const;
    QMP::MemoryAllocator* getTempMemoryAllocator() const { return m_tempMemoryAllocator; }
    QMP::MemoryAllocator* getPersistentMemoryAllocator() const { return m_persistentMemoryAllocator; }
    float getPreviousUpdateTime() const { return m_lastUpdateTimeStep; }
    bool getCombinedOutputFlag() const { return m_combinedOutput != 0; }
    int32_t getLastUpdateState() const { return m_lastUpdateState; }
    uint32_t getNumActivePhysicalNodes() const { return m_numActivePhysicalNodes; }
    const uint16_t* getActivePhysicalNodeIDs() const { return m_activePhysicalNodeIDs; }
    uint32_t getNumActiveGrouperNodes() const { return m_numActiveGrouperNodes; }
    const uint16_t* getActiveGrouperNodeIDs() const { return m_activeGrouperNodeIDs; }
    PostUpdateAccessAttribEntry* getPostUpdateAccessList(uint16_t nodeID) const { return m_postUpdateAccessAttribs[nodeID]; }
    RequestedOutput* getRequestedOutputs() const { return m_requestedOutputs; }

    // The "qsa" sampling context, initialised for a map of numRigChannels
    // rig channels. Made once for the largest rig when an animation set is set
    // up, so sampling allocates nothing; grown (once) only for a map larger
    // than every rig of the network.
    QSASampleContext* getQSASampleContext(uint32_t numRigChannels);

    // The "nsa" playback cache of node `nodeID`'s instance for `source`, made
    // (persistent allocator) on the node's first sample of it, so later frames
    // allocate nothing; one kept for another clip is dropped and remade. Null
    // when none can be made (sampling then goes uncached).
    PlaybackCacheNSA* getNSAPlaybackCache(uint16_t nodeID, const AnimSourceBase* source);
    // Drops the node's playback cache (its instance was cleared).
    void dropNSAPlaybackCache(uint16_t nodeID);
    // The "asa"/"mba" playback cache of node `nodeID`'s instance for `source`
    // sampled through `map`, made and dropped as the "nsa" one is; one too
    // small for another clip or map is remade.
    PlaybackCacheKeyframe* getKeyframePlaybackCache(uint16_t nodeID, const AnimSourceBase* source,
                                                    const RigToAnimMap* map);
    void dropKeyframePlaybackCache(uint16_t nodeID);
    // The "qsa" playback cache of node `nodeID`'s instance for `source`, made
    // and dropped as the "nsa" one is.
    PlaybackCacheQSA* getQSAPlaybackCache(uint16_t nodeID, const AnimSourceBase* source);
    void dropQSAPlaybackCache(uint16_t nodeID);

private:
    void reserveQSASampleContext(uint32_t numRigChannels);
    void makePlaybackCaches(uint16_t animSet);
    void createRootTask(bool wantTransforms, bool wantTrajectory, bool wantSampledEvents);
    bool isSemanticAvailable(uint16_t outputNode, uint16_t semantic) const;
    void initNodeConnections(uint16_t nodeID);
    void releaseBinEntry(NodeBin* bin, NodeBinEntry* entry, NodeBinEntry* previous);
    void dropQueuedTasks(uint16_t nodeID);
    NodeBinEntry* findOutputNodeEntry(uint16_t semantic) const;

    NetworkDef* m_netDef;
    TaskQueue* m_taskQueue;
    Dispatcher* m_dispatcher;
    NodeBin* m_nodeBins;
    NodeConnections** m_activeNodesConnections;
    uint32_t m_currentFrameNo;
    uint16_t m_activePhysicalNodeIDs[kMaxCollectedNodes];
    uint32_t m_numActivePhysicalNodes;
    uint8_t m_specialPhysicalNodeFlag;
    uint16_t m_activeGrouperNodeIDs[kMaxCollectedNodes];
    uint32_t m_numActiveGrouperNodes;
    AttribDataHandle m_activeAnimSetAttrib;
    RequestedOutput* m_requestedOutputs;
    AttribAddress m_keptRequestedOutputs[kMaxKeptRequestedOutputs];
    uint32_t m_numKeptRequestedOutputs = 0;
    int32_t m_characterControllerOverride;
    CharacterControllerInterface* m_characterController;
    PostUpdateAccessAttribEntry** m_postUpdateAccessAttribs;
    QMP::MemoryAllocator* m_tempMemoryAllocator;
    QMP::MemoryAllocator* m_persistentMemoryAllocator;
    float m_lastUpdateTimeStep;
    uint8_t m_combinedOutput;
    uint32_t m_reserved;
    // The "qsa" sampling context's block (persistent allocator), sized when an
    // animation set is set up.
    void* m_qsaContextBlock;
    uint32_t m_qsaContextSize;
    // Per node, its "nsa" playback cache or null (the array is made with the
    // first cache, persistent allocator).
    PlaybackCacheNSA** m_nsaPlaybackCaches;
    // Per node, its "asa"/"mba" playback cache or null (made likewise).
    PlaybackCacheKeyframe** m_keyframePlaybackCaches;
    // Per node, its "qsa" playback cache or null (made likewise).
    PlaybackCacheQSA** m_qsaPlaybackCaches;
    int32_t m_lastUpdateState;
};

// Resolves an input parameter whose address is filled: from the owner's bin,
// else by queuing the producer, else from the owner's definition. Answers true.
bool addDependency(Task* task, Network* net, TaskParameter* parameter);

// The data buffer of the node's transform-buffer attribute for that frame, else
// of its combined trajectory-and-transforms attribute, else null.
QMP::DataBuffer* getNodeTransformsBuffer(uint16_t nodeID, const Network* net, uint32_t frame);

} // namespace KR
