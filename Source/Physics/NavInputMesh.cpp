/*
 * Keeps a triangle soup in flat arrays, three floats a vertex and three indices a triangle, and
 * edits it piece by piece. An added piece goes to the end with its indices raised by the vertex
 * count before it, so it forms one contiguous block in both arrays; RemoveRange relies on that to
 * cut a block out and lower the indices behind it. Normals are kept in step with the triangles or
 * dropped altogether, so their array is either empty or as long as the triangle array.
 */
#include "NavInputMesh.h"

#include "Tav3dDatabase.h"

#include <cmath>

namespace {

// Doubling from 8 elements keeps appends of many small pieces (one box per
// blocking object) from copying the whole soup each time.
template <typename T>
void Grow(std::vector<T>& array, size_t more)
{
    // reserve may allocate exactly what it is asked for, so the capacity is doubled by hand: 30
    // elements in room for 32, with 3 more, need 33 and get 64.
    const size_t need = array.size() + more;
    if (need <= array.capacity())
        return;
    size_t capacity = array.capacity() < 8 ? 8 : array.capacity();
    while (capacity < need)
        capacity *= 2;
    array.reserve(capacity);
}

} // namespace

void NavInputMesh::AddVertex(float x, float y, float z)
{
    Grow(m_vertices, 3);
    m_vertices.push_back(x);
    m_vertices.push_back(y);
    m_vertices.push_back(z);
}

void NavInputMesh::AddTriangle(int32_t a, int32_t b, int32_t c)
{
    Grow(m_triangles, 3);
    m_triangles.push_back(a);
    m_triangles.push_back(b);
    m_triangles.push_back(c);
}

void NavInputMesh::Clear()
{
    m_vertices.clear();
    m_triangles.clear();
    m_normals.clear();
}

bool NavInputMesh::LoadFromTavMesh(const Tav3dMesh& mesh)
{
    const size_t vertexCount = mesh.vertices.size();
    // A count larger than the index array falls back to the array's size, so the loops below stay
    // inside it.
    const size_t indexCount = static_cast<size_t>(mesh.indexCount) <= mesh.indices.size()
                                  ? static_cast<size_t>(mesh.indexCount)
                                  : mesh.indices.size();
    // All indices are checked before Clear; that is what leaves the soup unchanged on failure.
    for (size_t i = 0; i < indexCount; ++i)
        if (mesh.indices[i] >= vertexCount)
            return false;
    Clear();
    for (const Tav3dMeshVertex& vertex : mesh.vertices)
        AddVertex(vertex.position[0], vertex.position[1], vertex.position[2]);
    // One or two indices left over at the end make no triangle.
    const size_t triangleCount = indexCount / 3;
    m_normals.reserve(triangleCount * 3);
    for (size_t t = 0; t < triangleCount; ++t) {
        const int32_t a = mesh.indices[3 * t];
        const int32_t b = mesh.indices[3 * t + 1];
        const int32_t c = mesh.indices[3 * t + 2];
        AddTriangle(a, b, c);
        // These pointers are taken only once all vertices are in, because a further AddVertex
        // could move the array under them.
        const float* v0 = &m_vertices[3 * static_cast<size_t>(a)];
        const float* v1 = &m_vertices[3 * static_cast<size_t>(b)];
        const float* v2 = &m_vertices[3 * static_cast<size_t>(c)];
        const float e0[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
        const float e1[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
        float n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2], e0[0] * e1[1] - e0[1] * e1[0]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A triangle without area has length 0, and dividing by it would give NaN.
        if (length > 0.0f)
            for (float& component : n)
                component /= length;
        m_normals.insert(m_normals.end(), n, n + 3);
    }
    return true;
}

void NavInputMesh::Append(const NavInputMesh& other, const float offset[3], NavMeshRange* range)
{
    // Only the triangles are copied from the other soup, so normals kept here would no longer
    // match them in number.
    m_normals.clear();
    // Counted first: a soup may be appended to itself.
    const int32_t vertexCount = other.GetVertexCount();
    const int32_t triangleCount = other.GetTriangleCount();
    // The shift for the new indices: appended to a soup of 4 vertices, the piece's index 0 becomes
    // 4.
    const int32_t base = GetVertexCount();
    if (range && range->firstVertex == -1)
        range->firstVertex = base;
    for (int32_t v = 0; v < vertexCount; ++v) {
        const float* p = &other.m_vertices[3 * static_cast<size_t>(v)];
        AddVertex(p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]);
    }
    if (range) {
        // An empty piece leaves the last index below the first (first 4, last 3), a record that
        // RemoveRange refuses.
        range->lastVertex = GetVertexCount() - 1;
        if (range->firstTriangle == -1)
            range->firstTriangle = GetTriangleCount();
    }
    for (int32_t t = 0; t < triangleCount; ++t) {
        const int32_t* tri = &other.m_triangles[3 * static_cast<size_t>(t)];
        AddTriangle(tri[0] + base, tri[1] + base, tri[2] + base);
    }
    if (range)
        range->lastTriangle = GetTriangleCount() - 1;
}

