#include "GameStateFunctions.h"

#include "Application.h"
#include "Driver.h"

#include "GameEngine.h"
#include "GameSystemOrder.h"
#include "GameTumboWiring.h"
#include "ProfileManager.h"

#include "Audio/AudioCategories.h"
#include "Audio/AudioManager.h"
#include "Audio/GameAudio.h"
#include "WorldObjectHooks.h"
#include "Audio/EntityAudio.h"
#include "DynamicObject/DynamicObject.h"
#include "TavHashId.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameBoot.h"
#include "GameEvents.h"
#include "GameFlags.h"
#include "GameManager.h"
#include "GameMetadata.h"
#include "GameRender.h"
#include "GameStates.h"
#include "GameWorldSpec.h"
#include "ComparisonScene/Kardavo.h"
#include "UiCalls.h"
#include "MarketingManager.h"
#include "MentorScene/MentorSceneManager.h"
#include "Notifications.h"
#include "Audio/NamedSounds.h"
#include "ProfileSync.h"
#include "ProfileSyncLocal.h"
#include "GameAutosave.h"
#include "QuestProgress.h"
#include "ShopMetadata.h"
#include "Currency/SleepRewards.h"
#include "SocialNetworkingManager.h"
#include "StartScenarios.h"
#include "SubScreenInventory.h"
#include "SubScreenXP.h"
#include "UserProfile.h"

#include "TavCrashLogger.h"
#include "TavFile.h"
#include "TavGraphicsDevice.h"
#include "TavInput.h"
#include "TavThread.h"
#include "TavTouch.h"

#include <atomic>
#include <string>
#include <vector>
#include <thread>

namespace {

void Empty()
{
}

int32_t OnLoadingScreenTap(int32_t state, TavGestureData* data, void* userData)
{
    return LoadingScreen::OnTap(state, data, userData);
}

// One worker state's thread and its work-done flag (main thread only).
struct Worker {
    TavThread* thread = nullptr;
    bool workDone = false;
    // A run armed by Defer, started by StartDeferred.
    const char* deferredName = nullptr;
    TavThreadFunction deferredFunction = nullptr;
    // Frames the state has drawn while this worker was armed or running.
    int32_t framesDrawn = 0;

    void Start(const char* name, TavThreadFunction function)
    {
        workDone = false;
        thread = TavThread::Create(name, function, nullptr, TavThread::kDefaultPriority);
        TavThread::Signal(thread);
    }
    // Arms a run to be started later by StartDeferred.
    void Defer(const char* name, TavThreadFunction function)
    {
        workDone = false;
        framesDrawn = 0;
        deferredName = name;
        deferredFunction = function;
    }
    void StartDeferred()
    {
        if (!deferredFunction)
            return;
        Start(deferredName, deferredFunction);
        deferredFunction = nullptr;
    }
    // True once the worker's run has finished (the report is taken once).
    bool Done()
    {
        if (!workDone && thread && TavThread::PollDone(thread))
            workDone = true;
        return workDone;
    }
    // Waits for a run still going to finish.
    void Wait()
    {
        // A worker still running may be waiting for the GL context (a model
        // it loads uploads to the GPU), which this thread keeps current
        // between its locks: it is handed over for the wait and taken back.
        const bool running = thread && !Done();
        const bool handedOver = running && TavGraphicsDevice::ReleaseContext();
        if (running) {
            TavThread::WaitDone(thread);
            workDone = true;
        }
        if (handedOver)
            TavGraphicsDevice::MakeContextCurrent();
    }
    // Waits for a run still going to finish, then ends the thread; an armed
    // run that never started is dropped.
    void Destroy()
    {
        // The wait comes before the stop: a thread stopped before its run
        // began would skip the run.
        Wait();
        TavThread::Destroy(thread);
        thread = nullptr;
        deferredFunction = nullptr;
    }
};

// The root's game states: their workers and the loading's own flags.
Worker g_initialise;
bool g_waitForLoading = false;
Worker g_deinitialise;
Worker g_returnToApp;
TavGestureRegistration* g_loadingTap = nullptr;
bool (*g_crashedLastRun)() = TavCrashLogger::DidCrashLastRun;
std::atomic<bool> g_dataCheckFailed{false};
bool g_returnProceed = false;
int32_t g_smokeMovie = 0;

int32_t LoadingStyle()
{
    return GameManager::IsRestarting() ? 2 : 1;
}

void PauseWorld(bool on)
{
    GameFlags::SetWorldPaused(on);
    GameFlags::SetTouchBlocked(on);
}

} // namespace

