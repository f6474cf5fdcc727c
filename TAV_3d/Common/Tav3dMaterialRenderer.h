#pragma once

// Material renderers: how the materials of 3D models are drawn (technique
// file, methods per deformation kind and variant, layers, sampler and
// parameter settings, exposed attributes, render-state passes and scene
// flags), as read from renderer files by Tav3dMaterialsRenderManager, and
// the per-material instances that bind a mesh material to one.
//
// Every method and every pass of a renderer keeps an array of product
// configurations (a define set and the technique built for it). The arrays
// grow in step, so one index addresses an instance's configuration in every
// method and pass of its renderer. Configurations are never removed, so
// indices stay valid.

#include "TavMatrix.h"
#include "TavShaderProduct.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TavShaderFile;
struct TavShaderTechnique;
class TavShaderParameter;
struct TavShaderSamplerInternal;
class TavTexture;
struct Tav3dMeshMaterial;
struct Tav3dMaterialRenderer;
class Tav3dMaterialRendererInstance;

// Deformation kinds (index of a renderer's method lists).
enum Tav3dDeformation : int32_t {
    kTav3dRigid = 1,
    kTav3dSkinned = 2,
    kTav3dBlended = 3,
    kTav3dBlendedSkinned = 4,
};

struct Tav3dRendererShader {
    std::string fileName;
    TavShaderFile* file = nullptr;
    int32_t referenceCount = 0;
};

struct Tav3dSamplerSetting {
    enum : int32_t { kNone = 0, kLayer = 1, kEffect = 2, kUtility = 3 };
    enum : int32_t { kBlack = 1, kWhite = 2, kTranslucent = 3 };
    TavShaderSamplerInternal* sampler = nullptr;
    int32_t sourceType = kNone;
    int32_t layerIndex = -1;
    // 1: the environment map.
    int32_t effect = 0;
    int32_t utility = 0;
    uint8_t filtersGiven = 0;
    uint8_t addressesGiven = 0;
    uint8_t anisotropyGiven = 0;
    int32_t magFilter = 2;
    int32_t minFilter = 2;
    int32_t mipFilter = 2;
    uint32_t addressU = 0x2901;
    uint32_t addressV = 0x2901;
    float maxAnisotropy = 1.0f;
};

struct Tav3dExposedAttribute {
    enum : int32_t { kFloat = 1, kVector4 = 2, kMatrix4 = 3, kSampler = 4 };
    int32_t nameId = -1;
    int32_t offset = 0;
    TavShaderParameter* parameter = nullptr;
    TavShaderSamplerInternal* sampler = nullptr;
    int32_t type = 0;
};

// A sampler attribute's value in an attribute block.
struct Tav3dSamplerAttributeValue {
    int32_t kind = 0; // Tav3dSamplerSourceKind
    const void* source = nullptr;
    int32_t magFilter = 0;
    int32_t minFilter = 0;
    int32_t mipFilter = 0;
    uint32_t addressU = 0;
    uint32_t addressV = 0;
};

struct Tav3dParameterSetting {
    enum : int32_t { kFloat = 1, kVector4 = 2, kMaterial = 3, kAttribute = 4 };
    enum : int32_t { kDiffuseColour = 1, kSpecularReflection = 2 };
    TavShaderParameter* parameter = nullptr;
    int32_t type = 0;
    float floatValue = 0.0f;
    float vector[4] = {};
    int32_t material = 0;
    // Index in the renderer's exposedAttributes (type Attribute), -1 none.
    int32_t attribute = -1;
};

struct Tav3dRendererLayer {
    int32_t index = -1;
    int32_t uvIndex = -1;
    std::string name;
    std::string samplerName;
    TavShaderSamplerInternal* sampler = nullptr;
    uint8_t filtersGiven = 0;
    uint8_t addressesGiven = 0;
    uint8_t anisotropyGiven = 0;
    int32_t magFilter = 2;
    int32_t minFilter = 2;
    int32_t mipFilter = 2;
    uint32_t addressU = 0x2901;
    uint32_t addressV = 0x2901;
    float maxAnisotropy = 1.0f;
};

struct Tav3dRendererMaterial {
    std::string name;
    uint32_t nameHash = 0; // 0 for a pattern
    uint8_t pattern = 0;
    uint8_t enabled = 1;
    uint8_t translucent = 0;
    std::vector<Tav3dSamplerSetting> samplers;
    std::vector<Tav3dParameterSetting> parameters;
    // A copy of the renderer's default block once a material default is set.
    std::vector<uint8_t> attributeBlock;
    TavShaderKeyValueArray defines;
};

struct Tav3dRendererSceneFlag {
    enum : int32_t { kThis = 1, kParent = 2, kRoot = 3, kHierarchy = 4 };
    std::string pattern;
    int32_t comparison = kHierarchy;
    TavShaderKeyValueArray defines;
};

struct Tav3dStateChange {
    enum : int32_t { kZEnable = 1, kZWriteEnable = 2, kBlendEnable = 3, kBlendFunction = 4, kCullMode = 5 };
    int32_t kind = 0;
    // On/off, cull mode, or the blend function's index in the name table.
    int32_t value = 0;
};

struct Tav3dRendererProductConfiguration {
    TavShaderKeyValueArray defines;
    TavShaderTechnique* technique = nullptr;
    int32_t referenceCount = 0;
};

