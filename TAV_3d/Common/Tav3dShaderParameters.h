#pragma once

// The 3D system's shader parameters: handles of the fixed names in the 3D
// parameter block (every shader declaring one of these names receives what
// the 3D code writes), and the shadow shader with its seven techniques and
// three fade parameters.

#include <cstdint>

class Tav3dShaderBackend;
struct TavShaderFile;
class TavShaderParameter;
struct TavShaderSamplerInternal;
struct TavShaderTechnique;

class Tav3dShaderParameters {
public:
    // The shadow file's techniques, in lookup order: ShadowDepthOnly plain,
    // skinned, with blend targets, with both; UnSkinnedScaledDepthOnly;
    // RenderShadowMapQuadToShadowBuffer; RenderShadowGeometryToShadowBuffer.
    enum : int32_t {
        kShadowDepth,
        kShadowDepthSkinned,
        kShadowDepthBlended,
        kShadowDepthSkinnedBlended,
        kShadowScaledDepth,
        kShadowQuadToBuffer,
        kShadowGeometryToBuffer,
        kShadowTechniqueCount,
    };
    static constexpr const char* kShadowFileName = "shaders/shadow";

    // Looks every handle up, loads the shadow file and obtains its
    // techniques and fade parameters. Undo with Shutdown. The techniques are
    // built at once, or with `techniquesLater` by CreateTechniques or the
    // first Get (see TavLaterTechniques.h).
    static void Initialise(Tav3dShaderBackend* backend, bool techniquesLater = false);
    static void CreateTechniques();
    // Releases the seven techniques and unloads the shadow file.
    static void Shutdown();
    static const Tav3dShaderParameters& Get();

    TavShaderParameter* bones = nullptr;
    TavShaderParameter* worldViewProjection = nullptr;
    TavShaderParameter* world = nullptr;
    TavShaderParameter* transposeWorld = nullptr;
    TavShaderParameter* worldView = nullptr;
    TavShaderParameter* transposeView = nullptr;
    TavShaderParameter* cameraPosition = nullptr;
    TavShaderParameter* cameraToObject = nullptr;
    TavShaderParameter* screenSize = nullptr;
    TavShaderParameter* uvTransforms[4] = {};
    TavShaderSamplerInternal* shadowBuffer = nullptr;
    TavShaderSamplerInternal* shadowMaps[4] = {};
    TavShaderParameter* shadowTextureMatrices[4] = {};
    TavShaderParameter* shadowAmbientAndMode = nullptr;
    TavShaderParameter* shadowNormalisation = nullptr;
    TavShaderParameter* lights[10] = {};
    TavShaderParameter* fog[4] = {};
    TavShaderParameter* blendTargetWeights = nullptr;
    TavShaderParameter* materialConstants = nullptr;

    TavShaderFile* shadowFile = nullptr;
    TavShaderTechnique* shadowTechniques[kShadowTechniqueCount] = {};
    TavShaderParameter* shadowFadeDistanceMin = nullptr;
    TavShaderParameter* shadowFadeDistanceMax = nullptr;
    TavShaderParameter* shadowFadeDistanceMaxHeight = nullptr;
};

class Tav3dUVTransforms {
public:
    // Sets the four texture-coordinate transforms to the identity.
    static void Reset(Tav3dShaderBackend* backend);
};
