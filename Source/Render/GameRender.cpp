#include "GameRender.h"

#include "GameFlags.h"

#include "RenderBlock.h"

#include "GameRenderEnvironment.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "GameWorldSpec.h"
#include "JsonHelpers.h"
#include "Particle/ParticleEffect.h"
#include "Renderable/RenderObject/VFX/ObjectAnimation/ObjectAnimationEffect.h"
#include "Renderable/RenderObject/VFX/RenderObjectEffect.h"
#include "VFX/GameRenderMinigameTarget.h"
#include "VFX/GameRenderGroundGlow.h"
#include "VFX/GameRenderSpecialEffects.h"
#include "VFX/Render2DEffect.h"
#include "VFX/RenderParticle.h"
#include "VFX/RenderTrail.h"
#include "Particle/ParticleEffectFalling.h"
#include "RenderCatalogues.h"
#include "Renderable/GameRenderable.h"
#include "Renderable/RenderObject/GameRenderCharacter.h"
#include "Shadow/RenderShadow.h"

#include "Tav3d.h"
#include "Tav3dCamera.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dShaderBackend.h"
#include "Tav3dShadow.h"
#include "TavDrawSystem.h"
#include "TavFile.h"
#include "TavGraphicsDevice.h"
#include "TavJSON.h"
#include "TavMemory.h"
#include "TavPostProcess.h"
#include "TavRenderStates.h"
#include "TavRenderTarget.h"
#include "TavScaleform.h"
#include "TavString.h"
#include "TavTexture.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

TavMemoryId& MemoryId()
{
    static TavMemoryId s_id("GameRender");
    return s_id;
}

constexpr const char* kRendererSettings = "Media/Shaders/Renderers.json";
constexpr const char* kGroups[] = {"Common", "Special", "Effect", "Tumbo", "Characters", "Environment"};
constexpr const char* kSmallLogo = "Media/UI/PhotoOverlay/BT_logo_small.tga";
constexpr const char* kLargeLogo = "Media/UI/PhotoOverlay/BT_logo_large.tga";
// Engine texture formats: RGBA 8888 for the capture, the share copy's own;
// the UI textures' load format; depth 24 + stencil 8.
constexpr int32_t kCaptureFormat = 3;
constexpr int32_t kShareFormat = 3;
constexpr int32_t kUiTextureFormat = 0x50;
constexpr int32_t kDepthFormat = 66;
constexpr int32_t kRenderTargetUsage = 1;
constexpr float kMinCaptureDelay = 0.33f;
constexpr int32_t kShareMaxWidth = 600;
// Photo numbers are looked for up to this many past the last one.
constexpr int32_t kMaxPhotoSearch = 100000;

// What the catalogues drop goes to the game's hooks of the moment (none:
// nobody is told).
class CatalogueForwarder final : public RenderCatalogueListener {
public:
    explicit CatalogueForwarder(GameRenderHooks*& hooks) : m_hooks(hooks) {}
    void RendererDropped(Tav3dMaterialRenderer* renderer) override
    {
        if (m_hooks)
            m_hooks->RendererDropped(renderer);
    }
    void DatabaseDropped(Tav3dDatabase* database) override
    {
        if (m_hooks)
            m_hooks->DatabaseDropped(database);
    }

private:
    GameRenderHooks*& m_hooks;
};

struct RenderState {
    GameRenderHooks* hooks = nullptr;
    CatalogueForwarder catalogues{hooks};
    const char* rendererSettings = nullptr;
    TavTexture* captureTexture = nullptr;
    TavDepthBuffer* captureDepth = nullptr;
    TavTexture* smallLogo = nullptr;
    TavTexture* largeLogo = nullptr;
    bool capturePending = false;
    int32_t captureShots = 0;
    float captureCountdown = 0.0f;
    float captureDelay = 1.0f;
    bool capturing = false;
    bool photoSaved = false;
    // A capture frame was drawn since the last photo.
    bool captureFresh = false;
    bool frameRendered = false;
    int32_t lastPhotoNumber = -1;
    int32_t captureFrames = 0;
    Tav3dCamera camera;
    // The world pass's camera frame and field of view, for the engine's
    // particles drawn at its end.
    TavMatrix cameraFrame;
    float fieldOfView = 0.0f;
};

