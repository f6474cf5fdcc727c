// The chunk tree over the navigation soup.

#include "ChunkyTriMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace chunky_tri_mesh_tests {

// A grid of `n` x `n` unit squares (two triangles each) on y = 0 from the
// origin towards +x and +z.
struct Grid {
    std::vector<float> vertices;
    std::vector<int32_t> triangles;
    // Vertices go row by row with x running fastest, so the one at (x, z) has index z * (n + 1) +
    // x. For n = 2 that makes 9 vertices and 8 triangles.
    explicit Grid(int n)
    {
        for (int z = 0; z <= n; ++z)
            for (int x = 0; x <= n; ++x)
                vertices.insert(vertices.end(), {static_cast<float>(x), 0.0f, static_cast<float>(z)});
        for (int z = 0; z < n; ++z) {
            for (int x = 0; x < n; ++x) {
                // The square's corners: b is one step along x from a, c one step along z, and d is
                // opposite a. For n = 40 the square at x = 3, z = 2 gets a = 85, b = 86, c = 126
                // and d = 127.
                const int32_t a = z * (n + 1) + x;
                const int32_t b = a + 1;
                const int32_t c = a + n + 1;
                const int32_t d = c + 1;
                // Both triangles are wound the same way, with their normals towards +y.
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
        }
    }
    int32_t VertexCount() const { return static_cast<int32_t>(vertices.size() / 3); }
    int32_t TriangleCount() const { return static_cast<int32_t>(triangles.size() / 3); }
};

TEST(ChunkyTriMesh, LeavesHoldAtMostTheChunkSizeAndTogetherEveryTriangleOnce)
{
    const Grid grid(40); // 3200 triangles
    ChunkyTriMesh tree;
    ASSERT_TRUE(tree.Create(grid.vertices.data(), grid.VertexCount(), grid.triangles.data(), grid.TriangleCount(),
                            ChunkyTriMesh::kTrianglesPerChunk));
    int32_t total = 0;
    int32_t largest = 0;
    for (const ChunkyTriMeshNode& node : tree.GetNodes()) {
        // A negative i marks an inner node; only leaves count towards the triangle total.
        if (node.i < 0)
            continue;
        EXPECT_LE(node.n, 256);
        total += node.n;
        largest = std::max(largest, node.n);
    }
    EXPECT_EQ(total, grid.TriangleCount());
    EXPECT_EQ(tree.GetMaxTrianglesPerChunk(), largest);
    // For 3200 triangles this is 13 full chunks after rounding up, times 4, so at most 52 nodes.
    EXPECT_LE(tree.GetNodeCount(), (grid.TriangleCount() + 255) / 256 * 4);
    // The tree may reorder the triangles but not the indices within one. Multisets ignore the
    // first kind of change and still catch a triangle that is lost or repeated.
    std::multiset<std::vector<int32_t>> want;
    std::multiset<std::vector<int32_t>> got;
    for (int32_t t = 0; t < grid.TriangleCount(); ++t) {
        want.insert({grid.triangles.begin() + 3 * t, grid.triangles.begin() + 3 * t + 3});
        got.insert({tree.GetTriangles() + 3 * t, tree.GetTriangles() + 3 * t + 3});
    }
    EXPECT_EQ(got, want);
    // An inner node's step skips exactly its subtree.
    const ChunkyTriMeshNode& root = tree.GetNodes()[0];
    // 3200 triangles can't fit in one leaf, so the root must be an inner node. Its subtree is the
    // whole tree, hence the step equal to the node count.
    ASSERT_LT(root.i, 0);
    EXPECT_EQ(-root.i, tree.GetNodeCount());
}

TEST(ChunkyTriMesh, OverlapQueriesFindTheLeavesUnderARectangleUpToTheirCapacity)
{
    const Grid grid(40);
    ChunkyTriMesh tree;
    ASSERT_TRUE(tree.Create(grid.vertices.data(), grid.VertexCount(), grid.triangles.data(), grid.TriangleCount(), 256));
    // Far more room than the tree has nodes, so only the case with a capacity of three is cut
    // short.
    int32_t ids[512];

    const struct {
        const char* name;
        float bmin[2];
        float bmax[2];
        int32_t capacity;
    } cases[] = {
        {"overlapping nothing", {100, 100}, {110, 110}, 512},
        {"the whole grid", {0, 0}, {40, 40}, 512},
        {"a corner", {0, 0}, {3, 3}, 512},
        {"the whole grid, room for three", {0, 0}, {40, 40}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t count = tree.FindOverlappingChunks(c.bmin, c.bmax, ids, c.capacity);
        // The reference: every leaf whose box overlaps (edges included).
        std::vector<int32_t> leaves;
        for (int32_t i = 0; i < tree.GetNodeCount(); ++i) {
            const ChunkyTriMeshNode& n = tree.GetNodes()[static_cast<size_t>(i)];
            if (n.i >= 0 && c.bmin[0] <= n.bmax[0] && c.bmax[0] >= n.bmin[0] && c.bmin[1] <= n.bmax[1] &&
                c.bmax[1] >= n.bmin[1])
                leaves.push_back(i);
        }
        // The query returns how many ids it wrote, not how many leaves overlap. When room runs out
        // it must have kept the first ones in node order, since the comparison below is ordered.
        const size_t expected = std::min(leaves.size(), static_cast<size_t>(c.capacity));
        ASSERT_EQ(static_cast<size_t>(count), expected);
        EXPECT_TRUE(std::equal(ids, ids + count, leaves.begin()));
    }
    EXPECT_EQ(tree.FindOverlappingChunks(cases[0].bmin, cases[0].bmax, ids, 512), 0);
}

TEST(ChunkyTriMesh, AnIndexOutsideTheVerticesIsRefusedAndLeavesNoTree)
{
    Grid grid(2);
    // Entry 4 is the middle corner of the second triangle. A 2 x 2 grid has vertices 0 to 8, so 99
    // lies outside.
    grid.triangles[4] = 99;
    ChunkyTriMesh tree;
    EXPECT_FALSE(tree.Create(grid.vertices.data(), grid.VertexCount(), grid.triangles.data(), grid.TriangleCount(), 256));
    // A refused build must also report empty counts, so that a caller who goes on to query finds
    // nothing to walk.
    EXPECT_EQ(tree.GetNodeCount(), 0);
    EXPECT_EQ(tree.GetTriangleCount(), 0);
}

} // namespace chunky_tri_mesh_tests
