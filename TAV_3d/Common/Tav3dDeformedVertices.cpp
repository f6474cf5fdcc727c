/*
 * Makes, fills and frees an instance's ring of vertex buffers; Create seeds them all with the
 * undeformed mesh, so any of them can be drawn before the first deformation.
 */
#include "Tav3dDeformedVertices.h"

#include "Tav3dDatabase.h"
#include "Tav3dVertices.h"

#include "TavVertexBuffer.h"

namespace {

enum : int32_t { kPosition = 0, kNormal = 8 };

} // namespace

void Tav3dDeformedVertices::Advance()
{
    // With three buffers current runs 0, 1, 2, 0. With one, previous equals current after the
    // step, so both name the buffer being written.
    previous = current;
    current = (current + 1) % bufferCount;
}

Tav3dDeformedVertices* Tav3dMaterial::Create(const Tav3dMesh& mesh, int32_t flags, TavMemoryId* memoryId)
{
    if (!mesh.instanceLayout || mesh.vertexCount <= 0 ||
        mesh.vertices.size() < static_cast<size_t>(mesh.vertexCount))
        return nullptr;
    auto* set = new Tav3dDeformedVertices();
    // Bit 0 wins over bit 1, so flags 3 gives two buffers.
    if (flags & 1) {
        set->kind = Tav3dDeformedVertices::kDouble;
        set->bufferCount = 2;
    } else if (flags & 2) {
        set->kind = Tav3dDeformedVertices::kTriple;
        set->bufferCount = 3;
    }
    const uint32_t bufferFlags = (flags & 4) ? TavVertexBuffer::kDynamic : 0;
    // Sized here for the whole mesh so that a frame's deformation need not allocate.
    set->scratch.resize(static_cast<size_t>(mesh.vertexCount));
    for (int32_t b = 0; b < set->bufferCount; ++b) {
        Tav3dVertices* vertices = Tav3dVertices::Create();
        // The instance layout's stream 0: position, then the normal.
        vertices->AddElement(0, kPosition);
        vertices->AddElement(0, kNormal);
        vertices->CreateBuffer(memoryId, 0, mesh.vertexCount, bufferFlags);
        set->buffers[b] = vertices;
        // A buffer that cannot be locked stays in the ring with its contents unwritten.
        if (!vertices->Lock(1))
            continue;
        for (int32_t n = 0; n < mesh.vertexCount; ++n) {
            const Tav3dMeshVertex& v = mesh.vertices[static_cast<size_t>(n)];
            vertices->WriteElement(n, kPosition, 0, 3, v.position);
            vertices->WriteElement(n, kNormal, 0, 3, v.normal);
        }
        vertices->Unlock();
    }
    return set;
}

void Tav3dMaterial::Destroy(Tav3dDeformedVertices* set)
{
    if (!set)
        return;
    for (Tav3dVertices*& vertices : set->buffers) {
        Tav3dVertices::Destroy(vertices);
        vertices = nullptr;
    }
    delete set;
}