RenderState g_state;

bool LowEnd()
{
    return g_state.hooks && g_state.hooks->IsLowEndDevice();
}

int32_t GameState()
{
    return g_state.hooks ? g_state.hooks->GetGameState() : 1;
}

// A scene state (2 the comparison, 3 the level-up scene) draws instead of
// the world while it has its scene.
bool SceneDraws(int32_t state)
{
    return (state == 2 || state == 3) && g_state.hooks && g_state.hooks->HasScene(state);
}

void DefaultPhotoPath(int32_t number, bool share, TavStringT& out)
{
    char path[96];
    std::snprintf(path, sizeof path, share ? "DOCUMENTS:Screens/Photo%d_Share.jpg" : "DOCUMENTS:Screens/Photo%d.jpg",
                  number);
    out = TavStringT(path);
}

void PhotoPath(int32_t number, bool share, TavStringT& out)
{
    if (g_state.hooks)
        g_state.hooks->GetPhotoPath(number, share, out);
    else
        DefaultPhotoPath(number, share, out);
}

TavTexture* LoadLogo(const char* path)
{
    if (!TavFile::Exists(path)) {
        std::printf("Photo logo %s is missing: photos go without it\n", path);
        return nullptr;
    }
    return TavTexture::CreateFromFile(&MemoryId(), path, 0, kUiTextureFormat, nullptr, 0, 0);
}

void LoadPhotoLogos()
{
    g_state.smallLogo = LoadLogo(kSmallLogo);
    if (!LowEnd())
        g_state.largeLogo = LoadLogo(kLargeLogo);
}

// The screen-sized colour target and depth buffer a photo is drawn into,
// made for the first capture: most sessions take no photo, and the two hold
// a screen's worth of pixels each.
void MakeCaptureTargets()
{
    const int32_t width = TavGraphicsDevice::GetScreenWidth();
    const int32_t height = TavGraphicsDevice::GetScreenHeight();
    if (g_state.captureTexture || width <= 0 || height <= 0)
        return;
    g_state.captureTexture =
        TavTexture::Create(&MemoryId(), "PhotoCapture", width, height, 1, kCaptureFormat, kRenderTargetUsage, 0);
    g_state.captureDepth = TavDepthBuffer::Create(&MemoryId(), width, height, kDepthFormat, 0);
}

// The level's light into the engine's light table.
void ApplyLighting()
{
    const LevelSpec* level = GameWorldSpec::GetCurrentLevel();
    Tav3dLight4& key = Tav3dLighting::GetLight(0);
    float direction[3] = {0.0f, 0.0f, 0.0f};
    float colour[3] = {1.0f, 1.0f, 1.0f};
    if (level) {
        std::copy(level->diffuseDirection, level->diffuseDirection + 3, direction);
        std::copy(level->diffuseColour, level->diffuseColour + 3, colour);
    }
    const float length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    for (int i = 0; i < 3; ++i) {
        key.direction[i] = length > 0.0f ? direction[i] / length : 0.0f;
        key.colour[i] = colour[i];
    }
    key.direction[3] = 0.0f;
    key.colour[3] = 1.0f;
    key.intensityForObject = 1.0f;
    key.normalisationFlag = 0;
    float* ambient = Tav3dLighting::GetAmbient();
    ambient[0] = ambient[1] = ambient[2] = 0.555f;
    ambient[3] = 1.0f;
    Tav3dLighting::MarkChanged();
}

