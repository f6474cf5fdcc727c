#pragma once

// The material records of a loaded mesh that the material renderers read.
// The model loader fills them; renderers only read them.

#include <cstdint>

class Tav3dDatabase;
class Tav3dMaterialRendererInstance;
class Tav3dMesh;
class Tav3dPlacementAnimation;

struct Tav3dMeshMaterialLayer {
    enum : uint8_t {
        kRepeatU = 1,
        kRepeatV = 2,
        kMirrorU = 4,
        kMirrorV = 8,
        kLinearFilter = 0x10,
        kMipmaps = 0x20,
    };
    // 3: no texture after layer remapping; 2: the vertices carry a tangent.
    uint8_t kind = 0;
    uint8_t flags = 0;
    int16_t layerNameIndex = 0;
    int16_t uvSetNameIndex = -1;
    int16_t uvPlacementIndex = -1;
    int16_t placementAnimationCount = 0;
    // Kept up to date by the instance animation.
    int16_t currentPlacementAnimation = 0;
    int16_t textureIndex = -1;
    // placementAnimationCount entries.
    const int16_t* placementAnimations = nullptr;
};

struct Tav3dMeshMaterial {
    // Layer positions a renderer's "Index" may name: one per texture unit
    // of the device. A layer the renderer puts anywhere else is dropped.
    static constexpr int32_t kMaxLayerPositions = 16;

    Tav3dMeshMaterialLayer* layers = nullptr;
    int32_t nameIndex = 0;
    int32_t headerValue = 0;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
    int32_t firstLineIndex = 0;
    int32_t lineIndexCount = 0;
    int32_t layerCount = 0;
    int32_t materialIndex = 0;
    int32_t layerFlags = 0;
    int32_t memoryEstimate = 0;
    uint8_t translucent = 0;
    float diffuseColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specularReflection[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Tav3dMaterialRendererInstance* rendererInstance = nullptr;

    // The first of the layer's placement animations (in its list order)
    // whose clip id is `clipId`, found as the animation controller finds
    // every track of a clip; null when none is.
    static Tav3dPlacementAnimation* FindPlacementAnimation(const Tav3dMeshMaterialLayer& layer,
                                                           Tav3dDatabase& database, int32_t clipId);

    // Moves the layers to the positions their renderer reads them from:
    // each layer to the "Index" of the renderer layer of its name (marking
    // that renderer layer used). A layer the renderer has no position for
    // is dropped; of two layers on one position the later one is dropped and
    // the combination reported to the renderer error callback. The count
    // grows to cover the highest position placed; positions left empty get
    // kind 3 (no texture). Materials without a renderer instance or under a
    // default renderer keep their layers. `mesh` owns the layer storage and
    // remembers which file layer went where (Tav3dMesh::layerSources).
    static void AssignLayers(Tav3dMeshMaterial& material, Tav3dDatabase& database, Tav3dMesh& mesh);
};
