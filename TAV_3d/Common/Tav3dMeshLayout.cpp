#include "Tav3dDatabase.h"
#include "Tav3dMaterialRenderer.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dVertices.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Element kinds of the vertex store.
enum : int32_t {
    kPosition = 0,
    kSkinnedPosition = 1,
    kDeformedPosition = 2,
    kPositionStream2 = 3,
    kNormal = 8,
    kDeformedNormal = 9,
    kColour = 10,
    kUV0 = 11,
    kUV2 = 12,
    kUV01 = 19,
    kUV23 = 20,
    kTangent = 23,
    kBoneIndices = 25,
    kBoneWeights = 26,
    kBlendPosition0 = 27,
};

} // namespace

int32_t Tav3dMesh::GetUVSlotCount() const
{
    int32_t slots = 0;
    for (const Tav3dMeshMaterial& material : materials) {
        const int32_t used = material.rendererInstance
                                 ? 1 + Tav3dMaterialsRenderManager::GetHighestUsedUVIndex(material.rendererInstance)
                                 : material.layerCount;
        if (used > slots)
            slots = used;
    }
    return slots;
}

int32_t Tav3dMesh::LayerUVIndex(const Tav3dMeshMaterial& material, int32_t layer) const
{
    const Tav3dMaterialRendererInstance* instance = material.rendererInstance;
    if (!instance)
        return layer;
    if (instance->renderer->defaultRenderer)
        return 0;
    const Tav3dMeshMaterialLayer& l = material.layers[layer];
    const Tav3dNameTable& uvSets = database->GetNameTable(Tav3dNameTable::kUVSets);
    return Tav3dMaterialsRenderManager::GetLayerUVIndex(
        instance, database->GetNameTable(Tav3dNameTable::kMaterialLayers).GetName(l.layerNameIndex),
        l.uvSetNameIndex >= 0 ? uvSets.GetName(l.uvSetNameIndex) : "");
}

void Tav3dMesh::PlaceTextureCoordinates()
{
    std::vector<int32_t> slotOf;
    for (const Tav3dMeshMaterial& material : materials) {
        const size_t m = static_cast<size_t>(material.materialIndex);
        if (m >= layerUVs.size())
            continue;
        const std::vector<float>& uvs = layerUVs[m];
        const std::vector<int16_t>* sources = m < layerSources.size() && !layerSources[m].empty()
                                                  ? &layerSources[m]
                                                  : nullptr;
        // The coordinates keep the file's layer count as their stride, also
        // after the layers have moved.
        const size_t fileLayers =
            material.vertexCount > 0 ? uvs.size() / (static_cast<size_t>(material.vertexCount) * 2) : 0;
        const int32_t layers = material.layerCount;
        slotOf.assign(static_cast<size_t>(layers), -1);
        for (int32_t l = 0; l < layers; ++l) {
            const int32_t source = sources ? (l < static_cast<int32_t>(sources->size()) ? (*sources)[l] : -1) : l;
            if (source >= 0 && static_cast<size_t>(source) < fileLayers)
                slotOf[static_cast<size_t>(l)] = LayerUVIndex(material, l);
        }
        for (int32_t n = 0; n < material.vertexCount; ++n) {
            Tav3dMeshVertex& v = vertices[static_cast<size_t>(material.firstVertex + n)];
            std::memset(v.uv, 0, sizeof v.uv);
            for (int32_t l = 0; l < layers; ++l) {
                const int32_t slot = slotOf[static_cast<size_t>(l)];
                if (slot < 0 || slot >= 4)
                    continue;
                const size_t source = sources ? static_cast<size_t>((*sources)[l]) : static_cast<size_t>(l);
                const size_t at = (static_cast<size_t>(n) * fileLayers + source) * 2;
                if (at + 1 < uvs.size()) {
                    v.uv[slot][0] = uvs[at];
                    v.uv[slot][1] = uvs[at + 1];
                }
            }
        }
    }
}

