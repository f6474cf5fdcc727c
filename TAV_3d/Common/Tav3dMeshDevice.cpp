// The GPU side of a loaded model: device textures from the kept levels,
// renderer instances for the materials, the mesh vertex sets and index
// buffers. Everything here runs once per database, after the whole file has
// been read and checked, so a refused file never touches the device.

#include "Tav3dDatabase.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dVertices.h"

#include "TavGraphicsDevice.h"
#include "TavTexture.h"
#include "TavVertexBuffer.h"

#include <cstring>
#include <vector>

namespace {

enum : int32_t {
    kPosition = 0,
    kNormal = 8,
    kColour = 10,
    kUV0 = 11,
    kUV2 = 12,
    kUV01 = 19,
    kUV23 = 20,
    kTangent = 23,
    kBoneIndices = 25,
    kBoneWeights = 26,
    kBlendPosition0 = 27, // its normal delta is the next kind
};

// Device format of each storage type (0: none).
constexpr int32_t kDeviceFormats[Tav3dTexture::kStorageTypeCount] = {3,  30, 31, 32, 10, 12, 29, 71, 70, 69,
                                                                     68, 31, 12, 3,  0,  72, 73, 74, 75};

// The owner node and its ancestors' names, for the renderers' scene flags.
std::vector<const char*> NodePath(const Tav3dScene* node)
{
    std::vector<const char*> names;
    for (; node; node = node->parent)
        names.push_back(node->GetName());
    return names;
}

TavMemoryId& TextureId()
{
    static TavMemoryId s_id("TAV 3D Texture");
    return s_id;
}

void WriteIfPresent(Tav3dVertices& set, int32_t kind, int32_t vertex, int32_t count, const float* values)
{
    if (set.HasElement(0, kind))
        set.WriteElement(vertex, kind, 0, count, values);
}

} // namespace

// ---- Textures.

void Tav3dTexture::CreateDeviceTexture(TavMemoryId* memoryId, const char* name)
{
    if (texture || storageType < 0 || storageType >= kStorageTypeCount || storageType == kNoTextureType ||
        levelCount <= 0 || width <= 0 || height <= 0)
        return;
    int32_t format = kDeviceFormats[storageType];
    const bool expanded = storageType == 0 || storageType == kRunLengthType;
    if (!expanded && !TavGraphicsDevice::IsTextureFormatSupported(format))
        format = 3;
    texture = TavTexture::Create(memoryId, name, width, height, levelCount, format, 0, 0);
    if (!texture)
        return;
    // One scratch for every decoded level, sized by the first (largest).
    std::vector<uint8_t> rgba;
    for (int32_t l = 0; l < levelCount && l < static_cast<int32_t>(levels.size()); ++l) {
        if (format == kDeviceFormats[storageType] && !expanded) {
            // Stored exactly as the device takes it.
            texture->LockFromBuffer(levels[static_cast<size_t>(l)].data(), l);
        } else if (DecodeLevel(l, rgba)) {
            texture->LockFromBuffer(rgba.data(), l);
        }
        // A level without a software form stays as created.
    }
}

void Tav3dTexture::ReleaseDeviceTexture()
{
    if (texture) {
        TavTexture::Destroy(texture);
        texture = nullptr;
    }
}

// ---- Meshes.

uint8_t Tav3dMesh::IsTranslucent(const Tav3dMeshMaterial& material)
{
    return material.rendererInstance ? material.rendererInstance->translucent : material.translucent;
}

