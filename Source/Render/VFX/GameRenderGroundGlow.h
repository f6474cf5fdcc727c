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

// The glows on the ground: how many, and glow i. The program implements
// it; left as it is there is none.
class Source {
public:
    virtual ~Source() = default;
    virtual int32_t Count() { return 0; }
    virtual bool Get(int32_t /*index*/, GroundGlowQuad& /*out*/) { return false; }
};
// The source (not owned; it outlives its use); null: no glow.
void SetSource(Source* source);
void Render();

} // namespace GameRenderGroundGlow