bool Tav3dMesh::NeedsTangents() const
{
    for (const auto& layers : materialLayers)
        for (const Tav3dMeshMaterialLayer& layer : layers)
            if (layer.kind == 2 && layer.textureIndex != -1)
                return true;
    return false;
}

void Tav3dMesh::AddVertexElements(int32_t databaseFlags, Tav3dVertices& main, Tav3dVertices& deformSource,
                                  Tav3dVertices& instanceLayout) const
{
    const bool deform = (databaseFlags & Tav3dDatabase::kFlagDeformable) != 0;
    const bool skin = skinned != 0;
    const int32_t targets = blendTargetCount < 4 ? blendTargetCount : 4;
    const bool colours = (meshFlags & 1) != 0;
    const bool deformSkinned = deform && skin;

    // The order of the steps decides streams: a kind keeps its first one.
    if (!deform || (blendTargetCount == 0 && !skin)) {
        main.AddElement(0, kNormal);
        main.AddElement(0, kPosition);
    } else {
        main.AddElement(1, kSkinnedPosition);
        main.AddElement(1, kNormal);
        main.AddElement(2, kPositionStream2);
    }
    if (colours) {
        main.AddElement(0, kColour);
        if (deformSkinned) {
            deformSource.AddElement(1, kColour);
            instanceLayout.AddElement(1, kColour);
        }
    }
    for (int32_t t = 0; t < targets; ++t) {
        const int32_t a = kBlendPosition0 + 2 * t, b = a + 1;
        main.AddElement(4 + t, a);
        main.AddElement(4 + t, b);
        if (deform) {
            deformSource.AddElement(4 + t, a);
            deformSource.AddElement(4 + t, b);
            instanceLayout.AddElement(4 + t, a);
            instanceLayout.AddElement(4 + t, b);
        }
    }
    if (blendTargetCount > 0 || skin) {
        if (deform) {
            for (Tav3dVertices* set : {&deformSource, &instanceLayout}) {
                set->AddElement(0, kPosition);
                set->AddElement(0, kNormal);
            }
            if (skin) {
                deformSource.AddElement(0, kBoneIndices);
                deformSource.AddElement(0, kBoneWeights);
                for (Tav3dVertices* set : {&instanceLayout, &main})
                    for (int32_t kind : {kDeformedPosition, kDeformedNormal, kBoneIndices, kBoneWeights})
                        set->AddElement(3, kind);
            }
        } else if (skin) {
            main.AddElement(0, kBoneIndices);
            main.AddElement(0, kBoneWeights);
        }
    }
    if (NeedsTangents()) {
        main.AddElement(0, kTangent);
        if (deformSkinned) {
            deformSource.AddElement(1, kTangent);
            instanceLayout.AddElement(1, kTangent);
        }
    }
    const int32_t slots = GetUVSlotCount();
    int32_t uvKinds[2] = {-1, -1};
    if (slots <= 1) {
        uvKinds[0] = kUV0;
    } else if (slots == 2) {
        uvKinds[0] = kUV01;
    } else if (slots == 3) {
        uvKinds[0] = kUV01;
        uvKinds[1] = kUV2;
    } else if (slots == 4) {
        uvKinds[0] = kUV01;
        uvKinds[1] = kUV23;
    }
    for (int32_t kind : uvKinds) {
        if (kind < 0)
            continue;
        main.AddElement(0, kind);
        if (deformSkinned) {
            deformSource.AddElement(1, kind);
            instanceLayout.AddElement(1, kind);
        }
    }
}

Tav3dPlacementAnimation* Tav3dMeshMaterial::FindPlacementAnimation(const Tav3dMeshMaterialLayer& layer,
                                                                  Tav3dDatabase& database, int32_t clipId)
{
    for (int32_t i = 0; i < layer.placementAnimationCount; ++i) {
        const int16_t index = layer.placementAnimations[i];
        if (index >= 0 && static_cast<size_t>(index) < database.placementAnimations.size() &&
            database.placementAnimations[static_cast<size_t>(index)].clipId == clipId)
            return &database.placementAnimations[static_cast<size_t>(index)];
    }
    return nullptr;
}

