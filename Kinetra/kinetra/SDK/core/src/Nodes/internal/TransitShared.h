#pragma once

// Private to KinetraCore: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_KinetraCore
#error "an internal header of KinetraCore: include its public headers instead"
#endif

// What the time transit and the sync-event transit share: their common
// settings read from either definition, the update-connections template
// (children, dead-blend switch, finishing) and a few bin helpers.

#include "KR/NodeFunctions.h"
#include "QMP/OffsetPtr.h"

#include <cstdint>

namespace KR {

struct NodeBinEntry;
struct TaskParameter;

// The fields both transit definitions have.
struct TransitSettings
{
    float duration = 0.0f;    // seconds or sync events, by the node type
    uint32_t blendMode = 0;   // 0 to 3
    bool slerpTrajectory = false;
    bool reversible = false;
    uint16_t reverseControlNodeID = 0xFFFF;
    uint16_t reverseControlPin = 0;
    const QMP::OffsetPtr<uint8_t>* requests = nullptr;
};

TransitSettings transitSettings(const NodeDef* nodeDef);

// A reversible definition whose control node and pin exist.
bool hasReverseControl(const Network* net, const TransitSettings& def);
// Parameter `param` as the optional reverse control input of this frame,
// bound to the control parameter's output pin when there is one.
void bindReverseControl(TaskParameter* param, Network* net, const TransitSettings& def);
void sendStateMachineRequests(Network* net, const TransitSettings& def);

// The number of request records and one record of a located request list.
uint32_t requestCount(const QMP::OffsetPtr<uint8_t>& list);
const struct StateMachineRequest* requestAt(const QMP::OffsetPtr<uint8_t>& list, uint32_t index);

// An attribute of `node` for that frame, else of its pass-through child (an
// entry targeted at the node left), and so on down.
NodeBinEntry* findBelow(const Network* net, uint16_t node, uint16_t semantic, uint32_t frame);
// Writes where the destination starts into its playback-position
// initialisation, made in the persistent allocator when it has none.
void writePlaybackPosInit(Network* net, uint16_t nodeID, bool isFraction, float value,
                          int32_t adjustStartSyncEventIndex);

// The seconds a dead blend started now lasts.
using DeadBlendDurationFn = float (*)(const NodeDef* nodeDef, Network* net);

// A running transition's frame: reverse control brought up to date, the
// children's connections updated, dead blending started or followed.
void updateTransition(const NodeDef* nodeDef, Network* net, const TransitSettings& def,
                      DeadBlendDurationFn deadBlendDuration);
// Ends the transition: keeps the destination (the source when reversed),
// drops the other and clears the transit. Answers the node that takes its
// place.
uint16_t finishTransition(const NodeDef* nodeDef, Network* net, const TransitSettings& def, bool reversed);

} // namespace KR