namespace GameStates {

void RegisterStates()
{
    SetStateFunctions(kNone, Empty, Empty, Empty);
    SetStateFunctions(kMainGame, GameSystemOrder::EnterMainGame, GameSystemOrder::UpdateMainGame, MainGameState::Exit);
    SetStateFunctions(kComparisonScene, ComparisonSceneState::Enter, ComparisonSceneState::Update,
                      ComparisonSceneState::Exit);
    SetStateFunctions(kLevelUpScene, LevelUpSceneState::Enter, LevelUpSceneState::Update, LevelUpSceneState::Exit);
    SetStateFunctions(kInitialiseGame, InitialiseGameState::Enter, InitialiseGameState::Update,
                      InitialiseGameState::Exit);
    SetStateFunctions(kDeinitialiseGame, DeinitialiseGameState::Enter, DeinitialiseGameState::Update,
                      DeinitialiseGameState::Exit);
    SetStateFunctions(kReturnToApp, ReturnToAppState::Enter, ReturnToAppState::Update, ReturnToAppState::Exit);
}

void StartSmokeTransition()
{
    GameEngineCalls& engine = GameSystemOrder::Engine();
    if (!g_smokeMovie) {
        g_smokeMovie = engine.LoadMovie("Media/UI/Canvas/!effects/full_smoke.swf");
        engine.RegisterMovieCallback(g_smokeMovie, "SmokeCleared", "_root.codeobj");
    }
    engine.InvokeMovieMethod(g_smokeMovie, "SmokeStart", "");
}

void OnSmokeCleared()
{
    if (!g_smokeMovie)
        return;
    GameSystemOrder::Engine().UnloadMovie(g_smokeMovie);
    g_smokeMovie = 0;
}

bool IsSmokeMovieLoaded()
{
    return g_smokeMovie != 0;
}

} // namespace GameStates

// ---- Initialise Game (4) ----

namespace InitialiseGameState {

void SetCrashedLastRunQuery(bool (*query)())
{
    g_crashedLastRun = query ? query : TavCrashLogger::DidCrashLastRun;
}

void SetWaitForLoading(bool wait)
{
    g_waitForLoading = wait;
}

void Enter()
{
    const int32_t style = LoadingStyle();
    UiCalls::BeginLoadingScreen(style, 1, style == 1);
    UiCalls::SetLoadingProgress(0);
    g_loadingTap = TavTouch::AddGestureTapNotifyFunction(OnLoadingScreenTap, nullptr);
    GameSystemOrder::SetLoadingStopRequested(false);
    // The loading begins with the state's second frame: the first shows the
    // loading screen without waiting for the worker's start and without
    // sharing the processors, the file-system thread and the graphics lock
    // with its loading (the program's first frame is this one).
    g_initialise.Defer("Initialise Game", Worker);
    MarketingManager::ResetLoadingState();
}

void Worker(void*)
{
    GameSystemOrder::InitialiseGame(g_crashedLastRun);
}

void Update()
{
    TavInput::Update();
    MarketingManager::OnLoadingScreen();
    if (g_initialise.framesDrawn++ > 0) {
        g_initialise.StartDeferred();
        if (g_waitForLoading)
            g_initialise.Wait();
    }
    LoadingScreen::Render();
    if (!g_initialise.Done())
        return;
    if (LoadingScreen::IsFinished())
        GameStates::RequestState(GameStates::kMainGame);
}

void Exit()
{
    TavTouch::RemoveGestureTapNotifyFunction(g_loadingTap);
    g_loadingTap = nullptr;
    // A state ended on its first frame (the application's end) still runs
    // its loading before the main game's entry below, unless a quit asked it
    // to stop (the loading then stops before its first step, or at the next
    // one when it is under way, and Deinitialise Game releases what it made).
    g_initialise.StartDeferred();
    g_initialise.Destroy();
    UiCalls::EndLoadingScreen();
    if (GameSystemOrder::WasLoadingStopped())
        return;
    GameManager::OnEnterMainGame(GameSystemOrder::LocalNotifications(), ProfileManager::Source(),
                                 GameTumboWiring::Player(), GameTumboWiring::Routines(), GameSystemOrder::Balloons());
    AudioManager::BeginCue(GameWorldSpec::GetCurrentMusicCue());
    FlowManager::QueueEvent(FlowEvents::CreatePostInitialisationLevelUpCheckEvent());
}

} // namespace InitialiseGameState

