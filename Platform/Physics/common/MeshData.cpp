/*
 * Cooks points and indices into checksummed binary streams and loads such streams back into mesh
 * data. CookingImpl checks its input, derives the edge neighbours or the hull, and passes the
 * result to the write functions; the read functions take the same fields in the same order and
 * then check their ranges. Writer and Reader hash the bytes as they pass, so a change of layout
 * has to be made on both sides. Bounds are not stored but recomputed on loading. Failure is
 * reported as false or a null pointer, and a failed write may leave part of a stream behind.
 */
#include "internal/MeshData.h"

#include "internal/Check.h"
#include "platform/physics/Streams.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace platform::physics {

namespace {

// Values are stored in the machine's own byte order; on a little-endian one the bytes of the magic
// spell the letters shown.
constexpr uint32_t kTriangleMagic = 0x48534d54;  // "TMSH"
constexpr uint32_t kConvexMagic = 0x48534d43;    // "CMSH"
constexpr uint32_t kVersion = 1;
// Indices are 16 bits wide, so with this many points the highest index is 65534.
constexpr uint32_t kMaxVertices = 65535;
// 4194304 triangles make 12582912 indices, so 3 * triangleCount stays within 32 bits.
constexpr uint32_t kMaxTriangles = 1u << 22;
constexpr uint32_t kMaxPolygons = 65535;

// FNV-1a over everything before the checksum.
class Hasher
{
public:
    // Bytes are mixed in one at a time with 32-bit wraparound, so only their order counts: adding
    // 4 bytes and then 8 gives the same hash as adding 12 at once. Writer and Reader may therefore
    // split the data differently.
    void add(const void* data, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i)
            m_hash = (m_hash ^ b[i]) * 16777619u;
    }
    uint32_t value() const { return m_hash; }

private:
    uint32_t m_hash = 2166136261u;
};

// Failure sticks: after one short write nothing more is sent, so callers can ignore the single
// steps and test finish() alone. The stream is held by reference and must outlive the writer.
class Writer
{
public:
    explicit Writer(OutputStream& out) : m_out(out) {}
    void bytes(const void* data, size_t n)
    {
        m_hash.add(data, n);
        m_ok = m_ok && m_out.write(data, static_cast<uint32_t>(n)) == n;
    }
    // Copies the object's raw bytes, padding included, so it suits only plain types without gaps.
    template <class T> void value(const T& v) { bytes(&v, sizeof v); }
    template <class T> void array(const std::vector<T>& v) { if (!v.empty()) bytes(v.data(), v.size() * sizeof(T)); }
    bool finish()
    {
        // The checksum goes straight to the stream, bypassing bytes(), because it must not become
        // part of itself.
        const uint32_t h = m_hash.value();
        m_ok = m_ok && m_out.write(&h, sizeof h) == sizeof h;
        return m_ok;
    }

private:
    OutputStream& m_out;
    Hasher m_hash;
    bool m_ok = true;
};

// Counterpart of Writer with the same sticky failure: after a short read, later reads return false
// without touching the stream.
class Reader
{
public:
    explicit Reader(InputStream& in) : m_in(in) {}
    bool bytes(void* data, size_t n)
    {
        if (!m_ok || m_in.read(data, static_cast<uint32_t>(n)) != n)
            return m_ok = false;
        m_hash.add(data, n);
        return true;
    }
    template <class T> bool value(T& v) { return bytes(&v, sizeof v); }
    // The vector is sized before anything is read, so the caller has to limit count first.
    template <class T> bool array(std::vector<T>& v, uint32_t count)
    {
        v.resize(count);
        return count == 0 || bytes(v.data(), size_t(count) * sizeof(T));
    }
    // The checksum matches and nothing follows it.
    bool finish()
    {
        const uint32_t expected = m_hash.value();
        uint32_t h = 0;
        uint8_t extra = 0;
        // The stored checksum is read around the hash. A further read of one byte must return 0,
        // so trailing data makes the load fail.
        return m_ok && m_in.read(&h, sizeof h) == sizeof h && h == expected && m_in.read(&extra, 1) == 0;
    }

private:
    InputStream& m_in;
    Hasher m_hash;
    bool m_ok = true;
};

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Bounds boundsOf(std::span<const Vec3> points)
{
    Bounds b{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
    for (const Vec3& v : points)
    {
        b.minimum = {std::min(b.minimum.x, v.x), std::min(b.minimum.y, v.y), std::min(b.minimum.z, v.z)};
        b.maximum = {std::max(b.maximum.x, v.x), std::max(b.maximum.y, v.y), std::max(b.maximum.z, v.z)};
    }
    return b;
}

} // namespace