bool NavInputMesh::RemoveRange(const NavMeshRange& range)
{
    const bool vertices = range.firstVertex >= 0 && range.firstVertex <= range.lastVertex &&
                          range.lastVertex < GetVertexCount();
    const bool triangles = range.firstTriangle >= 0 && range.firstTriangle <= range.lastTriangle &&
                           range.lastTriangle < GetTriangleCount();
    if (!vertices || !triangles)
        return false;
    const int32_t removedVertices = range.lastVertex - range.firstVertex + 1;
    // Must be compared before the triangles are erased, while equal lengths still tell that there
    // is a normal for each triangle.
    if (m_normals.size() == m_triangles.size())
        m_normals.erase(m_normals.begin() + 3 * range.firstTriangle, m_normals.begin() + 3 * (range.lastTriangle + 1));
    else
        m_normals.clear();
    m_vertices.erase(m_vertices.begin() + 3 * range.firstVertex, m_vertices.begin() + 3 * (range.lastVertex + 1));
    m_triangles.erase(m_triangles.begin() + 3 * range.firstTriangle,
                      m_triangles.begin() + 3 * (range.lastTriangle + 1));
    // After the erase, the triangles from firstTriangle on are those that stood behind the piece.
    // With 8 vertices cut out, {13, 12, 16} becomes {5, 4, 8}. Earlier triangles are left alone
    // and so must not use the removed vertices. Ranges recorded for later pieces are not adjusted
    // here.
    for (size_t i = 3 * static_cast<size_t>(range.firstTriangle); i < m_triangles.size(); ++i)
        m_triangles[i] -= removedVertices;
    return true;
}

void NavInputMesh::AddBox(const float matrix[4][4], const float size[3])
{
    const float hx = size[0] * 0.5f;
    const float hy = size[1] * 0.5f;
    const float hz = size[2] * 0.5f;
    const float corners[8][3] = {{-hx, hy, hz},  {hx, hy, hz},  {hx, hy, -hz},  {-hx, hy, -hz},
                                 {-hx, -hy, hz}, {hx, -hy, hz}, {hx, -hy, -hz}, {-hx, -hy, -hz}};
    m_normals.clear();
    const int32_t base = GetVertexCount();
    for (const auto& c : corners) {
        float p[3];
        // With a size of 2 on each side, no rotation and a translation of (5, 0, 0), corner 0 at
        // (-1, 1, 1) lands at (4, 1, 1).
        for (int j = 0; j < 3; ++j)
            p[j] = c[0] * matrix[0][j] + c[1] * matrix[1][j] + c[2] * matrix[2][j] + matrix[3][j];
        AddVertex(p[0], p[1], p[2]);
    }
    // The first triangle (1, 0, 4) has the edges (-2hx, 0, 0) and (-2hx, -2hy, 0), whose cross
    // product points along +z, out of its face. A matrix that mirrors turns the windings inwards.
    static constexpr int32_t kTriangles[12][3] = {{1, 0, 4}, {1, 4, 5}, {2, 1, 5}, {2, 5, 6}, {3, 2, 6}, {3, 6, 7},
                                                  {0, 3, 7}, {0, 7, 4}, {2, 3, 0}, {2, 0, 1}, {4, 7, 6}, {4, 6, 5}};
    for (const auto& t : kTriangles)
        AddTriangle(base + t[0], base + t[1], base + t[2]);
}
