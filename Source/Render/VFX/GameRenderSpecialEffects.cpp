/*
 * Starts, advances and stops the ring, quad, trail and particle modules as one unit, holds three
 * shared textures, and turns a row of points into a textured ribbon. The textures sit in
 * file-level pointers that are filled at start-up, handed out by the getters and null again after
 * shut-down. For a curved ribbon, DrawStrip samples sixteen points with CurvePoints, passes them
 * to BuildStrip and draws the result as one triangle strip. BuildStrip keeps no state, so code
 * with its own points can call it directly.
 */
#include "VFX/GameRenderSpecialEffects.h"

#include "VFX/GameRenderMinigameTarget.h"
#include "VFX/Render2DEffect.h"
#include "VFX/RenderParticle.h"
#include "VFX/RenderTrail.h"

#include "TavGraphicsDevice.h"
#include "TavMatrix.h"
#include "TavMemory.h"
#include "TavRenderStates.h"
#include "TavTexture.h"

#include <GLES2/gl2.h>

#include <cmath>

namespace {

// Built on the first call, so it does not depend on the order in which static objects are
// constructed.
TavMemoryId& MemoryId()
{
    static TavMemoryId s_id("GameRenderSpecialEffects");
    return s_id;
}

constexpr int32_t kTextureFormat = 0x50;
TavTexture* g_balloonString = nullptr;
TavTexture* g_chain = nullptr;
TavTexture* g_groundGlow = nullptr;

// A zero vector stays zero, so a point that coincides with both neighbours gets a zero side
// vector, not NaN positions.
void NormaliseXY(float v[2])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (length > 0.0f) {
        v[0] /= length;
        v[1] /= length;
    } else {
        v[0] = v[1] = 0.0f;
    }
}

} // namespace

void GameRenderSpecialEffects::Initialise(bool lowEndDevice)
{
    GameRenderMinigameTarget::Initialise();
    Render2DEffect::InitialiseAll();
    RenderTrail::Initialise();
    GameRenderParticle::Initialise(lowEndDevice);
    g_balloonString = TavTexture::CreateFromFile(&MemoryId(), "Media\\Objects\\Balloon\\BalloonString.pvr", 0,
                                                 kTextureFormat, nullptr, 0, 0);
    g_chain = TavTexture::CreateFromFile(&MemoryId(), "Media\\Objects\\Training\\PunchBag\\Chain.pvr", 0,
                                         kTextureFormat, nullptr, 0, 0);
    g_groundGlow = TavTexture::CreateFromFile(&MemoryId(), "Media\\Effects\\Collectables\\GroundGlow.tga", 0,
                                              kTextureFormat, nullptr, 0, 0);
}

void GameRenderSpecialEffects::Deinitialise()
{
    GameRenderMinigameTarget::Deinitialise();
    Render2DEffect::DeinitialiseAll();
    RenderTrail::Deinitialise();
    GameRenderParticle::Deinitialise();
    // Clearing each pointer through its address makes the getters return null afterwards, not a
    // destroyed texture.
    for (TavTexture** texture : {&g_balloonString, &g_chain, &g_groundGlow}) {
        TavTexture::Destroy(*texture);
        *texture = nullptr;
    }
}

void GameRenderSpecialEffects::Update(float dt)
{
    GameRenderParticle::Update(dt);
    GameRenderMinigameTarget::Update(dt);
    Render2DEffect::UpdateAll(dt);
    RenderTrail::UpdateAll(dt);
}

TavTexture* GameRenderSpecialEffects::GetBalloonStringTexture()
{
    return g_balloonString;
}

TavTexture* GameRenderSpecialEffects::GetChainTexture()
{
    return g_chain;
}

TavTexture* GameRenderSpecialEffects::GetGroundGlowTexture()
{
    return g_groundGlow;
}