struct Tav3dRendererPass {
    std::vector<Tav3dStateChange> stateChanges;
    std::vector<Tav3dSamplerSetting> samplers;
    std::vector<Tav3dParameterSetting> parameters;
    uint8_t renderPrimitives = 1;
    std::vector<Tav3dRendererProductConfiguration> configurations;
    std::string techniqueName;
};

struct Tav3dRendererMethod {
    std::vector<Tav3dRendererProductConfiguration> configurations;
    std::string techniqueName;
    std::string variantName; // empty: unnamed
    int32_t kind = kTav3dRigid;
    uint8_t enabled = 1;
    int32_t variantId = -1;
    std::vector<Tav3dSamplerSetting> samplers;
    std::vector<Tav3dParameterSetting> parameters;
    std::vector<Tav3dRendererPass> passes;
    TavShaderKeyValueArray defines;
    // The method's resting form ("Resting"): its technique built with these
    // defines as well, drawn instead whenever every parameter of
    // restingWhile holds exactly its value as the draw leaves it (a float or
    // a vector: the effects and tints a variant can leave out while they are
    // at one or zero). Only for a method without passes; restingWhile is
    // empty when there is none.
    TavShaderKeyValueArray restingDefines;
    std::vector<Tav3dParameterSetting> restingWhile;
    std::vector<Tav3dRendererProductConfiguration> restingConfigurations;
    Tav3dRendererMethod* next = nullptr;
};

// What a draw reads besides the mesh material: the database's textures and
// the mesh instance's texture-placement state.
struct Tav3dMaterialDrawSources {
    // The database's textures by texture index, each already resolved to its
    // replacement when one is set; null entries have no texture.
    TavTexture* const* textures = nullptr;
    int32_t textureCount = 0;
    // The instance's placement-animation matrices, by placement animation.
    const TavMatrix* placementAnimationMatrices = nullptr;
    int32_t placementAnimationMatrixCount = 0;
    // The instance's matrices by UV placement (none when it has none).
    const TavMatrix* uvPlacementMatrices = nullptr;
    int32_t uvPlacementMatrixCount = 0;
    // The scene's environment cube texture.
    const TavTexture* environmentCube = nullptr;
};

// A scene node for the scene-flag comparisons: its own name first, then the
// names of its ancestors up to the root.
struct Tav3dNodePath {
    const char* const* names = nullptr;
    int32_t count = 0;
};

struct Tav3dMaterialRenderer {
    using TranslucencyTest = uint8_t (*)(const Tav3dMaterialRendererInstance* instance, const void* context,
                                         const Tav3dMeshMaterial* material);
    using DrawFunction = void (*)(Tav3dMaterialRendererInstance* instance, const Tav3dMaterialDrawSources& sources,
                                  const Tav3dMeshMaterial& material, uint32_t drawFlags);

    TranslucencyTest translucencyTest = nullptr;
    DrawFunction draw = nullptr;
    std::vector<Tav3dRendererMaterial> materials;
    std::vector<Tav3dRendererLayer> layers;
    int32_t uvSetCount = 1;
    std::string name = "UNKNOWN";
    Tav3dRendererShader* shader = nullptr;
    // Per deformation kind (index 1 to 4; 0 unused): the list, newest first,
    // the default (unnamed) method and the current one.
    Tav3dRendererMethod* methods[5] = {};
    Tav3dRendererMethod* defaultMethod[5] = {};
    Tav3dRendererMethod* currentMethod[5] = {};
    uint8_t environmentMap = 0;
    TavShaderSamplerInternal* environmentSampler = nullptr;
    uint8_t defaultTranslucent = 0;
    uint8_t defaultEnabled = 1;
    int32_t instanceCount = 0;
    std::vector<Tav3dExposedAttribute> exposedAttributes;
    int32_t attributeBlockSize = 0;
    std::vector<uint8_t> defaultAttributeBlock;
    std::vector<Tav3dSamplerSetting> samplers;
    std::vector<Tav3dParameterSetting> parameters;
    std::vector<Tav3dRendererSceneFlag> sceneFlags;
    uint8_t defaultRenderer = 0;
    Tav3dMaterialRenderer* next = nullptr;

    // Owns every method of the lists.
    std::vector<std::unique_ptr<Tav3dRendererMethod>> allMethods;
};

class Tav3dMaterialRendererInstance {
public:
    uint8_t translucent = 0;
    uint8_t enabled = 1;
    uint8_t creatorByte = 0;
    std::string materialName;
    Tav3dMaterialRenderer* renderer = nullptr;
    // None when the renderer was chosen as default renderer.
    const Tav3dRendererMaterial* material = nullptr;
    std::vector<uint32_t> usedLayers;
    // Exposed-attribute values used when drawing (owned by the mesh instance).
    const uint8_t* attributeBlock = nullptr;
    int32_t configurationIndex = -1;
    // The configuration of "DEFAULT"'s rigid method built for this instance,
    // drawn when the renderer has no method for a mesh's deformation; -1
    // when none was built.
    int32_t defaultConfigurationIndex = -1;
    // The configuration of the methods' resting forms built for this
    // instance; -1 when they have none.
    int32_t restingConfigurationIndex = -1;
};
