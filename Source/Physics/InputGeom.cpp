/*
 * Holds the input for a navigation build: a triangle mesh, its bounds, a chunk tree over it and a
 * list of off-mesh connections. Each operation that changes the mesh goes through Finish, which
 * brings the bounds and the tree back in line with it. Off-mesh connections live in parallel
 * arrays that share one index and one count. loadSteps fills them from numbered markers, after
 * dropping each marker onto the level.
 */
#include "InputGeom.h"

#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"

#include "platform/physics/Queries.h"
#include "platform/physics/Scene.h"

#include <Recast.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pp = platform::physics;

namespace {

// A marker's index: the digits after the first seven characters of its
// name ("STEPMRK2" is 2); -1 when there are none.
int32_t MarkerIndex(const char* name)
{
    if (!name || std::strlen(name) <= 7)
        return -1;
    const char* digits = name + 7;
    int32_t value = 0;
    for (const char* c = digits; *c; ++c) {
        // The size test comes before the multiplication, so a long run of digits is refused before
        // it can overflow an int32_t. For "STEPMRK12" the value goes 0, 1, 12, and any character
        // that is not a digit makes the whole name invalid.
        if (*c < '0' || *c > '9' || value > 100000)
            return -1;
        value = value * 10 + (*c - '0');
    }
    return value;
}

} // namespace

// Must run after every change to the mesh, since the bounds and the chunk tree are derived from
// it. Answers 1 on success and 0 when the tree cannot be built. The context is used only for
// logging and may be null.
int32_t InputGeom::Finish(rcContext* context)
{
    const NavInputMesh& mesh = m_mesh;
    // rcCalcBounds starts from the first vertex, so an empty mesh needs its own branch and gets
    // zero bounds. It still succeeds, because the chunk tree accepts zero triangles.
    if (mesh.GetVertexCount() > 0) {
        rcCalcBounds(mesh.GetVertices(), mesh.GetVertexCount(), m_boundsMin, m_boundsMax);
    } else {
        std::fill(m_boundsMin, m_boundsMin + 3, 0.0f);
        std::fill(m_boundsMax, m_boundsMax + 3, 0.0f);
    }
    if (!m_chunky.Create(mesh.GetVertices(), mesh.GetVertexCount(), mesh.GetTriangles(), mesh.GetTriangleCount(),
                         ChunkyTriMesh::kTrianglesPerChunk)) {
        if (context)
            context->log(RC_LOG_ERROR, "buildTiledNavigation: Failed to build chunky mesh.");
        return 0;
    }
    return 1;
}

int32_t InputGeom::loadMesh(rcContext* context, const Tav3dMesh* mesh)
{
    if (!mesh) {
        if (context)
            context->log(RC_LOG_ERROR, "loadMesh: Out of memory 'm_mesh'.");
        return 0;
    }
    if (!m_mesh.LoadFromTavMesh(*mesh)) {
        if (context)
            context->log(RC_LOG_ERROR, "buildTiledNavigation: Could not load from TavMesh");
        return 0;
    }
    // Connections made for the earlier mesh are dropped by resetting the count alone; their array
    // entries are overwritten as new ones arrive. This happens only once the new mesh has loaded.
    m_offMeshCount = 0;
    return Finish(context);
}

// Takes over only the other mesh's geometry, not its off-mesh connections. Passing no context
// means that a failure shows in the return value alone.
int32_t InputGeom::merge(const InputGeom& other, const float offset[3], NavMeshRange* range)
{
    m_mesh.Append(other.m_mesh, offset, range);
    return Finish(nullptr);
}

// When the mesh refuses the range, the bounds and the tree are not rebuilt.
int32_t InputGeom::remove(const NavMeshRange& range)
{
    if (!m_mesh.RemoveRange(range))
        return 0;
    return Finish(nullptr);
}

int32_t InputGeom::createFromBoundingBox(const float matrix[4][4], const float size[3])
{
    m_mesh.Clear();
    m_mesh.AddBox(matrix, size);
    return Finish(nullptr);
}

