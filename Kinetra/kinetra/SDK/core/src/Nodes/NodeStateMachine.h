#pragma once

// The state machine node: one child per state, exactly one of them (or the
// transition taking the machine from one state to the next) active at a time.
// Each frame its update connections updates the active state's transit
// conditions, tests that state's exits in priority order (then the any-state
// exits), starts at most one transition and updates the active child; a
// transition that completes hands the machine's child slot to the node it
// returns.
//
// Definition (attribute type 41, the node's NODE_SPECIFIC_DEF): after the
// header the default state, the state count, the states (24-byte records),
// the any-state record, the condition count and the condition offsets. Every
// offset is stored from the definition, except a state's lists (from the
// state record) and an exit's condition list (from the exit). Locate checks
// every offset, count and index against the attribute and refuses a bad
// definition: a default state or exit destination past the state count, a
// condition index past the condition count, or an unregistered condition.
// The node IDs of the states are checked against the network when the
// network definition is located (checkStateMachineNodeIDs).
//
// Instance (attribute type 42, the node's NODE_SPECIFIC_STATE, permanent):
// active and target state indices (-1 none), then one pointer per condition
// and the conditions' instance data in the same block.

#include "KR/AttribData.h"
#include "KR/NodeFunctions.h"
#include "QMP/OffsetPtr.h"

#include <cstdint>

namespace KR {

class NetworkDef;
struct TransitConditionDef;
struct TransitCondition;

inline constexpr uint16_t ATTRIB_TYPE_STATE_MACHINE_DEF = 41;
inline constexpr uint16_t ATTRIB_TYPE_STATE_MACHINE = 42;

// Node definition flags the machine tests.
inline constexpr uint16_t NODE_FLAG_TRANSITION = 0x0008;
inline constexpr uint16_t NODE_FLAG_SLOT_REPLACEABLE = 0x0010;
inline constexpr uint16_t NODE_FLAG_RESTART_ON_REACTIVATION = 0x0080;
inline constexpr uint16_t NODE_FLAG_BREAKOUT_TRANSITION = 0x0200;
inline constexpr uint16_t NODE_FLAG_SOURCE_REPLACEABLE = 0x0400;
// On a transition the same bit also makes it keep its own output history
// for dead blending.
inline constexpr uint16_t NODE_FLAG_SOURCE_HISTORY = 0x0400;

inline constexpr uint32_t kInvalidStateIndex = 0xFFFFFFFFu;

struct StateExitDef
{
    uint32_t m_destinationStateIndex; // 0xFFFFFFFF: the exit is skipped
    uint32_t m_numConditions;
    QMP::OffsetPtr<uint32_t> m_conditionIndices; // from the exit
};
static_assert(sizeof(StateExitDef) == 12);

struct StateDef
{
    uint16_t m_nodeID;
    uint16_t m_padding;
    uint32_t m_numConditions;
    QMP::OffsetPtr<uint32_t> m_conditionIndices; // from the record; breakout conditions first
    uint32_t m_numBreakoutConditions;
    uint32_t m_numExits;
    QMP::OffsetPtr<StateExitDef> m_exits; // from the record, in priority order
};
static_assert(sizeof(StateDef) == 24);

struct AttribDataStateMachineDef : AttribData
{
    uint32_t m_defaultState;
    uint32_t m_numStates;
    QMP::OffsetPtr<StateDef> m_states;
    QMP::OffsetPtr<StateDef> m_globalState; // its node ID is not used
    uint32_t m_numConditions;
    QMP::OffsetPtr<QMP::OffsetPtr<TransitConditionDef>> m_conditions;

    const StateDef* state(uint32_t index) const { return &m_states.get()[index]; }
    TransitConditionDef* condition(uint32_t index) const { return m_conditions.get()[index].get(); }
    // The index of the first state whose node is `nodeID`, or -1.
    int32_t findStateIndex(uint16_t nodeID) const;

    // Checks the whole definition before changing anything; false (logged)
    // refuses it unchanged.
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
    // Nothing moves: every field is self-relative.
    static void relocate(AttribData* attrib);
};
static_assert(sizeof(AttribDataStateMachineDef) == 40);

struct AttribDataStateMachine : AttribData
{
    int32_t m_activeStateID;
    int32_t m_targetStateID;
    TransitCondition** m_conditions;
    AttribDataStateMachineDef* m_def;

    static QMP::Memory::Requirements getMemoryRequirements(AttribDataStateMachineDef* def);
    static AttribDataStateMachine* init(QMP::Memory::Resource& resource, AttribDataStateMachineDef* def, Network* net,
                                        uint16_t refCount);
    // Re-points the condition table and instances after the block moved.
    static void relocate(AttribData* attrib);
};

// Checks that every state of every state machine in the definition names a
// node of the network. False (logged) on the first bad one.
bool checkStateMachineNodeIDs(const NetworkDef* netDef);

namespace StateMachine {

// The machine's instance, or null.
AttribDataStateMachine* getInstance(const Network* net, uint16_t nodeID);
// Resets the request conditions (type 601) among the listed ones.
void resetConditionList(AttribDataStateMachine* sm, uint32_t count, const uint32_t* indices);
// Applies a request message to the conditions of the active state, of the
// destination of a running transition and of the any-state record. True
// when a condition took it.
bool applyMessage(AttribDataStateMachine* sm, uint32_t messageID, bool status, Network* net);

} // namespace StateMachine

void nodeStateMachineInitInstance(NodeDef* nodeDef, Network* net);
uint16_t nodeStateMachineUpdateConnections(NodeDef* nodeDef, Network* net);
void nodeStateMachineDeleteInstance(const NodeDef* nodeDef, Network* net, uint16_t requestingNodeID);
uint16_t nodeStateMachineFindGeneratingNodeForSemantic(uint16_t callingNodeID, bool fromParent, uint16_t semantic,
                                                       NodeDef* nodeDef, Network* net);
uint32_t nodeStateMachineHandleMessages(const Message* message, uint16_t nodeID, Network* net);
Task* stateMachineNodeQueuePassThrough(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                       TaskParameter* dependentParameter);

bool locateStateMachineRequest(void* record);
bool dislocateStateMachineRequest(void* record);

} // namespace KR
