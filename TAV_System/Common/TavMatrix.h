#pragma once

// The engine's 4x4 matrix as four rows of four floats: the x axis, the y axis
// (up), the z axis (forward) and the translation (position), each {x, y, z, w}.

struct TavMatrix {
    float rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    // Writes the adjugate of `in` (the transposed matrix of cofactors) into
    // `out`, so that in x out = det(in) x I. It does not divide: callers that
    // want the inverse compute the determinant themselves and decide what a
    // near-singular matrix means for them. `out` may be `in`.
    static void Adjugate(TavMatrix* out, const TavMatrix& in);
    // The same operation under its older name (the renderer's callers).
    static void Inverse(TavMatrix* out, const TavMatrix& in);
    // The determinant of the whole 4x4 matrix.
    static float Determinant(const TavMatrix& in);
};
