#pragma once

// Sequence and switch nodes: each keeps exactly one child active (child 0 of
// its connections) and passes everything through from it with the shared
// pass-through queuing functions.
//
// The sequence plays its children in order, moving on when the active child
// is about to reach its end (its fraction plus its delta within 1e-4 of 1);
// with the loop flag (definition CP_BOOL) the first child follows the last,
// without it the last child stays. A child that is itself a sequence moves
// on only from its last child.
//
// The switch picks the child whose weight (definition CHILD_NODE_WEIGHTS,
// ascending or descending; one extra weight makes the range cyclic, its slot
// selecting child 0) matches input control parameter 0: selection mode 0
// nearest weight (halfway rounds up), 1 the last weight not past the value,
// 2 the first weight not short of it. Its NODE_SPECIFIC_DEF holds a flag
// byte (bit 0: change only when the active child finishes or wraps) and the
// selection mode at 20.

#include "KR/NodeFunctions.h"

#include <cstdint>

namespace KR {

inline constexpr uint32_t kSequenceNodeType = 133;

// The weight index the switch selects for `value` among `count` weights.
uint32_t switchSelectWeightIndex(float value, const float* weights, uint32_t count, uint32_t mode);
// The child slot for weight index `index`: the extra weight of a cyclic
// range, or any index past the children, selects child 0.
uint32_t switchChildSlot(uint32_t index, uint32_t numWeights, uint32_t numChildren);

uint16_t nodeSequenceUpdateConnections(NodeDef* nodeDef, Network* net);
uint16_t nodeSwitchUpdateConnections(NodeDef* nodeDef, Network* net);
void nodeSequenceAndSwitchDeleteInstance(const NodeDef* nodeDef, Network* net, uint16_t requestingNodeID);

} // namespace KR
