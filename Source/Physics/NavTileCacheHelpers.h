#pragma once

// Tile-cache helpers for whoever builds the level's navigation: a fixed
// scratch buffer for tile builds, and the mesh process that turns build
// areas into the game's polygon flags and hands the builds the off-mesh
// connections.

#include "NavMeshGenerator.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class InputGeom;

namespace navbuild {

// Hands out the next bytes of one buffer (16-byte aligned), none when full;
// freeing does nothing; a reset empties it and keeps the highest use.
class LinearAllocator final : public dtTileCacheAlloc {
public:
    explicit LinearAllocator(size_t capacity);
    void reset() override;
    void* alloc(const size_t size) override;
    void free(void*) override {}
    size_t HighWaterMark() const { return m_high; }

private:
    std::unique_ptr<unsigned char[]> m_buffer;
    size_t m_capacity = 0;
    size_t m_top = 0;
    size_t m_high = 0;
};

// Area 1 (steps) gets flags 2; areas 0, 10, 11 and 63 become area 0 with
// flags 1; other areas keep their flags.
class MeshProcess final : public NavMeshProcess {
public:
    void SetInputGeometry(const InputGeom* geometry) override { m_geometry = geometry; }
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override;

private:
    const InputGeom* m_geometry = nullptr;
};

} // namespace navbuild
