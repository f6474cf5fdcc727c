#pragma once

// AnimNetworkInstance: the running animation network of one character. It
// creates the runtime network from an AnimNetworkDef with its own dispatcher
// and allocators, and is the game's way in to the network: control
// parameters, requests, state machines, node questions, the character's
// active node flags and this frame's sampled (markup) events, and callbacks
// on those events. Its frame is driven by Character (Character.h), which owns
// it. Main thread only.
//
// Per-frame work allocates nothing from the general heap: the runtime's task
// data lives in the 512 KB temporary arena, reset after every update; the
// flag sets, the event list and the transforms are fixed buffers sized at
// creation.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>
#include <vector>

class AnimNetworkDef;

namespace QMP {
class FastHeapAllocator;
class FreelistMemoryAllocator;
struct DataBuffer;
} // namespace QMP

namespace KR {
class CharacterControllerInterface;
class Dispatcher;
class Network;
struct AnimRigDef;
struct AttribDataSampledEvents;
} // namespace KR

// One sampled event of a frame: the event track's user data, the event's
// user data, and its weight (a duration event's weight is 1 minus its value).
struct AnimSampledEvent {
    int32_t firstUserValue = -1;
    int32_t secondUserValue = -1;
    int32_t unused = -1;
    float weight = -1.0f;
};

// What a markup callback listens for: the two user values, matched exactly.
struct AnimEventFilter {
    int32_t firstUserValue = -1;
    int32_t secondUserValue = -1;
    int32_t unused = -1;
    float weight = -1.0f;

    // All values -1, weight -1.0.
    void Reset();
    void Set(int32_t first, int32_t second);
};

// This frame's sampled events, at most kCapacity; the events past it are
// dropped (the first ones kept).
class AnimSampledEventList {
public:
    static constexpr uint32_t kCapacity = 128;

    // Count 0 and every entry back to (-1, -1, -1, -1.0).
    void Reset();
    // Appends an event unless an entry with the same two values and weight
    // is already listed or the list is full; true when appended.
    bool Add(int32_t first, int32_t second, float weight);
    // The count reset, then the attribute's discrete events (with their
    // weights) and its duration events (weight 1 - value), in that order, by
    // Add. Null gives an empty list.
    void Copy(const KR::AttribDataSampledEvents* events);
    // 1 when an entry matches (-1 matches any value), with its weight written
    // through `outWeight` when given; 0 otherwise. With both values -1 the
    // first entry matches when the list is not empty.
    int32_t Find(int32_t first, int32_t second, float* outWeight) const;

    uint32_t GetCount() const { return m_count; }
    // Entries 0 .. GetCount() - 1.
    const AnimSampledEvent& GetEvent(uint32_t index) const { return m_events[index]; }

private:
    AnimSampledEvent m_events[kCapacity];
    uint32_t m_count = 0;
};

class MarkupEventCallbackList;
struct MarkupEventCallbackData;

// Called with the callback's record and the event that matched it.
using MarkupEventCallback = void (*)(MarkupEventCallbackData& record, const AnimSampledEvent& event);

// One registered callback: enabled (1 at creation; a disabled record is
// skipped), its links in its list, its filter, the function and the caller's
// user data. `owner`, when the caller sets it, is the caller's handle to the
// record: destroying the record (Remove, Clear or the list's end) nulls it,
// so a holder that outlives the network never frees the record twice.
struct MarkupEventCallbackData {
    uint8_t enabled = 1;
    MarkupEventCallbackData* self = nullptr;
    MarkupEventCallbackData* next = nullptr;
    MarkupEventCallbackData* previous = nullptr;
    MarkupEventCallbackList* list = nullptr;
    AnimEventFilter filter;
    MarkupEventCallback function = nullptr;
    void* userData = nullptr;
    MarkupEventCallbackData** owner = nullptr;

    // A record copying the filter, enabled and in no list. Freed by Destroy.
    static MarkupEventCallbackData* Create(const AnimEventFilter& filter, MarkupEventCallback function,
                                           void* userData);
    // Unlinks the record from its list (fixing its neighbours, or the list's
    // head and tail, and lowering the count) and frees it. Accepts null.
    static void Destroy(MarkupEventCallbackData* record);
};

// The callbacks of one network instance, in registration order.
class MarkupEventCallbackList {
public:
    MarkupEventCallbackList() = default;
    ~MarkupEventCallbackList() { Clear(); }
    MarkupEventCallbackList(const MarkupEventCallbackList&) = delete;
    MarkupEventCallbackList& operator=(const MarkupEventCallbackList&) = delete;

