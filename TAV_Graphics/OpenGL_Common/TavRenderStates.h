#pragma once

// The complete render-state record that drawing code saves and applies with
// TavGraphicsDevice::SetRenderStates. The clears fill one from the device's
// caches (valid word 1); applying it clears the valid word.

#include <cstdint>

struct TavRenderStates {
    int32_t valid = 0;
    // 0 cull back faces, 1 cull front faces, 2 no culling, as seen on screen
    // targets (off-screen targets swap the faces).
    int32_t cullMode = 0;
    int32_t ditherEnable = 0;
    int32_t depthTestEnable = 0;
    int32_t depthWriteEnable = 0;
    uint32_t depthFunction = 0x0203; // GL_LEQUAL
    // Bit 0 red, 1 green, 2 blue, 3 alpha.
    uint32_t colourMask = 15;
    int32_t stencilEnable = 0;
    uint32_t stencilFunction = 0x0207; // GL_ALWAYS
    int32_t stencilReference = 0;
    uint32_t stencilReadMask = 255;
    uint32_t stencilWriteMask = 255; // cached, never sent
    uint32_t stencilDepthPassOp = 0x1E00; // GL_KEEP
    uint32_t stencilFailOp = 0x1E00;
    uint32_t stencilDepthFailOp = 0x1E00;
    int32_t blendEnable = 0;
    uint32_t colourSourceFactor = 0x0302;      // GL_SRC_ALPHA
    uint32_t colourDestinationFactor = 0x0303; // GL_ONE_MINUS_SRC_ALPHA
    uint32_t colourEquation = 0x8006;          // GL_FUNC_ADD
    uint32_t alphaSourceFactor = 1;            // GL_ONE
    uint32_t alphaDestinationFactor = 0;       // GL_ZERO
    uint32_t alphaEquation = 0x8006;
    float lineWidth = 1.0f;
    int32_t scissorLeft = 0;
    int32_t scissorTop = 0;
    int32_t scissorRight = 0;
    int32_t scissorBottom = 0;
    int32_t scissorEnable = 0;
};

// A viewport: integer and float copies and the depth range.
struct TavViewport {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 640;
    int32_t height = 480;
    float fx = 0.0f;
    float fy = 0.0f;
    float fwidth = 640.0f;
    float fheight = 480.0f;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
};