// The world's camera for a draw into the target (null: the screen), from the
// game's camera; false without one.
bool PlaceCamera(TavRenderTarget* target)
{
    GameRenderCamera view;
    if (!g_state.hooks || !g_state.hooks->GetCamera(view))
        return false;
    if (target) {
        view.viewportWidth = static_cast<float>(target->width);
        view.viewportHeight = static_cast<float>(target->height);
    }
    TavMatrix frame, projection;
    GameRender::ComputeCameraMatrix(view.orientation, view.position, frame);
    GameRender::ComputeProjection(view.fieldOfView, view.viewportWidth, view.viewportHeight, view.nearClip,
                                  view.farClip, projection);
    g_state.camera.SetFromMatrixPair(frame, projection, frame, projection);
    g_state.cameraFrame = frame;
    g_state.fieldOfView = view.fieldOfView;
    return true;
}

// The placed camera of the world pass handed to the shaders and the
// instances.
void ApplyCamera()
{
    if (Tav3dShaderBackend* backend = Tav3d::GetShaderBackend())
        if (TavShaderParameter* parameter = backend->FindParameter(nullptr, "g_matTransposeView"))
            backend->SetParameter(parameter, &g_state.camera.sets[0].view.rows[0][0], 16, 0);
    Tav3dInstance::SetCamera(&g_state.camera);
}

void ClearBound()
{
    static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    TavGraphicsDevice::Clear(kBlack, 1.0f, 0);
}

void BindScreen()
{
    TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(), TavGraphicsDevice::GetScreenTarget());
    TavGraphicsDevice::SetViewport(0, 0, TavGraphicsDevice::GetScreenWidth(), TavGraphicsDevice::GetScreenHeight());
}


} // namespace

bool GameRender::IsMediaPath(const char* path)
{
    if (!path || (std::strncmp(path, "Media/", 6) != 0 && std::strncmp(path, "Media\\", 6) != 0))
        return false;
    if (std::strchr(path, ':'))
        return false;
    // No ".." part anywhere.
    const char* part = path;
    while (*part) {
        const size_t length = std::strcspn(part, "/\\");
        if (length == 0 || (length == 2 && part[0] == '.' && part[1] == '.'))
            return false;
        part += length;
        if (*part)
            ++part;
        else
            break;
    }
    return path[std::strlen(path) - 1] != '/' && path[std::strlen(path) - 1] != '\\';
}

void GameRender::SetHooks(GameRenderHooks* hooks)
{
    g_state.hooks = hooks;
}

void GameRender::SetRendererSettingsPath(const char* path)
{
    g_state.rendererSettings = path;
}

void GameRender::InitialiseAssets()
{
    // Before any renderer is built: every one then takes the define.
    if (LowEnd())
        Tav3dMaterialsRenderManager::AddGlobalDefine("LowQuality", "1");
    if (!RendererCatalogue::GetInstance())
        new RendererCatalogue(&g_state.catalogues);
    if (!RenderAssetCatalogue::GetInstance())
        new RenderAssetCatalogue(RenderAssetCatalogue::Settings{0, &g_state.catalogues});
    for (const char* group : kGroups)
        LoadRendererSettings(group, true);
    // The object effects: their defaults, the prop animations, and the
    // specs' "Effects" read into templates from now on.
    RenderObjectEffect::InitialiseDefaultEffects();
    GameRenderObjectAnim::LoadAsset();
    RenderableData::SetEffectsLoader([](const TavJSONValue* effects) -> std::shared_ptr<void> {
        auto record = std::make_shared<RenderObjectEffectsRecord>();
        record->Load(effects);
        return record;
    });
}

