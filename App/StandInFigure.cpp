#include "StandInFigure.h"
#include "StandInView.h"

#include "Tav3d.h"
#include "Tav3dAnimationController.h"
#include "Tav3dCamera.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dShadow.h"
#include "TavGraphicsDevice.h"
#include "TavShadowMap.h"

#include <cmath>
#include <cstdio>

namespace standin {

namespace {

Tav3dDatabase* g_figureModel = nullptr;
Tav3dDatabase* g_groundModel = nullptr;
Tav3dInstance* g_figure = nullptr;
Tav3dInstance* g_ground = nullptr;
Tav3dInstanceAnimationController* g_walk = nullptr;
Tav3dShadow* g_shadow = nullptr;
Tav3dMaterialRenderer* g_renderer = nullptr;
Tav3dCamera g_camera;
bool g_started = false;
// A scene that did not load is not tried again every frame.
bool g_tried = false;

// The key light comes from above, in front and to the left, so the shadow
// falls behind the figure to its right, on the ground the camera sees.
constexpr float kKeyDirection[4] = {0.4f, -0.8f, -0.45f, 0.0f};
constexpr int32_t kShadowSide = 1024;
// A quarter into the walk's one-second loop: the legs apart.
constexpr double kWalkStartSeconds = 0.25;
// The shadow map's box around the figure (metres) and the light's distance.
constexpr float kShadowExtent = 5.0f;
constexpr float kShadowDistance = 8.0f;

// The sample models' materials show their diffuse texture (the checkers)
// through the default shader; the built-in renderer draws them plain.
constexpr char kRendererText[] = R"({
    "Name" : "StandInSample",
    "Materials" : [ "*" ],
    "Layers" : [ { "Name" : "DIFFUSE", "Index" : 0, "UVIndex" : 0, "ShaderSampler" : "texDiffuse" } ],
    "Shader" : { "Filename" : "shaders/default", "Method" : "DefaultShaderUnskinned" }
})";

void ReleaseScene()
{
    // The controller goes with its instance.
    Tav3dInstance::Destroy(g_figure);
    Tav3dInstance::Destroy(g_ground);
    Tav3dDatabase::Destroy(g_figureModel);
    Tav3dDatabase::Destroy(g_groundModel);
    Tav3dShadow::Destroy(g_shadow);
    Tav3dMaterialsRenderManager::DestroyRenderer(g_renderer);
    g_renderer = nullptr;
    g_figure = g_ground = nullptr;
    g_figureModel = g_groundModel = nullptr;
    g_walk = nullptr;
    g_shadow = nullptr;
}

bool LoadScene()
{
    Tav3dLoadError error;
    // Before the models: their materials find their renderer as they load.
    g_renderer = Tav3dMaterialsRenderManager::CreateRendererFromMemory("StandInSample", kRendererText,
                                                                     sizeof kRendererText - 1);
    // Skinned on the processor into a ring of two vertex buffers, drawn by
    // the default shader as a rigid mesh.
    g_figureModel = Tav3dDatabase::Create(nullptr, kFigureModel, Tav3dDatabase::kFlagDeformable, &error);
    if (!g_figureModel) {
        std::printf("Figure: %s\n", error.text);
        return false;
    }
    g_groundModel = Tav3dDatabase::Create(nullptr, kGroundModel, 0, &error);
    if (!g_groundModel) {
        std::printf("Figure: %s\n", error.text);
        return false;
    }
    g_figure = g_figureModel->CreateInstance(nullptr, "FIGURE",
                                             Tav3dInstance::kCreateDeformed | Tav3dInstance::kCreateDouble);
    g_ground = g_groundModel->CreateInstance(nullptr, "GROUND", 0);
    if (!g_figure || !g_ground) {
        std::printf("Figure: the sample scenes are missing\n");
        return false;
    }
    // The walk's tracks are named per joint; the controller plays them by
    // their clip.
    g_walk = g_figure->CreateAnimationController();
    g_walk->SetAnimation(nullptr, 1);
    g_walk->current = kFigureWalkClip;
    // Mid-stride from the first frame.
    g_walk->time = kWalkStartSeconds;
    g_walk->Update();
    // Both stand at the origin: the figure's feet on the ground plane.
    g_ground->UpdateRenderTransform();

    if (TavShadowMap::GetMode() != TavShadowMap::kModeNone) {
        g_shadow = Tav3dShadow::Create();
        g_shadow->CreateShadowMap(0, kShadowSide, kShadowSide);
        if (g_shadow->cascades[0].shadowMap) {
            g_shadow->cascades[0].cullMode = 0;
            g_shadow->cascades[0].depthBias = -0.002f;
        } else {
            Tav3dShadow::Destroy(g_shadow);
            g_shadow = nullptr;
        }
    }
    return true;
}

