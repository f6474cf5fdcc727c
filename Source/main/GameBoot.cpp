#include "GameBoot.h"

#include "FrameTiming.h"
#include "GameEngine.h"
#include "GameParticles.h"
#include "GameStateFunctions.h"
#include "GameStoreConfig.h"

#include "FlowManager.h"
#include "Fonts/GameFonts.h"
#include "GameManager.h"
#include "GameStates.h"
#include "GameWorldSpec.h"
#include "GameMarketingWiring.h"
#include "MarketingManager.h"
#include "OnlineServices.h"
#include "ProfileSyncLocal.h"
#include "GameAutosave.h"

#include "QMP/Memory.h"
#include "Tav3d.h"
#include "Tav3dDatabase.h"
#include "Tav3dMaterialsRenderManager.h"
#include "TavAppCallback.h"
#include "TavAppStartUp.h"
#include "TavAssert.h"
#include "TavDebug.h"
#include "TavDateTime.h"
#include "TavDevice.h"
#include "TavFile.h"
#include "TavGraphics.h"
#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavSoundEvent.h"
#include "Application.h"
#include "GameSystemOrder.h"
#include "ShellClock.h"
#include "Timer/GameTime.h"
#include "Tutorial/Onboarding.h"
#include "SocialData.h"
#include "TavRandom.h"
#include "Driver.h"
#include "TavString.h"
#include "UICanvas.h"
#include "TavSystem.h"
#include "TavTimer.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <optional>

namespace GameBoot {

namespace {

TavMemoryId s_qmpMemory("QMP Memory");

// The root's boot flags and the device facts it answers with.
bool g_busy = false;
bool g_initialised = false;
bool g_shutDown = false;
std::optional<DeviceFacts> g_factsOverride;
GameBoot::DebugOverlay* g_overlay = nullptr;

DeviceFacts Facts()
{
    if (g_factsOverride)
        return *g_factsOverride;
    DeviceFacts facts;
    facts.deviceClass = TavDevice::GetInfo().deviceClass;
    facts.screenWidth = TavDevice::GetScreenWidth();
    facts.model = TavDevice::GetInfo().model;
    return facts;
}

void IgnoreRendererError(const char*)
{
}

void Shutdown3d()
{
    Tav3d::Shutdown();
}

void OnDataCheckFailed(int32_t, const TavAppCallbackData*)
{
    MainGameState::SetDataCheckFailed(true);
}

// The application may be ended while in the background: the profile is
// saved as it goes there (after the game manager's own handling).
void OnEnteredBackground(int32_t, const TavAppCallbackData*)
{
    ProfileSync::SaveInBackground();
}

void OnTerminating(int32_t, const TavAppCallbackData*)
{
    ShutdownCallback();
}

// The UI movies over what the state drew (the world, a scene): not while a
// worker state runs, whose loading screen owns the whole frame. The UI blends
// its colours but leaves the screen's alpha opaque, so that a window shown
// through an alpha-aware visual shows no holes.
void RenderFrameUI()
{
    const int32_t state = GameStates::GetCurrentState();
    if (state == GameStates::kInitialiseGame || state == GameStates::kDeinitialiseGame ||
        state == GameStates::kReturnToApp)
        return;
    const int32_t width = TavGraphicsDevice::GetScreenWidth();
    const int32_t height = TavGraphicsDevice::GetScreenHeight();
    if (width <= 0 || height <= 0)
        return;
    glViewport(0, 0, width, height);
    TavGraphicsDevice::BeginRenderBlock();
    TavGraphicsDevice::ApplyRenderStates();
    TavGraphicsDevice::EndRenderBlock();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    UICanvas::Render();
    // The UI hands GL back with the device's state cache forgotten: the
    // device's states go out again for what draws next.
    TavGraphicsDevice::BeginRenderBlock();
    TavGraphicsDevice::ApplyRenderStates();
    TavGraphicsDevice::EndRenderBlock();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, width, height);
}

int64_t ShellWallSeconds()
{
    return static_cast<int64_t>(platform::shell::CurrentClock().WallMicroseconds() / 1'000'000u);
}

int64_t ShellUptimeMicroseconds()
{
    return static_cast<int64_t>(platform::shell::CurrentClock().UptimeSeconds() * 1e6);
}

// A repeatable run asks no server for the time.
int32_t NoServerTime(int64_t*)
{
    return 0;
}

void RunFrame()
{
    FrameTiming::Update();
    TavSystem::Update();
    // The graphics' time-driven state (post-process blends) follows the
    // engine's measured frame time.
    TavGraphics::Update(TavTimer::GetFrameTime());
    GameManager::CheckRestartRequest();
    GameStates::SwitchIfRequested();
    GameStates::UpdateCurrent();
}

} // namespace