void GameRender::Initialise()
{
    RenderShadowSettings shadows;
    shadows.deviceClass = g_state.hooks ? g_state.hooks->GetDeviceClass() : 0;
    shadows.lowEndDevice = LowEnd();
    RenderShadow::Initialise(shadows);
    GameRenderable::InitialiseShaderParameters();
    GameRenderCharacter::InitialiseFresnelParameters();
    if (LowEnd())
        Tav3dMaterialsRenderManager::AddGlobalDefine("LowQuality", "1");
    GameRenderEnvironment::Initialise();
    GameRenderSpecialEffects::Initialise(LowEnd());
    // The level's falling weather (snow, leaves, blossom).
    ParticleEffect::DestroyAll();
    ParticleEffectFalling::CreateForLevel(GameWorldSpec::GetCurrentLevel());
    LoadPhotoLogos();
    g_state.frameRendered = false;
}

void GameRender::Deinitialise()
{
    TavTexture::Destroy(g_state.smallLogo);
    TavTexture::Destroy(g_state.largeLogo);
    TavTexture::Destroy(g_state.captureTexture);
    TavDepthBuffer::Destroy(g_state.captureDepth);
    g_state.smallLogo = g_state.largeLogo = g_state.captureTexture = nullptr;
    g_state.captureDepth = nullptr;
    GameRenderable::DestroyAll();
    ParticleEffect::DestroyAll();
    GameRenderSpecialEffects::Deinitialise();
    RenderableData::SetEffectsLoader(nullptr);
    GameRenderObjectAnim::UnloadAsset();
    RenderObjectEffect::DeinitialiseDefaultEffects();
    RenderShadow::Deinitialise();
    GameRenderCharacter::DestroyJointMapping();
    GameRenderEnvironment::Deinitialise();
    RenderAssetCatalogue::Destroy();
    RendererCatalogue::Destroy();
    Tav3dMaterialsRenderManager::ClearGlobalDefines();
    g_state.captureFresh = false;
}

Tav3dDatabase* GameRender::GetAsset(const char* path, bool persistent)
{
    if (!path || !*path)
        return nullptr;
    Tav3dDatabase* database = RenderAssetCatalogue::Get(path);
    if (database && persistent)
        RenderAssetCatalogue::SetKeep(path, true);
    return database;
}

void GameRender::SetAssetPersistent(const char* path, bool persistent)
{
    if (path)
        RenderAssetCatalogue::SetKeep(path, persistent);
}

Tav3dMaterialRenderer* GameRender::GetSceneAsset(const char* name, bool persistent)
{
    // Renderer names come from data files: only files inside Media.
    if (!IsMediaPath(name)) {
        std::printf("Renderer %s refused: not a relative path inside Media\n", name ? name : "(null)");
        return nullptr;
    }
    Tav3dMaterialRenderer* renderer = RendererCatalogue::Get(name);
    if (renderer && persistent)
        RendererCatalogue::SetKeep(name, true);
    return renderer;
}

void GameRender::UnloadUnusedAssets()
{
    // Models first: renderers they freed can go in the second pass.
    RenderAssetCatalogue::PurgeUnused();
    RendererCatalogue::PurgeUnused();
}

void GameRender::LoadRendererSettings(const char* group, bool persistent)
{
    TavJSON document;
    const char* path = g_state.rendererSettings ? g_state.rendererSettings : kRendererSettings;
    if (!group || !JsonHelpers::LoadFile(path, &document, 0, nullptr))
        return;
    const TavJSONValue* names = nullptr;
    if (!JsonHelpers::GetArray(document.GetRoot(), group, &names))
        return;
    for (size_t i = 0; i < names->count; ++i)
        if (names->values[i]->type == kTavJSONString)
            GetSceneAsset(names->values[i]->string, persistent);
}

void GameRender::Update(float dt)
{
    GameRenderSpecialEffects::Update(dt);
    GameRenderEnvironment::Update(dt);
    GameRenderable::UpdateAll(dt);
    // The weather is the world's: it holds still while the world is paused.
    if (!GameFlags::IsWorldPaused())
        ParticleEffect::UpdateAll(dt);
    if (g_state.capturePending) {
        if (g_state.captureShots <= 0)
            g_state.capturePending = false;
        g_state.captureCountdown = std::max(0.0f, g_state.captureCountdown - dt);
    }
}