bool InputGeom::addOffMeshConnection(const float start[3], const float end[3], float radius, uint8_t direction,
                                     uint8_t area, uint16_t flags)
{
    if (m_offMeshCount >= kMaxOffMeshConnections)
        return false;
    const int32_t i = m_offMeshCount++;
    // Each connection takes six floats, start then end: connection 2 has its start at 12 to 14 and
    // its end at 15 to 17.
    std::copy(start, start + 3, &m_offMeshVerts[6 * i]);
    std::copy(end, end + 3, &m_offMeshVerts[6 * i + 3]);
    m_offMeshRadii[i] = radius;
    m_offMeshDirections[i] = direction;
    m_offMeshAreas[i] = area;
    m_offMeshFlags[i] = flags;
    m_offMeshIds[i] = kStepUserIdBase + static_cast<uint32_t>(i);
    return true;
}

// Fills the gap with the last connection instead of shifting the rest, so order is not kept and an
// index held for the last one goes stale. Deleting 1 of 4 moves entry 3 into slot 1 and leaves a
// count of 3. Every parallel array has to be moved together.
void InputGeom::deleteOffMeshConnection(int32_t index)
{
    if (index < 0 || index >= m_offMeshCount)
        return;
    const int32_t last = --m_offMeshCount;
    std::copy(&m_offMeshVerts[6 * last], &m_offMeshVerts[6 * last + 6], &m_offMeshVerts[6 * index]);
    m_offMeshRadii[index] = m_offMeshRadii[last];
    m_offMeshDirections[index] = m_offMeshDirections[last];
    m_offMeshAreas[index] = m_offMeshAreas[last];
    m_offMeshFlags[index] = m_offMeshFlags[last];
    m_offMeshIds[index] = m_offMeshIds[last];
}

// Answers 1 on every path, including for a node that is not a step group, so the result does not
// tell whether anything was linked.
int32_t InputGeom::loadSteps(rcContext* context, Tav3dInstance* instance, const Tav3dSubInstance* node,
                             float radius, const pp::Scene* scene)
{
    if (!node || !node->scene || std::strncmp(node->scene->GetName(), "STEPS", 5) != 0)
        return 1;
    // The markers' world matrices are read below, so they are brought up to date first.
    if (instance)
        instance->UpdateSubInstanceTransforms();
    const size_t childCount = node->scene->children.size();
    // Slots follow the number in the marker's name, not the order of the children, so markers
    // listed as 2, 0, 1 still link 0 to 1 and 1 to 2. If two markers share a number, the later
    // child wins.
    std::vector<float> points(childCount * 3, 0.0f);
    std::vector<uint8_t> present(childCount, 0);
    for (size_t c = 0; c < childCount; ++c) {
        const Tav3dSubInstance& child = node->children[c];
        const char* name = child.scene ? child.scene->GetName() : "";
        const int32_t index = MarkerIndex(name);
        if (index < 0 || static_cast<size_t>(index) >= childCount) {
            if (context)
                context->log(RC_LOG_WARNING, "loadSteps: marker '%s' has no index below %d; left out.", name,
                             static_cast<int>(childCount));
            continue;
        }
        float* p = &points[3 * static_cast<size_t>(index)];
        const float* at = child.worldMatrix.rows[3];
        std::copy(at, at + 3, p);
        pp::QueryHit hit;
        // The ray starts half a metre above the marker, so one sunk slightly into the floor still
        // finds it, and reaches 9.5 below it. A marker at y = 2.0 over ground at 1.8 ends at 1.85.
        // Without a scene or a hit it keeps its own height.
        if (scene && scene->raycastSingle(pp::Vec3{p[0], p[1] + 0.5f, p[2]}, pp::Vec3{0.0f, -1.0f, 0.0f}, 10.0f,
                                          pp::HitFlag::Position, hit))
            p[1] = hit.position.y + 0.05f;
        present[static_cast<size_t>(index)] = 1;
    }
    // Written as i + 1 < childCount because childCount - 1 would wrap round for a group with no
    // children. A missing number breaks the chain: with 0, 1 and 3 present, only 0 and 1 are
    // linked.
    for (size_t i = 0; i + 1 < childCount; ++i) {
        if (!present[i] || !present[i + 1])
            continue;
        const float* a = &points[3 * i];
        const float* b = &points[3 * (i + 1)];
        // Both directions are stored, each as its own connection, so that a
        // path can start at either end.
        if (!addOffMeshConnection(a, b, radius, kStepDirection, kStepArea, kStepFlags))
            break;
        // A refusal means the table is full, so the remaining pairs are not tried; connections
        // already stored stay.
        if (!addOffMeshConnection(b, a, radius, kStepDirection, kStepArea, kStepFlags))
            break;
    }
    return 1;
}