// ---- Main game (1) ----

namespace MainGameState {

void SetDataCheckFailed(bool failed)
{
    g_dataCheckFailed = failed;
}

void Enter(GameAutosave* autosave)
{
    GameRender::UnloadUnusedAssets();
    GameManager::SetRestarting(false);

    // A saved profile that could not be used was kept aside at start-up; say
    // so once the player can read it.
    if (ProfileSync::TakeDamagedNotice()) {
        const char* buttons[] = {"TXT_OK"};
        FlowManager::QueuePopupUnique(ProfileSync::kDamagedProfileNotice, "TXT_PROFILE_DAMAGED_TITLE",
                                      "TXT_PROFILE_DAMAGED_BODY", buttons, 1, nullptr, nullptr, false, nullptr, 0,
                                      nullptr, nullptr, true);
    }
    // The new session's count and start are kept at once.
    if (autosave)
        autosave->Enter();

    // Each "Ambience" object's own loop and its shared one, through its audio.
    std::vector<DynamicObject*> ambience;
    DynamicObject::FindAllWithLabel("Ambience", &ambience);
    for (size_t n = 0; n < ambience.size(); ++n) {
        ObjectAudio* audio = &ambience[n]->GetAudio();
        EntityAudio::PlayAudioEvent(audio, TavHashId("Ambience"), 0);
        const std::string shared = "AmbienceShared" + std::to_string(n + 1);
        EntityAudio::PlayAudioEvent(audio, TavHashId(shared.c_str()), 0);
    }

    GameAudio::PlayEventList(GameWorldSpec::GetCurrentAmbientAudio(), 0);
    for (const char* category : {"ambience", "SFX", "VO_Tumbo"}) {
        AudioCategories::SetVolume(category, 0.0f);
        AudioCategories::FadeIn(category, 0.5f);
    }

    // A failed data-file check stops the game behind a pop-up that cannot be
    // dismissed.
    if (g_dataCheckFailed && !FlowManager::HasEventNamed("popup_security")) {
        PauseWorld(true);
        FlowManager::Clear();
        FlowManager::QueuePopupUnique("popup_security", "", "TXT_ERROR_FILE_SECURITY", nullptr, 0, nullptr, nullptr,
                                      false, nullptr, 0, nullptr, nullptr, false);
    }

    // The registration the boot asked for, on the main thread.
    NotificationManager& notifications = GameSystemOrder::LocalNotifications();
    notifications.RegisterPendingPermission();
    if (notifications.WasOpenedFromNotification()) {
        GameEventString key(notifications.GetOpenedNotificationKey());
        GameEvents::Broadcast1(117, &key);
    }

    // The loading or the scene before held the display's refreshes back; the
    // first frames of play are not hurried through to make that time up, or
    // the player would see the courtyard played fast for a moment.
    if (platform::shell::Application* app = platform::shell::Application::Shared())
        app->GetDriver().RestartPace();
}

void Exit()
{
    GameAudio::StopCategoryEvents();
}

} // namespace MainGameState

// ---- Comparison scene (2) and level-up scene (3) ----

namespace ComparisonSceneState {

void Enter()
{
    Kardavo::Enter();
    PauseWorld(true);
}

void Exit()
{
    Kardavo::Exit();
    PauseWorld(false);
}

} // namespace ComparisonSceneState

namespace LevelUpSceneState {

void Enter()
{
    GameRender::UnloadUnusedAssets();
    MentorSceneManager::Initialise(ProfileManager::Source());
    PauseWorld(true);
    NamedSounds::Play("LevelUpScene_Enter");
}

void Exit()
{
    MentorSceneManager::Exit();
    PauseWorld(false);
    GameStates::StartSmokeTransition();
}

} // namespace LevelUpSceneState

// ---- Deinitialise Game (5) ----