void GameRender::Render()
{
    const int32_t state = GameState();
    if (SceneDraws(state)) {
        g_state.hooks->RenderScene(state);
    } else if (g_state.hooks && g_state.hooks->IsFullScreenUI()) {
        const bool began = RenderBlock::Begin();
        BindScreen();
        ClearBound();
        RenderBlock::End(began);
    } else {
        RenderWorld(nullptr, nullptr);
    }
    {
        const bool began = RenderBlock::Begin();
        TavGraphicsDevice::ResolveMultisample();
        RenderBlock::End(began);
    }
    // The UI canvas is drawn by the frame right after this, over the world.
    if (g_state.capturePending && g_state.captureCountdown <= 0.0f && g_state.captureShots >= 1)
        RenderCaptureFrame();
    g_state.frameRendered = true;
}

void GameRender::RenderWorld(TavDepthBuffer* depthBuffer, TavRenderTarget* colourTarget)
{
    ApplyLighting();
    // The maps are drawn from the light, before the frame's target is bound,
    // for the picture this pass's camera takes: a caster whose shadow falls
    // outside it is left out.
    const bool placed = Tav3d::GetShaderBackend() && PlaceCamera(colourTarget);
    Tav3dShadow::SetReceiverCamera(placed ? &g_state.camera : nullptr);
    RenderShadow::RenderShadowMaps();
    Tav3dShadow::SetReceiverCamera(nullptr);
    const bool began = RenderBlock::Begin();
    if (colourTarget) {
        TavGraphicsDevice::SetRenderTarget(depthBuffer, colourTarget);
        TavGraphicsDevice::SetViewport(0, 0, colourTarget->width, colourTarget->height);
    } else {
        BindScreen();
    }
    ClearBound();
    // The screen's world is drawn under the UI canvas's movies (render mask
    // 1), which follow it in every frame that draws it: where one of them
    // will cover it with an opaque fill (the bar across the top, a pop-up's
    // panel), the world's pixels then fail the depth test instead of being
    // shaded and hidden. A photo has no UI over it and keeps every pixel.
    if (!colourTarget)
        TavScaleform::WriteOpaqueFillDepth(1);
    if (placed) {
        ApplyCamera();
        // The world is the frame's opaque ground: the clear made its alpha
        // one, and no draw of the pass writes alpha. Its translucent draws
        // would leave their own (the environment's light keeps the
        // source's), which what is drawn over the world, the photo taken of
        // it and the screen it is shown on would show as holes; kept from
        // the start, it needs no second pass over every pixel at the end.
        TavGraphicsDevice::SetKeptChannels(8);
        // Nearest first: the objects and the character stand in front of the
        // level, and the level's pixels they cover then fail the depth test
        // before they are shaded (on a processor that fills every pixel, the
        // level shaded under them was painted over for nothing).
        GameRenderEnvironment::ApplyShadowThreshold();
        GameRenderable::RenderOpaqueAll();
        GameRenderEnvironment::RenderOpaque();
        GameRenderEnvironment::RenderSkydome();
        GameRenderEnvironment::RenderTransparent();
        GameRenderable::RenderTransparentAll();
        if (!g_state.capturing)
            GameRenderMinigameTarget::Render();
        GameRenderGroundGlow::Render();
        if (g_state.hooks)
            g_state.hooks->RenderWorldStrips();
        RenderTrail::RenderAll();
        Render2DEffect::RenderAll(g_state.capturing);
        ParticleEffect::RenderAll();
        // The engine's particles with the world's camera, in the projection
        // the bound target draws with.
        const Tav3dCamera::MatrixSet& set = g_state.camera.sets[colourTarget ? 1 : 0];
        GameRenderParticle::Render(g_state.cameraFrame,
                                   TavGraphicsDevice::GetFlipFlag() ? set.flippedProjection : set.projection,
                                   g_state.fieldOfView);
        if (g_state.hooks)
            g_state.hooks->RenderWorldPass();
        Tav3dInstance::SetCamera(nullptr);
        TavGraphicsDevice::SetKeptChannels(0);
    }
    RenderBlock::End(began);
}