void Tav3dMesh::CreateDeviceResources(int32_t databaseFlags, TavMemoryId* memoryId)
{
    if (vertexSet)
        return;
    const Tav3dNameTable& materialNames = database->GetNameTable(Tav3dNameTable::kMaterials);
    const uint8_t colours = (meshFlags & 1) ? 1 : 0;

    // a. Renderer instances, each told its layers, which move to the
    // positions the renderer reads them from.
    if (Tav3dMaterialsRenderManager::GetBackend()) {
        for (Tav3dMeshMaterial& material : materials) {
            material.rendererInstance = Tav3dMaterialsRenderManager::CreateRendererInstance(
                database, &material, materialNames.GetName(material.nameIndex), colours);
            Tav3dMeshMaterial::AssignLayers(material, *database, *this);
        }
    }
    // Each layer's coordinates to the slot its renderer layer reads.
    PlaceTextureCoordinates();
    // b. Materials of one renderer side by side, file order kept among them.
    auto key = [](const Tav3dMeshMaterial& m) {
        return reinterpret_cast<uintptr_t>(m.rendererInstance ? m.rendererInstance->renderer : nullptr);
    };
    for (size_t pass = 1; pass < materials.size(); ++pass)
        for (size_t i = 0; i + pass < materials.size(); ++i)
            if (key(materials[i]) > key(materials[i + 1]))
                std::swap(materials[i], materials[i + 1]);
    hasOpaque = 0;
    hasTranslucent = 0;
    for (const Tav3dMeshMaterial& material : materials) {
        if (IsTranslucent(material))
            hasTranslucent = 1;
        else
            hasOpaque = 1;
    }

    // c. The three vertex sets and the index buffers.
    vertexSet = Tav3dVertices::Create();
    Tav3dVertices* source = Tav3dVertices::Create();
    instanceLayout = Tav3dVertices::Create();
    AddVertexElements(databaseFlags, *vertexSet, *source, *instanceLayout);
    vertexSet->CreateBuffer(memoryId, 0, vertexCount, 0);
    instanceLayout->CreateLayoutOnly(memoryId, 0, vertexCount);
    if (source->GetElementCount() > 0) {
        source->CreateBuffer(memoryId, 0, vertexCount, 0);
        deformSource = source;
    } else {
        Tav3dVertices::Destroy(source);
    }
    const char* name = database->GetNameTable(Tav3dNameTable::kMeshes).GetName(nameIndex);
    if (vertexSet->buffer)
        vertexSet->buffer->SetDebugLabel(name);
    if (deformSource && deformSource->buffer)
        deformSource->buffer->SetDebugLabel(name);
    if (indexCount > 0) {
        indexBuffer = TavIndexBuffer::Create(memoryId, indexCount, 2, 0);
        if (indexBuffer) {
            if (void* out = indexBuffer->Lock(1)) {
                std::memcpy(out, indices.data(), indices.size() * sizeof(uint16_t));
                indexBuffer->Unlock();
            }
            indexBuffer->SetDebugLabel(name);
        }
    }
    if (!lineIndices.empty()) {
        lineIndexBuffer = TavIndexBuffer::Create(memoryId, static_cast<int32_t>(lineIndices.size()), 2, 0);
        if (lineIndexBuffer) {
            if (void* out = lineIndexBuffer->Lock(1)) {
                std::memcpy(out, lineIndices.data(), lineIndices.size() * sizeof(uint16_t));
                lineIndexBuffer->Unlock();
            }
            lineIndexBuffer->SetDebugLabel(name);
        }
    }

    // e. Vertices: positions, normals and skin data to the deformation
    // inputs when there are any, the rest to the main set.
    if (!vertices.empty() && (vertexSet->buffer || vertexSet->memoryCopy)) {
        Tav3dVertices& geometry = deformSource ? *deformSource : *vertexSet;
        vertexSet->Lock(1);
        if (deformSource)
            deformSource->Lock(1);
        if (vertexSet->locked && geometry.locked) {
            for (int32_t n = 0; n < vertexCount; ++n) {
                const Tav3dMeshVertex& v = vertices[static_cast<size_t>(n)];
                WriteIfPresent(geometry, kPosition, n, 3, v.position);
                WriteIfPresent(geometry, kNormal, n, 3, v.normal);
                if (geometry.HasElement(0, kBoneIndices)) {
                    if (Tav3dVertices::GetKind(kBoneIndices).type == 5 ||
                        Tav3dVertices::GetKind(kBoneIndices).type == 6) {
                        geometry.WriteColour(n, kBoneIndices, v.boneIndices[0], v.boneIndices[1],
                                             v.boneIndices[2], v.boneIndices[3]);
                    } else {
                        const float b[4] = {static_cast<float>(v.boneIndices[0]), static_cast<float>(v.boneIndices[1]),
                                            static_cast<float>(v.boneIndices[2]), static_cast<float>(v.boneIndices[3])};
                        geometry.WriteElement(n, kBoneIndices, 0, 4, b);
                    }
                }
                WriteIfPresent(geometry, kBoneWeights, n, 4, v.boneWeights);
                if (vertexSet->HasElement(0, kColour))
                    vertexSet->WriteColour(n, kColour, v.colour[0], v.colour[1], v.colour[2], v.colour[3]);
                WriteIfPresent(*vertexSet, kTangent, n, 4, v.tangent);
                WriteIfPresent(*vertexSet, kUV0, n, 2, v.uv[0]);
                const float uv01[4] = {v.uv[0][0], v.uv[0][1], v.uv[1][0], v.uv[1][1]};
                const float uv23[4] = {v.uv[2][0], v.uv[2][1], v.uv[3][0], v.uv[3][1]};
                WriteIfPresent(*vertexSet, kUV01, n, 4, uv01);
                WriteIfPresent(*vertexSet, kUV2, n, 2, v.uv[2]);
                WriteIfPresent(*vertexSet, kUV23, n, 4, uv23);
            }
        }
        if (deformSource)
            deformSource->Unlock();
        vertexSet->Unlock();
    }

    // f. Blend-target deltas for the GPU blend: one buffer per target in the
    // layout of the main set's first blend stream (every blend stream has
    // the same layout).
    if (vertexSet->HasElement(4, kBlendPosition0)) {
        for (const Tav3dMeshBlendTarget& target : blendTargets) {
            Tav3dVertices* set = Tav3dVertices::Create();
            set->AddElement(0, kBlendPosition0);
            set->AddElement(0, kBlendPosition0 + 1);
            set->CreateBuffer(memoryId, 0, vertexCount, 0);
            blendTargetSets.push_back(set);
            // Deltas kept for every vertex are written; anything else stays
            // zero (no movement).
            if (target.deltas.size() != 6 * static_cast<size_t>(vertexCount) || !set->Lock(1))
                continue;
            for (int32_t n = 0; n < vertexCount; ++n) {
                const float* d = &target.deltas[6 * static_cast<size_t>(n)];
                set->WriteElement(n, kBlendPosition0, 0, 3, d);
                set->WriteElement(n, kBlendPosition0 + 1, 0, 3, d + 3);
            }
            set->Unlock();
        }
    }

    // The renderers' techniques for this mesh's node.
    const std::vector<const char*> path = NodePath(ownerNode);
    const Tav3dNodePath node{path.data(), static_cast<int32_t>(path.size())};
    for (Tav3dMeshMaterial& material : materials)
        if (material.rendererInstance)
            Tav3dMaterialsRenderManager::BuildProductConfigurations(material.rendererInstance, &node, &material,
                                                                    colours);
}