    // A new record appended at the tail; the handle stays valid until Remove,
    // Clear or the list's end. Null for a null function.
    MarkupEventCallbackData* Add(const AnimEventFilter& filter, MarkupEventCallback function, void* userData);
    // Destroys the record and clears the handle. A null handle does nothing.
    static void Remove(MarkupEventCallbackData*& handle);
    // Destroys every record.
    void Clear();
    // For each event of the list in order, calls every enabled record, in
    // list order, whose filter's two values equal the event's (exactly: a
    // filter value of -1 matches only -1).
    void Dispatch(const AnimSampledEventList& events) const;

    uint32_t GetCount() const { return m_count; }
    MarkupEventCallbackData* GetHead() const { return m_head; }

private:
    friend struct MarkupEventCallbackData;
    MarkupEventCallbackData* m_head = nullptr;
    MarkupEventCallbackData* m_tail = nullptr;
    uint32_t m_count = 0;
};

class AnimNetworkInstance {
public:
    static constexpr uint32_t kTemporaryArenaBytes = 0x80000;
    static constexpr uint32_t kPersistentChunkBytes = 0x4000;
    static constexpr uint32_t kFlagSetBytes = 32;

    // The node flag sets (flag i is bit i % 8 of byte i / 8).
    enum FlagSet : uint32_t { kMainFlags = 0, kDestinationFlags = 1, kSourceFlags = 2, kAllFlags = 3 };

    // A running network of the definition in `animSet` with the controller
    // interface (null: none). Null for a null definition or any failed
    // allocation or runtime step (nothing is left allocated then). Freed by
    // Destroy (or delete).
    static AnimNetworkInstance* create(AnimNetworkDef* definition, uint32_t animSet,
                                       KR::CharacterControllerInterface* controller);
    static void Destroy(AnimNetworkInstance* instance);
    virtual ~AnimNetworkInstance();
    AnimNetworkInstance(const AnimNetworkInstance&) = delete;
    AnimNetworkInstance& operator=(const AnimNetworkInstance&) = delete;

    // One complete network update with a zero time step, then the temporary
    // arena reset: settles a network after creation or a state change.
    void Update();
    // Recomputes the four flag sets from the active nodes: a node's flags
    // land in the set of the first path that reaches it (the source of a
    // transition is walked before its destination); the union is
    // main | destination | source.
    void UpdateActiveNodeFlags();
    // Copies the root's sampled events of this frame into the list, then
    // calls the matching markup callbacks.
    void UpdateSampledEvents();
    // The world-space output buffer from the network's root output (bind
    // pose in the channels the update did not write) placed at the root.
    void ComputeWorldTransforms(const QMP::Vector3& rootPosition, const QMP::Quat& rootOrientation);

    // 1 when any node accepted the request.
    int32_t BroadcastRequest(uint32_t request, bool set);
    void SetStateMachineState(uint16_t stateMachineNode, uint16_t targetStateNode);
    // As SetStateMachineState, after dropping the machine's pending request
    // conditions, so that nothing asked for before moves it on.
    void ResetStateMachineState(uint16_t stateMachineNode, uint16_t targetStateNode);
    // Drops every state machine's pending request conditions, or one
    // machine's.
    void ClearStateMachineRequests();
    void ClearStateMachineRequests(uint16_t stateMachineNode);
    // Control-parameter nodes: a value of the node's own type (a node of
    // another type, or without a value, is left alone; getters answer 0).
    void SetControlParameterBool(uint16_t node, bool value);
    void SetControlParameterUInt(uint16_t node, uint32_t value);
    void SetControlParameterInt(uint16_t node, int32_t value);
    void SetControlParameterFloat(uint16_t node, float value);
    void SetControlParameterVector3(uint16_t node, const QMP::Vector3& value);
    int32_t GetControlParameterInt(uint16_t node) const;
    float GetControlParameterFloat(uint16_t node) const;
    void GetControlParameterVector4(uint16_t node, float outValue[4]) const;

