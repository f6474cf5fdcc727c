#pragma once

// The transit node: the transition between two states of a state machine.
// Child 0 is the source, child 1 the destination. While it runs it feeds both
// children with time and blends their outputs by a weight that rises from 0
// to 1 over the duration along a sine ease (task 163); one frame after the
// time task reports completion it hands its place to the destination (or,
// reversed back past its start, to the source) by returning that node from
// update connections.
//
// Definition (attribute type 63, the node's NODE_SPECIFIC_DEF), after the
// header: duration (s), destination start mode, start value (a fraction),
// start sync offset, slerp-trajectory flag, blend mode (0 interp/interp,
// 1 interp attitude add position, 2 add attitude interp position, 3 add/add),
// freeze source, freeze destination, reversible, reverse control node and
// pin, and an optional list of state machine requests (records {type, state
// machine node, target state node}) sent when the transition starts.
//
// The sync-event transit's definition (type 64) is declared here too: both
// kinds share the update of connections, the blend queuing and deletion
// (Nodes/internal/TransitShared.h); its own tasks are in
// Nodes/NodeTransitSyncEvents.h.

#include "KR/AttribData.h"
#include "KR/Dispatcher.h"
#include "KR/NodeFunctions.h"
#include "Nodes/NodeBlend2.h"
#include "QMP/OffsetPtr.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace KR {

inline constexpr uint16_t ATTRIB_TYPE_TRANSIT_DEF = 63;

struct StateMachineRequest
{
    uint16_t m_requestType; // 0: set the machine's target state
    uint16_t m_stateMachineNodeID;
    uint16_t m_targetStateNodeID;
};

struct AttribDataTransitDef : AttribData
{
    float m_duration;
    uint32_t m_destinationStartMode;
    float m_destinationStartValue;
    float m_destinationStartSyncOffset;
    uint8_t m_slerpTrajectory;
    uint8_t m_padding33[3];
    uint32_t m_blendMode;
    uint8_t m_freezeSource;
    uint8_t m_freezeDestination;
    uint8_t m_reversible;
    uint8_t m_padding43;
    uint16_t m_reverseControlNodeID;
    uint16_t m_reverseControlPin;
    QMP::OffsetPtr<uint8_t> m_requests; // {offset of the record offsets, u16 count}, or 0

    uint32_t getNumRequests() const;
    const StateMachineRequest* getRequest(uint32_t index) const;
};
static_assert(sizeof(AttribDataTransitDef) == 56); // 52 bytes stored, then padding

inline constexpr uint16_t ATTRIB_TYPE_TRANSIT_SYNC_EVENTS_DEF = 64;

// The sync-event transit's definition (type 64): the transition measured in
// sync events of the blended track of source and destination.
struct AttribDataTransitSyncEventsDef : AttribData
{
    float m_duration;                      // sync events; 0 completes at once
    uint32_t m_destinationStartEventOffset; // events added to the source's position
    uint32_t m_destinationStartEvent;       // used with m_startAtEvent
    uint8_t m_startAtEvent;
    uint8_t m_slerpTrajectory;
    uint8_t m_padding30[2];
    uint32_t m_blendMode;
    uint8_t m_reversible;
    uint8_t m_padding37;
    uint16_t m_reverseControlNodeID;
    uint16_t m_reverseControlPin;
    uint8_t m_padding42[2];
    QMP::OffsetPtr<uint8_t> m_requests; // as in the time transit's definition

    uint32_t getNumRequests() const;
    const StateMachineRequest* getRequest(uint32_t index) const;
};
static_assert(sizeof(AttribDataTransitSyncEventsDef) == 48); // the request list at 44 is the last field

// The transition's ease: (sin(pi (t - 0.5)) + 1) / 2 for t in [0, 1).
float transitionEase(float t);

// Task 163: the transition's own time, its children's updates and the blend
// weight.
void TaskTransitUpdateTimePos(Dispatcher::TaskParameters* p);
// Task 164: the same with one child (the destination, while dead blending),
// without reversal.
void TaskTransitDeadBlendUpdateTimePos(Dispatcher::TaskParameters* p);

uint16_t nodeTransitUpdateConnections(NodeDef* nodeDef, Network* net);
void nodeTransitDeleteInstance(const NodeDef* nodeDef, Network* net, uint16_t requestingNodeID);
uint16_t nodeTransitFindGeneratingNodeForSemantic(uint16_t callingNodeID, bool fromParent, uint16_t semantic,
                                                  NodeDef* nodeDef, Network* net);

// The transit's queuing functions by registered name.
std::span<const NamedQueuingFn> transitQueuingFns();

} // namespace KR
