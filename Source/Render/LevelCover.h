#pragma once

// Which rows of the frame the level's own solid boxes hide from the sky.
//
// The sky dome is drawn after the level, tested against the level's depth,
// and shows only where nothing opaque was drawn; on a processor that fills
// every pixel, the dome's pixels the level covers still cost their depth
// tests. A row that one of the level's boxes covers from edge to edge (every
// pixel centre inside the box's outline by a margin no rounding of the
// rasteriser's reaches) can show no sky, as long as the dome lies behind the
// box everywhere: the dome is then drawn only over the rows between the first
// and the last row that is not so covered, and its picture is the same to
// the pixel. Only one box's outline is trusted for a row: two boxes that meet
// (the paving under a wall) leave no gap in the picture, but nothing here
// promises that the rasteriser closes the seam between two outlines.

#include "TavMatrix.h"

#include <cstdint>

class Tav3dMesh;

namespace levelcover {

// A mesh that is exactly one closed box: twelve triangles, two on each face
// of its bounds, every corner a corner of the bounds, wound anticlockwise
// seen from outside (from inside with `inward`, as a sky dome is seen).
// Writes the box's bounds in the mesh's space.
bool IsClosedBox(const Tav3dMesh& mesh, bool inward, float outMin[3], float outMax[3]);

// A box of the level in the world: its bounds under a node's world matrix.
struct Box {
    const TavMatrix* world = nullptr;
    float min[3] = {};
    float max[3] = {};
};

// Rows [top, bottom) of the frame, counted from its top; empty when top is
// not below bottom.
struct Rows {
    int32_t top = 0;
    int32_t bottom = 0;
};

// The rows of a width x height frame, drawn with `viewProjection` (row
// vectors, y up the frame), that some box does not cover from edge to edge:
// all of them when no box covers a row. A box counts only short of the far
// plane; one the near plane cuts counts as the cut box, and only when the
// cut (where nothing of it is drawn) lies wholly beyond an edge of the
// frame. Either side of a box covers its outline, so the culling may drop
// the faces turned away or those turned towards the camera.
Rows RowsLeftUncovered(const Box* boxes, int32_t count, const TavMatrix& viewProjection, int32_t width,
                       int32_t height);

// True when every corner of each box, and the camera's position, lie inside
// the dome's bounds (a closed box around the level), short of its faces by
// `margin`: the dome is then behind each box along every line of sight
// through it.
bool InsideDome(const Box& dome, const Box* boxes, int32_t count, const float camera[3], float margin);

} // namespace levelcover