int32_t GameRender::RequestCapture(int32_t shots, float delay, int32_t immediate)
{
    if (g_state.capturePending)
        return std::clamp(g_state.captureShots, 0, 1);
    // At most one shot; none (or a negative count) ends at the next update.
    g_state.capturePending = true;
    g_state.captureShots = std::clamp(shots, 0, 1);
    g_state.captureDelay = g_state.captureCountdown = std::max(kMinCaptureDelay, delay);
    if (immediate == 1 && g_state.captureShots >= 1) {
        RenderCaptureFrame();
        g_state.captureCountdown = 0.0f;
        return 0;
    }
    if (immediate == 1) {
        g_state.captureCountdown = 0.0f;
        return 0;
    }
    return g_state.captureShots;
}

void GameRender::RenderCaptureFrame()
{
    ++g_state.captureFrames;
    MakeCaptureTargets();
    TavRenderTarget* target = GetCaptureTarget();
    if (target && g_state.captureDepth) {
        if (GameState() == 3 && SceneDraws(3)) {
            const bool began = RenderBlock::Begin();
            TavGraphicsDevice::SetRenderTarget(g_state.captureDepth, target);
            g_state.hooks->RenderScene(3);
            RenderBlock::End(began);
        } else {
            g_state.capturing = true;
            RenderWorld(g_state.captureDepth, target);
            g_state.capturing = false;
        }
        g_state.captureFresh = true;
    }
    g_state.photoSaved = false;
    g_state.captureShots -= 1;
    g_state.captureCountdown = g_state.captureDelay;
}

GameRenderPhotoLayout GameRender::ComputePhotoLayout(int32_t width, int32_t height, const int32_t smallLogo[2],
                                                     const int32_t* largeLogo)
{
    GameRenderPhotoLayout layout;
    if (width <= 0 || height <= 0)
        return layout;
    const int32_t w = std::min(width, kShareMaxWidth);
    const int32_t h = static_cast<int32_t>(static_cast<float>(w) * (static_cast<float>(height) / static_cast<float>(width)));
    layout.shareWidth = w;
    layout.shareHeight = h;
    layout.copyPass = width > 2 * w;
    const float scale = w >= 512 ? 1.0f : 0.5f;
    const float sw = static_cast<float>(smallLogo ? smallLogo[0] : 0) * scale;
    const float sh = static_cast<float>(smallLogo ? smallLogo[1] : 0) * scale;
    const float fh = static_cast<float>(h);
    layout.shareLogo[0] = 26.0f;
    layout.shareLogo[1] = fh - 26.0f - sh;
    layout.shareLogo[2] = 26.0f + sw;
    layout.shareLogo[3] = fh - 26.0f;
    const float fH = static_cast<float>(height);
    if (layout.copyPass && largeLogo) {
        layout.photoUsesLargeLogo = true;
        layout.photoLogo[0] = 38.0f;
        layout.photoLogo[1] = fH - 38.0f - static_cast<float>(largeLogo[1]);
        layout.photoLogo[2] = 38.0f + static_cast<float>(largeLogo[0]);
        layout.photoLogo[3] = fH - 38.0f;
    } else {
        layout.photoLogo[0] = 26.0f;
        layout.photoLogo[1] = fH - 26.0f - sh;
        layout.photoLogo[2] = 26.0f + sw;
        layout.photoLogo[3] = fH - 26.0f;
    }
    return layout;
}