void Tav3dMesh::ReleaseDeviceResources()
{
    const std::vector<const char*> path = NodePath(ownerNode);
    const Tav3dNodePath node{path.data(), static_cast<int32_t>(path.size())};
    for (Tav3dMeshMaterial& material : materials) {
        if (material.rendererInstance) {
            Tav3dMaterialsRenderManager::DestroyRendererInstance(material.rendererInstance, &node, &material,
                                                                 (meshFlags & 1) ? 1 : 0);
            material.rendererInstance = nullptr;
        }
    }
    if (indexBuffer || lineIndexBuffer) {
        TavGraphicsLock lock;
        if (indexBuffer)
            TavIndexBuffer::Destroy(indexBuffer);
        if (lineIndexBuffer)
            TavIndexBuffer::Destroy(lineIndexBuffer);
    }
    indexBuffer = nullptr;
    lineIndexBuffer = nullptr;
    for (Tav3dVertices* set : blendTargetSets)
        Tav3dVertices::Destroy(set);
    blendTargetSets.clear();
    Tav3dVertices::Destroy(vertexSet);
    Tav3dVertices::Destroy(deformSource);
    Tav3dVertices::Destroy(instanceLayout);
    vertexSet = deformSource = instanceLayout = nullptr;
}

// ---- The database.

void Tav3dDatabase::CreateDeviceResources()
{
    if (m_deviceResources || !TavGraphicsDevice::IsInitialised())
        return;
    m_deviceResources = true;
    const Tav3dNameTable& textureNames = nameTables[Tav3dNameTable::kTextures];
    for (Tav3dTexture& t : textures) {
        const char* name = textureNames.GetName(t.nameIndex);
        t.CreateDeviceTexture(memoryId ? memoryId : &TextureId(), name);
        // The label goes on what is drawn: the substitute when set.
        if (TavTexture* drawn = t.substitute ? t.substitute : t.texture)
            drawn->SetDebugLabel(name);
    }
    for (Tav3dMesh& mesh : meshes)
        mesh.CreateDeviceResources(flags, memoryId ? memoryId : Tav3dVertices::GetMemoryId());
}

void Tav3dDatabase::ReleaseDeviceResources()
{
    for (Tav3dMesh& mesh : meshes)
        mesh.ReleaseDeviceResources();
    for (Tav3dTexture& t : textures)
        t.ReleaseDeviceTexture();
    m_deviceResources = false;
}