std::array<uint32_t, 3> TriangleMeshData::triangle(uint32_t index) const
{
    PHYSICS_CHECK(index < triangleCount(), "triangle index out of range");
    return {indices[3 * index], indices[3 * index + 1], indices[3 * index + 2]};
}

// Entry e is the triangle across the edge from corner e to corner (e + 1) % 3, or -1 if there is
// none.
std::array<int32_t, 3> TriangleMeshData::adjacent(uint32_t index) const
{
    PHYSICS_CHECK(index < triangleCount(), "triangle index out of range");
    return {neighbours[3 * index], neighbours[3 * index + 1], neighbours[3 * index + 2]};
}

// Fills three entries per triangle. For (0,1,2) and (2,1,3) the shared edge 1-2 is slot 1 of the
// first and slot 3 overall for the second, so result[1] = 1, result[3] = 0 and the rest stay -1.
std::vector<int32_t> buildAdjacency(std::span<const uint16_t> indices)
{
    const size_t triangles = indices.size() / 3;
    // Undirected edge -> the (triangle, edge) slots using it.
    std::map<std::pair<uint16_t, uint16_t>, std::vector<uint32_t>> edges;
    for (size_t t = 0; t < triangles; ++t)
        for (int e = 0; e < 3; ++e)
        {
            const uint16_t a = indices[3 * t + e];
            const uint16_t b = indices[3 * t + (e + 1) % 3];
            // Ordering the two ends lets triangles that run along the edge in opposite directions
            // meet under one key.
            edges[{std::min(a, b), std::max(a, b)}].push_back(static_cast<uint32_t>(3 * t + e));
        }
    std::vector<int32_t> result(3 * triangles, -1);
    // Only an edge with exactly two users links them; a border edge, or one shared by three or
    // more, stays at -1.
    for (const auto& [edge, slots] : edges)
        if (slots.size() == 2)
        {
            result[slots[0]] = static_cast<int32_t>(slots[1] / 3);
            result[slots[1]] = static_cast<int32_t>(slots[0] / 3);
        }
    return result;
}

// The counts precede the arrays so that the reader can size them. No count is stored for
// neighbours: it must hold three entries per triangle, or the reader loses its place.
bool writeTriangleMesh(const TriangleMeshData& mesh, OutputStream& out)
{
    Writer w(out);
    w.value(kTriangleMagic);
    w.value(kVersion);
    w.value(static_cast<uint32_t>(mesh.points.size()));
    w.value(mesh.triangleCount());
    w.array(mesh.points);
    w.array(mesh.indices);
    w.array(mesh.neighbours);
    return w.finish();
}

