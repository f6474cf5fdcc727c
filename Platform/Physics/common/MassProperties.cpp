/*
 * Computes mass, centre and inertia of shapes from a density, then rotates, sums, shifts and
 * rescales them until a body's mass frame can be taken. Inertia is held about the centre stored
 * beside it, in the axes of the same frame. Shape results are in the shape's local frame, so
 * transformMassProperties has to bring them into a common one before combineMassProperties adds
 * them. bodyMassFrame comes last and uses principalAxes to reduce the inertia to three moments and
 * a rotation.
 */
#include "platform/physics/MassProperties.h"

#include "internal/MeshData.h"

#include <cmath>
#include <numbers>

namespace platform::physics {

namespace {

using Mat = float[3][3];

// The columns are the rotated unit axes, so multiplying by this matrix does the same as q.rotate.
void rotationMatrix(const Quat& q, Mat out)
{
    const Vec3 c0 = q.rotate({1, 0, 0}), c1 = q.rotate({0, 1, 0}), c2 = q.rotate({0, 0, 1});
    const Vec3 cols[3] = {c0, c1, c2};
    for (int c = 0; c < 3; ++c)
    {
        out[0][c] = cols[c].x;
        out[1][c] = cols[c].y;
        out[2][c] = cols[c].z;
    }
}

Inertia diagonal(float x, float y, float z)
{
    Inertia i;
    i.m[0][0] = x;
    i.m[1][1] = y;
    i.m[2][2] = z;
    return i;
}

// Polyhedron by signed tetrahedra from the origin over fan triangles.
MassProperties convexMass(const ConvexMeshGeometry& g, float density)
{
    // The origin need not lie inside the hull. Faces wound counter-clockwise seen from outside
    // count positive when they face away from the origin and negative when they face it, so the
    // space outside the hull cancels. The sums are kept in double because of that cancellation.
    const ConvexMesh& mesh = *g.mesh;
    const auto verts = mesh.vertices();
    const auto idx = mesh.indices();
    double volume = 0.0;
    double first[3] = {0, 0, 0};
    double second[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};  // ∫ x_i x_j dV
    for (const HullPolygon& p : mesh.polygons())
    {
        const Vec3 a = applyMeshScale(g.scale, verts[idx[p.indexBase]]);
        // A polygon of n corners gives n - 2 triangles sharing corner 0; five corners give
        // (0,1,2), (0,2,3) and (0,3,4).
        for (uint16_t k = 1; k + 1 < p.vertexCount; ++k)
        {
            const Vec3 b = applyMeshScale(g.scale, verts[idx[p.indexBase + k]]);
            const Vec3 c = applyMeshScale(g.scale, verts[idx[p.indexBase + k + 1]]);
            // Six times the tetrahedron's signed volume. For the corners (1,0,0), (0,1,0), (0,0,1)
            // it is 1: the volume grows by 1/6, each first moment by 1/24 and the xx term by
            // 2/120, which is 1/60.
            const double det = a.dot(b.cross(c));
            volume += det / 6.0;
            const double s[3] = {double(a.x) + b.x + c.x, double(a.y) + b.y + c.y, double(a.z) + b.z + c.z};
            for (int i = 0; i < 3; ++i)
                first[i] += det / 24.0 * s[i];
            const double av[3] = {a.x, a.y, a.z}, bv[3] = {b.x, b.y, b.z}, cv[3] = {c.x, c.y, c.z};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    second[i][j] += det / 120.0 *
                                    (av[i] * av[j] + bv[i] * bv[j] + cv[i] * cv[j] + s[i] * s[j]);
        }
    }
    MassProperties r;
    // Without volume there is nothing to divide the moments by, so a flat hull returns the default
    // result.
    if (volume <= 0.0)
        return r;
    r.mass = static_cast<float>(volume * density);
    const double centre[3] = {first[0] / volume, first[1] / volume, first[2] / volume};
    r.centre = {float(centre[0]), float(centre[1]), float(centre[2])};
    double cov[3][3];
    // Second moments were gathered about the origin; taking off volume times centre times centre
    // moves them to the centroid, as the stored inertia requires.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            cov[i][j] = density * (second[i][j] - volume * centre[i] * centre[j]);
    // Inertia about x is the integral of y² + z², which is the trace less the xx term; off the
    // diagonal the sign simply flips.
    const double trace = cov[0][0] + cov[1][1] + cov[2][2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.inertia.m[i][j] = static_cast<float>((i == j ? trace : 0.0) - cov[i][j]);
    return r;
}

} // namespace

// Primitive shapes are symmetric about their local origin, so their centre keeps its default. A
// triangle mesh matches no branch and returns the default result. Sizes and the convex mesh
// pointer are used unchecked.
MassProperties geometryMassProperties(const Geometry& geometry, float density)
{
    constexpr float pi = std::numbers::pi_v<float>;
    MassProperties r;
    if (const auto* s = std::get_if<SphereGeometry>(&geometry))
    {
        const float rr = s->radius;
        r.mass = density * 4.0f / 3.0f * pi * rr * rr * rr;
        const float i = 0.4f * r.mass * rr * rr;
        r.inertia = diagonal(i, i, i);
    }
    else if (const auto* c = std::get_if<CapsuleGeometry>(&geometry))
    {
        const float rr = c->radius, len = 2.0f * c->halfHeight;
        const float cylinder = density * pi * rr * rr * len;
        const float caps = density * 4.0f / 3.0f * pi * rr * rr * rr;  // both hemispheres
        r.mass = cylinder + caps;
        const float axial = cylinder * rr * rr * 0.5f + caps * 0.4f * rr * rr;
        // A hemisphere's centroid lies 3/8 of the radius from its flat face. Shifting each one out
        // by half the length adds len²/4 + 3/8 · len · r per unit of mass; with zero length the
        // sphere's 0.4 r² remains.
        const float across = cylinder * (len * len / 12.0f + rr * rr * 0.25f) +
                             caps * (0.4f * rr * rr + len * len * 0.25f + 0.375f * len * rr);
        r.inertia = diagonal(axial, across, across);
    }
    else if (const auto* b = std::get_if<BoxGeometry>(&geometry))
    {
        const Vec3 h = b->halfExtents;
        r.mass = density * 8.0f * h.x * h.y * h.z;
        // With half extents the usual 1/12 becomes 1/3. Half extents (1, 1, 1) at density 1 give
        // mass 8 and three moments of 16/3.
        const float k = r.mass / 3.0f;
        r.inertia = diagonal(k * (h.y * h.y + h.z * h.z), k * (h.x * h.x + h.z * h.z), k * (h.x * h.x + h.y * h.y));
    }
    else if (const auto* m = std::get_if<ConvexMeshGeometry>(&geometry))
        r = convexMass(*m, density);
    return r;
}

MassProperties transformMassProperties(const MassProperties& props, const Transform& pose)
{
    MassProperties r;
    r.mass = props.mass;
    // The centre takes the whole pose but the inertia below only its rotation, since it is held
    // about the centre and doesn't change with translation.
    r.centre = pose.transform(props.centre);
    Mat rot;
    rotationMatrix(pose.q, rot);
    // R I Rᵀ
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    s += rot[i][k] * props.inertia.m[k][l] * rot[j][l];
            r.inertia.m[i][j] = s;
        }
    return r;
}

MassProperties combineMassProperties(const MassProperties& a, const MassProperties& b)
{
    MassProperties r;
    r.mass = a.mass + b.mass;
    // Parts without mass have no weighted centre; returning here avoids the division by zero.
    if (r.mass <= 0.0f)
        return r;
    // Masses 1 at x = 0 and 3 at x = 4 meet at x = 3. Their offsets of 3 and 1 then add 1 · 9 + 3
    // · 1 = 12 to the y and z moments and nothing to x.
    r.centre = (a.centre * a.mass + b.centre * b.mass) * (1.0f / r.mass);
    // Parallel axes: I + m (|d|² E − d dᵀ) for each part's offset d.
    for (const MassProperties* p : {&a, &b})
    {
        const Vec3 d = p->centre - r.centre;
        const float dv[3] = {d.x, d.y, d.z};
        const float d2 = d.dot(d);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.inertia.m[i][j] += p->inertia.m[i][j] + p->mass * ((i == j ? d2 : 0.0f) - dv[i] * dv[j]);
    }
    return r;
}

// Splits the inertia into three moments and the rotation whose axes they belong to. The moments
// are not sorted: component i goes with axis i of the rotation, so reordering one without the
// other breaks the pair.
void principalAxes(const Inertia& inertia, Quat& outRotation, Vec3& outMoments)
{
    // Cyclic Jacobi rotations: A = V D Vᵀ.
    double a[3][3], v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Averaging with the transpose removes rounding differences between mirrored terms; the
    // rotations below assume a symmetric matrix.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = 0.5 * (double(inertia.m[i][j]) + inertia.m[j][i]);
    for (int sweep = 0; sweep < 50; ++sweep)
    {
        // The off-diagonal terms are judged relative to the diagonal, so light and heavy bodies
        // stop at the same accuracy. The sweep count is only an upper limit.
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        const double scale = a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2];
        if (off <= 1e-24 * scale || off == 0.0)
            break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q)
            {
                // A zero term needs no rotation and would divide by zero in theta.
                if (a[p][q] == 0.0)
                    continue;
                // t is the tangent of the angle that clears a[p][q], taking the smaller of two
                // solutions, at most 45 degrees. With both diagonal terms 2 and a[p][q] = 1, theta
                // is 0, t is 1, and the diagonal becomes 1 and 3.
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (int k = 0; k < 3; ++k)
                {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                // Rows are turned after the columns and read the values just written; both halves
                // are needed to keep the matrix symmetric. The old pair is copied first because
                // both entries are overwritten.
                for (int k = 0; k < 3; ++k)
                {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                // The same turn gathers in v, whose columns end up as the principal axes.
                for (int k = 0; k < 3; ++k)
                {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    // Right-handed axes.
    const double det = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) -
                       v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
                       v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
    // A quaternion can't express a reflection. Reversing one axis restores a rotation and leaves
    // its moment unchanged.
    if (det < 0)
        for (int k = 0; k < 3; ++k)
            v[k][2] = -v[k][2];
    outMoments = {float(a[0][0]), float(a[1][1]), float(a[2][2])};
    // Matrix to quaternion.
    const double tr = v[0][0] + v[1][1] + v[2][2];
    double qx, qy, qz, qw;
    // Each case takes the square root for a component that is not small, so s stays well away from
    // zero. A half turn about x has trace -1 and goes to the next case, where s = 4, qx = 1 and qw
    // = 0.
    if (tr > 0)
    {
        const double s = std::sqrt(tr + 1.0) * 2;
        qw = 0.25 * s;
        qx = (v[2][1] - v[1][2]) / s;
        qy = (v[0][2] - v[2][0]) / s;
        qz = (v[1][0] - v[0][1]) / s;
    }
    else if (v[0][0] > v[1][1] && v[0][0] > v[2][2])
    {
        const double s = std::sqrt(1.0 + v[0][0] - v[1][1] - v[2][2]) * 2;
        qw = (v[2][1] - v[1][2]) / s;
        qx = 0.25 * s;
        qy = (v[0][1] + v[1][0]) / s;
        qz = (v[0][2] + v[2][0]) / s;
    }
    else if (v[1][1] > v[2][2])
    {
        const double s = std::sqrt(1.0 + v[1][1] - v[0][0] - v[2][2]) * 2;
        qw = (v[0][2] - v[2][0]) / s;
        qx = (v[0][1] + v[1][0]) / s;
        qy = 0.25 * s;
        qz = (v[1][2] + v[2][1]) / s;
    }
    else
    {
        const double s = std::sqrt(1.0 + v[2][2] - v[0][0] - v[1][1]) * 2;
        qw = (v[1][0] - v[0][1]) / s;
        qx = (v[0][2] + v[2][0]) / s;
        qy = (v[1][2] + v[2][1]) / s;
        qz = 0.25 * s;
    }
    outRotation = Quat{float(qx), float(qy), float(qz), float(qw)}.normalized();
}

// Parallel axis shift: mass 2 moved 3 along x adds 18 to the y and z moments. It holds only if
// props.centre is the true centre of mass, so a result that was already moved can't be moved again
// this way.
MassProperties moveCentre(const MassProperties& props, const Vec3& centre)
{
    MassProperties moved = props;
    const Vec3 d = props.centre - centre;
    const float dv[3] = {d.x, d.y, d.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            moved.inertia.m[i][j] += props.mass * ((i == j ? d.dot(d) : 0.0f) - dv[i] * dv[j]);
    moved.centre = centre;
    return moved;
}

// Treats the change as a uniform change of density: the centre stays and the inertia grows with
// the mass, so going from 2 to 6 triples it. props.mass must not be zero.
MassProperties scaleToMass(const MassProperties& props, float mass)
{
    MassProperties scaled = props;
    const float k = mass / props.mass;
    scaled.mass = mass;
    for (auto& row : scaled.inertia.m)
        for (float& v : row)
            v *= k;
    return scaled;
}

bool bodyMassFrame(const MassProperties& props, const Vec3* centre, BodyMass& out)
{
    // Written as a negation so that NaN is refused along with zero and negative mass; out is then
    // left untouched.
    if (!(props.mass > 0.0f))
        return false;
    const MassProperties moved = centre ? moveCentre(props, *centre) : props;
    Quat axes;
    principalAxes(moved.inertia, axes, out.inertia);
    out.mass = moved.mass;
    // The pose carries the principal axes, so out.inertia has meaning only in this frame. With a
    // null centre the computed one is kept.
    out.cMass = {moved.centre, axes};
    return true;
}

} // namespace platform::physics
