#pragma once

// The resources of 3D lines and light shafts: their shader files,
// techniques, parameters and vertex layouts (and the shaft's tube of
// indices), made at the 3D start-up for whoever draws with them.
//
// Lines: vertices of position (3 floats) and colour (4 bytes), shader file
// "shaders/3d_line" with "matWVP", "matWorld", "zBufferBias" and technique
// "T0".
//
// Light shafts: vertices of position (3 floats) and normal (4 floats), a
// closed tube of 16 rings of 32 vertices drawn with 2,880 16-bit indices,
// shader file "shaders/light_shaft" (with the 3D parameter block) with
// samplers "texNoiseMap" and "texDepth", parameters "g_vecNoiseScroll1",
// "g_vecNoiseScroll2", "g_vecLightColour", "g_vecLightDirection" and
// techniques "LightShaft" and "LightShaftMask".

#include <cstdint>

class Tav3dShaderBackend;
class TavIndexBuffer;
class TavVertexDeclaration;
struct TavShaderFile;
struct TavShaderTechnique;
class TavShaderParameter;
struct TavShaderSamplerInternal;

struct Tav3dLineResources {
    TavVertexDeclaration* declaration = nullptr;
    TavShaderFile* file = nullptr;
    TavShaderParameter* worldViewProjection = nullptr;
    TavShaderParameter* world = nullptr;
    TavShaderParameter* depthBias = nullptr;
    TavShaderTechnique* technique = nullptr;

    // Undo with Shutdown; the declaration only when the device runs. The
    // technique is built at once, or with `techniqueLater` by
    // CreateTechnique or the first Get (see TavLaterTechniques.h).
    static void Initialise(Tav3dShaderBackend* backend, bool techniqueLater = false);
    static void CreateTechnique();
    static void Shutdown();
    static const Tav3dLineResources& Get();
};

struct Tav3dLightShaftResources {
    static constexpr int32_t kRings = 16;
    static constexpr int32_t kSegments = 32;
    static constexpr int32_t kIndexCount = (kRings - 1) * kSegments * 6;

    TavVertexDeclaration* declaration = nullptr;
    TavIndexBuffer* indices = nullptr;
    TavShaderFile* file = nullptr;
    TavShaderSamplerInternal* noiseMap = nullptr;
    TavShaderSamplerInternal* depth = nullptr;
    TavShaderParameter* noiseScroll1 = nullptr;
    TavShaderParameter* noiseScroll2 = nullptr;
    TavShaderParameter* lightColour = nullptr;
    TavShaderParameter* lightDirection = nullptr;
    TavShaderTechnique* shaft = nullptr;
    TavShaderTechnique* mask = nullptr;

    // Undo with Shutdown; the declaration and index buffer only when the
    // device runs. The techniques are built at once, or with
    // `techniquesLater` by CreateTechniques or the first Get.
    static void Initialise(Tav3dShaderBackend* backend, bool techniquesLater = false);
    static void CreateTechniques();
    static void Shutdown();
    static const Tav3dLightShaftResources& Get();
    // The tube's triangles: for band b and segment s, with v = 32b + s and
    // w = 32b + (s + 1) mod 32, (v, v + 32, w) and (w, v + 32, w + 32).
    static void FillIndices(uint16_t out[kIndexCount]);
};
