#pragma once

// Drawing every live particle of every instance as camera-facing sprites:
// all sprites of a frame go into one of three rotating vertex buffers, the
// emitters are sorted back to front and each is drawn with one indexed call
// through the "ParticleSpritesEmitted" technique with its blend mode, tint
// and distance fade. Then the atmospheres (TavParticleAtmosphere) are drawn
// in the order made, through "ParticleSpritesAtmos" (points) or
// "ParticleSpritesAtmosQuad" (quads). Nothing is allocated per frame after
// Initialise.

#include <cstdint>

class TavParticleEmitter;
struct TavShaderParameterBlock;

class TavParticleRender {
public:
    // GL blend factors and equations for a blend mode (0 transparent,
    // 1 additive, 2 subtract): colour source, destination, equation, then
    // alpha source, destination, equation.
    static void BlendFor(int32_t blendMode, uint32_t out[6]);

    struct Entry {
        TavParticleEmitter* emitter;
        float distance;
        int32_t firstQuad;
        int32_t count;
    };
    // Stable merge sort, farthest first, through scratch of the same length.
    static void SortBackToFront(Entry* entries, Entry* scratch, int32_t count);

    // Budget: sprites a frame may draw. It is held to the quads the shared
    // index buffer covers, so every sprite of the frame is addressable. The
    // three programs are built at once, or with `techniquesLater` by
    // CreateLaterTechniques or the first use that needs them (see
    // TavLaterTechniques.h).
    static void Initialise(TavShaderParameterBlock* block, int32_t budget, bool techniquesLater = false);
    static void CreateLaterTechniques();
    static void Shutdown();
    static uint8_t IsInitialised();
    static int32_t GetBudget();
    // 1 when the sprite technique loaded (drawing is skipped without it).
    static uint8_t HasTechnique();
    // Draws every instance's emitters. view and projection are column-major.
    static void RenderAll(const float view[16], const float projection[16], float fieldOfView);
    // Emitters drawn by the last RenderAll.
    static int32_t GetDrawnEmitterCount();
    // 1 when both atmosphere techniques loaded.
    static uint8_t HasAtmosphereTechniques();
    // Atmospheres drawn by the last RenderAll.
    static int32_t GetDrawnAtmosphereCount();
};
