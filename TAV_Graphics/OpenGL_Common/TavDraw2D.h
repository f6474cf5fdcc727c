#pragma once

// The 2D drawing shader set "shaders/draw": the techniques, samplers and
// parameters the draw system's strip drawing uses, the two-texture technique
// for each blend type, and the address modes strips apply per texture unit.
// Created and released with the graphics resources.

#include <cstdint>

struct TavShaderFile;
struct TavShaderParameterInternal;
struct TavShaderSamplerInternal;
struct TavShaderTechnique;

class TavDraw2D {
public:
    // Loads the draw shaders and builds the colour and texture programs
    // (every texture's first upload draws with the texture one). The cube
    // and blend programs are built by CreateLaterTechniques, or by their
    // getters when asked for first, so a start does not wait for them.
    static void Initialise();
    static void Shutdown();
    static uint8_t IsInitialised();
    // Builds the cube and blend programs once (nothing before Initialise).
    // Any thread: it holds the device's lock throughout, so a caller
    // meanwhile waits for all of them (TavGraphics::CreateLaterResources).
    static void CreateLaterTechniques();

    // Blend types 1 to 15; any other type answers null.
    static TavShaderTechnique* GetTechniqueForBlendType(int32_t type);
    static TavShaderTechnique* GetColourTechnique();
    static TavShaderTechnique* GetTextureTechnique();
    static TavShaderTechnique* GetCubeTechnique();

    // "texTexture" (0), "texTexture2" (1), "texCubeMap" (2).
    static TavShaderSamplerInternal* GetSampler(int32_t index);
    // "g_viewProjection", "g_viewportDimensions", ...
    static TavShaderParameterInternal* GetParameter(const char* name);
    static TavShaderFile* GetShaderFile();

    // The address modes (GL enums) for unit 0 or 1, used by every later
    // strip; both units repeat in every direction until set.
    static void SetTextureAddressModes(int32_t unit, uint32_t u, uint32_t v, uint32_t w);
    static void GetTextureAddressModes(int32_t unit, uint32_t outModes[3]);
    // Filter code (2 = linear) of a unit.
    static int32_t GetFilter(int32_t unit);
};