void Tav3dMeshMaterial::AssignLayers(Tav3dMeshMaterial& material, Tav3dDatabase& database, Tav3dMesh& mesh)
{
    Tav3dMaterialRendererInstance* instance = material.rendererInstance;
    const size_t m = static_cast<size_t>(material.materialIndex);
    if (!instance || instance->renderer->defaultRenderer || m >= mesh.materialLayers.size())
        return;
    if (m < mesh.layerSources.size() && !mesh.layerSources[m].empty())
        return; // moved once already: the positions are the renderer's
    const Tav3dNameTable& layerNames = database.GetNameTable(Tav3dNameTable::kMaterialLayers);
    std::vector<Tav3dMeshMaterialLayer>& stored = mesh.materialLayers[m];
    const int32_t count = material.layerCount < static_cast<int32_t>(stored.size())
                              ? material.layerCount
                              : static_cast<int32_t>(stored.size());

    std::vector<int32_t> positions(static_cast<size_t>(count));
    for (int32_t l = 0; l < count; ++l)
        positions[static_cast<size_t>(l)] =
            Tav3dMaterialsRenderManager::EnableLayer(instance, layerNames.GetName(stored[l].layerNameIndex));

    std::vector<int16_t> sources(Tav3dMeshMaterial::kMaxLayerPositions, -1);
    int32_t highest = -1;
    for (int32_t l = 0; l < count; ++l) {
        const int32_t at = positions[static_cast<size_t>(l)];
        // -1 is a layer the renderer does not know (already reported);
        // anything else outside the positions would be written past them.
        if (at < 0 || at >= Tav3dMeshMaterial::kMaxLayerPositions) {
            if (at >= 0 || at < -1)
                Tav3dMaterialsRenderManager::Report(
                    "Renderer '%s', material '%s': layer '%s' has the position %d, outside 0 to %d",
                    instance->renderer->name.c_str(), instance->materialName.c_str(),
                    layerNames.GetName(stored[l].layerNameIndex), at, Tav3dMeshMaterial::kMaxLayerPositions - 1);
            continue;
        }
        if (sources[static_cast<size_t>(at)] != -1) {
            std::string message = "Illegal combination of layers for renderer '" + instance->renderer->name +
                                  "', material '" + instance->materialName + "':";
            for (int32_t k = 0; k < count; ++k) {
                char line[192];
                std::snprintf(line, sizeof line, "\n      Material Layer: %d, Shader layer: %d, Name: %s", k,
                              positions[static_cast<size_t>(k)],
                              layerNames.GetName(stored[k].layerNameIndex));
                message += line;
            }
            Tav3dMaterialsRenderManager::Report("%s", message.c_str());
            continue;
        }
        sources[static_cast<size_t>(at)] = static_cast<int16_t>(l);
        if (at > highest)
            highest = at;
    }

    const int32_t newCount = highest + 1 > material.layerCount ? highest + 1 : material.layerCount;
    std::vector<Tav3dMeshMaterialLayer> moved(static_cast<size_t>(newCount));
    sources.resize(static_cast<size_t>(newCount), -1);
    for (int32_t p = 0; p < newCount; ++p) {
        const int16_t source = sources[static_cast<size_t>(p)];
        if (source >= 0)
            moved[static_cast<size_t>(p)] = stored[static_cast<size_t>(source)];
        else
            moved[static_cast<size_t>(p)].kind = 3;
    }
    // The placement lists stay where they are (layerPlacementAnimations,
    // by file position); the moved records keep pointing at them.
    stored = std::move(moved);
    material.layers = stored.empty() ? nullptr : stored.data();
    material.layerCount = newCount;
    if (mesh.layerSources.size() < mesh.materialLayers.size())
        mesh.layerSources.resize(mesh.materialLayers.size());
    mesh.layerSources[m] = std::move(sources);
}