std::unique_ptr<TriangleMeshData> readTriangleMesh(InputStream& in)
{
    Reader r(in);
    uint32_t magic = 0, version = 0, vertexCount = 0, triangleCount = 0;
    // Both counts are limited before any array is allocated, so a damaged header can't request an
    // enormous buffer.
    if (!r.value(magic) || magic != kTriangleMagic || !r.value(version) || version != kVersion ||
        !r.value(vertexCount) || !r.value(triangleCount) || vertexCount == 0 || vertexCount > kMaxVertices ||
        triangleCount == 0 || triangleCount > kMaxTriangles)
        return nullptr;
    auto mesh = std::make_unique<TriangleMeshData>();
    if (!r.array(mesh->points, vertexCount) || !r.array(mesh->indices, 3 * triangleCount) ||
        !r.array(mesh->neighbours, 3 * triangleCount) || !r.finish())
        return nullptr;
    // A matching checksum only shows that the bytes are the ones written; values and indices still
    // have to be checked before others index with them.
    for (const Vec3& v : mesh->points)
        if (!finite(v))
            return nullptr;
    for (uint16_t i : mesh->indices)
        if (i >= vertexCount)
            return nullptr;
    // -1 is the mark for an edge without a neighbour and the only negative value accepted.
    for (int32_t n : mesh->neighbours)
        if (n < -1 || n >= static_cast<int32_t>(triangleCount))
            return nullptr;
    mesh->bounds = boundsOf(mesh->points);
    return mesh;
}

bool writeConvexMesh(const ConvexMeshData& mesh, OutputStream& out)
{
    Writer w(out);
    w.value(kConvexMagic);
    w.value(kVersion);
    w.value(static_cast<uint32_t>(mesh.points.size()));
    w.value(static_cast<uint32_t>(mesh.faces.size()));
    w.value(static_cast<uint32_t>(mesh.faceIndices.size()));
    w.array(mesh.points);
    for (const HullPolygon& p : mesh.faces)
    {
        // Fields are written singly, which keeps any padding in HullPolygon out of the stream and
        // the checksum. readConvexMesh follows the same order.
        w.value(p.normal);
        w.value(p.d);
        w.value(p.vertexCount);
        w.value(p.indexBase);
    }
    w.array(mesh.faceIndices);
    return w.finish();
}

std::unique_ptr<ConvexMeshData> readConvexMesh(InputStream& in)
{
    Reader r(in);
    uint32_t magic = 0, version = 0, vertexCount = 0, polygonCount = 0, indexCount = 0;
    // Four vertices and four faces are the least a solid can have, as in a tetrahedron.
    if (!r.value(magic) || magic != kConvexMagic || !r.value(version) || version != kVersion ||
        !r.value(vertexCount) || !r.value(polygonCount) || !r.value(indexCount) || vertexCount < 4 ||
        vertexCount > kMaxVertices || polygonCount < 4 || polygonCount > kMaxPolygons || indexCount > kMaxVertices)
        return nullptr;
    auto mesh = std::make_unique<ConvexMeshData>();
    if (!r.array(mesh->points, vertexCount))
        return nullptr;
    mesh->faces.resize(polygonCount);
    for (HullPolygon& p : mesh->faces)
        if (!r.value(p.normal) || !r.value(p.d) || !r.value(p.vertexCount) || !r.value(p.indexBase))
            return nullptr;
    if (!r.array(mesh->faceIndices, indexCount) || !r.finish())
        return nullptr;
    for (const Vec3& v : mesh->points)
        if (!finite(v))
            return nullptr;
    // The polygon's whole index range must fit: base 65000 with 600 corners ends at 65600, beyond
    // any count accepted above.
    for (const HullPolygon& p : mesh->faces)
        if (p.vertexCount < 3 || uint32_t(p.indexBase) + p.vertexCount > indexCount || !finite(p.normal) ||
            !std::isfinite(p.d))
            return nullptr;
    for (uint16_t i : mesh->faceIndices)
        if (i >= vertexCount)
            return nullptr;
    mesh->bounds = boundsOf(mesh->points);
    return mesh;
}

