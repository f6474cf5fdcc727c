// A mesh's blend targets after loading: their boxes, their compaction to
// the blocks of 16 vertices they move, and the mesh box they widen.

#include "Tav3dDatabase.h"

#include <algorithm>
#include <cstring>

// Derives a blend target's centre and half extent from its box, packs its deltas, and estimates a
// mesh's box under the current weights. Compact changes how deltas are indexed: storedBlock then
// gives each block's place in the packed array, or -1 for a block that does not move.
// GetBlendedBounds reads only boxes and weights, so packing does not affect it.
void Tav3dMeshBlendTarget::ComputeCentre()
{
    for (int i = 0; i < 4; ++i) {
        centre[i] = (boundsMin[i] + boundsMax[i]) * 0.5f;
        halfExtent[i] = boundsMax[i] - centre[i];
    }
}

void Tav3dMeshBlendTarget::Compact(int32_t vertexCount)
{
    const int32_t blocks = (vertexCount + kBlockSize - 1) / kBlockSize;
    if (compacted || vertexCount <= 0 || static_cast<int32_t>(blockCounters.size()) != blocks ||
        deltas.size() != static_cast<size_t>(vertexCount) * 6)
        return;
    int32_t moved = 0;
    for (uint16_t count : blockCounters)
        moved += count != 0;
    if (moved == blocks)
        return;
    // With 40 vertices and counters 5, 0, 3, two of three blocks are kept in 192 floats and
    // storedBlock becomes 0, -1, 1. The minimum of one keeps the array non-empty when nothing
    // moves.
    std::vector<float> kept(static_cast<size_t>(std::max(moved * kBlockSize, 1)) * 6, 0.0f);
    storedBlock.assign(static_cast<size_t>(blocks), -1);
    int32_t next = 0;
    for (int32_t b = 0; b < blocks; ++b) {
        if (blockCounters[static_cast<size_t>(b)] == 0)
            continue;
        // The last block may be short: 40 vertices leave 8 in it, and the rest of its slot stays
        // zero.
        const int32_t inBlock = b == blocks - 1 ? vertexCount - (blocks - 1) * kBlockSize : kBlockSize;
        std::memcpy(&kept[static_cast<size_t>(next) * kBlockSize * 6],
                    &deltas[static_cast<size_t>(b) * kBlockSize * 6], sizeof(float) * 6 * static_cast<size_t>(inBlock));
        storedBlock[static_cast<size_t>(b)] = next++;
    }
    deltas.swap(kept);
    compacted = 1;
}

void Tav3dMesh::GetBlendedBounds(Tav3dBox* outBox) const
{
    for (int i = 0; i < 4; ++i) {
        outBox->min[i] = boundsMin[i];
        outBox->max[i] = boundsMax[i];
    }
    for (const Tav3dMeshBlendTarget& target : blendTargets) {
        if (!(target.weight > 0.0f))
            continue;
        for (int i = 0; i < 3; ++i) {
            // Offsets are taken from the unblended box: mesh minimum 0, target minimum -2 and
            // weight 0.5 give -1.
            outBox->min[i] += (target.boundsMin[i] - boundsMin[i]) * target.weight;
            outBox->max[i] += (target.boundsMax[i] - boundsMax[i]) * target.weight;
        }
    }
    for (int i = 0; i < 4; ++i) {
        outBox->centre[i] = (outBox->min[i] + outBox->max[i]) * 0.5f;
        outBox->halfExtent[i] = outBox->max[i] - outBox->centre[i];
    }
}