void* tav_qmp_malloc(size_t size)
{
    return TavMemory::Allocate(TavHeap::GetDefaultVirtualHeap(), &s_qmpMemory, size, 4, 1, __FILE__, "tav_qmp_malloc",
                               __LINE__);
}

void* tav_qmp_mallocAligned(size_t size, size_t alignment)
{
    return TavMemory::Allocate(TavHeap::GetDefaultVirtualHeap(), &s_qmpMemory, size,
                               static_cast<uint32_t>(alignment), 1, __FILE__, "tav_qmp_mallocAligned", __LINE__);
}

void* tav_qmp_calloc(size_t size)
{
    void* block = tav_qmp_malloc(size);
    if (block)
        std::memset(block, 0, size);
    return block;
}

void tav_qmp_free(void* block)
{
    TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &s_qmpMemory, block);
}

size_t tav_qmp_size(void* block)
{
    if (!block)
        return 0;
    const int32_t size = TavHeap::GetDefaultVirtualHeap()->GetAllocationSize(block);
    return size > 0 ? static_cast<size_t>(size) : 0;
}

int32_t GetDeviceClass()
{
    return Facts().deviceClass;
}

bool IsLowEndDeviceClass(int32_t deviceClass)
{
    return deviceClass >= 0 && deviceClass < 7 && ((1u << deviceClass) & 0x46u) != 0;
}

bool IsLowEndDevice()
{
    return IsLowEndDeviceClass(Facts().deviceClass);
}

bool IsLargeScreen()
{
    return Facts().screenWidth > 848;
}

bool IsOldDeviceModelName(const char* model)
{
    if (!model)
        return false;
    for (const char* old : {"iPad1,1", "iPod3,1", "iPod4,1", "iPhone2,1"}) {
        if (std::strcmp(model, old) == 0)
            return true;
    }
    return false;
}

bool IsOldDeviceModel()
{
    return IsOldDeviceModelName(Facts().model.c_str());
}

void SetDeviceFactsOverride(const DeviceFacts* facts)
{
    if (facts)
        g_factsOverride = *facts;
    else
        g_factsOverride.reset();
}

void MakeRunRepeatable(int32_t seed)
{
    TavRandom::FixClock(seed);
    InitialiseGameState::SetWaitForLoading(true);
    GameTime::SetClock(ShellWallSeconds);
    Onboarding::SetClock(ShellUptimeMicroseconds);
    GameAutosave::SetClock(ShellUptimeMicroseconds);
    SocialData::SetTrustedClock({.getServerTime = NoServerTime, .getTime = ShellWallSeconds});
}

void SetDebugOverlay(DebugOverlay* overlay)
{
    g_overlay = overlay;
}

