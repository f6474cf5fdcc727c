#include "LevelCover.h"

#include "Tav3dDatabase.h"
#include "Tav3dMeshMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace levelcover {

namespace {

// How far inside a box's outline a pixel centre must lie, in pixels. The
// rasteriser snaps vertices to a 256th of a pixel and its matrices round
// differently from these: a sixty-fourth is four snaps clear of both.
constexpr float kMargin = 1.0f / 64.0f;

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

// A box's outline on the frame: the convex hull of its projected corners,
// anticlockwise, y down the frame.
struct Outline {
    Point points[20];
    int32_t count = 0;
    float top = 0.0f;
    float bottom = 0.0f;
};

float Cross(const Point& o, const Point& a, const Point& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Andrew's monotone chain over at most twenty points.
void Hull(Point* points, int32_t n, Outline& out)
{
    std::sort(points, points + n, [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    Point chain[41];
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
        while (k >= 2 && Cross(chain[k - 2], chain[k - 1], points[i]) <= 0.0f)
            --k;
        chain[k++] = points[i];
    }
    for (int32_t i = n - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && Cross(chain[k - 2], chain[k - 1], points[i]) <= 0.0f)
            --k;
        chain[k++] = points[i];
    }
    out.count = std::max(k - 1, 0);
    out.top = out.bottom = out.count > 0 ? chain[0].y : 0.0f;
    out.count = std::min(out.count, 20);
    for (int32_t i = 0; i < out.count; ++i) {
        out.points[i] = chain[i];
        out.top = std::min(out.top, chain[i].y);
        out.bottom = std::max(out.bottom, chain[i].y);
    }
}

// The outline of a box drawn with the matrix, or false when nothing of it
// can be trusted. A box reaching behind the camera's near plane is drawn cut
// there, and through the cut (where nothing is drawn) the frame would show
// what lies beyond: the outline is then that of the cut box (its corners in
// front and the points where its edges cross the plane), and it is trusted
// only when the cut lies wholly beyond one edge of the frame. A box reaching
// past the far plane is not trusted.
bool Project(const Box& box, const TavMatrix& viewProjection, int32_t width, int32_t height, Outline& out)
{
    if (!box.world)
        return false;
    float clip[8][4];
    for (int32_t c = 0; c < 8; ++c) {
        const float local[3] = {(c & 1) ? box.max[0] : box.min[0], (c & 2) ? box.max[1] : box.min[1],
                                (c & 4) ? box.max[2] : box.min[2]};
        float world[4];
        for (int32_t j = 0; j < 4; ++j)
            world[j] = local[0] * box.world->rows[0][j] + local[1] * box.world->rows[1][j] +
                       local[2] * box.world->rows[2][j] + box.world->rows[3][j];
        for (int32_t j = 0; j < 4; ++j) {
            clip[c][j] = world[0] * viewProjection.rows[0][j] + world[1] * viewProjection.rows[1][j] +
                         world[2] * viewProjection.rows[2][j] + world[3] * viewProjection.rows[3][j];
            if (!std::isfinite(clip[c][j]))
                return false;
        }
        // Well short of the far plane.
        if (!(clip[c][2] < clip[c][3] * 0.999f))
            return false;
    }
    // In front of the near plane (z > -w), by a little: a corner on it is
    // taken as cut.
    auto ahead = [&clip](int32_t c) { return clip[c][2] + clip[c][3]; };
    auto toFrame = [width, height](const float* p, Point& q) {
        q.x = (p[0] / p[3] + 1.0f) * 0.5f * static_cast<float>(width);
        q.y = (1.0f - p[1] / p[3]) * 0.5f * static_cast<float>(height);
    };
    Point points[20];
    int32_t n = 0;
    // Where the cut lies: beyond which edges of the frame (bits: left,
    // right, top, bottom) every point of it lies.
    uint32_t cutBeyond = 15;
    bool cut = false;
    for (int32_t c = 0; c < 8; ++c) {
        if (ahead(c) > 1e-4f * clip[c][3] && clip[c][3] > 0.0f) {
            toFrame(clip[c], points[n++]);
            continue;
        }
        cut = true;
        // Each edge from this corner to a corner in front crosses the plane.
        for (int32_t axis = 0; axis < 3; ++axis) {
            const int32_t other = c ^ (1 << axis);
            if (!(ahead(other) > 1e-4f * clip[other][3] && clip[other][3] > 0.0f))
                continue;
            const float t = ahead(other) / (ahead(other) - ahead(c));
            float p[4];
            for (int32_t j = 0; j < 4; ++j)
                p[j] = clip[other][j] + t * (clip[c][j] - clip[other][j]);
            if (!(p[3] > 0.0f) || n >= 20)
                return false;
            toFrame(p, points[n]);
            const Point& q = points[n++];
            uint32_t beyond = 0;
            beyond |= q.x < -1.0f ? 1u : 0u;
            beyond |= q.x > static_cast<float>(width) + 1.0f ? 2u : 0u;
            beyond |= q.y < -1.0f ? 4u : 0u;
            beyond |= q.y > static_cast<float>(height) + 1.0f ? 8u : 0u;
            cutBeyond &= beyond;
        }
    }
    if (cut && cutBeyond == 0)
        return false;
    if (n < 3)
        return false;
    Hull(points, n, out);
    return out.count >= 3;
}

// True when the outline holds the line y across [left, right].
bool Spans(const Outline& outline, float y, float left, float right)
{
    if (y < outline.top || y > outline.bottom)
        return false;
    float lo = 0.0f, hi = 0.0f;
    bool any = false;
    for (int32_t i = 0; i < outline.count; ++i) {
        const Point& a = outline.points[i];
        const Point& b = outline.points[(i + 1) % outline.count];
        if (a.y == b.y || y < std::min(a.y, b.y) || y > std::max(a.y, b.y))
            continue;
        const float x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
        lo = any ? std::min(lo, x) : x;
        hi = any ? std::max(hi, x) : x;
        any = true;
    }
    return any && lo <= left && hi >= right;
}

// Every pixel centre of row r at least kMargin inside the outline: the line
// through the centres and the lines kMargin above and below are held across
// the centres and kMargin beyond (the outline is convex, so between those
// lines it holds every point the margin's reach around a centre).
bool CoversRow(const Outline& outline, int32_t row, int32_t width)
{
    const float y = static_cast<float>(row) + 0.5f;
    const float left = 0.5f - kMargin;
    const float right = static_cast<float>(width) - 0.5f + kMargin;
    return Spans(outline, y - kMargin, left, right) && Spans(outline, y + kMargin, left, right);
}

constexpr int32_t kMaxBoxes = 32;

} // namespace

bool IsClosedBox(const Tav3dMesh& mesh, bool inward, float outMin[3], float outMax[3])
{
    if (mesh.materials.size() != 1 || mesh.indices.size() != 36 || !mesh.blendTargets.empty())
        return false;
    const Tav3dMeshMaterial& material = mesh.materials[0];
    if (material.firstIndex != 0 || material.indexCount != 36 || material.firstVertex != 0)
        return false;
    float lo[3], hi[3];
    for (size_t i = 0; i < mesh.indices.size(); ++i) {
        if (mesh.indices[i] >= mesh.vertices.size())
            return false;
        const float* p = mesh.vertices[mesh.indices[i]].position;
        for (int32_t a = 0; a < 3; ++a) {
            if (!std::isfinite(p[a]))
                return false;
            lo[a] = i == 0 ? p[a] : std::min(lo[a], p[a]);
            hi[a] = i == 0 ? p[a] : std::max(hi[a], p[a]);
        }
    }
    for (int32_t a = 0; a < 3; ++a)
        if (!(hi[a] > lo[a]))
            return false;
    // Per face (axis x 2 + side), its triangles' corners as bit sets
    // (bit a set: at the maximum along axis a).
    int32_t triangles[6] = {};
    int32_t corners[6][2][3] = {};
    for (size_t t = 0; t < 12; ++t) {
        int32_t bits[3];
        const float* p[3];
        for (int32_t v = 0; v < 3; ++v) {
            p[v] = mesh.vertices[mesh.indices[t * 3 + static_cast<size_t>(v)]].position;
            bits[v] = 0;
            for (int32_t a = 0; a < 3; ++a) {
                if (p[v][a] == hi[a])
                    bits[v] |= 1 << a;
                else if (p[v][a] != lo[a])
                    return false;
            }
        }
        if (bits[0] == bits[1] || bits[1] == bits[2] || bits[0] == bits[2])
            return false;
        // The one face all three corners lie on.
        int32_t face = -1;
        for (int32_t a = 0; a < 3; ++a) {
            const int32_t mask = 1 << a;
            if ((bits[0] & mask) == (bits[1] & mask) && (bits[1] & mask) == (bits[2] & mask))
                face = a * 2 + ((bits[0] & mask) ? 1 : 0);
        }
        if (face < 0 || triangles[face] >= 2)
            return false;
        // Wound anticlockwise seen from the side it is seen from.
        const int32_t axis = face / 2;
        const int32_t u = (axis + 1) % 3, w = (axis + 2) % 3;
        const float normal = (p[1][u] - p[0][u]) * (p[2][w] - p[0][w]) - (p[1][w] - p[0][w]) * (p[2][u] - p[0][u]);
        const float outward = (face & 1) ? 1.0f : -1.0f;
        if (!(normal * outward * (inward ? -1.0f : 1.0f) > 0.0f))
            return false;
        for (int32_t v = 0; v < 3; ++v)
            corners[face][triangles[face]][v] = bits[v];
        ++triangles[face];
    }
    // Each face tiled by its two triangles: they share a diagonal (two
    // corners differing along both of the face's axes) and between them
    // reach all four corners.
    for (int32_t face = 0; face < 6; ++face) {
        if (triangles[face] != 2)
            return false;
        int32_t shared[3] = {};
        int32_t sharedCount = 0;
        for (int32_t a : corners[face][0])
            for (int32_t b : corners[face][1])
                if (a == b && sharedCount < 3)
                    shared[sharedCount++] = a;
        if (sharedCount != 2)
            return false;
        const int32_t axis = face / 2;
        const int32_t differ = (shared[0] ^ shared[1]) & ~(1 << axis);
        if (differ != (7 & ~(1 << axis)))
            return false;
    }
    for (int32_t a = 0; a < 3; ++a) {
        outMin[a] = lo[a];
        outMax[a] = hi[a];
    }
    return true;
}

Rows RowsLeftUncovered(const Box* boxes, int32_t count, const TavMatrix& viewProjection, int32_t width,
                       int32_t height)
{
    Rows all{0, std::max(height, 0)};
    if (!boxes || count <= 0 || width <= 0 || height <= 0)
        return all;
    Outline outlines[kMaxBoxes];
    int32_t n = 0;
    for (int32_t i = 0; i < count && n < kMaxBoxes; ++i)
        if (Project(boxes[i], viewProjection, width, height, outlines[n]))
            ++n;
    if (n == 0)
        return all;
    // The box that covered the row before is asked first: neighbouring rows
    // are mostly covered by the same one.
    int32_t last = 0;
    auto covered = [&](int32_t row) {
        for (int32_t k = 0; k < n; ++k) {
            const int32_t i = (last + k) % n;
            if (CoversRow(outlines[i], row, width)) {
                last = i;
                return true;
            }
        }
        return false;
    };
    Rows rows{0, height};
    while (rows.top < height && covered(rows.top))
        ++rows.top;
    if (rows.top == height)
        return Rows{0, 0};
    while (rows.bottom > rows.top && covered(rows.bottom - 1))
        --rows.bottom;
    return rows;
}

bool InsideDome(const Box& dome, const Box* boxes, int32_t count, const float camera[3], float margin)
{
    if (!dome.world)
        return false;
    const float determinant = TavMatrix::Determinant(*dome.world);
    if (!(std::fabs(determinant) > 1e-12f))
        return false;
    TavMatrix adjugate;
    TavMatrix::Adjugate(&adjugate, *dome.world);
    auto inside = [&](const float world[3]) {
        for (int32_t a = 0; a < 3; ++a) {
            const float local = (world[0] * adjugate.rows[0][a] + world[1] * adjugate.rows[1][a] +
                                 world[2] * adjugate.rows[2][a] + adjugate.rows[3][a]) /
                                determinant;
            if (!(local > dome.min[a] + margin && local < dome.max[a] - margin))
                return false;
        }
        return true;
    };
    if (!inside(camera))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!boxes[i].world)
            return false;
        for (int32_t c = 0; c < 8; ++c) {
            const float local[3] = {(c & 1) ? boxes[i].max[0] : boxes[i].min[0],
                                    (c & 2) ? boxes[i].max[1] : boxes[i].min[1],
                                    (c & 4) ? boxes[i].max[2] : boxes[i].min[2]};
            float world[3];
            for (int32_t j = 0; j < 3; ++j)
                world[j] = local[0] * boxes[i].world->rows[0][j] + local[1] * boxes[i].world->rows[1][j] +
                           local[2] * boxes[i].world->rows[2][j] + boxes[i].world->rows[3][j];
            if (!inside(world))
                return false;
        }
    }
    return true;
}

} // namespace levelcover
