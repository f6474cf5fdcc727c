/*
 * Builds a flat, depth-first box tree over a triangle list and answers rectangle queries on it.
 * Create first computes an x-z box per triangle, then lets Builder sort and halve ranges of those
 * items until each range fits in one leaf. Leaves copy their index triples into m_triangles as
 * they are reached, so node order and triangle order agree. FindOverlappingChunks needs no stack:
 * it walks the node array forwards and uses the negative i of an inner node to jump over a subtree
 * it can rule out.
 */
#include "ChunkyTriMesh.h"

#include <algorithm>

namespace {

// One input triangle during the build: its x-z box and its number in the caller's index array.
// Sorting moves these small items and leaves the caller's indices alone.
struct Item {
    float bmin[2];
    float bmax[2];
    int32_t triangle;
};

// State shared by the whole recursion. The members are references into Create's locals and the
// tree's own vectors, so a Builder must not outlive the Create call that made it.
struct Builder {
    std::vector<Item>& items;
    const int32_t* triangles;
    int32_t trianglesPerChunk;
    size_t maxNodes;
    std::vector<ChunkyTriMeshNode>& nodes;
    std::vector<int32_t>& out;

    // The range must not be empty, because the box is seeded from the item at `from` before the
    // loop widens it with the rest.
    void Bounds(int32_t from, int32_t to, ChunkyTriMeshNode& node) const
    {
        node.bmin[0] = items[static_cast<size_t>(from)].bmin[0];
        node.bmin[1] = items[static_cast<size_t>(from)].bmin[1];
        node.bmax[0] = items[static_cast<size_t>(from)].bmax[0];
        node.bmax[1] = items[static_cast<size_t>(from)].bmax[1];
        for (int32_t i = from + 1; i < to; ++i) {
            const Item& it = items[static_cast<size_t>(i)];
            node.bmin[0] = std::min(node.bmin[0], it.bmin[0]);
            node.bmin[1] = std::min(node.bmin[1], it.bmin[1]);
            node.bmax[0] = std::max(node.bmax[0], it.bmax[0]);
            node.bmax[1] = std::max(node.bmax[1], it.bmax[1]);
        }
    }

    // Depth first; a node's subtree follows it. Recursion depth is the
    // tree's height, about log2(triangles / chunk).
    void Subdivide(int32_t from, int32_t to)
    {
        // A backstop for the node budget. A range splits only when it exceeds the chunk size, so a
        // split leaves at least half a chunk in each half, and the tree stays below the chunks * 4
        // nodes that Create allows.
        if (nodes.size() >= maxNodes)
            return;
        const size_t index = nodes.size();
        // The slot is claimed before the children are built, which puts the parent ahead of its
        // subtree. The node is filled in a local and stored by index at the end, since a reference
        // could dangle if the children made the vector grow.
        nodes.emplace_back();
        ChunkyTriMeshNode node;
        Bounds(from, to, node);
        const int32_t count = to - from;
        if (count <= trianglesPerChunk) {
            // Counted in triangles, not in indices: with 750 indices already written, the leaf
            // starts at triangle 250.
            node.i = static_cast<int32_t>(out.size() / 3);
            node.n = count;
            for (int32_t i = from; i < to; ++i) {
                const int32_t* t = &triangles[3 * items[static_cast<size_t>(i)].triangle];
                out.insert(out.end(), t, t + 3);
            }
        } else {
            // Split along the longer side so chunks stay roughly square.
            const int axis = (node.bmax[1] - node.bmin[1]) > (node.bmax[0] - node.bmin[0]) ? 1 : 0;
            // Only this node's own range is reordered, so the boxes already computed for its
            // ancestors still cover the same items.
            std::sort(items.begin() + from, items.begin() + to,
                      [axis](const Item& a, const Item& b) { return a.bmin[axis] < b.bmin[axis]; });
            // Halves by count, not by position, so the tree stays balanced however the triangles
            // cluster. With 1000 triangles and chunks of 256, the ranges go 1000, 500, 250: four
            // leaves and three inner nodes.
            const int32_t split = from + count / 2;
            Subdivide(from, split);
            Subdivide(split, to);
            // Taken after both children are done, when the vector has grown by exactly this
            // subtree. In the 1000 triangle example the root stores -7 and its two children -3
            // each.
            node.i = -static_cast<int32_t>(nodes.size() - index);
        }
        nodes[index] = node;
    }
};

} // namespace