void GameRenderSpecialEffects::BuildStrip(StripVertex* out, const float (*p)[4], int32_t n, const float colour[4],
                                          ColourCallback colourCallback, float width, WidthCallback widthCallback,
                                          float uvScale)
{
    if (!out || !p || n < 2)
        return;
    float length = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        float back[2], fwd[2];
        // The first point has no predecessor, so back becomes the exact opposite of fwd and the
        // ribbon starts square to its first segment. The last point does the same with the last
        // segment.
        if (i == 0) {
            back[0] = p[0][0] - p[1][0];
            back[1] = p[0][1] - p[1][1];
        } else {
            back[0] = p[i - 1][0] - p[i][0];
            back[1] = p[i - 1][1] - p[i][1];
        }
        if (i == n - 1) {
            fwd[0] = p[n - 1][0] - p[n - 2][0];
            fwd[1] = p[n - 1][1] - p[n - 2][1];
        } else {
            fwd[0] = p[i + 1][0] - p[i][0];
            fwd[1] = p[i + 1][1] - p[i][1];
        }
        // u is taken before the length grows, so the first point has 0. Each step adds the
        // distance from the previous point to the next, and an end point counts its one segment
        // twice: points at x = 0, 1 and 2 with uvScale 1 get u = 0, 2 and 4. This has to come
        // before the two vectors are normalised.
        const float u = length * uvScale;
        length += std::sqrt((fwd[0] - back[0]) * (fwd[0] - back[0]) + (fwd[1] - back[1]) * (fwd[1] - back[1]));
        NormaliseXY(back);
        NormaliseXY(fwd);
        // With both vectors at unit length, a long segment does not outweigh a short one. For a
        // path along +x the difference is (-2, 0), normalised to (-1, 0), and side becomes (0, 1).
        // Where the path folds straight back the two cancel, and both edges meet at the point.
        float tangent[2] = {back[0] - fwd[0], back[1] - fwd[1]};
        NormaliseXY(tangent);
        const float side[2] = {tangent[1], -tangent[0]};
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        const float w = widthCallback ? width * widthCallback(t) : width;
        // The factor multiplies a fresh copy of the base colour, so factors do not build up from
        // point to point.
        float c[4] = {colour[0], colour[1], colour[2], colour[3]};
        if (colourCallback) {
            float factor[4];
            colourCallback(t, factor);
            for (int k = 0; k < 4; ++k)
                c[k] *= factor[k];
        }
        for (int edge = 0; edge < 2; ++edge) {
            // Point i owns vertices 2i and 2i + 1, the alternating order that a triangle strip
            // reads.
            StripVertex& v = out[2 * i + edge];
            const float sign = edge == 0 ? -0.5f : 0.5f;
            v.x = p[i][0] + side[0] * w * sign;
            v.y = p[i][1] + side[1] * w * sign;
            v.z = p[i][2];
            v.unused = p[i][3];
            v.s0 = u;
            v.t0 = edge == 0 ? 1.0f : 0.0f;
            v.s1 = v.t1 = 0.0f;
            v.red = c[0];
            v.green = c[1];
            v.blue = c[2];
            v.alpha = c[3];
        }
    }
}

// Blends a with b and b with c by t, then blends the two results, which equals s*s*a + 2*s*t*b +
// t*t*c. Dividing by 15 puts the first point on a and the last on c; b only pulls the curve
// towards itself.
void GameRenderSpecialEffects::CurvePoints(const float a[4], const float b[4], const float c[4], float out[16][4])
{
    for (int i = 0; i < 16; ++i) {
        const float t = static_cast<float>(i) / 15.0f;
        const float s = 1.0f - t;
        for (int k = 0; k < 4; ++k)
            out[i][k] = s * (s * a[k] + t * b[k]) + t * (s * b[k] + t * c[k]);
    }
}

void GameRenderSpecialEffects::DrawStrip(const float a[4], const float b[4], const float c[4], float width,
                                         const float colour[4], TavTexture* texture)
{
    float points[16][4];
    CurvePoints(a, b, c, points);
    // Two vertices for each of the 16 points: this size, the point count and the count in the draw
    // call must change together.
    StripVertex vertices[32];
    BuildStrip(vertices, points, 16, colour, nullptr, width, nullptr, 6.0f);
    TavRenderStates saved;
    // Saved before the changes below and put back after the draw, so that they do not leak into
    // later drawing.
    TavGraphicsDevice::GetRenderStates(saved);
    TavGraphicsDevice::SetBlend(1);
    TavGraphicsDevice::SetBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ZERO,
                                        GL_FUNC_ADD);
    TavGraphicsDevice::SetDepthTest(1);
    TavGraphicsDevice::SetDepthWrite(0);
    TavGraphicsDevice::SetCullMode(2);
    Tav3dPrimitives::Draw(Tav3dPrimitives::kTriangleStrip, TavMatrix(), 32, vertices, texture, 0.0f);
    TavGraphicsDevice::SetRenderStates(saved);
}
