/*
 * Loads level geometry, builds a navigation mesh from it and answers path and polygon questions
 * about it. LoadLevelGeometry fills a Navigation's geometry, Build turns that into the tile cache
 * and mesh, and FindPath and PolyAt then ask its query. Build has to come before the questions,
 * since the mesh pointer is null until then.
 */
#include "NavPathfinderHelpers.h"

#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"

#include <DetourNavMeshBuilder.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace navtest {

void RecordingContext::doLog(const rcLogCategory, const char* message, const int length)
{
    // A negative length would turn into a huge size in the cast, so it counts as 0.
    messages.emplace_back(message, static_cast<size_t>(std::max(length, 0)));
}

Navigation::Navigation() : query(dtAllocNavMeshQuery()) {}

Navigation::~Navigation()
{
    // The query refers to the mesh, so it goes first. Detour's free functions accept null, so a
    // navigation that was never built can be destroyed too.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(navMesh);
    dtFreeTileCache(tileCache);
}

int32_t Navigation::Build(std::span<const NavObstacleBox> obstacles)
{
    return NavMeshGenerator::buildTiledNavigation(geometry, settings, &tileCache, &navMesh, *query, Helpers(),
                                                  obstacles, &context);
}

bool LoadLevelGeometry(Tav3dDatabase& model, Navigation& navigation, const platform::physics::Scene* scene,
                       std::string* error)
{
    Tav3dScene* walkable = model.FindScene("NAVIGATION");
    Tav3dScene* connections = model.FindScene("CONNECTIONS");
    if (!walkable || !connections) {
        if (error)
            *error = "the model has no NAVIGATION or no CONNECTIONS scene";
        return false;
    }
    Tav3dInstance instance(nullptr, walkable, 0);
    // The children's world matrices read below are brought up to date here.
    instance.UpdateSubInstanceTransforms();
    for (size_t c = 0; c < walkable->children.size(); ++c) {
        const Tav3dSubInstance& child = instance.children[c];
        InputGeom piece;
        // A fresh piece is loaded for each child. When one fails, the children merged before it
        // stay in the geometry.
        if (!child.scene || !piece.loadMesh(&navigation.context, child.scene->mesh)) {
            if (error)
                *error = "a NAVIGATION child has no mesh";
            return false;
        }
        // Only the translation row of the child's matrix is passed on.
        navigation.geometry.merge(piece, child.worldMatrix.rows[3], nullptr);
    }
    Tav3dInstance steps(nullptr, connections, 0);
    steps.UpdateSubInstanceTransforms();
    for (size_t c = 0; c < connections->children.size(); ++c)
        navigation.geometry.loadSteps(&navigation.context, &steps, &steps.children[c],
                                      navigation.settings.agentRadius, scene);
    return true;
}

PathResult FindPath(const Navigation& navigation, const float start[3], const float end[3])
{
    PathResult result;
    dtQueryFilter filter;
    filter.setIncludeFlags(0xffff);
    filter.setExcludeFlags(0);
    // These are half sizes: the search box is 1 m across and 2 m high.
    const float extents[3] = {0.5f, 1.0f, 0.5f};
    dtPolyRef startRef = 0;
    dtPolyRef endRef = 0;
    float startPoint[3];
    float endPoint[3];
    navigation.query->findNearestPoly(start, extents, &filter, &startRef, startPoint);
    navigation.query->findNearestPoly(end, extents, &filter, &endRef, endPoint);
    // The references are tested because the search can succeed without finding a polygon, leaving
    // 0.
    if (!startRef || !endRef)
        return result;
    dtPolyRef path[256];
    int count = 0;
    if (dtStatusFailed(navigation.query->findPath(startRef, endRef, startPoint, endPoint, &filter, path, &count, 256)))
        return result;
    result.polygons = count;
    // Detour also reports success for a partial path, one that ends at the closest polygon it
    // reached or fills all 256 entries. Only the last polygon tells whether the end was reached.
    result.complete = count > 0 && path[count - 1] == endRef;
    for (int i = 0; i < count; ++i) {
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        if (dtStatusSucceed(navigation.navMesh->getTileAndPolyByRef(path[i], &tile, &poly)) &&
            poly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION)
            result.usesOffMeshConnection = true;
    }
    return result;
}

dtPolyRef PolyAt(const Navigation& navigation, const float point[3], float height)
{
    dtQueryFilter filter;
    // The box reaches 0.1 m sideways, so a polygon 0.05 m away is found here but turned down by
    // the check below. The height difference is limited by this box alone.
    const float extents[3] = {0.1f, height, 0.1f};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(navigation.query->findNearestPoly(point, extents, &filter, &ref, nearest)) || !ref)
        return 0;
    // Only a polygon that holds the point counts, not one merely near it.
    if (std::fabs(nearest[0] - point[0]) > 1e-3f || std::fabs(nearest[2] - point[2]) > 1e-3f)
        return 0;
    return ref;
}

} // namespace navtest