    // 1 when the node was updated in the network's current frame.
    int32_t IsNodeActive(uint16_t node) const;
    // Sync-event index plus fraction; -1.0 without a position.
    float GetNodeSyncEventPosition(uint16_t node) const;
    // The sync-event position of what an active node plays: a clip answers
    // for itself; a machine, blend, switch or other pass-through through its
    // active child (a transition through its destination), the first node
    // down that line with a position answering. -1.0 when the node is not
    // active this frame or nothing below it has a position.
    float GetPlayingSyncEventPosition(uint16_t node) const;
    // Time position over clip duration; for a transition, how far through
    // its blend it is (0 to 1). -1.0 without a time position (or a clip).
    float GetNodeFractionalTime(uint16_t node) const;
    // The time over its clip's duration (at most 1) of the active node of
    // that name; a node that keeps no time of its own answers for what it
    // plays first (a transition for the state it leaves, its source being
    // listed first; a state for its clip). -1.0 when there is no such node,
    // it is not active, or nothing it plays has a time.
    float GetActiveNodeTimeByName(const char* name) const;

    const uint8_t* GetNodeFlags(FlagSet set) const { return m_flags[set]; }
    bool HasFlag(FlagSet set, uint32_t flag) const
    {
        return flag < kFlagSetBytes * 8 && (m_flags[set][flag / 8] >> (flag % 8)) & 1u;
    }
    const AnimSampledEventList& GetSampledEvents() const { return m_sampledEvents; }
    MarkupEventCallbackList& GetMarkupCallbacks() { return m_markupCallbacks; }

    AnimNetworkDef* GetDefinition() const { return m_definition; }
    // Whether the definition lists the node among its state machines.
    bool IsStateMachineNode(uint16_t node) const;
    KR::Network* GetNetwork() const { return m_network; }
    const QMP::DataBuffer* GetWorldOutput() const { return m_worldOutput; }
    const KR::AnimRigDef* GetRig() const { return m_rig; }
    // The rig's joints for code that draws or follows them: a joint's parent
    // (-1 for the root, past the rig's joints and without a rig), the
    // trajectory joint that parents the root (-1 without a rig), and a joint
    // by name (-1 when the rig has none of that name).
    int32_t GetRigParent(uint32_t joint) const;
    int32_t GetRigTrajectoryJoint() const;
    int32_t FindRigJoint(const char* name) const;
    // The rig's bind pose (a position and rotation per joint); null without
    // a rig or without a bind pose.
    const QMP::DataBuffer* GetRigBindPose() const;
    // The named joint's world position and rotation from the last
    // ComputeWorldTransforms; false without it, a world output or the joint.
    bool GetJointWorldPose(const char* name, QMP::Vector3* outPosition, QMP::Quat* outRotation) const;
    // A rig's joint names by rig joint (the rig's own text, not copied);
    // empty without a rig, without joints or without a name table.
    static std::vector<const char*> RigJointNames(const KR::AnimRigDef* rig);
    uint32_t GetBoneCount() const { return m_boneCount; }
    int32_t GetInstanceID() const { return m_instanceID; }
    uint16_t GetRootNode() const { return m_rootNode; }
    // Local bone transforms of the last ComputeWorldTransforms (x, y, z, 1
    // and x, y, z, w per bone).
    const float* GetLocalPositions() const { return m_localPositions; }
    const float* GetLocalOrientations() const { return m_localOrientations; }
    // Overwrites one bone's local position (w 1) until the next
    // ComputeWorldTransforms: for an owner that poses some joints itself over
    // a network it no longer updates. A bone outside the rig is ignored.
    void SetLocalPosition(uint32_t bone, float x, float y, float z);
    // The temporary arena; Character resets it after each frame.
    void ResetTemporaryAllocator();
    QMP::FastHeapAllocator* GetTemporaryAllocator() const { return m_temporary; }

private:
    AnimNetworkInstance() = default;
    void AccumulateNodeFlags(uint16_t node, uint32_t set);
    const void* ControlParameter(uint16_t node, uint16_t type) const;
    float TransitionProgress(uint16_t node) const;

    AnimNetworkDef* m_definition = nullptr;
    KR::Network* m_network = nullptr;
    QMP::DataBuffer* m_worldOutput = nullptr;
    const KR::AnimRigDef* m_rig = nullptr;
    int32_t m_instanceID = -1;
    QMP::FastHeapAllocator* m_temporary = nullptr;
    QMP::FreelistMemoryAllocator* m_persistent = nullptr;
    KR::Dispatcher* m_dispatcher = nullptr;
    float* m_localPositions = nullptr;
    float* m_localOrientations = nullptr;
    uint32_t m_boneCount = 0;
    uint8_t m_flags[4][kFlagSetBytes] = {};
    uint8_t* m_visited = nullptr;
    uint32_t m_visitedBytes = 0;
    uint16_t m_rootNode = 0;
    AnimSampledEventList m_sampledEvents;
    MarkupEventCallbackList m_markupCallbacks;
};
