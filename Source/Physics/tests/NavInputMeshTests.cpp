// The navigation soup: boxes, appended pieces with their range records, and
// removing a piece again.

#include "InputGeom.h"
#include "NavInputMesh.h"

#include "Tav3dDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace nav_input_mesh_tests {

using Vec = std::array<float, 3>;

Vec Vertex(const NavInputMesh& mesh, int32_t v)
{
    // Vertices are packed three floats each. The index is not checked here, so callers test it
    // first where it may be wrong.
    const float* p = mesh.GetVertices() + 3 * v;
    return {p[0], p[1], p[2]};
}

Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float Dot(const Vec& a, const Vec& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Rows; the translation in the fourth row.
struct Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// With row vectors, each row says where an axis goes: x turns to (c, 0, -s) and z to (s, 0, c). A
// quarter turn sends +x to -z.
Matrix RotationYThenMove(float radians, float x, float y, float z)
{
    Matrix r;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

TEST(NavInputMesh, ABoxHasEightVerticesAndTwelveTrianglesAllFacingOutwards)
{
    const struct {
        const char* name;
        Matrix matrix;
    } cases[] = {
        {"identity", Matrix{}},
        {"turned and moved", RotationYThenMove(0.7f, 3.0f, 1.0f, -2.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NavInputMesh mesh;
        // Full edge lengths, not half extents: the corners lie 1, 0.5 and 2 from the centre along
        // the box's own axes.
        const float size[3] = {2.0f, 1.0f, 4.0f};
        mesh.AddBox(c.matrix.m, size);
        ASSERT_EQ(mesh.GetVertexCount(), 8);
        ASSERT_EQ(mesh.GetTriangleCount(), 12);
        const Vec centre = {c.matrix.m[3][0], c.matrix.m[3][1], c.matrix.m[3][2]};
        for (int32_t v = 0; v < 8; ++v) {
            // Every corner lies at the half extents from the centre.
            const Vec p = Vertex(mesh, v);
            const Vec d = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
            // 1 * 1 + 0.5 * 0.5 + 2 * 2 = 5.25. Turning and moving keep distances, so one number
            // serves both cases.
            EXPECT_NEAR(Dot(d, d), 1.0f + 0.25f + 4.0f, 1e-4f);
        }
        for (int32_t t = 0; t < 12; ++t) {
            const int32_t* tri = mesh.GetTriangles() + 3 * t;
            const Vec a = Vertex(mesh, tri[0]);
            const Vec b = Vertex(mesh, tri[1]);
            const Vec d = Vertex(mesh, tri[2]);
            // The normal follows the winding a, b, d. The box is convex, so a triangle faces
            // outwards exactly when its normal points the same way as the line from the centre to
            // its middle.
            const Vec normal = Cross({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, {d[0] - a[0], d[1] - a[1], d[2] - a[2]});
            const Vec mid = {(a[0] + b[0] + d[0]) / 3 - centre[0], (a[1] + b[1] + d[1]) / 3 - centre[1],
                             (a[2] + b[2] + d[2]) / 3 - centre[2]};
            EXPECT_GT(Dot(normal, mid), 0.0f) << "triangle " << t;
        }
    }
}

TEST(NavInputMesh, RemovingTheFirstOfTwoMergedPiecesKeepsTheSecondOnItsOwnVertices)
{
    InputGeom small;
    InputGeom large;
    const Matrix identity;
    const float smallSize[3] = {1, 1, 1};
    const float largeSize[3] = {4, 2, 6};
    ASSERT_EQ(small.createFromBoundingBox(identity.m, smallSize), 1);
    ASSERT_EQ(large.createFromBoundingBox(identity.m, largeSize), 1);

    InputGeom combined;
    const float first[3] = {10, 0, 0};
    const float second[3] = {-5, 1, 2};
    NavMeshRange firstRange;
    NavMeshRange secondRange;
    ASSERT_EQ(combined.merge(small, first, &firstRange), 1);
    ASSERT_EQ(combined.merge(large, second, &secondRange), 1);
    // The records' first and last indices, inclusive.
    EXPECT_EQ(firstRange.firstVertex, 0);
    EXPECT_EQ(firstRange.lastVertex, 7);
    EXPECT_EQ(firstRange.firstTriangle, 0);
    EXPECT_EQ(firstRange.lastTriangle, 11);
    // The second piece starts where the first stopped, after 8 vertices and 12 triangles.
    EXPECT_EQ(secondRange.firstVertex, 8);
    EXPECT_EQ(secondRange.lastVertex, 15);
    EXPECT_EQ(secondRange.firstTriangle, 12);
    EXPECT_EQ(secondRange.lastTriangle, 23);
    // The small box reaches half its edge beyond its offset: 10 + 0.5.
    EXPECT_FLOAT_EQ(combined.getBoundsMax()[0], 10.5f);

    // Taking out vertices 0 to 7 moves the second piece down to their place, so its indices must
    // drop by 8. Left alone they would still name 8 to 15 in a soup of eight vertices.
    ASSERT_EQ(combined.remove(firstRange), 1);
    const NavInputMesh& mesh = combined.getMesh();
    ASSERT_EQ(mesh.GetVertexCount(), 8);
    ASSERT_EQ(mesh.GetTriangleCount(), 12);
    const NavInputMesh& reference = large.getMesh();
    for (int32_t t = 0; t < 12; ++t) {
        for (int k = 0; k < 3; ++k) {
            const int32_t index = mesh.GetTriangles()[3 * t + k];
            ASSERT_GE(index, 0);
            // Checked fatally because the index is used to read a vertex on the next line.
            ASSERT_LT(index, 8);
            const Vec got = Vertex(mesh, index);
            // Compared by position and in triangle order, so removal has to keep the order of the
            // triangles that stay.
            const Vec want = Vertex(reference, reference.GetTriangles()[3 * t + k]);
            for (int j = 0; j < 3; ++j)
                EXPECT_FLOAT_EQ(got[j], want[j] + second[j]);
        }
    }
    // The bounds follow the geometry that is left.
    EXPECT_FLOAT_EQ(combined.getBoundsMax()[0], -3.0f);
    // The large box is 4 wide around x = -5 and 6 deep around z = 2, giving a greatest x of -5 + 2
    // = -3 and a least z of 2 - 3 = -1.
    EXPECT_FLOAT_EQ(combined.getBoundsMin()[2], -1.0f);
}

TEST(NavInputMesh, ARecordSpansSeveralAppendsAndARangeOutsideTheSoupIsRefused)
{
    NavInputMesh box;
    const Matrix identity;
    const float size[3] = {1, 1, 1};
    box.AddBox(identity.m, size);
    NavInputMesh soup;
    const float offset[3] = {};
    NavMeshRange range;
    soup.Append(box, offset, &range);
    // Handing the same record on extends it: the first indices stay at 0 while the last ones grow
    // from 7 to 15 and from 11 to 23.
    soup.Append(box, offset, &range);
    EXPECT_EQ(range.firstVertex, 0);
    EXPECT_EQ(range.lastVertex, 15);
    EXPECT_EQ(range.firstTriangle, 0);
    EXPECT_EQ(range.lastTriangle, 23);

    // Each row gives the first and last triangle, then the first and last vertex. In turn:
    // triangle 30 is past the last one, 23; all indices are negative; the triangles run backwards;
    // vertex 16 is one past the last, 15.
    const NavMeshRange bad[] = {{0, 30, 0, 7}, {-1, -1, -1, -1}, {5, 2, 0, 7}, {0, 11, 0, 16}};
    for (const NavMeshRange& r : bad) {
        EXPECT_FALSE(soup.RemoveRange(r));
        // A refused range must leave the soup whole, so the counts are checked after each one.
        EXPECT_EQ(soup.GetTriangleCount(), 24);
        EXPECT_EQ(soup.GetVertexCount(), 16);
    }
}

TEST(NavInputMesh, LoadingAnEngineMeshReadsItsTrianglesAndNormalsAndRefusesABadIndex)
{
    Tav3dMesh mesh;
    const float positions[5][3] = {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}, {1, 1, 1}, {1, 1, 1}};
    for (const auto& p : positions) {
        Tav3dMeshVertex vertex;
        std::copy(p, p + 3, vertex.position);
        mesh.vertices.push_back(vertex);
    }
    // An upward floor triangle, then a degenerate one.
    mesh.indices = {0, 1, 2, 3, 4, 3};
    mesh.indexCount = 6;
    NavInputMesh soup;
    ASSERT_TRUE(soup.LoadFromTavMesh(mesh));
    ASSERT_EQ(soup.GetVertexCount(), 5);
    ASSERT_EQ(soup.GetTriangleCount(), 2);
    // Normals are stored per triangle, three floats each, so two triangles give six.
    ASSERT_EQ(soup.GetNormals().size(), 6u);
    // The edges (0, 0, 2) and (2, 0, 0) have the cross product (0, 4, 0), which normalises to y =
    // 1.
    EXPECT_FLOAT_EQ(soup.GetNormals()[1], 1.0f);
    // A triangle without area has no direction. Its normal is kept as zeros, where dividing by its
    // length of 0 would give NaN.
    EXPECT_FLOAT_EQ(soup.GetNormals()[3], 0.0f);
    EXPECT_FLOAT_EQ(soup.GetNormals()[4], 0.0f);

    // Taking the first triangle out keeps the other's normal with it.
    const NavMeshRange first{0, 0, 0, 2};
    // One triangle and three vertices go. Two vertices remain, and the other triangle's indices 3,
    // 4, 3 become 0, 1, 0.
    ASSERT_TRUE(soup.RemoveRange(first));
    ASSERT_EQ(soup.GetNormals().size(), 3u);
    EXPECT_EQ(soup.GetTriangles()[0], 0);
    // Appending drops the normals rather than leave some triangles without.
    const float offset[3] = {};
    // Source and target are the same object, so the amount to copy must be settled before the
    // arrays grow, and pointers into them do not outlive the growth.
    soup.Append(soup, offset, nullptr);
    EXPECT_TRUE(soup.GetNormals().empty());
    // Appended to itself: twice the soup, the copy on its own vertices.
    ASSERT_EQ(soup.GetVertexCount(), 4);
    ASSERT_EQ(soup.GetTriangleCount(), 2);
    // The copy's indices 0, 1, 0 are raised by the two vertices already there, to 2, 3, 2.
    EXPECT_EQ(soup.GetTriangles()[3], 2);
    EXPECT_EQ(soup.GetTriangles()[4], 3);

    // Five vertices allow the indices 0 to 4, so 5 is the first one out of range.
    mesh.indices[4] = 5;
    NavInputMesh kept;
    ASSERT_TRUE(kept.LoadFromTavMesh(mesh) == false);
    EXPECT_EQ(kept.GetTriangleCount(), 0);
}

} // namespace nav_input_mesh_tests