int32_t GameRender::CapturePhoto()
{
    TavRenderTarget* capture = GetCaptureTarget();
    // Only a capture drawn since the last photo: never a stale frame.
    if (!capture || !g_state.captureFresh)
        return 0;
    g_state.captureFresh = false;
    // The next free number: earlier photos are kept.
    TavStringT photoPath, sharePath;
    int32_t number = g_state.lastPhotoNumber + 1;
    for (int32_t tries = 0; tries < kMaxPhotoSearch; ++tries, ++number) {
        PhotoPath(number, false, photoPath);
        PhotoPath(number, true, sharePath);
        if (!TavFile::Exists(photoPath.CStr()) && !TavFile::Exists(sharePath.CStr()))
            break;
    }
    g_state.lastPhotoNumber = number;
    g_state.photoSaved = true;
    const bool began = RenderBlock::Begin();

    const int32_t smallSize[2] = {g_state.smallLogo ? g_state.smallLogo->width : 0,
                                  g_state.smallLogo ? g_state.smallLogo->height : 0};
    const int32_t largeSize[2] = {g_state.largeLogo ? g_state.largeLogo->width : 0,
                                  g_state.largeLogo ? g_state.largeLogo->height : 0};
    const GameRenderPhotoLayout layout =
        ComputePhotoLayout(capture->width, capture->height, smallSize, g_state.largeLogo ? largeSize : nullptr);
    TavTexture* share = TavTexture::Create(&MemoryId(), "PhotoShare", layout.shareWidth, layout.shareHeight, 1,
                                           kShareFormat, kRenderTargetUsage, 0);
    TavRenderTarget* shareTarget = share && share->renderTargetCount > 0 ? share->renderTargets[0] : nullptr;

    TavSavedRenderTargets savedTargets;
    TavGraphicsDevice::SaveRenderTargets(savedTargets);
    TavRenderStates savedStates;
    TavGraphicsDevice::GetRenderStates(savedStates);
    if (shareTarget) {
        TavGraphicsDevice::SetRenderTarget(nullptr, shareTarget);
        TavGraphicsDevice::SetViewport(0, 0, layout.shareWidth, layout.shareHeight);
        TavGraphicsDevice::SetDepthTest(0);
        TavGraphicsDevice::SetBlend(0);
        if (layout.copyPass) {
            TavPostProcess::RenderTexture(g_state.captureTexture, 1, nullptr, nullptr);
        } else {
            static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            TavPostProcess::RenderTextureWithColour(g_state.captureTexture, kWhite, 1, nullptr, nullptr);
        }
    }
    TavGraphicsDevice::SetBlend(1);
    TavGraphicsDevice::SetDepthTest(0);
    TavGraphicsDevice::SetBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ZERO,
                                        GL_FUNC_ADD);
    if (shareTarget && g_state.smallLogo)
        DrawScreenQuad(layout.shareLogo[0], layout.shareLogo[1], layout.shareLogo[2], layout.shareLogo[3],
                       g_state.smallLogo);
    TavGraphicsDevice::SetRenderTarget(nullptr, capture);
    TavGraphicsDevice::SetViewport(0, 0, capture->width, capture->height);
    if (TavTexture* logo = layout.photoUsesLargeLogo ? g_state.largeLogo : g_state.smallLogo)
        DrawScreenQuad(layout.photoLogo[0], layout.photoLogo[1], layout.photoLogo[2], layout.photoLogo[3], logo);
    TavGraphicsDevice::SetRenderStates(savedStates);
    TavGraphicsDevice::RestoreRenderTargets(savedTargets);

    // The folder the default paths use exists before the first photo.
    TavFile::CreateDirectory("DOCUMENTS:Screens");
    g_state.photoSaved = TavRenderTarget::SaveToFile(capture, photoPath.CStr(), 1.0f, 0) == 1 && g_state.photoSaved;
    g_state.photoSaved =
        (shareTarget && TavRenderTarget::SaveToFile(shareTarget, sharePath.CStr(), 1.0f, 0) == 1) &&
        g_state.photoSaved;
    RenderBlock::End(began);
    TavTexture::Destroy(share);
    return g_state.photoSaved ? 1 : 0;
}

