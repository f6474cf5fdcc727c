#include "TavMatrix.h"

namespace {

// The 3x3 minor of m without row r and column c.
float Minor(const float m[4][4], int r, int c)
{
    float v[3][3];
    for (int i = 0, ri = 0; i < 4; ++i) {
        if (i == r)
            continue;
        for (int j = 0, cj = 0; j < 4; ++j) {
            if (j == c)
                continue;
            v[ri][cj++] = m[i][j];
        }
        ++ri;
    }
    return v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) - v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
           v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
}

} // namespace

void TavMatrix::Adjugate(TavMatrix* out, const TavMatrix& in)
{
    // Work from a copy so that out and in may be the same matrix.
    const TavMatrix source = in;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const float cofactor = Minor(source.rows, i, j) * (((i + j) & 1) ? -1.0f : 1.0f);
            out->rows[j][i] = cofactor;
        }
    }
}

void TavMatrix::Inverse(TavMatrix* out, const TavMatrix& in)
{
    Adjugate(out, in);
}

float TavMatrix::Determinant(const TavMatrix& in)
{
    float d = 0.0f;
    for (int j = 0; j < 4; ++j)
        d += in.rows[0][j] * Minor(in.rows, 0, j) * ((j & 1) ? -1.0f : 1.0f);
    return d;
}
