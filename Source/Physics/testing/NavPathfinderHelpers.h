#pragma once

// The path finder's side of a navigation build, as the path finder will
// hold it: its tile-cache allocator, compressor and mesh process, and a
// courtyard-style build from a level model's "NAVIGATION" and
// "CONNECTIONS" scenes. Tests and benchmarks use these until the path
// finder itself calls the builder.

#include "InputGeom.h"
#include "NavMeshGenerator.h"
#include "NavTileCacheHelpers.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Tav3dDatabase;

namespace platform::physics {
class Scene;
}

namespace navtest {

// The builder's own scratch buffer and mesh process, as the path finder
// uses them.
using navbuild::LinearAllocator;
using navbuild::MeshProcess;

// A build context whose log keeps every message.
class RecordingContext final : public rcContext {
public:
    RecordingContext() : rcContext(true) {}
    std::vector<std::string> messages;

protected:
    void doLog(const rcLogCategory category, const char* message, const int length) override;
};

// One whole navigation: geometry, helpers, tile cache, mesh and query.
struct Navigation {
    Navigation();
    ~Navigation();
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    InputGeom geometry;
    NavBuildSettings settings;
    LinearAllocator allocator{1 << 20};
    NavCopyCompressor compressor;
    MeshProcess meshProcess;
    dtTileCache* tileCache = nullptr;
    dtNavMesh* navMesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    RecordingContext context;

    NavTileCacheHelpers Helpers() { return {&allocator, &compressor, &meshProcess}; }
    int32_t Build(std::span<const NavObstacleBox> obstacles = {});
};

// Merges every child of the model's "NAVIGATION" scene at its position into
// the geometry and adds the step connections of every child of
// "CONNECTIONS" (radius: the settings' agent radius; markers dropped onto
// `scene` when given). False, with the reason, when a scene is missing.
bool LoadLevelGeometry(Tav3dDatabase& model, Navigation& navigation, const platform::physics::Scene* scene,
                       std::string* error);

// A straight path query between two points: the number of polygons of the
// path found (0: none), and whether it reaches the end polygon.
struct PathResult {
    int32_t polygons = 0;
    bool complete = false;
    bool usesOffMeshConnection = false;
};
PathResult FindPath(const Navigation& navigation, const float start[3], const float end[3]);

// The navigation mesh's polygon under a point (within 0.1 m across and
// `height` up or down), or 0.
dtPolyRef PolyAt(const Navigation& navigation, const float point[3], float height = 0.5f);

} // namespace navtest
