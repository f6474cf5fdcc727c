#pragma once

// The navigation mesh's input geometry as a plain triangle soup: vertices
// (x, y, z), triangles (three vertex indices) and, for a soup loaded from a
// model, one unit normal per triangle. Pieces are appended with a range
// record so that they can be taken out again (an object's boxes while it
// blocks the way). Arrays grow by doubling from 8 elements.

#include <cstdint>
#include <vector>

class Tav3dMesh;

// The part of a soup one appended piece occupies: inclusive triangle and
// vertex index ranges; -1 before the piece is appended.
struct NavMeshRange {
    int32_t firstTriangle = -1;
    int32_t lastTriangle = -1;
    int32_t firstVertex = -1;
    int32_t lastVertex = -1;
};

class NavInputMesh {
public:
    // Replaces the soup with the positions and 16-bit-indexed triangles of
    // an engine mesh, in its own space, and their normals (the normal of a
    // degenerate triangle is left unnormalised). False, and the soup
    // unchanged, when an index names no vertex.
    bool LoadFromTavMesh(const Tav3dMesh& mesh);
    // Appends `other` moved by `offset` (metres). `range` (optional) gets
    // the new triangles and vertices; a record already holding a first index
    // keeps it, so one record can span several appends.
    void Append(const NavInputMesh& other, const float offset[3], NavMeshRange* range);
    // Takes out the range's triangles and vertices; triangles after the
    // range have their indices lowered by the vertices removed. False, and
    // nothing changed, when the range is not inside the soup.
    bool RemoveRange(const NavMeshRange& range);
    // Appends one box of full extents `size` centred on the origin of
    // `matrix` (rows; a point is a row vector times the matrix): 8 vertices
    // and 12 triangles wound so that their normals (b - a) x (c - a) face
    // outwards.
    void AddBox(const float matrix[4][4], const float size[3]);
    void Clear();

    int32_t GetVertexCount() const { return static_cast<int32_t>(m_vertices.size() / 3); }
    int32_t GetTriangleCount() const { return static_cast<int32_t>(m_triangles.size() / 3); }
    const float* GetVertices() const { return m_vertices.data(); }
    const int32_t* GetTriangles() const { return m_triangles.data(); }
    // One per triangle for a soup as loaded; appending or adding a box drops
    // them (removing keeps those of the triangles left).
    const std::vector<float>& GetNormals() const { return m_normals; }

private:
    void AddVertex(float x, float y, float z);
    void AddTriangle(int32_t a, int32_t b, int32_t c);

    std::vector<float> m_vertices;
    std::vector<int32_t> m_triangles;
    std::vector<float> m_normals;
};
