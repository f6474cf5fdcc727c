/*
 * Checks the determinant and adjugate of 4x4 matrices by multiplying back and by values small
 * enough to work out by hand. Inverse stores the adjugate without dividing, so a caller who needs
 * the true inverse must divide by the determinant. The tests set only some elements in places,
 * relying on a new matrix starting as the identity.
 */
#include "TavMatrix.h"

#include <gtest/gtest.h>

namespace {

TEST(TavMatrixTest, AdjugateScaledByTheDeterminantInverts)
{
    TavMatrix m;
    const float values[4][4] = {{2, 0, 1, 0}, {1, 3, 0, 0}, {0, 1, 4, 0}, {5, -2, 7, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.rows[r][c] = values[r][c];
    const float det = TavMatrix::Determinant(m);
    // The last column is 0, 0, 0, 1, so the determinant is that of the upper left 3x3 part: 2 * 12
    // + 1 * 1 = 25.
    EXPECT_NEAR(det, 25.0f, 1e-4f);
    TavMatrix inv = m;
    // Source and destination are the same matrix, so results must not overwrite elements that are
    // still to be read.
    TavMatrix::Inverse(&inv, inv); // in place
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += m.rows[r][k] * inv.rows[k][c] / det;
            EXPECT_NEAR(sum, r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
        }
    }
}

TEST(TavMatrixTest, AdjugateIsNotDividedByTheDeterminant)
{
    TavMatrix m;
    m.rows[0][0] = 2;
    m.rows[1][1] = 2;
    m.rows[2][2] = 2;
    TavMatrix adj;
    TavMatrix::Inverse(&adj, m);
    // The diagonal is 2, 2, 2, 1, with determinant 8. Leaving out the first row and column gives 2
    // * 2 * 1 = 4, where the true inverse would hold 0.5.
    EXPECT_FLOAT_EQ(adj.rows[0][0], 4);
    EXPECT_FLOAT_EQ(adj.rows[3][3], 8);
}

} // namespace

namespace {

TEST(TavMatrixTest, AdjugateOfScaledIdentities)
{
    // Each diagonal cofactor of a scaled identity is a product of three scales, so 2 gives 8 and
    // -1 gives -1.
    struct Case {
        float scale;
        float expected;
    } cases[] = {{1.0f, 1.0f}, {2.0f, 8.0f}, {-1.0f, -1.0f}};
    for (const Case& c : cases) {
        TavMatrix m;
        for (int i = 0; i < 4; ++i)
            m.rows[i][i] = c.scale;
        TavMatrix adj;
        TavMatrix::Adjugate(&adj, m);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(adj.rows[r][k], r == k ? c.expected : 0.0f) << c.scale << " " << r << "," << k;
    }
}

TEST(TavMatrixTest, AdjugateTimesMatrixIsTheDeterminantOnTheDiagonal)
{
    TavMatrix m;
    const float values[4][4] = {{1, 2, 0, 1}, {0, 1, 3, 0}, {2, 0, 1, 4}, {1, 1, 1, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.rows[r][c] = values[r][c];
    TavMatrix adj;
    TavMatrix::Adjugate(&adj, m);
    const float det = TavMatrix::Determinant(m);
    // The determinant is -8 here. A zero would let an adjugate of zeros pass the comparison below.
    ASSERT_NE(det, 0.0f);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += m.rows[r][k] * adj.rows[k][c];
            EXPECT_NEAR(sum, r == c ? det : 0.0f, 1e-4f) << r << "," << c;
        }
    }
}

} // namespace
