#pragma once

// Post-processing: a texture drawn into the current render target through a
// technique of the shader set "shaders/post_process", as a quad from a
// source rectangle of the texture to a destination rectangle of the target,
// with the render states saved and restored around it. Three passes: a
// colour-modulated copy, the same copy into a given texture's target, and a
// 4 x 4 downsample. The other techniques of the set are looked up by name
// and are there for callers that draw with them.

#include <cstdint>

class TavPostProcessDef;
class TavTexture;
struct TavShaderParameterInternal;
struct TavShaderSamplerInternal;
struct TavShaderTechnique;

// Left, top, right, bottom; in pixels when `pixels` is 1, else fractions (0
// to 1) of the target's or the texture's size.
struct TavPostProcessRect {
    float left = 0;
    float top = 0;
    float right = 1;
    float bottom = 1;
    uint8_t pixels = 0;
};

class TavPostProcess {
public:
    static constexpr int32_t kTechniqueCount = 47;
    static constexpr int32_t kParameterCount = 12;
    static constexpr int32_t kSamplerCount = 10;

    // Loads the shader set and looks up its parameters and samplers; its
    // programs are built by CreateTechniques, or by the first call that asks
    // for a technique or the stage, so a start does not wait for them.
    // Release forgets them all and unloads the set.
    static void Initialise();
    // Builds the techniques once (nothing before Initialise). Any thread:
    // it holds the device's lock throughout, so a caller meanwhile waits for
    // the whole set (TavGraphics::CreateLaterResources).
    static void CreateTechniques();
    static void Release();
    // The vertex declarations and the default post-process definition.
    static void CreateDeviceResources();
    static void ReleaseDeviceResources();

    // Filter 1 asks for linear filtering (formats that cannot be filtered
    // get point filtering), anything else for point filtering. A null
    // rectangle is the whole target or texture.
    static void RenderTextureWithColour(TavTexture* texture, const float colour[4], int32_t filter,
                                        const TavPostProcessRect* destination, const TavPostProcessRect* source);
    static void RenderTexture(TavTexture* texture, int32_t filter, const TavPostProcessRect* destination,
                              const TavPostProcessRect* source);
    // Binds the target texture's level-0 render target (no depth buffer) and
    // copies into it; the target stays bound.
    static void RenderToTarget(TavTexture* target, TavTexture* texture, const float colour[4], int32_t filter,
                               const TavPostProcessRect* destination, const TavPostProcessRect* source);
    // Averages each 4 x 4 block of the texture into one texel of the target.
    static void Downsample4x4(TavTexture* texture, const TavPostProcessRect* destination,
                              const TavPostProcessRect* source);
    static void DrawQuad(TavTexture* texture, const TavPostProcessRect* destination,
                         const TavPostProcessRect* source, uint8_t depthTest);

    // The destination corners in pixels of a W x H target: (left, top,
    // right, bottom).
    static void DestinationPixels(float out[4], const TavPostProcessRect* destination, float width, float height);
    // 1 for texture formats that cannot take linear filtering (47 to 59
    // except 53).
    static uint8_t IsUnfilterableFormat(int32_t format);

    // Stage bits: 1 lookups, 2/4/8/16 the technique groups.
    static uint32_t GetStage();
    static TavShaderTechnique* GetTechnique(const char* name);
    static TavShaderParameterInternal* GetParameter(const char* name);
    static TavShaderSamplerInternal* GetSampler(const char* name);
    static TavPostProcessDef* GetDefaultDef();
};
