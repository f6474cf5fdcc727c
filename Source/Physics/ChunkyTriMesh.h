#pragma once

// A bounding-box tree over a triangle soup, in the x-z plane, whose leaves
// ("chunks") hold at most a given number of triangles, so that a tile of
// the navigation mesh is rasterised only from the triangles near it.
//
// Nodes are stored depth first. A leaf has i >= 0: its first triangle in the
// tree's own triangle array, and n triangles. An inner node has i < 0:
// minus the number of nodes of its subtree (itself included), the step that
// skips it.

#include <cstdint>
#include <vector>

struct ChunkyTriMeshNode {
    float bmin[2] = {}; // x, z
    float bmax[2] = {};
    int32_t i = 0;
    int32_t n = 0;
};

class ChunkyTriMesh {
public:
    // The chunk size the navigation builder uses.
    static constexpr int32_t kTrianglesPerChunk = 256;

    // Builds the tree over `triangleCount` triangles (three indices each into
    // `vertices`, x y z each). ceil(triangles / chunk) x 4 nodes are
    // reserved; subdivision stops adding nodes once they are used up. False
    // for a chunk size below 1 or an index that names no vertex (the tree is
    // then empty).
    bool Create(const float* vertices, int32_t vertexCount, const int32_t* triangles, int32_t triangleCount,
                int32_t trianglesPerChunk);
    void Clear();

    // The leaves overlapping the rectangle (x, z; touching edges count),
    // walked in node order; at most `capacity` ids are written. Returns the
    // number written.
    int32_t FindOverlappingChunks(const float bmin[2], const float bmax[2], int32_t* outIds,
                                  int32_t capacity) const;

    const std::vector<ChunkyTriMeshNode>& GetNodes() const { return m_nodes; }
    int32_t GetNodeCount() const { return static_cast<int32_t>(m_nodes.size()); }
    // The soup's triangles in leaf order.
    const int32_t* GetTriangles() const { return m_triangles.data(); }
    int32_t GetTriangleCount() const { return static_cast<int32_t>(m_triangles.size() / 3); }
    int32_t GetMaxTrianglesPerChunk() const { return m_maxTrianglesPerChunk; }

private:
    std::vector<ChunkyTriMeshNode> m_nodes;
    std::vector<int32_t> m_triangles;
    int32_t m_maxTrianglesPerChunk = 0;
};
