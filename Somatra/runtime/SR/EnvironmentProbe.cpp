#include "SR/EnvironmentProbe.h"
#include "PhysX3/KitConversions.h"

#include "SR/ContactFeedback.h"

#include "PhysX3/PhysicsScenePhysX3.h"

#include "platform/physics/GeometryQueries.h"
#include "platform/physics/Mesh.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <cfloat>
#include <cmath>
#include <variant>

namespace SR {

namespace {

namespace pp = platform::physics;

constexpr float kTiny = 1.1754944e-38f;

pp::Vec3 normalisedOrX(const pp::Vec3& v)
{
    const float l = v.length();
    return l < kTiny ? pp::Vec3{1.0f, 0.0f, 0.0f} : v * (1.0f / l);
}

// Rows-as-columns free 3x3 matrix: m[r][c].
struct Mat3
{
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    static Mat3 fromQuat(const pp::Quat& q)
    {
        Mat3 r;
        const pp::Vec3 cols[3] = {q.rotate({1, 0, 0}), q.rotate({0, 1, 0}), q.rotate({0, 0, 1})};
        for (int c = 0; c < 3; ++c)
        {
            r.m[0][c] = cols[c].x;
            r.m[1][c] = cols[c].y;
            r.m[2][c] = cols[c].z;
        }
        return r;
    }
    static Mat3 diagonal(const pp::Vec3& d)
    {
        Mat3 r;
        r.m[0][0] = d.x;
        r.m[1][1] = d.y;
        r.m[2][2] = d.z;
        return r;
    }
    Mat3 operator*(const Mat3& o) const
    {
        Mat3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
        return r;
    }
    pp::Vec3 operator*(const pp::Vec3& v) const
    {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    Mat3 transposed() const
    {
        Mat3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = m[j][i];
        return r;
    }
    float determinant() const
    {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }
    // The inverse; the matrix itself when it cannot be inverted.
    Mat3 inverseOrSelf() const
    {
        const float det = determinant();
        if (det == 0.0f)
            return *this;
        const float s = 1.0f / det;
        Mat3 r;
        r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * s;
        r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * s;
        r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * s;
        r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * s;
        r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * s;
        r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * s;
        r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * s;
        r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * s;
        r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * s;
        return r;
    }
};

pp::Vec3 triangleNormal(const pp::Vec3 v[3])
{
    const pp::Vec3 n = (v[1] - v[0]).cross(v[2] - v[0]);
    const float l = n.length();
    return l > 0.0f ? n * (1.0f / l) : n;
}

struct Pass
{
    pp::Vec3 origin;
    pp::Vec3 direction;
    float length = 0.0f;
};

bool describeTriangle(EnvironmentProbeHit& result, const pp::TriangleMeshGeometry& mesh, const pp::Transform& pose,
                      int32_t face)
{
    pp::Vec3 v[3];
    int32_t adjacent[3] = {-1, -1, -1};
    if (face < 0 || !pp::geometry::getTriangle(mesh, pose, uint32_t(face), v, adjacent))
    {
        result.m_type = EnvironmentProbeHit::kNone;
        return false;
    }
    result.m_type = EnvironmentProbeHit::kTriangle;
    const pp::Vec3 n = triangleNormal(v);
    result.m_a = KR::fromKit(n);
    result.m_b = KR::fromKit(v[0]);
    result.m_c = KR::fromKit(v[1]);
    result.m_d = KR::fromKit(v[2]);
    QMP::Vector3* edges[3] = {&result.m_e, &result.m_f, &result.m_g};
    for (int i = 0; i < 3; ++i)
    {
        pp::Vec3 neighbour[3];
        int32_t unused[3];
        if (adjacent[i] >= 0 && pp::geometry::getTriangle(mesh, pose, uint32_t(adjacent[i]), neighbour, unused))
            *edges[i] = KR::fromKit(triangleNormal(neighbour));
        else
            *edges[i] = KR::fromKit(normalisedOrX((v[(i + 1) % 3] - v[i]).cross(n)));
    }
    return true;
}

struct CornerFace
{
    pp::Vec3 normal;
    float edgeLength = 0.0f;
};

bool describeConvexCorner(EnvironmentProbeHit& result, const pp::ConvexMeshGeometry& convex, const pp::Transform& pose,
                          const pp::QueryHit& hit)
{
    result.m_type = EnvironmentProbeHit::kConvexCorner;
    const pp::ConvexMesh& mesh = *convex.mesh;
    const auto vertices = mesh.vertices();
    const auto polygons = mesh.polygons();
    const auto indices = mesh.indices();

    // Vertex to world: the mesh scale along its rotation's axes, then the pose.
    const Mat3 scaleRotation = Mat3::fromQuat(convex.scale.rotation);
    const Mat3 linear = Mat3::fromQuat(pose.q) * scaleRotation * Mat3::diagonal(convex.scale.scale) *
                        scaleRotation.transposed();
    const Mat3 inverse = linear.inverseOrSelf();
    const Mat3 normalToWorld = inverse.transposed();
    const pp::Vec3 localContact = inverse * (hit.position - pose.p);
    // Normals go back through the transpose of the inverse-transpose.
    const pp::Vec3 localNormal = normalisedOrX(linear.transposed() * hit.normal);

    // The kit names the hit polygon; when the hit carries none, the polygon
    // facing the hit normal best is the one the probe met.
    int32_t face = hit.faceIndex;
    if (face < 0 || uint32_t(face) >= polygons.size())
    {
        float best = -FLT_MAX;
        face = -1;
        for (uint32_t i = 0; i < polygons.size(); ++i)
        {
            const float d = polygons[i].normal.dot(localNormal);
            if (d > best)
            {
                best = d;
                face = int32_t(i);
            }
        }
    }
    const pp::HullPolygon* hitPolygon = face >= 0 ? &polygons[size_t(face)] : nullptr;
    if (!hitPolygon || hitPolygon->vertexCount == 0)
    {
        result.m_type = EnvironmentProbeHit::kNone;
        return false;
    }

    uint32_t corner = 0;
    float nearest = FLT_MAX;
    for (uint32_t k = 0; k < hitPolygon->vertexCount; ++k)
    {
        const uint32_t index = indices[hitPolygon->indexBase + k];
        const pp::Vec3 d = vertices[index] - localContact;
        if (d.dot(d) < nearest)
        {
            nearest = d.dot(d);
            corner = index;
        }
    }
    const pp::Vec3 cornerLocal = vertices[corner];

    CornerFace faces[3];
    uint32_t found = 0;
    for (const pp::HullPolygon& polygon : polygons)
    {
        for (uint32_t k = 0; k < polygon.vertexCount; ++k)
        {
            if (indices[polygon.indexBase + k] != corner)
                continue;
            const uint32_t next = indices[polygon.indexBase + (k + 1) % polygon.vertexCount];
            const CornerFace candidate{polygon.normal, (linear * (vertices[next] - cornerLocal)).length()};
            if (found < 3)
                faces[found++] = candidate;
            // A further face at the corner replaces face 0 when it faces the
            // hit normal better, so that face 0 stays the face the probe met.
            else if (candidate.normal.dot(localNormal) > faces[0].normal.dot(localNormal))
                faces[0] = candidate;
            break;
        }
    }
    if (faces[0].normal.dot(faces[1].normal.cross(faces[2].normal)) < 0.0f)
        std::swap(faces[1], faces[2]);

    result.m_a = KR::fromKit(pose.p + linear * cornerLocal);
    result.m_b = KR::fromKit(normalisedOrX(normalToWorld * faces[0].normal));
    result.m_c = KR::fromKit(normalisedOrX(normalToWorld * faces[1].normal));
    result.m_d = KR::fromKit(normalisedOrX(normalToWorld * faces[2].normal));
    result.m_e = QMP::Vector3(faces[0].edgeLength, faces[1].edgeLength, faces[2].edgeLength, 0.0f);
    return true;
}

bool isRegistered(const pp::Shape* shape)
{
    const GrabbableActorMap* map = getGrabbableActorSet();
    if (!map || !shape)
        return false;
    void* const* record = map->find(shape);
    return record && *record;
}

} // namespace

EnvironmentProbeHit::EnvironmentProbeHit(const QMP::Vector3& point, const QMP::Vector3& normal,
                                         const platform::physics::Shape* shape, uint32_t value)
    : m_a(point), m_b(normal), m_contactPoint(point), m_shape(shape), m_value(value), m_type(kContactPoint),
      m_tag(0xFFFFFFFFu)
{
}

platform::physics::Transform getShapeGlobalPose(const platform::physics::Shape& shape)
{
    const pp::Transform local = shape.localPose();
    const pp::RigidActor* actor = shape.actor();
    return actor ? actor->globalPose() * local : local;
}

bool probeEnvironment(EnvironmentProbeHit& result, const EnvironmentProbe& probe, KR::PhysicsScenePhysX3* scene,
                      uint8_t queryClient, uint32_t ignoreMask, uint32_t singleShapeMode, float lengthScale)
{
    // The corner search picks face 0 by how well each face at the corner
    // faces the hit, which needs no length tolerance.
    (void)lengthScale;
    result.m_tag = probe.m_tag;

    Pass passes[2];
    passes[0].origin = KR::toKit(probe.m_start);
    passes[1].origin = KR::toKit(probe.m_start + probe.m_segment0);
    const QMP::Vector3* segments[2] = {&probe.m_segment0, &probe.m_segment1};
    for (int i = 0; i < 2; ++i)
    {
        passes[i].length = segments[i]->magnitude();
        if (passes[i].length > 0.0f)
            passes[i].direction = KR::toKit(*segments[i]) * (1.0f / passes[i].length);
    }

    constexpr uint16_t kHitFlags = pp::HitFlag::Position | pp::HitFlag::Normal | pp::HitFlag::Distance |
                                   pp::HitFlag::InitialOverlap;
    const pp::SphereGeometry sphere{probe.m_radius};
    pp::QueryHit hit;
    hit.distance = -1.0f;
    bool found = false;
    const pp::Shape* hitShape = nullptr;
    pp::Geometry geometry;
    pp::Transform pose;

    if (singleShapeMode != 1)
    {
        if (!scene)
        {
            result.m_type = EnvironmentProbeHit::kNone;
            return false;
        }
        const pp::Scene& kitScene = scene->getPhysXScene();
        pp::QueryFilter filter;
        filter.flags = pp::QueryFlag::Static | pp::QueryFlag::PreFilter; // moving bodies are never probed
        SomatraPhysX3QueryFilterCallback callback;
        callback.m_nonBlockingMask = 0;
        callback.m_ignoreMask = ignoreMask;
        callback.m_ignoredID = 0xFFFFFFFFu;
        for (const Pass& pass : passes)
        {
            if (pass.length <= 0.0f)
                continue;
            pp::QueryHit sweepHit;
            if (!kitScene.sweepSingle(sphere, pp::Transform{pass.origin}, pass.direction, pass.length, kHitFlags,
                                      sweepHit, filter, &callback, queryClient))
                continue;
            if (!(sweepHit.flags & pp::HitFlag::InitialOverlap))
            {
                hit = sweepHit;
                found = true;
                break;
            }
            // Started inside something: the ray from the same origin finds
            // the surface the sweep cannot.
            pp::QueryHit rayHit;
            if (kitScene.raycastSingle(pass.origin, pass.direction, pass.length + probe.m_radius, kHitFlags, rayHit,
                                       filter, &callback, queryClient))
            {
                hit = rayHit;
                found = true;
                break;
            }
        }
        if (found && !hit.shape)
            found = false; // a hit must name its shape to be described
        if (found)
        {
            hitShape = hit.shape;
            geometry = hitShape->geometry();
            pose = getShapeGlobalPose(*hitShape);
        }
    }
    else
    {
        if (!isRegistered(probe.m_shape))
        {
            result.m_type = EnvironmentProbeHit::kNone;
            return false;
        }
        hitShape = probe.m_shape;
        geometry = hitShape->geometry();
        pose = getShapeGlobalPose(*hitShape);
        // Only shapes a sphere can be swept against one by one are probed
        // alone; a mesh shape is reported as nothing.
        if (std::holds_alternative<pp::TriangleMeshGeometry>(geometry))
        {
            result.m_type = EnvironmentProbeHit::kNone;
            return false;
        }
        for (const Pass& pass : passes)
        {
            if (pass.length <= 0.0f)
                continue;
            pp::QueryHit sweepHit;
            if (!pp::geometry::sweep(pass.direction, pass.length, sphere, pp::Transform{pass.origin}, geometry, pose,
                                     sweepHit, kHitFlags))
                continue;
            if (sweepHit.distance != 0.0f)
            {
                hit = sweepHit;
                found = true;
                break;
            }
            pp::QueryHit rayHit;
            if (pp::geometry::raycast(pass.origin, pass.direction, geometry, pose, pass.length + probe.m_radius,
                                      kHitFlags, rayHit))
            {
                hit = rayHit;
                found = true;
                break;
            }
        }
    }

    if (!found || hit.normal.dot(hit.normal) < 0.01f)
    {
        result.m_type = EnvironmentProbeHit::kNone;
        return false;
    }

    result.m_contactPoint = KR::fromKit(hit.position);
    result.m_shape = hitShape;
    result.m_value = 0;
    const Mat3 rotation = Mat3::fromQuat(pose.q);
    const pp::Vec3 xAxis{rotation.m[0][0], rotation.m[1][0], rotation.m[2][0]};
    if (const auto* box = std::get_if<pp::BoxGeometry>(&geometry))
    {
        result.m_type = EnvironmentProbeHit::kBox;
        result.m_a = KR::fromKit(xAxis);
        result.m_b = KR::fromKit({rotation.m[0][1], rotation.m[1][1], rotation.m[2][1]});
        result.m_c = KR::fromKit({rotation.m[0][2], rotation.m[1][2], rotation.m[2][2]});
        result.m_d = KR::fromKit(pose.p);
        result.m_e = KR::fromKit(box->halfExtents);
    }
    else if (const auto* capsule = std::get_if<pp::CapsuleGeometry>(&geometry))
    {
        result.m_type = EnvironmentProbeHit::kCapsule;
        result.m_a = KR::fromKit(pose.p - xAxis * capsule->halfHeight);
        result.m_b = KR::fromKit(pose.p + xAxis * capsule->halfHeight);
        result.m_c.x = 2.0f * capsule->halfHeight;
        result.m_radius = capsule->radius;
    }
    else if (const auto* mesh = std::get_if<pp::TriangleMeshGeometry>(&geometry))
        return describeTriangle(result, *mesh, pose, hit.faceIndex);
    else if (const auto* ball = std::get_if<pp::SphereGeometry>(&geometry))
    {
        result.m_type = EnvironmentProbeHit::kSphere;
        result.m_a = KR::fromKit(pose.p);
        result.m_radius = ball->radius;
    }
    else if (const auto* convex = std::get_if<pp::ConvexMeshGeometry>(&geometry))
    {
        if (!convex->mesh)
        {
            result.m_type = EnvironmentProbeHit::kNone;
            return false;
        }
        return describeConvexCorner(result, *convex, pose, hit);
    }
    return true;
}

} // namespace SR
