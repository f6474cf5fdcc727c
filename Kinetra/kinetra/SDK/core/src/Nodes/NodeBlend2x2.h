#pragma once

// The Blend2x2 and BlendNxM nodes: four sources at once by two weights.
//
// The four active children are kept in corner order {c0, c1, c2, c3}: the
// four-source tasks blend c0 with c1 and c2 with c3 by the first weight W1,
// then the two results by the second weight W2.
//
// Blend2x2 has exactly four children and takes W1 from input control
// parameter 0 and W2 from input control parameter 1 (its connection update
// copies the latter into the node's bin under semantic 22 each frame).
//
// BlendNxM has a grid of A x B children (child k = i x B + j at position i
// along control parameter 0 and j along control parameter 1; its definition,
// attribute type 69, gives each child's X and Y value). Each frame its
// connection update finds the grid cell that holds the control point (x, y),
// makes the cell's corners the active children, deletes the children that
// left, and keeps W1 (the fraction along control parameter 1, semantic 25)
// and W2 (along control parameter 0, semantic 22) in its bin. The Opt form
// collapses the cell to two sources on the grid's edges and to one at a
// corner or on an exact grid value, and then queues a two-source blend or a
// pass-through.
//
// Trajectory-and-transforms mapping (kept as networks were authored against
// it): the four-source functions whose names end in InterpTraj queue task 35,
// which slerps the trajectory, and those ending in SlerpTraj queue task 34,
// which leaves it as the transforms blended it.

#include "Nodes/NodeBlend2.h"

#include <cstdint>
#include <span>

namespace KR {

// A grid definition (type 69) as the connection update reads it.
struct BlendNxMGrid
{
    const float* x; // A x B values of control parameter 0
    const float* y; // A x B values of control parameter 1
    uint16_t a;     // positions along control parameter 0
    uint16_t b;     // positions along control parameter 1
};

// The corners (indices of definition children) and the two fractions.
struct BlendNxMCell
{
    uint16_t corners[4];
    float w1;
    float w2;
};

// The grid of the node's definition, when it is there, has A >= 2, B >= 2 and
// no more cells than the node has children; otherwise false.
bool getBlendNxMGrid(const NodeDef* nodeDef, BlendNxMGrid& outGrid);

// The cell of (x, y), full form. `inOutCell` enters with the corners to keep
// when a search finds no index (which does not happen on a grid whose values
// rise along each control parameter); the weights start at 0.
void computeBlendNxMWeights(const BlendNxMGrid& grid, float x, float y, BlendNxMCell& inOutCell);
// The collapsing form: a single source repeated at a corner or on an exact
// grid value, two sources (entries 0 and 2, each twice) on an edge.
void computeBlendNxMWeightsOpt(const BlendNxMGrid& grid, float x, float y, BlendNxMCell& inOutCell);

// 4 when entries 0 and 1 differ; 2 when entries 0 and 1 are equal and entries
// 2 and 3 are equal and differ from entry 0; otherwise 1.
uint32_t countBlendNxMActiveSources(const uint16_t entries[4]);

// The Blend2x2, BlendNxM and BlendNxMOpt queuing functions by registered name.
std::span<const NamedQueuingFn> blend2x2QueuingFns();

uint16_t nodeBlend2x2UpdateConnections(NodeDef* nodeDef, Network* net);
uint16_t nodeBlend2x2SyncEventsUpdateConnections(NodeDef* nodeDef, Network* net);
uint16_t nodeBlendNXMUpdateConnections(NodeDef* nodeDef, Network* net);
uint16_t nodeBlendNXMUpdateConnectionsOpt(NodeDef* nodeDef, Network* net);

} // namespace KR
