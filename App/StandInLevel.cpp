/*
 * Loads the current level's models, view and light when they are first needed and draws them each
 * frame. The draw call compares the current level index with the one the shared scene was loaded
 * for; a change releases the old scene, then loads renderers, models, instances, view and light in
 * that order. GPU resources are let go through the device's release step. The draw call's result
 * tells the caller whether the level was drawn.
 */
#include "StandInLevel.h"

#include "StandInFigure.h"
#include "StandInView.h"

#include "GameWorldSpec.h"

#include "Tav3d.h"
#include "Tav3dAnimation.h"
#include "Tav3dCamera.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dMaterialsRenderManager.h"
#include "TavGraphicsDevice.h"
#include "TavMatrix.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace standin {

namespace {

constexpr float kPi = 3.14159265358979f;

// A failed load keeps its level index together with the failed flag, so that DrawLevel does not
// try the same level again every frame.
struct LevelScene {
    int32_t level = -1; // the level index it was loaded for; -1 none
    bool failed = false;
    std::vector<Tav3dMaterialRenderer*> renderers;
    Tav3dDatabase* environment = nullptr;
    Tav3dDatabase* decorations = nullptr;
    // Sky first: it is drawn behind everything.
    std::vector<Tav3dInstance*> instances;
    View view{};
    Tav3dCamera camera;
};

LevelScene g_scene;

// Goes in reverse order of loading: instances before the databases they were created from,
// renderers last because the models bind to them. It leaves level and failed alone, as DrawLevel
// also runs it after a failed load and must still remember that failure.
void ReleaseScene()
{
    for (Tav3dInstance* instance : g_scene.instances)
        Tav3dInstance::Destroy(instance);
    g_scene.instances.clear();
    Tav3dDatabase::Destroy(g_scene.environment);
    Tav3dDatabase::Destroy(g_scene.decorations);
    g_scene.environment = g_scene.decorations = nullptr;
    for (Tav3dMaterialRenderer* renderer : g_scene.renderers)
        Tav3dMaterialsRenderManager::DestroyRenderer(renderer);
    g_scene.renderers.clear();
}

void AddInstance(Tav3dDatabase* database, const char* root)
{
    // A null database or an absent root is passed over silently, so a level without decorations or
    // a sky dome still loads.
    if (!database || !database->FindScene(root))
        return;
    if (Tav3dInstance* instance = database->CreateInstance(nullptr, root, 0)) {
        // Done once, at load: nothing here moves an instance afterwards.
        instance->UpdateRenderTransform();
        g_scene.instances.push_back(instance);
    }
}

// The game camera's default view of the level; the figure's view (logged)
// when the environment has no "CAM_DEFAULTVIEW" node.
View DefaultView(const LevelSpec& level, Tav3dDatabase& environment)
{
    // The name's position in the table is also the index into animations; a negative result means
    // the name was not found.
    const int32_t node = environment.GetNameTable(Tav3dNameTable::kAnimations).Find("CAM_DEFAULTVIEW");
    if (node < 0 || static_cast<size_t>(node) >= environment.animations.size() ||
        environment.animations[static_cast<size_t>(node)].keyCount < 1) {
        std::printf("Level %s: no CAM_DEFAULTVIEW node; the figure's view is used\n", level.name.CStr());
        return FigureView();
    }
    const Tav3dTransformKey& key = environment.animations[static_cast<size_t>(node)].Sample(0.0f, 0);
    View view{};
    // The eye mixes two sources: x comes from the level's entry position, height and depth from
    // the camera node's key.
    view.eye[0] = level.entryPosition[0];
    view.eye[1] = key.translation[1];
    view.eye[2] = key.translation[2];
    // The other components are zero from the initialiser, so the view looks straight down negative
    // z with unit length.
    view.forward[2] = -1.0f;
    // The key holds the angle in degrees: 50 becomes about 0.873 radians.
    view.fieldOfView = key.extra * kPi / 180.0f;
    // Written as a negated range test so that a NaN, which fails every comparison, also takes the
    // fallback.
    if (!(view.fieldOfView > 0.01f && view.fieldOfView < kPi - 0.01f))
        view.fieldOfView = FigureView().fieldOfView;
    view.nearClip = level.nearClip > 0.0f ? level.nearClip : 0.1f;
    // Keeps the far plane beyond the near one: with near 0.1 and a far value of 0, far becomes
    // 100.1.
    view.farClip = level.farClip > view.nearClip ? level.farClip : view.nearClip + 100.0f;
    return view;
}

void Light(const LevelSpec& level)
{
    Tav3dLight4& key = Tav3dLighting::GetLight(0);
    for (int i = 0; i < 3; ++i) {
        key.direction[i] = level.diffuseDirection[i];
        key.colour[i] = level.diffuseColour[i] * 0.8f;
    }
    key.direction[3] = 0.0f;
    NormaliseVector(key.direction);
    key.shadowFlag = 0;
    // The shadowed side keeps the level's share of the light.
    float* ambient = Tav3dLighting::GetAmbient();
    // A level with no positive share gets 0.5, which makes the ambient 0.6 * 0.5 = 0.3.
    const float share = level.shadowAmbience > 0.0f ? level.shadowAmbience : 0.5f;
    ambient[0] = ambient[1] = ambient[2] = 0.6f * share;
    Tav3dLighting::MarkChanged();
}

// Only a missing environment makes this fail; absent renderers or decorations do not. On failure
// the renderers already created stay in g_scene for the caller to release.
bool Load(int32_t index, const LevelSpec& level)
{
    g_scene.level = index;
    // Before the models: their materials find their renderer as they load.
    for (const TavStringT& path : level.rendererPaths)
        if (Tav3dMaterialRenderer* renderer = Tav3dMaterialsRenderManager::CreateRendererFromFile(path.CStr()))
            g_scene.renderers.push_back(renderer);
    Tav3dLoadError error;
    g_scene.environment = Tav3dDatabase::Create(nullptr, level.environmentDbPath.CStr(), 0, &error);
    if (!g_scene.environment) {
        std::printf("Level %s: %s\n", level.name.CStr(), error.text);
        return false;
    }
    if (!level.decorationsPath.IsEmpty()) {
        g_scene.decorations = Tav3dDatabase::Create(nullptr, level.decorationsPath.CStr(), 0, &error);
        if (!g_scene.decorations)
            std::printf("Level %s: %s (drawn without decorations)\n", level.name.CStr(), error.text);
    }
    AddInstance(g_scene.environment, "SKYDOME");
    AddInstance(g_scene.environment, "ENVIRONMENT");
    AddInstance(g_scene.decorations, "ENVIRONMENT");
    g_scene.view = DefaultView(level, *g_scene.environment);
    Light(level);
    return true;
}

} // namespace