void Start()
{
    g_tried = true;
    if (!LoadScene()) {
        std::fflush(stdout);
        TavGraphicsDevice::RunReleaseStep(ReleaseScene);
        return;
    }
    Tav3dLight4& key = Tav3dLighting::GetLight(0);
    for (int i = 0; i < 4; ++i)
        key.direction[i] = kKeyDirection[i];
    NormaliseVector(key.direction);
    key.colour[0] = key.colour[1] = key.colour[2] = 0.75f;
    key.shadowFlag = g_shadow ? 1 : 0;
    float* ambient = Tav3dLighting::GetAmbient();
    ambient[0] = ambient[1] = ambient[2] = 0.3f;
    Tav3dLighting::MarkChanged();
    g_started = true;
}

void RenderShadow()
{
    Tav3dShadow::SetShadowRenderStates();
    g_shadow->SetLightDirection(0, Tav3dLighting::GetLight(0).direction);
    const float focus[3] = {0.0f, 0.9f, 0.0f};
    g_shadow->UpdateShadowMatrix(0, focus, kShadowDistance);
    Tav3dShadow::SetOrthographicProjection(g_shadow->cascades[0], kShadowExtent, kShadowExtent, 1.0f,
                                           2.0f * kShadowDistance);
    g_shadow->BeginShadowRender(0);
    g_figure->RenderToShadowMap(Tav3dInstance::kOpaque);
    g_shadow->EndShadowRender(0);
    Tav3dShadow::RestoreRenderStates();
}

} // namespace

void DrawFigure(float seconds, int32_t width, int32_t height)
{
    if (!g_started) {
        if (g_tried || !Tav3d::GetShaderBackend())
            return;
        Start();
        if (!g_started)
            return;
    }
    if (width <= 0 || height <= 0)
        return;
    g_walk->time += static_cast<double>(seconds);
    g_walk->Update();
    g_figure->UpdateRenderTransform();
    g_figure->UpdateMeshVertices(Tav3dInstance::kDeformSkin);

    const bool ownBlock = !TavGraphicsDevice::IsInRenderBlock();
    if (ownBlock)
        TavGraphicsDevice::BeginRenderBlock();
    if (g_shadow)
        RenderShadow();
    SetActiveView(FigureView());
    TavMatrix frame, projection;
    ViewMatrices(FigureView(), static_cast<float>(width) / static_cast<float>(height), &frame, &projection);
    g_camera.SetFromMatrices(frame, projection);
    Tav3dInstance::SetCamera(&g_camera);
    TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(), TavGraphicsDevice::GetScreenTarget());
    TavGraphicsDevice::SetViewport(0, 0, width, height);
    TavGraphicsDevice::ClearDepthStencil(1.0f, 0);
    TavGraphicsDevice::SetCullMode(0);
    TavGraphicsDevice::SetDepthTest(1);
    TavGraphicsDevice::SetDepthWrite(1);
    Tav3dShadow::SetActive(g_shadow);
    g_ground->Render(0, Tav3dInstance::kOpaque);
    g_figure->Render(0, Tav3dInstance::kOpaque);
    Tav3dShadow::SetActive(nullptr);
    Tav3dInstance::SetCamera(nullptr);
    // The overlay goes on with plain GL calls: the device's bindings are
    // let go so that it finds the state it expects.
    TavGraphicsDevice::SetDepthTest(0);
    TavGraphicsDevice::UnbindBuffers();
    if (ownBlock)
        TavGraphicsDevice::EndRenderBlock();
}

void StopFigure()
{
    if (g_figureModel || g_groundModel || g_shadow || g_renderer)
        TavGraphicsDevice::RunReleaseStep(ReleaseScene);
    g_started = false;
    g_tried = false;
}

bool FigureShown()
{
    return g_started;
}

} // namespace standin
