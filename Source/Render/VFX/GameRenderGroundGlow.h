#pragma once

// The pulsing glow drawn on the ground under every collectable: one
// additive quad in the plane y = 0 per glow the installed source gives,
// textured with the special effects' ground-glow texture. Without that
// texture nothing is drawn (logged once). Main thread.

#include <cstdint>

struct GroundGlowQuad {
    float centre[2] = {0.0f, 0.0f}; // x, z
    float halfSize = 0.0f;          // metres
    float colour[4] = {};           // already scaled by the intensity
};

namespace GameRenderGroundGlow {

struct Source {
    int32_t (*count)() = nullptr;
    bool (*get)(int32_t index, GroundGlowQuad& out) = nullptr;
};
void SetSource(const Source& source);
void Render();

} // namespace GameRenderGroundGlow
