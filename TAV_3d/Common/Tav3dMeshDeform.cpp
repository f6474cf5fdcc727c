// Per-instance vertex deformation on the processor: blend-target deltas and
// skinning of up to four bones per vertex, in blocks of 16 vertices so that
// blocks no active target touches, and hidden blocks, cost nothing.

#include "Tav3dDatabase.h"
#include "Tav3dDeformedVertices.h"
#include "Tav3dVertices.h"
#include "Tav3dMaterialRenderer.h"

#include <cmath>
#include <cstring>

namespace {

// Blends and skins a mesh's vertices into a scratch array, then copies them to the current vertex
// set of an instance's ring. UpdateDeformedVertices advances the ring, fetches the bone palette
// and calls DeformVertices before it locks the device buffer. DeformVertices applies the blend
// deltas first and the bones second, so the deltas are in the mesh's unskinned space. Blocks it
// skips keep whatever the scratch array held before.
constexpr int32_t kBlock = 16;

int8_t ToByte(float v)
{
    // Written as a negated comparison so that NaN lands here too and becomes 0. Both limits are
    // tested before the cast because converting an out-of-range float to an integer is undefined.
    if (!(v > -128.0f))
        return v != v ? 0 : -128;
    if (v > 127.0f)
        return 127;
    return static_cast<int8_t>(static_cast<int32_t>(v));
}

// p x M (w = 1) and n x R, accumulated with weight w.
inline void Accumulate(const float* m, float w, const float p[3], const float n[3], float outP[3], float outN[3])
{
    for (int j = 0; j < 3; ++j) {
        // Row vectors: the translation sits in m[12] to m[14], and normals leave it out.
        outP[j] += w * (p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j]);
        outN[j] += w * (n[0] * m[j] + n[1] * m[4 + j] + n[2] * m[8 + j]);
    }
}

} // namespace

// The out array needs room for vertexCount entries, and bones holds 16 floats per palette entry.
// Null bones turn skinning off instead of failing.
void Tav3dMesh::DeformVertices(const float* bones, int32_t flags, Tav3dDeformedVertex* out)
{
    if (blendTargets.empty())
        flags &= ~kDeformBlend;
    if (!skinned || !bones)
        flags &= ~kDeformSkin;
    int32_t activeTargets = 0;
    if (flags & kDeformBlend) {
        activeTargets = SortBlendTargets();
        // SortBlendTargets puts the heaviest first, so the cap drops the lightest targets.
        if (activeTargets > kMaxCpuBlendTargets)
            activeTargets = kMaxCpuBlendTargets;
    }
    const int32_t blocks = (vertexCount + kBlock - 1) / kBlock;
    for (int32_t b = 0; b < blocks; ++b) {
        const int32_t first = b * kBlock;
        // 40 vertices give the ranges 0-15, 16-31 and 32-39.
        const int32_t last = first + kBlock < vertexCount ? first + kBlock : vertexCount;
        if (flags & kDeformVisibleOnly) {
            bool visible = false;
            for (const Tav3dMeshMaterial& m : materials) {
                const bool shown = !m.rendererInstance || m.rendererInstance->enabled;
                // Half-open ranges overlap: a material with first vertex 10 and count 10 keeps
                // both block 0 and block 1.
                if (shown && m.vertexCount > 0 && m.firstVertex < last && m.firstVertex + m.vertexCount > first)
                    visible = true;
            }
            if (!visible)
                continue;
        }
        // A block beyond the end of the influence list counts as unskinned.
        const int32_t influences =
            (flags & kDeformSkin) && static_cast<size_t>(b) < skinBlockInfluences.size() ? skinBlockInfluences[b] : 0;
        for (int32_t v = first; v < last; ++v) {
            const Tav3dMeshVertex& in = vertices[static_cast<size_t>(v)];
            float p[3] = {in.position[0], in.position[1], in.position[2]};
            // Normals are worked on at byte scale, so the normal deltas below take the same factor
            // of 127.
            float n[3] = {in.normal[0] * 127.0f, in.normal[1] * 127.0f, in.normal[2] * 127.0f};
            for (int32_t t = 0; t < activeTargets; ++t) {
                const Tav3dMeshBlendTarget& target = blendTargets[static_cast<size_t>(blendTargetOrder[t])];
                if (static_cast<size_t>(b) < target.blockCounters.size() && target.blockCounters[b] == 0)
                    continue;
                const float* d = target.VertexDeltas(v);
                if (!d)
                    continue;
                for (int j = 0; j < 3; ++j) {
                    p[j] += target.weight * d[j];
                    n[j] += target.weight * d[3 + j] * 127.0f;
                }
            }
            Tav3dDeformedVertex& o = out[v];
            if (influences > 0) {
                const int32_t k = influences > 4 ? 4 : influences;
                float sum = 0.0f;
                for (int32_t i = 0; i < k; ++i)
                    sum += in.boneWeights[i];
                float sp[3] = {}, sn[3] = {};
                if (!(sum > 0.0f)) {
                    // No weight at all: rigid on the first bone, never 0 / 0.
                    Accumulate(bones + 16 * in.boneIndices[0], 1.0f, p, n, sp, sn);
                } else {
                    // Weights are rescaled over the bones actually used: 0.5 and 0.3 with k = 2
                    // become 0.625 and 0.375.
                    const float inverse = 1.0f / sum;
                    for (int32_t i = 0; i < k; ++i)
                        Accumulate(bones + 16 * in.boneIndices[i], in.boneWeights[i] * inverse, p, n, sp, sn);
                }
                const float length = std::sqrt(sn[0] * sn[0] + sn[1] * sn[1] + sn[2] * sn[2]);
                // Blending bones changes a normal's length, so it is brought back to 127. A zero
                // normal stays zero instead of dividing by zero.
                const float scale = length > 0.0f ? 127.0f / length : 0.0f;
                for (int j = 0; j < 3; ++j) {
                    o.position[j] = sp[j];
                    o.normal[j] = ToByte(sn[j] * scale);
                }
                o.normal[3] = 0;
            } else {
                for (int j = 0; j < 3; ++j) {
                    o.position[j] = p[j];
                    // No renormalising on this path; ToByte clamps what the deltas push past the
                    // range, so 190.5 becomes 127.
                    o.normal[j] = ToByte(n[j]);
                }
                o.normal[3] = 0;
            }
        }
    }
}

