#pragma once

// The Blend2 node: two children mixed by one weight. Each frame its update
// connections maps input control parameter 0 through the definition's two
// child weights (semantic 32: the control value at which the result is
// child 0, and the one at which it is child 1) to a weight in [0, 1], kept as
// a float attribute in the node's own bin (semantic 25); its queuing
// functions queue one two-source blend task over both children's outputs
// and that weight. The Opt variant passes one child through, with no task,
// when the weight is within 1e-4 of an end ("low": the low end only, for
// modes that add or subtract; "both": either end, for modes that
// interpolate), keeps only that child active and deletes the other's
// instance.

#include "KR/NodeFunctions.h"

#include <cstdint>
#include <span>

namespace KR {

struct AttribDataFloatArray;
class NodeDef;
class Network;

// The definition's child weights (semantic 32, the first entry), or null.
const AttribDataFloatArray* getBlend2ChildNodeWeights(const Network* net, const NodeDef* nodeDef);
// The blend weight of control value x: 0 below w0, 1 above w1, 0 when the
// weights are within 1e-4 of each other, else (x - w0) / (w1 - w0). A NaN
// control value gives 0. Without child weights, (0, 1).
float mapBlend2ControlValue(float x, const AttribDataFloatArray* childWeights);
// The blend weight from the current value of input control parameter 0.
float getBlend2Weight(const NodeDef* nodeDef, Network* net);

// Queues `taskID` with 4 parameters: 0 this node's output of `semantic`;
// 1, 2 the same semantic from active children 0 and 1; 3 the blend weight.
Task* queueBlend2Task(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                      TaskParameter* dependentParameter, uint32_t taskID, uint16_t semantic);

// The node ID of the child an Opt node passes through, or 0xFFFF.
uint16_t getBlend2OptActiveChildInterp(const NodeDef* nodeDef, Network* net);
uint16_t getBlend2OptActiveChildAddSub(const NodeDef* nodeDef, Network* net);

// The playback-position initialisation (semantic 57) that this node or, past
// pass-through ancestors, its parent holds for it, handed to each active
// child as a copy of its own; with `onlyWithout`, a child that already has
// one keeps it.
void handDownPlaybackPosInit(const NodeDef* nodeDef, Network* net, bool onlyWithout);

// A node function and the name it is registered under.
struct NamedQueuingFn
{
    const char* name;
    QueueAttrTaskFn fn;
};

// The Blend2 and Blend2Opt queuing functions ("nodeBlend2Queue..." for the
// task IDs 24-28, 79, 82-99; "nodeBlend2OptQueue..." passing through or
// queuing those) and those of the sync-events forms (task IDs 79-81,
// 122-124).
std::span<const NamedQueuingFn> blend2QueuingFns();

uint16_t nodeBlend2UpdateConnections(NodeDef* nodeDef, Network* net);
uint16_t nodeBlend2UpdateConnectionsFixBlendWeight(NodeDef* nodeDef, Network* net);
uint16_t nodeBlend2OptUpdateConnectionsInterp(NodeDef* nodeDef, Network* net);
uint16_t nodeBlend2OptUpdateConnectionsAddSubstractive(NodeDef* nodeDef, Network* net);
// Sync-events Blend2: the node owns the time of its subtree. It blends the
// children's sync-event tracks into its own, turns the update time its parent
// sends into a position on that track for both children, and blends their
// duration events and sampled events. Weights as Blend2's; the Opt forms
// choose children as Blend2Opt's but hand no playback position down.
uint16_t nodeBlend2SyncEventsUpdateConnectionsNoControlParams(NodeDef* nodeDef, Network* net);
uint16_t nodeBlend2SyncEventsUpdateConnectionsControlParam0(NodeDef* nodeDef, Network* net);
uint16_t nodeBlend2SyncEventsUpdateConnectionsControlParam0FixBlendWeight(NodeDef* nodeDef, Network* net);
uint16_t nodeBlend2SyncEventsUpdateConnectionsControlParam0and1(NodeDef* nodeDef, Network* net);
uint16_t nodeBlend2OptInterpSyncEventsUpdateConnectionsControlParam0(NodeDef* nodeDef, Network* net);
uint16_t nodeBlend2OptInterpSyncEventsUpdateConnectionsControlParam0and1(NodeDef* nodeDef, Network* net);
uint16_t nodeBlend2OptAddSubSyncEventsUpdateConnectionsControlParam0(NodeDef* nodeDef, Network* net);
uint16_t nodeBlend2OptAddSubSyncEventsUpdateConnectionsControlParam0and1(NodeDef* nodeDef, Network* net);
uint16_t nodeBlend2SyncEventsFindGeneratingNodeForSemantic(uint16_t callingNodeID, bool fromParent,
                                                           uint16_t semantic, NodeDef* nodeDef, Network* net);
uint16_t nodeBlend2FindGeneratingNodeForSemantic(uint16_t callingNodeID, bool fromParent, uint16_t semantic,
                                                 NodeDef* nodeDef, Network* net);

} // namespace KR
