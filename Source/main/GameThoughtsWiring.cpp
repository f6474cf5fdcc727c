/*
 * Gives ThoughtManager the engine side of the thought bubble: textures loaded from a path, a world
 * point turned into screen pixels, the screen's width and a blended 2D strip. Install registers
 * one ProgramThoughtDisplay, and its virtual calls lead to the free functions of the same names
 * above it. RenderBubble and ThinkNow work the other way, from the game into the Tumbo's thoughts,
 * and both return early when there is no Tumbo. Pictures cross the interface as void pointers,
 * which are TavTexture objects on this side.
 */
#include "GameThoughtsWiring.h"
#include "GameTumboWiring.h"

#include "Camera/Camera.h"
#include "CameraManager.h"
#include "CameraUtilities.h"
#include "Character/Tumbo/Emotion/ThoughtManager.h"
#include "Character/Tumbo/Tumbo.h"

#include "TavDrawSystem.h"
#include "TavGraphicsDevice.h"
#include "TavRenderStates.h"
#include "TavMemory.h"
#include "TavRandom.h"
#include "TavTexture.h"

#include <GLES2/gl2.h>

#include <cmath>

namespace {

// RGBA 8888: the bubble's clear surround needs its alpha.
constexpr int32_t kPictureFormat = 0x50;

TavMemoryId& MemoryId()
{
    // Built on the first load rather than at program start, so it does not depend on the order in
    // which other files' globals are constructed.
    static TavMemoryId s_id("ThoughtManager");
    return s_id;
}

void* LoadPicture(const char* path)
{
    return TavTexture::CreateFromFile(&MemoryId(), path, 0, kPictureFormat, nullptr, 0, 0);
}

// The cast holds only for a pointer that LoadPicture returned.
void ReleasePicture(void* picture)
{
    TavTexture::Destroy(static_cast<TavTexture*>(picture));
}

// On false none of the three outputs is written, so the caller must test the result before reading
// them. The distance is the straight line from the camera, not the depth along its view: a camera
// at (0, 0, 0) and a point at (3, 0, 4) give 5.
bool Project(const QMP::Vector3& point, float* outX, float* outY, float* outDistance)
{
    const Camera* camera = CameraManager::GetActiveCamera();
    if (!camera)
        return false;
    Vector4 pixels;
    if (!CameraUtilities::WorldToScreenPixels(camera, Vector4(point.x, point.y, point.z, 1.0f), &pixels))
        return false;
    const float dx = point.x - camera->position.x;
    const float dy = point.y - camera->position.y;
    const float dz = point.z - camera->position.z;
    *outX = pixels.x;
    *outY = pixels.y;
    *outDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
    return true;
}

float ScreenWidth()
{
    return static_cast<float>(TavGraphicsDevice::GetScreenWidth());
}

void Draw(void* picture, float left, float top, float right, float bottom, float alpha)
{
    // A target drawn upside down (the world pass's) mirrors the strip's
    // rows: give them mirrored so the bubble lands where it was laid out.
    const bool flipped = TavGraphicsDevice::GetFlipFlag() != 0;
    const float height = static_cast<float>(TavGraphicsDevice::GetScreenHeight());
    // On a screen 600 high, top 100 and bottom 200 become 500 and 400 when flipped. The texture
    // coordinates stay as they are, so the picture is mirrored together with its rows.
    const float yTop = flipped ? height - top : top;
    const float yBottom = flipped ? height - bottom : bottom;
    // The corners run left top, left bottom, right top, right bottom, the zigzag a strip needs to
    // fill the rectangle with two triangles; u and v must keep the same order.
    const float x[4] = {left, left, right, right};
    const float y[4] = {yTop, yBottom, yTop, yBottom};
    const float u[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float v[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    float colours[16];
    for (int i = 0; i < 4; ++i) {
        colours[i * 4 + 0] = 1.0f;
        colours[i * 4 + 1] = 1.0f;
        colours[i * 4 + 2] = 1.0f;
        colours[i * 4 + 3] = alpha;
    }
    // Everything set below is put back after the draw, so the caller's own drawing goes on with
    // the states it had.
    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    TavGraphicsDevice::SetBlend(1);
    // The frame's alpha only grows: the bubble's clear surround must not
    // punch a hole into what the frame (or a photo of it) keeps.
    TavGraphicsDevice::SetBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE,
                                        GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD);
    TavGraphicsDevice::SetDepthTest(1);
    TavGraphicsDevice::SetDepthFunction(GL_LEQUAL);
    // The bubble is tested against the scene's depth but leaves none of its own, so its clear
    // surround cannot hide what is drawn later.
    TavGraphicsDevice::SetDepthWrite(0);
    TavGraphicsDevice::SetCullMode(0);
    TavDrawSystem::DrawStrip2D(4, x, y, 0.0f, 1, colours, u, v, static_cast<TavTexture*>(picture), 1, nullptr,
                               nullptr, nullptr, nullptr, 0, 1);
    TavGraphicsDevice::SetRenderStates(saved);
}

// The thought bubble's pictures, the world camera's projection and the
// screen it is drawn on.
class ProgramThoughtDisplay final : public ThoughtManager::Display, public CompositionPart {
public:
    // The leading :: reaches the free function; without it the member would call itself for ever.
    void* LoadPicture(const char* path) override { return ::LoadPicture(path); }
    void ReleasePicture(void* picture) override { ::ReleasePicture(picture); }
    bool Project(const QMP::Vector3& point, float* outX, float* outY, float* outDistance) override
    {
        return ::Project(point, outX, outY, outDistance);
    }
    float GetScreenWidth() override { return ScreenWidth(); }
    void Draw(void* picture, float left, float top, float right, float bottom, float alpha) override
    {
        ::Draw(picture, left, top, right, bottom, alpha);
    }
};

} // namespace

void GameThoughtsWiring::Install(CompositionPartPtr& slot)
{
    ProgramThoughtDisplay& part = MadePart<ProgramThoughtDisplay>(slot);
    // The manager gets the address of the part in the slot, so the part has to live as long as the
    // manager may draw.
    ThoughtManager::SetDisplay(&part);
}

void GameThoughtsWiring::RenderBubble()
{
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    if (!tumbo)
        return;
    tumbo->GetThoughts().Render(tumbo->GetJointTracker(Tumbo::kTrackerCowl).GetPosition());
}

void GameThoughtsWiring::ThinkNow()
{
    // Set before the Tumbo is looked for, so thoughts stay switched on even when there is nobody
    // to show one now.
    ThoughtManager::ThoughtsEnabled = true;
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    if (!tumbo)
        return;
    // A thought without a picture would show nothing at all.
    int32_t type = 0;
    // Draws again until a type with a picture comes up, so the loop relies on at least one type
    // the picker can return having a path.
    do
        type = ThoughtManager::PickRandomThought(TavRandom::GlobalGetUInt16());
    while (!ThoughtManager::PicturePath(type));
    tumbo->GetThoughts().ShowActivity(type);
}