int32_t InitCallback()
{
    QMP::Memory::Hooks hooks;
    hooks.allocate = tav_qmp_malloc;
    hooks.allocateAligned = tav_qmp_mallocAligned;
    hooks.allocateHost = tav_qmp_calloc;
    hooks.free = tav_qmp_free;
    hooks.memcpy = std::memcpy;
    hooks.blockSize = tav_qmp_size;
    QMP::Memory::initialise(hooks);
    GameSystemOrder::ComposeBoot();
    GameEngineCalls& engine = GameSystemOrder::Engine();

    for (int32_t event : {kTavAppEventEnteredBackground, kTavAppEventEnteringForeground, kTavAppEventBecameActive}) {
        TavAppCallback::Remove(event, GameManager::OnAppEvent);
        TavAppCallback::Add(event, GameManager::OnAppEvent, 2);
    }
    // The engine reports a failed data-file check; the main game shows it.
    TavAppCallback::Remove(kTavAppEventDataCheckFailed, OnDataCheckFailed);
    TavAppCallback::Add(kTavAppEventDataCheckFailed, OnDataCheckFailed, 2);
    // The engine calls no shutdown callback of its own: the game shuts down
    // when the application terminates.
    TavAppCallback::Remove(kTavAppEventTerminating, OnTerminating);
    TavAppCallback::Add(kTavAppEventTerminating, OnTerminating, 2);
    TavAppCallback::Remove(kTavAppEventEnteredBackground, OnEnteredBackground);
    TavAppCallback::Add(kTavAppEventEnteredBackground, OnEnteredBackground, 2);
    GameManager::NoteProgramStart();

    TavFile::RegisterFileExtensionSearch("tga", "pvr", 1);
    // The 3D system draws through the graphics device (its renderers build
    // their shaders on it): without a started device it stays down.
    if (TavGraphics::IsStarted())
        Tav3d::Initialise();
    Tav3dMaterialsRenderManager::SetErrorCallback(IgnoreRendererError);
    if (IsLowEndDevice())
        Tav3dTexture::SetDefaultMipSkip(1);
    GameParticles& particles = *GameSystemOrder::GetBootedGame().particles;
    particles.Initialise();

    TavSoundEventInit sound;
    sound.poolSize = 3145728;
    sound.sessionFlags = 1;
    sound.eventChannels = 64;
    sound.softwareChannels = 32;
    // A window means a person listening: the device output. Headless the mix
    // goes nowhere, advanced by the engine's clock.
    platform::shell::Application* app = platform::shell::Application::Shared();
    if (app && app->GetDriver().NativeWindow())
        sound.output = platform::audio::OutputKind::Sdl;
    if (engine.SoundInitialise(sound) != 1) {
        TavDebug::Printf("GameBoot: the sound system could not be started");
        return 0;
    }
    engine.SoundSetMediaPath("Media\\Audio\\");
    if (engine.UiInitialise(0) != 1) {
        TavDebug::Printf("GameBoot: the UI system could not be started");
        return 0;
    }
    engine.UiInitialiseGlyphCache(64, 1.5f);

    FrameTiming::Initialise();
    GameFonts::Initialise();
    engine.AnimationInitialise(nullptr);
    GameSystemOrder::ComposeOnline();
    OnlineServices::Initialise();
    GameSystemOrder::LoadMarketingSettings();
    GameWorldSpec::Initialise();
    MarketingManager::Initialise();
    GameStates::RegisterStates();
    GameStates::RequestState(GameStates::kInitialiseGame);
    TavLoadRevision("Media");

    TavStringT bundleIdentifier(kGameBundleIdentifier);
    TavStringT storeKey(kGameStoreKey);
    engine.InitialiseStoreManager(bundleIdentifier, storeKey);
    g_initialised = true;
    g_shutDown = false;
    return 1;
}

void FrameCallback()
{
    RunFrame();
    RenderFrameUI();
    if (g_overlay) {
        g_overlay->Advance();
        g_overlay->Draw();
    }
}

int32_t UpdateCallback()
{
    MainGameState::SetDrawingOptional(true);
    RunFrame();
    MainGameState::SetDrawingOptional(false);
    if (g_overlay)
        g_overlay->Advance();
    if (MainGameState::LeftPictureUndrawn())
        return 0;
    RenderFrameUI();
    if (g_overlay)
        g_overlay->Draw();
    return 1;
}

void DrawCallback()
{
    // Only the main game leaves a picture undrawn; every other state's frame
    // drew its own.
    if (MainGameState::LeftPictureUndrawn())
        MainGameState::Draw(GameSystemOrder::Engine());
    RenderFrameUI();
    if (g_overlay)
        g_overlay->Draw();
}

