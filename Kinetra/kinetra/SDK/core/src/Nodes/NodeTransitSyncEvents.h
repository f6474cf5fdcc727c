#pragma once

// The sync-event transit: the transition of the time transit measured in
// sync events instead of seconds. Source (child 0) and destination (child 1)
// play on one blended sync event track, the transition lasts a number of
// events, and the destination starts at a sync position derived from the
// source's. It shares the time transit's transform, trajectory, dead-blend
// and deletion functions and its update of connections; this node adds its
// own time tasks (165 driven by the parent's sync-event position, 166 by its
// update time), its sync track tasks (167 blending both children's tracks,
// 168 passing the one child's through while dead blending) and its event
// queuing.
//
// The transition state (type 65, the node's NODE_SPECIFIC_STATE) keeps the
// elapsed events (a float in the value word) and the complete and reversed
// flags, written by the time task and read by the next update of
// connections.

#include "KR/AttribDataTypes.h"
#include "KR/Dispatcher.h"
#include "KR/NodeFunctions.h"
#include "KR/PlaybackPos.h"
#include "Nodes/NodeBlend2.h"

#include <cstdint>
#include <span>

namespace KR {

struct AttribDataTransitSyncEventsDef;

float getTransitSyncEventsElapsed(const AttribDataTransitSyncEventsState& state);
void setTransitSyncEventsElapsed(AttribDataTransitSyncEventsState& state, float elapsed);

// Where the destination starts: E, a sync position on the blended track, and
// v, the event adjustment of its start event. `source` is the source's sync
// position of last frame, `sourceStartEvent` its track's start event.
// `syncEventDriven`: the transit's parent hands down sync-event positions.
struct TransitSyncEventsStart
{
    float position;
    int32_t adjustStartEvent;
};
TransitSyncEventsStart transitSyncEventsStart(const AttribDataTransitSyncEventsDef& def, const SyncEventPos& source,
                                              uint32_t sourceStartEvent, bool syncEventDriven);

// Events moved from real position `previous` to `current` on a looping track
// of `eventCount` events: through the end when current is behind.
float transitSyncEventsDistance(float previous, float current, uint32_t eventCount);

// The blend weight and flags of `elapsed` events of `duration`. A reversed
// completion gives weight 0: the source alone (never a negative weight that
// an additive blend would use).
struct TransitSyncEventsProgress
{
    float weight;
    bool complete;
    bool reversed;
};
TransitSyncEventsProgress transitSyncEventsProgress(float elapsed, float duration);

// Seconds the source needs to advance by the transition's duration in events
// from its position of last frame; -1 when its position or track is missing.
float getTransitSyncEventsDeadBlendDuration(const NodeDef* nodeDef, Network* net);

void TaskTransitSyncEventsUpdateTimeViaSyncEventPos(Dispatcher::TaskParameters* p);
void TaskTransitSyncEventsUpdateTimeViaTimePos(Dispatcher::TaskParameters* p);
void TaskTransitSyncEventsBlendSyncEventTracks(Dispatcher::TaskParameters* p);
void TaskTransitSyncEventsPassThroughSyncEventTrack(Dispatcher::TaskParameters* p);

uint16_t nodeTransitSyncEventsUpdateConnections(NodeDef* nodeDef, Network* net);
uint16_t nodeTransitSyncEventsFindGeneratingNodeForSemantic(uint16_t callingNodeID, bool fromParent,
                                                            uint16_t semantic, NodeDef* nodeDef, Network* net);

// The sync-event transit's queuing functions by registered name.
std::span<const NamedQueuingFn> transitSyncEventsQueuingFns();

} // namespace KR
