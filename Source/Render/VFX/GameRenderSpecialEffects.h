#pragma once

// The stand-alone effects' start-up, frame update and shut-down (minigame
// rings, camera-facing quads, strike trails, game particles), the three
// textures object renderers draw with, and the textured strip: a ribbon of
// quads along points, lying in planes parallel to x-y (balloon strings, the
// punch-bag chain, the strike trails). Main thread, except Initialise and
// Deinitialise, which run on the state workers.

#include "Tav3dPrimitives.h"

#include <cstdint>

class TavTexture;

// A strip or flare vertex.
using StripVertex = Tav3dPrimitiveVertex;

namespace GameRenderSpecialEffects {

// What a strip's callbacks return at a place t in [0, 1] along it.
using ColourCallback = void (*)(float t, float outColour[4]);
using WidthCallback = float (*)(float t);

void Initialise(bool lowEndDevice);
void Deinitialise();
// The engine's particles, rings, camera-facing quads and trails (the
// particles are drawn at the end of the world pass, GameRender::RenderWorld).
void Update(float dt);

// Fills 2 x count vertices along the points (count >= 2; fewer fill
// nothing): side vector from the x-y directions to the neighbours, width and
// colour at t = i / (count - 1) through the callbacks when given, u the
// running x-y length between neighbours times uvScale, v 1 on one edge and
// 0 on the other.
void BuildStrip(StripVertex* outVertices, const float (*points)[4], int32_t count, const float colour[4],
                ColourCallback colourCallback, float width, WidthCallback widthCallback, float uvScale);
// The 16 points of the quadratic curve from a through b to c.
void CurvePoints(const float a[4], const float b[4], const float c[4], float outPoints[16][4]);
// A curved strip from a to c (control point b) drawn with alpha blending.
void DrawStrip(const float a[4], const float b[4], const float c[4], float width, const float colour[4],
               TavTexture* texture);

TavTexture* GetBalloonStringTexture();
TavTexture* GetChainTexture();
TavTexture* GetGroundGlowTexture();

} // namespace GameRenderSpecialEffects