void GameRender::DrawScreenQuad(float left, float top, float right, float bottom, TavTexture* texture)
{
    const float x[4] = {left, left, right, right};
    const float y[4] = {top, bottom, top, bottom};
    const float u[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float v[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    static constexpr float kWhite[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    TavDrawSystem::DrawStrip2D(4, x, y, 0.0f, 0, kWhite, u, v, texture, 1, nullptr, nullptr, nullptr, nullptr, 0, 1);
}

void GameRender::ComputeProjection(float fieldOfView, float width, float height, float nearClip, float farClip,
                                   TavMatrix& out)
{
    const float c = 1.0f / std::tan(fieldOfView / 2.0f);
    out = TavMatrix();
    out.rows[0][0] = c;
    out.rows[1][1] = height > 0.0f ? c * width / height : c;
    out.rows[2][2] = farClip / (nearClip - farClip);
    out.rows[2][3] = -1.0f;
    out.rows[3][2] = nearClip * farClip / (nearClip - farClip);
    out.rows[3][3] = 0.0f;
}

void GameRender::ComputeCameraMatrix(const float orientation[4], const float position[4], TavMatrix& out)
{
    const float x = orientation[0], y = orientation[1], z = orientation[2], w = orientation[3];
    out = TavMatrix();
    out.rows[0][0] = x * x + w * w - y * y - z * z;
    out.rows[0][1] = 2.0f * x * y + 2.0f * z * w;
    out.rows[0][2] = 2.0f * x * z - 2.0f * y * w;
    out.rows[1][0] = 2.0f * x * y - 2.0f * z * w;
    out.rows[1][1] = w * w - x * x + y * y - z * z;
    out.rows[1][2] = 2.0f * y * z + 2.0f * x * w;
    out.rows[2][0] = 2.0f * x * z + 2.0f * y * w;
    out.rows[2][1] = 2.0f * y * z - 2.0f * x * w;
    out.rows[2][2] = w * w - x * x - y * y + z * z;
    for (int j = 0; j < 4; ++j)
        out.rows[3][j] = position[j];
}

bool GameRender::IsCapturing()
{
    return g_state.capturing;
}

bool GameRender::IsCapturePending()
{
    return g_state.capturePending;
}

int32_t GameRender::GetCaptureShots()
{
    return g_state.captureShots;
}

float GameRender::GetCaptureCountdown()
{
    return g_state.captureCountdown;
}

float GameRender::GetCaptureDelay()
{
    return g_state.captureDelay;
}

const Tav3dCamera& GameRender::GetWorldCamera()
{
    return g_state.camera;
}

bool GameRender::WasFrameRendered()
{
    return g_state.frameRendered;
}

void GameRender::PlaceCameraUndrawn()
{
    const int32_t state = GameState();
    if (SceneDraws(state))
        return;
    if (g_state.hooks && g_state.hooks->IsFullScreenUI())
        return;
    if (Tav3d::GetShaderBackend())
        PlaceCamera(nullptr);
}

bool GameRender::NeedsPicture()
{
    return !g_state.frameRendered ||
           (g_state.capturePending && g_state.captureCountdown <= 0.0f && g_state.captureShots >= 1);
}

int32_t GameRender::GetLastPhotoNumber()
{
    return g_state.lastPhotoNumber;
}

int32_t GameRender::GetCaptureFrameCount()
{
    return g_state.captureFrames;
}

TavRenderTarget* GameRender::GetCaptureTarget()
{
    TavTexture* texture = g_state.captureTexture;
    return texture && texture->renderTargetCount > 0 ? texture->renderTargets[0] : nullptr;
}

void GameRender::ResetCapture()
{
    g_state.capturePending = false;
    g_state.captureShots = 0;
    g_state.captureCountdown = 0.0f;
    g_state.captureDelay = 1.0f;
    g_state.capturing = false;
    g_state.captureFresh = false;
    g_state.lastPhotoNumber = -1;
}
