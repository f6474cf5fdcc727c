#pragma once

// The navigation mesh's input geometry: the triangle soup with its chunk
// tree, the bounds of all vertices and the off-mesh connections (the steps
// a character can walk between walkable surfaces that do not touch).
//
// Every changing operation returns 1 on success and 0 on failure and ends by
// recomputing the bounds and rebuilding the chunk tree (256 triangles a
// chunk). Errors go to the build context's log when one is given.

#include "ChunkyTriMesh.h"
#include "NavInputMesh.h"

#include <cstdint>

class rcContext;
class Tav3dInstance;
class Tav3dMesh;
struct Tav3dSubInstance;

namespace platform::physics {
class Scene;
}

class InputGeom {
public:
    static constexpr int32_t kMaxOffMeshConnections = 256;
    // What every step connection is: both ways, area 1, flags 6, user ids
    // from 1000 + its index.
    static constexpr uint8_t kStepDirection = 1;
    static constexpr uint8_t kStepArea = 1;
    static constexpr uint16_t kStepFlags = 6;
    static constexpr uint32_t kStepUserIdBase = 1000;

    // Replaces the soup with the mesh's triangles (its own space) and drops
    // the off-mesh connections.
    int32_t loadMesh(rcContext* context, const Tav3dMesh* mesh);
    // Appends the other geometry's soup moved by `offset`; `range`
    // (optional) records what was appended. Its off-mesh connections are not
    // taken over.
    int32_t merge(const InputGeom& other, const float offset[3], NavMeshRange* range);
    // Takes out a range recorded by merge; 0 when it is not inside the soup.
    int32_t remove(const NavMeshRange& range);
    // Replaces the soup with one box of full extents `size` around the
    // matrix's origin (rows, translation in the fourth).
    int32_t createFromBoundingBox(const float matrix[4][4], const float size[3]);
    // Adds the step connections of a node whose name begins with "STEPS":
    // its children are markers, ordered by the number after the first seven
    // characters of their names; each marker is dropped onto what the
    // physics ray (from 0.5 above it, 10 down) hits, 0.05 above it, and
    // keeps its own height when the ray hits nothing or there is no scene.
    // Consecutive markers are joined both ways with `radius`. Other nodes
    // add nothing (1).
    int32_t loadSteps(rcContext* context, Tav3dInstance* instance, const Tav3dSubInstance* node, float radius,
                      const platform::physics::Scene* scene);
    // Appends one connection; false when 256 exist.
    bool addOffMeshConnection(const float start[3], const float end[3], float radius, uint8_t direction,
                              uint8_t area, uint16_t flags);
    void deleteOffMeshConnection(int32_t index);

    const NavInputMesh& getMesh() const { return m_mesh; }
    const ChunkyTriMesh& getChunkyMesh() const { return m_chunky; }
    bool hasMesh() const { return m_mesh.GetTriangleCount() > 0; }
    const float* getBoundsMin() const { return m_boundsMin; }
    const float* getBoundsMax() const { return m_boundsMax; }

    int32_t getOffMeshConnectionCount() const { return m_offMeshCount; }
    const float* getOffMeshConnectionVerts() const { return m_offMeshVerts; }
    const float* getOffMeshConnectionRads() const { return m_offMeshRadii; }
    const uint8_t* getOffMeshConnectionDirs() const { return m_offMeshDirections; }
    const uint8_t* getOffMeshConnectionAreas() const { return m_offMeshAreas; }
    const uint16_t* getOffMeshConnectionFlags() const { return m_offMeshFlags; }
    const uint32_t* getOffMeshConnectionId() const { return m_offMeshIds; }

private:
    int32_t Finish(rcContext* context);

    NavInputMesh m_mesh;
    ChunkyTriMesh m_chunky;
    float m_boundsMin[3] = {};
    float m_boundsMax[3] = {};
    float m_offMeshVerts[kMaxOffMeshConnections * 6] = {};
    float m_offMeshRadii[kMaxOffMeshConnections] = {};
    uint8_t m_offMeshDirections[kMaxOffMeshConnections] = {};
    uint8_t m_offMeshAreas[kMaxOffMeshConnections] = {};
    uint16_t m_offMeshFlags[kMaxOffMeshConnections] = {};
    uint32_t m_offMeshIds[kMaxOffMeshConnections] = {};
    int32_t m_offMeshCount = 0;
};