void ShutdownCallback()
{
    if (!g_initialised || g_shutDown)
        return;
    g_shutDown = true;
    // A quit asked for (a closed window, a signal, the shell's quit) while
    // the game loads does not wait for the loading's end: it stops at its
    // next step. A run that ends after the refreshes it was given lets its
    // loading finish, as an end of the application by any other way does.
    if (platform::shell::Application* app = platform::shell::Application::Shared(); app && app->QuitRequested())
        GameSystemOrder::SetLoadingStopRequested(true);
    GameStates::SetDeinitialiseNextState(GameStates::kNone);
    GameStates::RequestState(GameStates::kDeinitialiseGame);
    // Deinitialise Game works on this thread when its next state is 0 and
    // requests 0 on its first update: a few frames at most.
    constexpr int32_t kMaxFrames = 100000;
    int32_t frames = 0;
    do {
        RunFrame();
        if (++frames > kMaxFrames)
            TAV_FATAL("Deinitialise Game did not end");
    } while (GameStates::GetCurrentState() == GameStates::kDeinitialiseGame);

    GameWorldSpec::Deinitialise();
    GameEngineCalls& engine = GameSystemOrder::Engine();
    engine.AnimationShutdown();
    GameFonts::Deinitialise();
    MarketingManager::Deinitialise();
    engine.UiShutdown();
    engine.SoundShutdown();
    // The 3D system's resources belong to the device's context.
    if (Tav3d::GetShaderBackend())
        TavGraphicsDevice::RunReleaseStep(Shutdown3d);
    if (GameParticles* particles = GameSystemOrder::GetBootedGame().particles)
        particles->Shutdown();
    OnlineServices::Shutdown();
    GameSystemOrder::ReleaseBoot();
    g_initialised = false;
}

int32_t IsBusyCallback()
{
    return g_busy ? 1 : 0;
}

void Reset()
{
    ResetGameStateFunctions();
    FlowManager::Deinitialise();
    GameStates::Reset();
    GameManager::Reset();
    GameWorldSpec::Deinitialise();
    FrameTiming::Reset();
    MainGameState::SetDrawingOptional(false);
    for (int32_t event : {kTavAppEventEnteredBackground, kTavAppEventEnteringForeground, kTavAppEventBecameActive})
        TavAppCallback::Remove(event, GameManager::OnAppEvent);
    TavAppCallback::Remove(kTavAppEventDataCheckFailed, OnDataCheckFailed);
    TavAppCallback::Remove(kTavAppEventTerminating, OnTerminating);
    TavAppCallback::Remove(kTavAppEventEnteredBackground, OnEnteredBackground);
    g_initialised = false;
    g_shutDown = false;
    g_factsOverride.reset();
    g_overlay = nullptr;
    if (GameParticles* particles = GameSystemOrder::GetBootedGame().particles)
        particles->Shutdown();
    GameSystemOrder::ReleaseBoot();
    if (Tav3d::GetShaderBackend())
        TavGraphicsDevice::RunReleaseStep(Shutdown3d);
    Tav3dTexture::SetDefaultMipSkip(0);
    if (QMP::Memory::isInitialised())
        QMP::Memory::shutdown();
}

} // namespace GameBoot

uint32_t* FillApplicationDescription(TavAppStartUp* record)
{
    record->initCallback = GameBoot::InitCallback;
    record->shutdownCallback = GameBoot::ShutdownCallback;
    record->frameCallback = GameBoot::FrameCallback;
    record->updateCallback = GameBoot::UpdateCallback;
    record->drawCallback = GameBoot::DrawCallback;
    record->busyQuery = GameBoot::IsBusyCallback;
    record->SetApplicationName("BumbloTumbo");
    record->maximumUpdateRate = 60;
    record->colourFormat = kTavTextureFormatRGBA8;
    TavAppStartUp::ApplyPlatformDefaults(record);
    const bool lowEnd = GameBoot::IsLowEndDevice();
    // Two samples (the record's level 1) except on low-end devices.
    record->graphics.multisampleLevel = lowEnd ? 0 : 1;
    record->multisampleClassMask = 2;
    // The third-generation iPad draws at 1.5 instead of its native scale.
    if (GameBoot::GetDeviceClass() == 8)
        record->screenScale = 1.5f;
    uint32_t* flags = TavGetStartUpFlags();
    *flags = kTavStartUpSystem | kTavStartUpInput | kTavStartUpGraphics;
    return flags;
}
