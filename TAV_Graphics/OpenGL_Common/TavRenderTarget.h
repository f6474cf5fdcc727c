#pragma once

// Render targets (colour destinations) and depth buffers, as far as the
// screen needs them: a target wrapping the view's framebuffer, and a depth
// renderbuffer with its own framebuffer. The device binds a pair with
// TavGraphicsDevice::SetRenderTarget, which attaches the depth buffer to the
// target's framebuffer when it changes.
//
// Multisample setting: 1 asks for 2 samples, 2 for 4, any other non-zero
// value for 1; 0 makes no multisample buffers (nor does a GL without
// multisampling).
//
// Constructors take the graphics mutex; one that runs while the calling
// thread already holds it (in the middle of a frame) leaves the bound target,
// depth buffer and viewport as they were.

#include "TavMemory.h"

#include <cstdint>

class TavDepthBuffer;
class TavTexture;

class TavRenderTarget {
public:
    // Wraps an existing framebuffer and colour renderbuffer (not owned); the
    // size is the back buffer's. Destroy with Destroy.
    static TavRenderTarget* CreateFromExisting(TavMemoryId* memoryId, int32_t format, uint32_t framebuffer,
                                               uint32_t colourRenderbuffer, int32_t multisample);
    // The same, in the device's argument order.
    static TavRenderTarget* CreateForScreen(TavMemoryId* memoryId, uint32_t framebuffer, uint32_t colourRenderbuffer,
                                            int32_t format, int32_t multisample);
    // Draws into a level of a texture (a depth format attaches it as the
    // depth attachment). A level other than 0 without render-to-mip-level is
    // a programming error (fatal stop). Destroy with Destroy.
    static TavRenderTarget* CreateFromTexture(TavMemoryId* memoryId, int32_t format, uint32_t texture, int32_t level,
                                              int32_t width, int32_t height, int32_t multisample);
    static void Destroy(TavRenderTarget* target);
    static void SetMultisampleActive(TavRenderTarget* target, uint8_t on);

    // Reads the target back and writes it as a file chosen by the path's
    // extension (any case): "tga" (run-length encoded), "bmp", "jpg"/"jpeg"
    // (quality from 0 to 1) or "png" (RGBA with alpha, else RGB). Every file
    // shows the first row read back as its top row. 1 when the file was
    // encoded and written, 0 when anything failed (an existing file is then
    // kept). Any other extension is a programming error (fatal stop).
    static int32_t SaveToFile(TavRenderTarget* target, const char* path, float jpegQuality, uint8_t pngAlpha);
    // The two encoders SaveToFile uses, on BGRA rows; 1 when written.
    static int32_t SaveAsJPGFile(const char* path, float quality, int32_t width, int32_t height, int32_t pitch,
                                 const uint8_t* bgra);
    static int32_t SaveAsPNGFile(const char* path, uint8_t alpha, int32_t width, int32_t height, int32_t pitch,
                                 const uint8_t* bgra);

    int32_t format = 0;
    int32_t multisample = 0;
    uint8_t fromExisting = 0;
    uint8_t fromTexture = 0;
    uint8_t multisampledTexture = 0;
    uint8_t multisampleActive = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t framebuffer = 0;
    uint32_t colourRenderbuffer = 0;
    uint32_t multisampleFramebuffer = 0;
    uint32_t multisampleRenderbuffer = 0;
    uint8_t drawn = 0;
    uint8_t multisampleDrawn = 0;
    TavDepthBuffer* multisampleAttachedDepth = nullptr;
    TavDepthBuffer* attachedDepth = nullptr;
    TavTexture* ownerTexture = nullptr;
    TavMemoryId* memoryId = nullptr;
    TavTrackingHandle gpuHandle;
    uint8_t locked = 0;
    int32_t readBackPitch = -1;
    uint8_t* readBackBuffer = nullptr;
};

class TavDepthBuffer {
public:
    // A depth renderbuffer of the format (66 depth 24 + stencil 8, 67 depth
    // 16) in a framebuffer of its own. Destroy with Destroy.
    static TavDepthBuffer* Create(TavMemoryId* memoryId, int32_t width, int32_t height, int32_t format,
                                  int32_t multisample);
    // A depth destination over a depth texture (level 0; also the stencil
    // attachment for format 66). Without depth textures the framebuffer has
    // no depth attachment. Destroy with Destroy.
    static TavDepthBuffer* CreateFromTexture(TavMemoryId* memoryId, int32_t format, uint32_t texture, int32_t width,
                                             int32_t height, int32_t multisample);
    static TavDepthBuffer* CreateFromTexture(TavMemoryId* memoryId, int32_t format, const uint32_t* texture,
                                             int32_t width, int32_t height, int32_t multisample);
    static void Destroy(TavDepthBuffer* buffer);
    static void SetMultisampleActive(TavDepthBuffer* buffer, uint8_t on);

    int32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t multisample = 0;
    uint8_t borrowed = 0;
    uint8_t depthTexture = 0;
    uint8_t multisampledTexture = 0;
    uint8_t multisampleActive = 0;
    uint32_t textureName = 0;
    uint32_t framebuffer = 0;
    uint32_t renderbuffer = 0;
    uint32_t multisampleFramebuffer = 0;
    uint32_t multisampleRenderbuffer = 0;
    TavTexture* ownerTexture = nullptr;
    TavMemoryId* memoryId = nullptr;
    TavTrackingHandle gpuHandle;
};

// Samples GL is asked for by a multisample setting (0 for none).
int32_t TavMultisampleSamples(int32_t setting);