void ChunkyTriMesh::Clear()
{
    m_nodes.clear();
    m_triangles.clear();
    m_maxTrianglesPerChunk = 0;
}

bool ChunkyTriMesh::Create(const float* vertices, int32_t vertexCount, const int32_t* triangles,
                           int32_t triangleCount, int32_t trianglesPerChunk)
{
    // Clearing first means that each failure below leaves an empty tree, not the previous one.
    Clear();
    if (trianglesPerChunk < 1 || triangleCount < 0)
        return false;
    std::vector<Item> items(static_cast<size_t>(triangleCount));
    for (int32_t t = 0; t < triangleCount; ++t) {
        Item& item = items[static_cast<size_t>(t)];
        item.triangle = t;
        for (int k = 0; k < 3; ++k) {
            const int32_t v = triangles[3 * t + k];
            // Checked before the vertex is read, and it also vouches for the indices that
            // Subdivide copies later.
            if (v < 0 || v >= vertexCount)
                return false;
            const float x = vertices[3 * v];
            const float z = vertices[3 * v + 2];
            if (k == 0) {
                item.bmin[0] = item.bmax[0] = x;
                item.bmin[1] = item.bmax[1] = z;
            } else {
                item.bmin[0] = std::min(item.bmin[0], x);
                item.bmax[0] = std::max(item.bmax[0], x);
                item.bmin[1] = std::min(item.bmin[1], z);
                item.bmax[1] = std::max(item.bmax[1], z);
            }
        }
    }
    // An empty soup is a success with no nodes. It must leave here, because Bounds would read an
    // item that does not exist.
    if (triangleCount == 0)
        return true;
    // Rounds up: 1000 triangles in chunks of 256 give (1000 + 255) / 256 = 4 chunks, hence a
    // budget of 16 nodes.
    const size_t chunks = (static_cast<size_t>(triangleCount) + static_cast<size_t>(trianglesPerChunk) - 1) /
                          static_cast<size_t>(trianglesPerChunk);
    const size_t maxNodes = chunks * 4;
    m_nodes.reserve(maxNodes);
    m_triangles.reserve(static_cast<size_t>(triangleCount) * 3);
    Builder builder{items, triangles, trianglesPerChunk, maxNodes, m_nodes, m_triangles};
    builder.Subdivide(0, triangleCount);
    for (const ChunkyTriMeshNode& node : m_nodes)
        if (node.i >= 0)
            m_maxTrianglesPerChunk = std::max(m_maxTrianglesPerChunk, node.n);
    return true;
}

int32_t ChunkyTriMesh::FindOverlappingChunks(const float bmin[2], const float bmax[2], int32_t* outIds,
                                             int32_t capacity) const
{
    int32_t count = 0;
    const int32_t nodeCount = GetNodeCount();
    for (int32_t i = 0; i < nodeCount;) {
        const ChunkyTriMeshNode& node = m_nodes[static_cast<size_t>(i)];
        const bool overlap = bmin[0] <= node.bmax[0] && bmax[0] >= node.bmin[0] && bmin[1] <= node.bmax[1] &&
                             bmax[1] >= node.bmin[1];
        const bool leaf = node.i >= 0;
        // The ids are node indices; the caller reads i and n from the node to reach the triangles.
        // Once capacity is reached the walk goes on without writing, so a result equal to capacity
        // may mean that further leaves overlapped.
        if (leaf && overlap && count < capacity)
            outIds[count++] = i;
        // An overlapping inner node steps to its first child, which is the next entry, and a leaf
        // steps to whatever follows it. Only an inner node without overlap jumps: an i of -3 at
        // index 1 continues at index 4.
        if (overlap || leaf)
            ++i;
        else
            i += -node.i;
    }
    return count;
}
