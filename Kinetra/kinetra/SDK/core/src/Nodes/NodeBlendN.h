#pragma once

// The BlendN and BlendAll nodes: a row of children.
//
// BlendN places its children along one control parameter (semantic 32 gives
// each child's value, rising or falling; one value more than there are
// children wraps the row, the last value standing for child 0 again). Each
// frame the two neighbouring children whose values bracket the control value
// are active, the others' instances are deleted, and the fraction between the
// two (semantic 25 in the node's bin) drives a two-source Blend2 task. BlendNOpt
// passes a child through when the control value is within 1e-4 of its value.
//
// BlendAll gives every child its own control parameter. Each child with a
// non-zero value is active (all of them when none is); the values are
// normalised to sum 1 (each 1 / C when they sum to 0) and kept as a float
// array in the node's bin (semantic 25); one task folds all active children.
// A single active child is passed through, except for sampled events.

#include "Nodes/NodeBlend2.h"

#include <cstdint>
#include <span>

namespace KR {

struct BlendNBracket
{
    float weight; // the fraction from child i0 towards child i1
    uint16_t i0;
    uint16_t i1;
};

// The neighbours of control value x among `count` (at least 2) values; with
// `wrap`, an upper index of count - 1 becomes 0. Below the first value: 0, 1
// at 0; above the last: count - 2, count - 1 at 1; two values within 1e-4 of
// each other give weight 0. A NaN control value counts as 0.
BlendNBracket findBlendNBracket(float x, const float* values, uint32_t count, bool wrap);

// The child an Opt node passes through (the active child whose value is
// within 1e-4 of the control value), or 0xFFFF.
uint16_t getBlendNOptActiveChild(const NodeDef* nodeDef, Network* net);

// The BlendN, BlendNOpt and BlendAll queuing functions by registered name.
std::span<const NamedQueuingFn> blendNQueuingFns();

uint16_t nodeBlendNUpdateConnections(NodeDef* nodeDef, Network* net);
uint16_t nodeBlendNFindGeneratingNodeForSemantic(uint16_t callingNodeID, bool fromParent, uint16_t semantic,
                                                 NodeDef* nodeDef, Network* net);
uint16_t nodeBlendNSyncEventsFindGeneratingNodeForSemantic(uint16_t callingNodeID, bool fromParent,
                                                           uint16_t semantic, NodeDef* nodeDef, Network* net);
uint16_t nodeBlendAllUpdateConnections(NodeDef* nodeDef, Network* net);

} // namespace KR
