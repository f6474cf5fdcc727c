#pragma once

// Atmosphere particles: a still cloud of motes about a centroid (dust in the
// light, snow in the air), drawn by the particle module after the sprite
// emitters, one call per atmosphere. Two kinds:
//
//   kPoints  GL points of a fixed size in pixels through the technique
//            "ParticleSpritesAtmos" ("shaders/particle_atmos"); the cloud
//            turns about the vertical axis through its centroid at its
//            rotation speed (radians a second).
//   kQuads   squares of a side in world units, facing +z, through
//            "ParticleSpritesAtmosQuad" ("shaders/particle_atmos_quad");
//            they do not turn.
//
// The motes are placed once, when the atmosphere is made: at the given
// positions, or spread at random (from the seed) through a box about the
// centroid. They live in a GL buffer of their own; nothing is allocated per
// frame. An atmosphere has one colour (with alpha) and a blend mode as the
// sprites have (0 transparent, 1 additive, 2 subtract).
//
// Made only while the particle module is set up (TavParticleEffect::
// Initialise); the module's shutdown destroys the rest. Main thread only.

#include <cstdint>

class TavIndexBuffer;
class TavVertexBuffer;

class TavParticleAtmosphere {
public:
    enum Kind : int32_t { kPoints = 0, kQuads = 1 };
    // Quads draw from the shared quad index buffer; points from a buffer of
    // their own of 16-bit indices.
    static constexpr int32_t kMaxMotes = 4096;

    struct Desc {
        int32_t kind = kPoints;
        int32_t count = 0;                 // 1 to kMaxMotes
        float centroid[3] = {0, 0, 0};
        float extent[3] = {1, 1, 1};       // half sizes of the box the motes fill
        const float* positions = nullptr;  // count x 3 floats about the centroid, or null
        uint32_t seed = 1;
        float colour[4] = {1, 1, 1, 1};
        float size = 2.0f;                 // points: pixels; quads: side in world units
        float rotationSpeed = 0.0f;        // points: radians a second
        int32_t blendMode = 0;
    };

    // Null, with a line on the debug output, for a kind or count out of
    // range, a size that is not positive and finite, or no particle module.
    static TavParticleAtmosphere* Create(const Desc& desc);
    static void Destroy(TavParticleAtmosphere* atmosphere);
    static void DestroyAll();
    static int32_t GetCount();
    static TavParticleAtmosphere* Get(int32_t index);
    // Advances every atmosphere's rotation.
    static void UpdateAll(float dt);

    // The rotation (radians, kept within one turn) grows by speed x dt.
    void Update(float dt);
    void SetColour(const float rgba[4]);
    void SetCentroid(const float xyz[3]);

    int32_t kind = kPoints;
    int32_t count = 0;
    float centroid[4] = {0, 0, 0, 1};
    float colour[4] = {1, 1, 1, 1};
    float size = 2.0f;
    float rotationSpeed = 0.0f;
    float rotation = 0.0f;
    int32_t blendMode = 0;
    TavVertexBuffer* vertices = nullptr;
    TavIndexBuffer* indices = nullptr; // points only
};