void Tav3dMesh::UpdateDeformedVertices(const Tav3dSkeletonInstance* skeleton, Tav3dDeformedVertices& set, int32_t flags)
{
    // The palette of the mesh being deformed (one mesh at a time, main
    // thread).
    static float s_palette[kMaxPaletteBones * 16];
    set.Advance();
    Tav3dVertices* out = set.Current();
    if (!out || set.scratch.size() < static_cast<size_t>(vertexCount))
        return;
    const float* bones = nullptr;
    // An empty palette leaves bones null, and DeformVertices then writes blended but unskinned
    // vertices.
    if (skinned && (flags & kDeformSkin) && skeleton && ComputeBoneMatrices(s_palette, skeleton) > 0)
        bones = s_palette;
    DeformVertices(bones, flags, set.scratch.data());
    auto* data = static_cast<uint8_t*>(out->Lock(1));
    if (!data)
        return;
    enum : int32_t { kPosition = 0, kNormal = 8, kSignedBytes = 9 };
    // The raw copy is valid only when both the vertex size and the storage of the normals match.
    // Otherwise each element is converted by WriteElement.
    if (out->vertexSize == static_cast<int32_t>(sizeof(Tav3dDeformedVertex)) &&
        Tav3dVertices::GetKind(kNormal).type == kSignedBytes) {
        // The ring's layout is the deformation's own: position, four bytes.
        std::memcpy(data, set.scratch.data(), sizeof(Tav3dDeformedVertex) * static_cast<size_t>(vertexCount));
    } else {
        for (int32_t n = 0; n < vertexCount; ++n) {
            const Tav3dDeformedVertex& v = set.scratch[static_cast<size_t>(n)];
            // Undoes the byte scale, so 127 goes back to 1.0.
            const float normal[3] = {v.normal[0] / 127.0f, v.normal[1] / 127.0f, v.normal[2] / 127.0f};
            out->WriteElement(n, kPosition, 0, 3, v.position);
            out->WriteElement(n, kNormal, 0, 3, normal);
        }
    }
    out->Unlock();
}
