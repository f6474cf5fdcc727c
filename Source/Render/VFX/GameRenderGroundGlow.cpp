/*
 * Draws one flat, additive quad on the ground for each glow that the installed source reports.
 * Render asks the source for its count, fetches the glows one by one and draws each at once, then
 * puts back the render states it found.
 */
#include "VFX/GameRenderGroundGlow.h"

#include "VFX/GameRenderSpecialEffects.h"

#include "Tav3dPrimitives.h"
#include "TavDebug.h"
#include "TavGraphicsDevice.h"
#include "TavMatrix.h"
#include "TavRenderStates.h"

#include <GLES2/gl2.h>

namespace {

GameRenderGroundGlow::Source* g_glowSource = nullptr;
bool g_reportedNoTexture = false;

} // namespace

void GameRenderGroundGlow::SetSource(Source* source)
{
    g_glowSource = source;
}

void GameRenderGroundGlow::Render()
{
    const int32_t count = g_glowSource ? g_glowSource->Count() : 0;
    if (count <= 0)
        return;
    TavTexture* texture = GameRenderSpecialEffects::GetGroundGlowTexture();
    if (!texture) {
        if (!g_reportedNoTexture)
            TavDebug::Printf("GroundGlow: no ground-glow texture; collectables are drawn without their glow");
        // The flag is not cleared again, so the message appears once per run, not once per frame.
        g_reportedNoTexture = true;
        return;
    }
    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    TavGraphicsDevice::SetBlend(1);
    TavGraphicsDevice::SetBlendFunction(GL_ONE, GL_ONE, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_FUNC_ADD);
    TavGraphicsDevice::SetDepthTest(1);
    // Glows are tested against the scene's depth but leave none behind, so overlapping quads add
    // up instead of hiding each other.
    TavGraphicsDevice::SetDepthWrite(0);
    const TavMatrix identity;
    // Each row is x sign, z sign, s, t, in strip order. Centre (3, 5) with halfSize 0.5 puts the
    // first corner at x = 2.5, z = 4.5.
    static constexpr float kCorners[4][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}};
    for (int32_t i = 0; i < count; ++i) {
        GroundGlowQuad glow;
        if (!g_glowSource->Get(i, glow) || glow.halfSize <= 0.0f)
            continue;
        Tav3dPrimitiveVertex quad[4];
        for (int k = 0; k < 4; ++k) {
            quad[k].x = glow.centre[0] + kCorners[k][0] * glow.halfSize;
            quad[k].y = 0.0f;
            quad[k].z = glow.centre[1] + kCorners[k][1] * glow.halfSize;
            quad[k].s0 = kCorners[k][2];
            quad[k].t0 = kCorners[k][3];
            quad[k].red = glow.colour[0];
            quad[k].green = glow.colour[1];
            quad[k].blue = glow.colour[2];
            quad[k].alpha = glow.colour[3];
        }
        Tav3dPrimitives::Draw(Tav3dPrimitives::kTriangleStrip, identity, 4, quad, texture, -0.01f);
    }
    TavGraphicsDevice::SetRenderStates(saved);
}
