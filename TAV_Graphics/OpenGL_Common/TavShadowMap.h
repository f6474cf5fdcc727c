#pragma once

// Shadow-map destinations from the best depth format the device offers.
// Modes (chosen by CreateResources): 0 none; 1 an RGBA colour texture with
// its own depth buffer; 2 a depth texture sampled plainly; 3 a depth texture
// with hardware comparison (GL_LEQUAL, linear filtering).

#include <cstdint>

class TavDepthBuffer;
class TavRenderTarget;
class TavTexture;

class TavShadowMap {
public:
    enum : int32_t { kModeNone = 0, kModeColour = 1, kModeDepthTexture = 2, kModeDepthCompare = 3 };

    // Chooses the mode and format: formats 66 (only with high-precision
    // fragment floats), 67 and 3 in that order; a depth format with depth
    // textures ends the search; a colour format gives mode 1 and the search
    // goes on.
    static void CreateResources();
    // The mode and format CreateResources chooses on the current device,
    // without choosing them (the shaders are compiled for the mode before
    // the maps' resources are made).
    static int32_t ChooseMode(int32_t* outFormat = nullptr);
    // Mode 0 again.
    static void ReleaseResources();
    static int32_t GetMode();
    static int32_t GetFormat();

    // Destroy with Destroy. Mode 0 gives a map without texture.
    static TavShadowMap* Create(int32_t width, int32_t height);
    static void Destroy(TavShadowMap* map);
    // Binds the colour target with the owned depth buffer (mode 1), or the
    // depth buffer alone.
    void SetAsRenderTarget();

    int32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t ownsDepth = 0;
    TavDepthBuffer* depthBuffer = nullptr;
    TavTexture* texture = nullptr;
    TavRenderTarget* colourTarget = nullptr;
    uint32_t wrapS = 0, wrapT = 0, wrapR = 0;
    uint32_t minFilter = 0, magFilter = 0;
};
