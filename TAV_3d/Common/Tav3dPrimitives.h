#pragma once

// Immediate 3D primitives (points, lines, strips, triangles, fans) drawn in
// world space with one texture, from caller vertices, through the shader
// file "shaders/3d_primitives". Main thread, inside the frame's render.

#include "TavMatrix.h"

#include <cstdint>

class Tav3dShaderBackend;
class TavTexture;

// The caller's vertex (48 bytes); colour channels 0 to 1, clamped when
// packed.
struct Tav3dPrimitiveVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float unused = 0.0f;
    float s0 = 0.0f, t0 = 0.0f, s1 = 0.0f, t1 = 0.0f;
    float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
};
static_assert(sizeof(Tav3dPrimitiveVertex) == 48);

// The vertex drawn (32 bytes): position, two coordinate pairs, colour as
// R | G << 8 | B << 16 | A << 24.
struct Tav3dPrimitiveDrawnVertex {
    float position[3];
    float uv[4];
    uint32_t colour;
};
static_assert(sizeof(Tav3dPrimitiveDrawnVertex) == 32);

class Tav3dPrimitives {
public:
    // Primitive types as the draw system numbers them.
    enum : int32_t { kPoints = 0, kLines = 1, kLineStrip = 3, kTriangles = 4, kTriangleStrip = 5, kTriangleFan = 6,
                   // Every four vertices drawn as two triangles (GL ES has no quads).
                   kQuads = 7 };

    // Loads the shader file, its techniques and handles, and makes the
    // vertex declaration (when the graphics device runs). Undo with
    // Shutdown. The techniques are built at once, or with `techniquesLater`
    // by CreateTechniques or the first Draw (see TavLaterTechniques.h).
    static void Initialise(Tav3dShaderBackend* backend, bool techniquesLater = false);
    static void CreateTechniques();
    static void Shutdown();

    // Draws `count` vertices as `type` with `world`, the current camera's
    // view-projection for the bound target, `texture` (null: the device's
    // white texture) and a depth bias. The vertices must fit the device's
    // shared vertex buffer; an unknown type stops the program.
    static void Draw(int32_t type, const TavMatrix& world, int32_t count, const Tav3dPrimitiveVertex* vertices,
                     TavTexture* texture, float depthBias);
    // Each channel as (int)(value x 255) clamped to 0 to 255.
    static uint32_t PackColour(float red, float green, float blue, float alpha);
};