bool DrawLevel(int32_t width, int32_t height)
{
    // With no current level this returns before the index comparison, so a loaded scene is kept
    // and can be drawn again without reloading if the same index comes back.
    const int32_t index = GameWorldSpec::GetCurrentLevelIndex();
    const LevelSpec* level = GameWorldSpec::GetCurrentLevel();
    if (!level || level->environmentDbPath.IsEmpty() || !Tav3d::GetShaderBackend())
        return false;
    if (index != g_scene.level) {
        // The figure's models go first: a model binds to the renderers
        // there are when it loads, so none of the level's may bind to the
        // figure's renderer and outlive it.
        StopFigure();
        // Must come before Load, which records the new index that this call would reset to -1.
        StopLevel();
        g_scene.failed = !Load(index, *level);
        if (g_scene.failed) {
            std::fflush(stdout);
            TavGraphicsDevice::RunReleaseStep(ReleaseScene);
        }
    }
    // Tested after loading, so a level can load while the screen has no size; it also keeps a zero
    // height out of the aspect division below.
    if (g_scene.failed || width <= 0 || height <= 0)
        return false;

    SetActiveView(g_scene.view);
    TavMatrix frame, projection;
    ViewMatrices(g_scene.view, static_cast<float>(width) / static_cast<float>(height), &frame, &projection);
    g_scene.camera.SetFromMatrices(frame, projection);

    // Opens a render block only when the caller has none open, and closes only the one opened
    // here.
    const bool ownBlock = !TavGraphicsDevice::IsInRenderBlock();
    if (ownBlock)
        TavGraphicsDevice::BeginRenderBlock();
    Tav3dInstance::SetCamera(&g_scene.camera);
    TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(), TavGraphicsDevice::GetScreenTarget());
    TavGraphicsDevice::SetViewport(0, 0, width, height);
    TavGraphicsDevice::ClearDepthStencil(1.0f, 0);
    TavGraphicsDevice::SetCullMode(0);
    TavGraphicsDevice::SetDepthTest(1);
    TavGraphicsDevice::SetDepthWrite(1);
    for (Tav3dInstance* instance : g_scene.instances)
        instance->Render(0, Tav3dInstance::kOpaque);
    Tav3dInstance::SetCamera(nullptr);
    // The overlay goes on with plain GL calls: the device's bindings are
    // let go so that it finds the state it expects.
    TavGraphicsDevice::SetDepthTest(0);
    TavGraphicsDevice::UnbindBuffers();
    if (ownBlock)
        TavGraphicsDevice::EndRenderBlock();
    return true;
}

void StopLevel()
{
    // After a failed load the resources are already gone, so only the flags below change; clearing
    // them lets the next DrawLevel try that level again.
    if (g_scene.environment || g_scene.decorations || !g_scene.renderers.empty() || !g_scene.instances.empty())
        TavGraphicsDevice::RunReleaseStep(ReleaseScene);
    g_scene.level = -1;
    g_scene.failed = false;
}

bool LevelShown()
{
    // Tells that a scene is loaded, not that the last DrawLevel drew it: a zero-sized screen
    // leaves this true.
    return g_scene.level >= 0 && !g_scene.failed;
}

} // namespace standin
