/*
 * Sets up the shared device and lighting state that a scene draws with, and puts its picture
 * behind it. A caller saves the lighting before changing it and restores it afterwards, since the
 * lights and ambient belong to Tav3dLighting and not to the scene. BindAndClear comes before
 * DrawBackground: it chooses and clears the target and reports the width and height that the
 * picture is then stretched to.
 */
#include "internal/SceneDrawing.h"

#include "Tav3d.h"
#include "TavDebug.h"
#include "TavDraw2D.h"
#include "TavDrawSystem.h"
#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavRenderStates.h"
#include "TavRenderTarget.h"
#include "TavScreen.h"
#include "TavTexture.h"

#include <GLES2/gl2.h>

namespace {

// Single-level pictures stay RGBA 8888, as the loading screen keeps its own.
constexpr int32_t kKeepRgba = 78;

} // namespace

namespace scenedrawing {

// Overwrites light 0 and the ambient but leaves light 1 and both shadow flags as they were. The
// direction is copied without normalising it, so a vector that isn't unit length stays so.
void SetLighting(const float direction[3], float ambient)
{
    Tav3dLight4& key = Tav3dLighting::GetLight(0);
    for (int i = 0; i < 4; ++i)
        key.colour[i] = 1.0f;
    for (int i = 0; i < 3; ++i)
        key.direction[i] = direction[i];
    key.direction[3] = 0.0f;
    key.normalisationFlag = 0;
    key.intensityForObject = 1.0f;
    float* level = Tav3dLighting::GetAmbient();
    level[0] = level[1] = level[2] = ambient;
    level[3] = 1.0f;
    // The values above were written straight into the shared lighting through a reference and a
    // pointer, so the change has to be announced separately. RestoreLighting and SetShadowUse end
    // the same way.
    Tav3dLighting::MarkChanged();
}

void SetShadowUse(uint8_t on)
{
    Tav3dLighting::GetLight(0).shadowFlag = on;
    Tav3dLighting::GetLight(1).shadowFlag = on;
    Tav3dLighting::MarkChanged();
}

// Must run before SetLighting and SetShadowUse, or it keeps the scene's values instead of the
// world's.
void SaveLighting(SavedLighting* out)
{
    for (int32_t i = 0; i < 2; ++i)
        out->lights[i] = Tav3dLighting::GetLight(i);
    const float* ambient = Tav3dLighting::GetAmbient();
    for (int32_t i = 0; i < 4; ++i)
        out->ambient[i] = ambient[i];
}

// Whole light structures come back, shadowFlag included, so this undoes SetShadowUse as well as
// SetLighting.
void RestoreLighting(const SavedLighting& saved)
{
    for (int32_t i = 0; i < 2; ++i)
        Tav3dLighting::GetLight(i) = saved.lights[i];
    float* ambient = Tav3dLighting::GetAmbient();
    for (int32_t i = 0; i < 4; ++i)
        ambient[i] = saved.ambient[i];
    Tav3dLighting::MarkChanged();
}

bool HasDevice()
{
    return TavGraphicsDevice::IsInitialised() && Tav3d::GetShaderBackend() != nullptr;
}

// Without a device it returns null before trying the file and logs nothing; only a failed load is
// logged.
TavTexture* LoadBackground(TavMemoryId& memoryId, const char* path)
{
    if (!HasDevice())
        return nullptr;
    TavTexture* texture = TavTexture::CreateFromFile(&memoryId, path, 0, kKeepRgba, nullptr, 0, 0);
    if (!texture)
        TavDebug::Printf("Scene: cannot load the background %s; the scene draws on black\n", path);
    return texture;
}

void BindAndClear(TavRenderTarget* colour, TavDepthBuffer* depth, float* outWidth, float* outHeight)
{
    int32_t width = 0;
    int32_t height = 0;
    // Both targets are needed: with just one given, that one is ignored and the screen is used.
    if (colour && depth) {
        TavGraphicsDevice::SetRenderTarget(depth, colour);
        width = colour->width;
        height = colour->height;
        TavGraphicsDevice::SetViewport(0, 0, width, height);
    } else {
        TavScreen::SetAsRenderTarget();
        width = TavScreen::GetWidth();
        height = TavScreen::GetHeight();
        // When TavScreen reports no size, the device's own screen target and dimensions replace
        // it, so the viewport isn't set from an empty size.
        if (width <= 0 || height <= 0) {
            width = TavGraphicsDevice::GetScreenWidth();
            height = TavGraphicsDevice::GetScreenHeight();
            TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(),
                                               TavGraphicsDevice::GetScreenTarget());
            TavGraphicsDevice::SetViewport(0, 0, width, height);
        }
    }
    // A scissor rectangle left on would confine the clear to its area and leave old pixels outside
    // it.
    TavGraphicsDevice::DisableScissor();
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    TavGraphicsDevice::Clear(black, 1.0f, 0);
    *outWidth = static_cast<float>(width);
    *outHeight = static_cast<float>(height);
}

// The depth, blend and address settings are not put back on return, so whatever draws next must
// set its own.
void DrawBackground(TavTexture* picture, float width, float height)
{
    if (!picture || !TavDraw2D::IsInitialised())
        return;
    TavGraphicsDevice::SetDepthTest(0);
    TavGraphicsDevice::SetDepthWrite(0);
    TavGraphicsDevice::SetBlend(0);
    // Clamping keeps filtering at the picture's borders from blending in the opposite edge.
    TavDraw2D::SetTextureAddressModes(0, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    // Strip order: vertices 0, 1, 2 make one triangle and 1, 2, 3 the other. At 800 by 600 the
    // corners are (0, 0), (0, 600), (800, 0), (800, 600); swapping the last two would cross the
    // quad.
    const float x[4] = {0.0f, 0.0f, width, width};
    const float y[4] = {0.0f, height, 0.0f, height};
    const float u[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float v[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // Four colour components for each of the four vertices.
    float white[16];
    for (float& c : white)
        c = 1.0f;
    TavDrawSystem::DrawStrip2D(4, x, y, 0.0f, 0, white, u, v, picture, 1, nullptr, nullptr, nullptr, nullptr, 0, 1);
}

} // namespace scenedrawing
