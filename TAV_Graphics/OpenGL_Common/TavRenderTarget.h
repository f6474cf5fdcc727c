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
    static void Destroy(TavRenderTarget* target);
    static void SetMultisampleActive(TavRenderTarget* target, uint8_t on);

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
};

class TavDepthBuffer {
public:
    // A depth renderbuffer of the format (66 depth 24 + stencil 8, 67 depth
    // 16) in a framebuffer of its own. Destroy with Destroy.
    static TavDepthBuffer* Create(TavMemoryId* memoryId, int32_t width, int32_t height, int32_t format,
                                  int32_t multisample);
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