// Builds the hull as outward-facing polygons. Interior points drop out and the vertices are
// renumbered, so indices into the input don't apply to the result. Returns null for fewer than
// four points, a non-finite point, or a hull with under four vertices or faces.
std::unique_ptr<ConvexMeshData> computeHull(std::span<const Vec3> points)
{
    if (points.size() < 4)
        return nullptr;
    std::vector<float> coords;
    coords.reserve(points.size() * 3);
    for (const Vec3& v : points)
    {
        if (!finite(v))
            return nullptr;
        coords.insert(coords.end(), {v.x, v.y, v.z});
    }
    btConvexHullComputer hull;
    // The stride is in bytes, and the two zeros turn off shrinking, so the hull is not pulled
    // inwards.
    hull.compute(coords.data(), 3 * sizeof(float), static_cast<int>(points.size()), 0.0f, 0.0f);
    if (hull.vertices.size() < 4 || hull.faces.size() < 4 || hull.vertices.size() > int(kMaxVertices))
        return nullptr;

    auto mesh = std::make_unique<ConvexMeshData>();
    Vec3 centre;
    for (int i = 0; i < hull.vertices.size(); ++i)
    {
        const btVector3& v = hull.vertices[i];
        mesh->points.push_back({v.x(), v.y(), v.z()});
        centre += mesh->points.back();
    }
    // The mean of the vertices lies inside a convex solid, which makes it the reference for
    // telling outward from inward below.
    centre = centre * (1.0f / static_cast<float>(mesh->points.size()));

    for (int f = 0; f < hull.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* start = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* e = start;
        HullPolygon polygon;
        polygon.indexBase = static_cast<uint16_t>(mesh->faceIndices.size());
        std::vector<uint16_t> ring;
        // Follows the half-edges round one face until the first comes up again; the size limit
        // ends the walk if it never does.
        do
        {
            ring.push_back(static_cast<uint16_t>(e->getSourceVertex()));
            e = e->getNextEdgeOfFace();
        } while (e != start && ring.size() <= mesh->points.size());
        // Newell's normal, turned to point away from the hull's middle; the
        // ring follows it counter-clockwise.
        Vec3 n;
        Vec3 c;
        // Summing over the whole ring gives a usable normal even if some neighbouring corners lie
        // on one line, where a single cross product would vanish.
        for (size_t i = 0; i < ring.size(); ++i)
        {
            const Vec3& a = mesh->points[ring[i]];
            const Vec3& b = mesh->points[ring[(i + 1) % ring.size()]];
            n += Vec3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
            c += a;
        }
        c = c * (1.0f / static_cast<float>(ring.size()));
        n = n.normalized();
        // Normal and ring are reversed together so the winding still matches; convexMass depends
        // on it for the sign of the volume.
        if (n.dot(c - centre) < 0.0f)
        {
            n = -n;
            std::reverse(ring.begin(), ring.end());
        }
        polygon.normal = n;
        // The plane is n · x + d = 0, with inner points negative. For a face at x = 2 with normal
        // (1, 0, 0), d is -2 and the origin gives -2.
        polygon.d = -n.dot(c);
        polygon.vertexCount = static_cast<uint16_t>(ring.size());
        mesh->faceIndices.insert(mesh->faceIndices.end(), ring.begin(), ring.end());
        mesh->faces.push_back(polygon);
    }
    mesh->bounds = boundsOf(mesh->points);
    return mesh;
}

// Every check comes before the write, so rejected input leaves the stream untouched. Points must
// be finite, indices must come in threes and each must name an existing point.
bool CookingImpl::cookTriangleMesh(std::span<const Vec3> points, std::span<const uint16_t> indices,
                                   OutputStream& out)
{
    if (points.empty() || points.size() > kMaxVertices || indices.empty() || indices.size() % 3 != 0)
        return false;
    TriangleMeshData mesh;
    mesh.points.assign(points.begin(), points.end());
    for (const Vec3& v : points)
        if (!finite(v))
            return false;
    for (uint16_t i : indices)
        if (i >= points.size())
            return false;
    mesh.indices.assign(indices.begin(), indices.end());
    mesh.neighbours = buildAdjacency(indices);
    return writeTriangleMesh(mesh, out);
}

bool CookingImpl::cookConvexMesh(std::span<const Vec3> points, OutputStream& out)
{
    std::unique_ptr<ConvexMeshData> hull = computeHull(points);
    // A null hull ends the expression before anything is written.
    return hull && writeConvexMesh(*hull, out);
}

} // namespace platform::physics