namespace DeinitialiseGameState {

// Set while the release is the application's end: no loading screen then
// (it would read its images again only for the last frame before the end).
bool g_shuttingDown = false;

void Enter()
{
    // The game's release takes its UI down with every movie in it: a smoke
    // transition still showing is let go first, so that the next game (a
    // restart, or a boot again in this process) starts its own.
    GameStates::OnSmokeCleared();
    SubScreenInventory::ClearCustomisingFlag();
    // A loading stopped by a quit never entered the main game.
    if (!GameSystemOrder::WasLoadingStopped())
        GameManager::OnLeaveMainGame();
    g_shuttingDown = GameStates::GetDeinitialiseNextState() == GameStates::kNone;
    if (!g_shuttingDown) {
        UiCalls::BeginLoadingScreen(LoadingStyle(), 0, false);
        UiCalls::SetLoadingProgress(0);
    }
    if (!g_shuttingDown) {
        g_deinitialise.Start("Deinitialise Game", Worker);
    } else {
        // Shutdown: the work runs here, on the main thread.
        g_deinitialise.thread = nullptr;
        g_deinitialise.workDone = true;
        Worker(nullptr);
    }
}

void Worker(void*)
{
    GameSystemOrder::DeinitialiseGame();
}

void Update()
{
    if (!g_shuttingDown)
        LoadingScreen::Render();
    if (g_deinitialise.thread && !g_deinitialise.Done())
        return;
    GameStates::SetServicesStopFlag(false);
    GameStates::RequestState(GameStates::GetDeinitialiseNextState());
}

void Exit()
{
    g_deinitialise.Destroy();
    UiCalls::EndLoadingScreen();
    g_shuttingDown = false;
    GameStates::SetDeinitialiseNextState(GameStates::kNone);
    GameStates::SetServicesStopFlag(false);
}

} // namespace DeinitialiseGameState

// ---- ReturnToApp (6) ----

namespace ReturnToAppState {

void Enter()
{
    if (ProfileSync::IsActive())
        UserProfile::RefreshInventory();
    GameMetadata::CancelUpdate();
    if (GameMetadata::WasUpdated() || ShopMetadata::HasNewCatalogue()) {
        // New configuration: a full restart instead of a resume.
        g_returnProceed = false;
        GameStates::SetDeinitialiseNextState(GameStates::kInitialiseGame);
        GameStates::RequestState(GameStates::kDeinitialiseGame);
        return;
    }
    g_returnProceed = true;
    StartScenarios::OnLeaveMainGame();
    UiCalls::BeginLoadingScreen(1, 0, false);
    UiCalls::SetLoadingProgress(0);
    GameMetadata::RequestUpdate();
    SocialNetworkingManager::OnReturnToApp();
    QuestProgress::RestorePauseTime();
    g_returnToApp.Start("ReturnToApp", Worker);
}

void Worker(void*)
{
    NotificationManager& notifications = GameSystemOrder::LocalNotifications();
    if (StartScenarios::PlayStartScenario(1, notifications, GameTumboWiring::Player(), GameTumboWiring::Routines(),
                                          GameSystemOrder::Balloons()) == 0)
        UiCalls::SetLoadingProgress(100);
    if (!GameSystemOrder::LocalNotifications().WasOpenedFromNotification())
        GameEvents::Broadcast(116, nullptr, 0);
    SleepRewards::CheckPendingReward();
}

void Update()
{
    if (!g_returnProceed || !g_returnToApp.thread)
        return;
    LoadingScreen::Render();
    if (!g_returnToApp.Done())
        return;
    if (LoadingScreen::IsFinished())
        GameStates::RequestState(GameStates::kMainGame);
}

void Exit()
{
    if (!g_returnProceed)
        return;
    g_returnToApp.Destroy();
    UiCalls::EndLoadingScreen();
    GameManager::SetMainThread(std::this_thread::get_id());
    SubScreenXP::ShowActiveBoosts();
    StartScenarios::OnEnterMainGame(GameSystemOrder::LocalNotifications());
}

} // namespace ReturnToAppState

void ResetGameStateFunctions()
{
    g_initialise.Destroy();
    g_deinitialise.Destroy();
    g_returnToApp.Destroy();
    g_initialise.workDone = g_deinitialise.workDone = g_returnToApp.workDone = false;
    if (g_loadingTap) {
        TavTouch::RemoveGestureTapNotifyFunction(g_loadingTap);
        g_loadingTap = nullptr;
    }
    g_crashedLastRun = TavCrashLogger::DidCrashLastRun;
    g_waitForLoading = false;
    g_dataCheckFailed = false;
    g_returnProceed = false;
    g_smokeMovie = 0;
}
