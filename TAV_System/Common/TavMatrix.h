#pragma once

// The engine's 4x4 matrix as four rows of four floats: the x axis, the y axis
// (up), the z axis (forward) and the translation (position), each {x, y, z, w}.

struct TavMatrix {
    float rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};
