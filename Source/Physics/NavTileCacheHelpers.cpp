/*
 * Serves scratch memory for tile builds from one buffer that a reset empties in one step, and
 * finishes each tile's polygons by mapping areas to flags and attaching the geometry's off-mesh
 * connections.
 */
#include "NavTileCacheHelpers.h"

#include "InputGeom.h"

#include <DetourNavMeshBuilder.h>

#include <algorithm>

namespace navbuild {

LinearAllocator::LinearAllocator(size_t capacity) : m_buffer(new unsigned char[capacity]), m_capacity(capacity) {}

void LinearAllocator::reset()
{
    m_high = std::max(m_high, m_top);
    m_top = 0;
}

void* LinearAllocator::alloc(const size_t size)
{
    // Rounds up to a multiple of 16, so 20 bytes take 32. A size so large that the rounding wraps
    // comes out smaller than asked and is refused.
    const size_t aligned = (size + 15) & ~size_t{15};
    if (aligned < size || m_top + aligned > m_capacity)
        return nullptr;
    void* block = m_buffer.get() + m_top;
    m_top += aligned;
    m_high = std::max(m_high, m_top);
    return block;
}

void MeshProcess::process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags)
{
    for (int i = 0; i < params->polyCount; ++i) {
        if (polyAreas[i] == 1) {
            polyFlags[i] = 2;
        } else if (polyAreas[i] == 0 || polyAreas[i] == 10 || polyAreas[i] == 11 || polyAreas[i] == 63) {
            polyAreas[i] = 0;
            polyFlags[i] = 1;
        }
    }
    // The params receive pointers into the geometry's own arrays, so the geometry must stay alive
    // until the tile is built.
    if (m_geometry) {
        params->offMeshConVerts = m_geometry->getOffMeshConnectionVerts();
        params->offMeshConRad = m_geometry->getOffMeshConnectionRads();
        params->offMeshConDir = m_geometry->getOffMeshConnectionDirs();
        params->offMeshConAreas = m_geometry->getOffMeshConnectionAreas();
        params->offMeshConFlags = m_geometry->getOffMeshConnectionFlags();
        params->offMeshConUserID = m_geometry->getOffMeshConnectionId();
        params->offMeshConCount = m_geometry->getOffMeshConnectionCount();
    }
}

} // namespace navbuild
