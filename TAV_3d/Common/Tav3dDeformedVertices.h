#pragma once

// An instance's deformed copy of one mesh's positions and normals: a ring
// of one to three vertex buffers laid out as the mesh's instance layout
// draws them from stream 0 (position, then the normal). Each frame's
// deformation writes the next buffer of the ring while the GPU may still
// read the one before. Made by Tav3dMaterial::Create when the instance is
// created, destroyed with the instance.

#include <cstdint>
#include <vector>

class Tav3dMesh;
class Tav3dVertices;
class TavMemoryId;
struct Tav3dDeformedVertex;

struct Tav3dDeformedVertices {
    enum : int32_t { kSingle = 0, kDouble = 1, kTriple = 2 };

    int32_t kind = kSingle;
    int32_t bufferCount = 1;
    int32_t current = 0;
    int32_t previous = 0;
    Tav3dVertices* buffers[3] = {};
    // The deformation's output before it is written to the buffer (sized
    // once, so a frame allocates nothing).
    std::vector<Tav3dDeformedVertex> scratch;

    Tav3dVertices* Current() const { return buffers[current]; }
    Tav3dVertices* Previous() const { return buffers[previous]; }
    // previous = current; current = the next buffer of the ring.
    void Advance();
};

class Tav3dMaterial {
public:
    // Vertex-set flags: bit 0 double buffered, else bit 1 triple buffered,
    // else one buffer; bit 2 dynamic buffers. The buffers start as the
    // mesh's undeformed positions and normals. Null when the mesh has no
    // instance layout (no device resources) or no vertices.
    static Tav3dDeformedVertices* Create(const Tav3dMesh& mesh, int32_t flags, TavMemoryId* memoryId);
    // Releases every buffer; null is ignored.
    static void Destroy(Tav3dDeformedVertices* set);
};
