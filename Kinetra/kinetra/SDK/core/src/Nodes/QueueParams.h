#pragma once

// The kinds of task parameter that queuing functions fill: inputs produced by
// another task this frame (a dependency is added), inputs bound to the node
// definition's own attributes, outputs made fresh each frame, outputs made
// once, and outputs kept in the node's bin from frame to frame and updated in
// place.

#include <cstdint>

namespace KR {

class Network;
class NodeDef;
struct Task;

inline constexpr uint32_t kFlagsDefinitionInput = 2 | 4;     // input, resolved
inline constexpr uint32_t kFlagsOptionalInput = 2 | 4 | 8;   // input, resolved, optional
// State read from the previous frame and rewritten.
inline constexpr uint32_t kFlagsReadWriteOutput = 1 | kFlagsOptionalInput;

void dependentInput(Task* task, Network* net, uint32_t index, uint16_t semantic, uint16_t owner, uint16_t target,
                    uint32_t validFrame, uint16_t animSet);
void definitionInput(Task* task, uint32_t index, const NodeDef* owner, uint16_t semantic, uint16_t animSet);
void frameOutput(Task* task, Network* net, uint32_t index, uint16_t nodeID, uint16_t semantic, uint16_t animSet);
void onceOutput(Task* task, uint32_t index, uint16_t nodeID, uint16_t semantic, uint16_t animSet);
// Bound to the node's entry of an earlier frame when there is one: the entry
// becomes this frame's and the task updates it in place.
void persistentOutput(Task* task, Network* net, uint32_t index, uint16_t nodeID, uint16_t semantic, uint32_t flags);
// The playback-position initialisation handed to the node or, through
// pass-through parents, to one above it; empty when there is none.
void playbackPosInitInput(Task* task, Network* net, uint32_t index, uint16_t nodeID);

// The anim set the node is updated with this frame.
uint16_t nodeAnimSet(const Network* net, uint16_t nodeID);

// True when no node above this one hands down a sync event position, so the
// node turns the parent's update time into its own positions.
bool isTimeDriven(const NodeDef* nodeDef, Network* net);

} // namespace KR
