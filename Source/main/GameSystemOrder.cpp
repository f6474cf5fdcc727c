#include "GameSystemOrder.h"

#include "GameContentPrompts.h"
#include "CompositionPart.h"
#include "ScreenSources.h"
#include "GameTumboAnswers.h"
#include "GameOnboardingWiring.h"
#include "GameSkatingWiring.h"
#include "GameDeflectWiring.h"
#include "GameTrampolineWiring.h"
#include "GameFightingWiring.h"
#include "GameConsumablesWiring.h"
#include "GameTumboWiring.h"
#include "GameListeners.h"
#include "TavAssert.h"
#include "TavDebug.h"
#include "GameHintFacts.h"
#include "GameQuestQueries.h"

#include "UiCalls.h"

#include "GameBoot.h"
#include "FrameTiming.h"
#include "GameAutosave.h"
#include "GameEngine.h"
#include "GameParticles.h"
#include "GameRecordHooks.h"

#include "AnimalManager.h"
#include "Balloon/Balloon.h"
#include "GameAnimalsWiring.h"
#include "Environment/AudioTriggers/AudioTriggers.h"
#include "Breadcrumbs.h"
#include "CameraManager.h"
#include "TavScaleform.h"
#include "GameCameraView.h"
#include "CraftingManager.h"
#include "Currency/CurrencyManager.h"
#include "CharacterUniform.h"
#include "Customisation.h"
#include "Projectile/DeflectData.h"
#include "DroppablesData.h"
#include "Dummy/Dummy.h"
#include "WorldObjectHooks.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "EntitySystem.h"
#include "FlowManager.h"
#include "GameEvents.h"
#include "Fonts/GameFonts.h"
#include "GameMetadata.h"
#include "GameManager.h"
#include "GameRender.h"
#include "GameRenderWiring.h"
#include "Renderable/GameRenderable.h"
#include "GameStates.h"
#include "LoadingScreen.h"
#include "Timer/GameTime.h"
#include "HeldItem/HeldItemManager.h"
#include "Environment/Hotspots/HotspotManager.h"
#include "Interactions/InteractionList.h"
#include "GameInteractionWiring.h"
#include "GameKumbaraWorld.h"
#include "Kumbara/KumbaraManager.h"
#include "Kumbara/KumbaraTracker.h"
#include "GameMarketingWiring.h"
#include "MarketingManager.h"
#include "Metrics.h"
#include "IdleHints.h"
#include "Minigames/MinigameManager.h"
#include "Notifications.h"
#include "Tutorial/Onboarding.h"
#include "GameNotificationsWiring.h"
#include "GameOnline.h"
#include "OnlineServices.h"
#include "ProfileManager.h"
#include "ProfileSyncLocal.h"
#include "Progression.h"
#include "PunchBag/PunchBag.h"
#include "Quests/QuestManager.h"
#include "Quests/QuestProfileHooks.h"
#include "QuestProgress.h"
#include "SubScreenQuests.h"
#include "RateTheApp.h"
#include "Shadow/RenderShadow.h"
#include "VFX/RenderSonar.h"
#include "Resource/ResourceData.h"
#include "Resource/ResourceGenerator.h"
#include "Routines/RoutineWorlds.h"
#include "Routines/Routine_Fighting.h"
#include "Routines/Routine_ScrubFloor.h"
#include "Routines/Routine_Sleep.h"
#include "Currency/SleepRewards.h"
#include "SocialData.h"
#include "SocialNetworkingManager.h"
#include "StartScenarios.h"
#include "Scene/Volumes/TargetVolumeManager.h"
#include "Timer/TimerManager.h"
#include "Minigames/TrainingData.h"
#include "Trampoline/Trampoline.h"
#include "Translations.h"
#include "Tutorial/TutorialManager.h"
#include "UnlockManager.h"
#include "UserProfile.h"
#include "UserStats.h"
#include "VariationTracker.h"

#include "Audio/AudioManager.h"
#include "Audio/GameAudio.h"
#include "GameAudioWorld.h"
#include "GameFlags.h"
#include "GameProfileClock.h"
#include "GameWorld.h"
#include "GameWorldSpec.h"
#include "ProfileOptions.h"
#include "TavMarketingManager.h"
#include "GameStateFunctions.h"
#include "MentorScene/MentorSceneManager.h"
#include "Quests/ResourceSources.h"
#include "TavDevice.h"
#include "TavFile.h"
#include "Tav3d.h"
#include "TavGraphics.h"
#include "TavGraphicsDevice.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace {
constexpr int32_t kSocialSection = 21;
} // namespace

namespace GameSystemOrder {

namespace {

// The root's composition: every wiring's part, in the order the boot and
// the game's start make them. It lives for the process and lets them go in
// reverse as it ends: a shutdown leaves the seams installed (the states can
// run again without a boot), so a part released there would be asked
// afterwards.
// What the root holds from a boot to its shutdown.
struct Booted {
    GameParticles particles;
    GameAutosave autosave;
};

// What the game's audio switches read each frame: advertising, the player's
// options, the world pause, the level's music cue and the main camera, which
// listener 0 follows; the UI kit's own sounds are muted with the music.
class ProgramAudioInputs final : public GameAudio::Inputs {
public:
    bool IsAdvertisingBusy() override { return TavMarketingManager::IsAnyProviderBusy(); }
    bool GetOptions(bool* outSoundEffects, bool* outMusic) override
    {
        const UserProfile* profile = ProfileManager::GetProfile();
        if (!profile || !profile->options)
            return false;
        *outSoundEffects = profile->options->sfx;
        *outMusic = profile->options->music;
        return true;
    }
    bool IsWorldPaused() override { return GameFlags::IsWorldPaused(); }
    bool GetCamera(float outPosition[3], float outOrientation[4]) override
    {
        if (!CameraManager::GetRegistry().mainCamera)
            return false;
        CameraManager::GetViewTransform(outPosition, outOrientation);
        return true;
    }
    const char* GetMusicCueName() override { return GameWorldSpec::GetCurrentMusicCue(); }
    void SetUiSoundMuted(bool muted) override { TavScaleform::SetSoundMuted(muted); }
};

// What the progression asks of the game: the level-up chain's check, the
// training that holds a level-up back, the generators' coin values and the
// currency the rewards go to.
class ProgramProgressionGame final : public Progression::Game {
public:
    void CheckForLevelUp(int32_t reason) override { ResourceSources::CheckForLevelUp(reason); }
    // A level reached during training waits for the session's end.
    bool IsMinigameRunning() override { return MinigameManager::GetActiveMinigameType() != kMinigameNone; }
    // A pending egg or acorn is worth the larger of the generators' two
    // coin values.
    int32_t CoinValue(const char* name) override
    {
        return std::max(ResourceGenerator::GetCoinValueByItem(name), ResourceGenerator::GetCoinValue(name));
    }
    void GrantCoins(int32_t amount, int32_t kind) override { CurrencyManager::AddCoins(amount, kind); }
    void GrantGems(int32_t amount, int32_t kind) override { CurrencyManager::AddGems(amount, kind); }
};

// The start scenarios fast-forward with the frame timing's steps.
class ProgramScenarioTiming final : public StartScenarios::FrameTiming {
public:
    int32_t SubStepsPerFrame() override { return ::FrameTiming::GetSubStepCount(); }
    float FrameStep() override { return ::FrameTiming::GetFrameStep(); }
    float PhysicsStep() override { return ::FrameTiming::GetPhysicsStep(); }
};

// What the loading screen asks of the boot and the renderer: the screen's
// size class and the game fonts, once the initialisation loaded them.
class ProgramLoadingScreen final : public LoadingScreen::Game {
public:
    bool IsLargeScreen() override { return GameBoot::IsLargeScreen(); }
    TavFont* GetFont(int32_t slot) override { return GameFonts::GetFont(slot); }
};

// The level-up chain's smoke transition and the screen it places fly-ups on.
class ProgramLevelUpChain final : public ResourceSources::Game {
public:
    void StartSmokeTransition() override { GameStates::StartSmokeTransition(); }
    void GetScreenSize(float* outWidth, float* outHeight) override
    {
        *outWidth = static_cast<float>(TavDevice::GetScreenWidth());
        *outHeight = static_cast<float>(TavDevice::GetScreenHeight());
    }
};

// The level-up scene's screen.
class ProgramMentorScene final : public MentorSceneManager::Game {
public:
    void GetScreenSize(int32_t* outWidth, int32_t* outHeight) override
    {
        *outWidth = TavDevice::GetScreenWidth();
        *outHeight = TavDevice::GetScreenHeight();
    }
};

struct Composition {
    // First, so it goes after the notifications' game part below it.
    NotificationManager localNotifications;
    ProgramEngine programEngine;
    GameEngineCalls* engine = &programEngine;
    std::unique_ptr<Booted> booted;
    CompositionPartPtr render;
    CompositionPartPtr tumbo;
    CompositionPartPtr consumables;
    CompositionPartPtr fighting;
    CompositionPartPtr trampoline;
    CompositionPartPtr deflect;
    CompositionPartPtr skating;
    CompositionPartPtr onboarding;
    CompositionPartPtr screens;
    CompositionPartPtr contentPrompts;
    CompositionPartPtr online;
    CompositionPartPtr notifications;
    CompositionPartPtr marketing;
    CompositionPartPtr hintFacts;
    CompositionPartPtr questQueries;
    ProgramAudioInputs audioInputs;
    ProgramProgressionGame progression;
    ProgramScenarioTiming scenarioTiming;
    ProgramLoadingScreen loadingScreen;
    ProgramLevelUpChain levelUpChain;
    ProgramMentorScene mentorScene;
    CompositionPartPtr audioWorld;
    CompositionPartPtr cameraView;
    CompositionPartPtr interaction;
    CompositionPartPtr animalManager;
    CompositionPartPtr kumbara;
};
Composition g_composition;

// The root's own: the profile's timers it makes and the loading's stop.
std::unique_ptr<TimerManager> g_timerManager;
std::atomic<bool> g_loadingStopRequested{false};
std::atomic<bool> g_loadingStopped{false};

// Between two of the loading's steps: true when a stop was asked for, and the
// loading is then over (said once in the log, with the step it did not begin).
bool StopBefore(const char* step)
{
    if (!g_loadingStopRequested.load(std::memory_order_acquire))
        return false;
    g_loadingStopped.store(true, std::memory_order_release);
    TavDebug::Printf("Loading: stopped for a quit before %s\n", step);
    return true;
}
// The root's: the player's uniform and the profile's clock, made and
// released with the game.
std::unique_ptr<CharacterUniform> g_playerUniform;
GameProfileClock g_profileClock;
// The objects' worlds, from Initialise Game to Deinitialise Game.
std::unique_ptr<WorldObjectHooks> g_worldObjects;

// What the game above the world does inside each world step, in the step's
// order: the balloons' forces just before the physics step (they must reach
// the step they are meant for), then, after the objects' own updates, the
// animals the player owns and the world does not have yet.
class WorldStepOrder final : public GameWorld::StepListener {
public:
    void BeforePhysicsStep(float step) override
    {
        if (g_worldObjects)
            Balloon::UpdateAll(g_worldObjects->GetBalloonWorld(), step);
    }
    void AfterObjects([[maybe_unused]] float step) override { AnimalManager::SpawnOwnedAnimals(); }
};
WorldStepOrder g_worldStepOrder;

// What the level-up chain needs from above it: the smoke transition, the
// screen's size, and the experience counter's level-up check.
void InstallLevelUpHooks()
{
    ResourceSources::Hooks hooks;
    hooks.game = &g_composition.levelUpChain;
    hooks.profile = &ProfileManager::Source();
    hooks.player = &GameTumboWiring::Player();
    ResourceSources::SetHooks(hooks);
    Progression::SetGame(&g_composition.progression);
    GameHintFacts::Install(g_composition.hintFacts, ProfileManager::Source());
    GameQuestQueries::Install(g_composition.questQueries);
    MentorSceneManager::SetGame(&g_composition.mentorScene);
}

void InstallAudioInputs()
{
    GameAudio::SetInputs(&g_composition.audioInputs);
    GameAudioWorld::Install(g_composition.audioWorld);
}

// The profile's game: the records that game systems above it keep, the
// world's level table and object specs, and the world's objects.
class ProgramRecordGame final : public GameRecordHooks::Game {
public:
    void SaveBreadcrumbs(TavDictionaryEntry* root) override { Breadcrumbs::Save(root); }
    void LoadBreadcrumbs(const TavDictionaryEntry* root) override { Breadcrumbs::Load(root); }
    void RemoveGemCrumb(const char* category, const char* item) override
    {
        Breadcrumbs::RemoveGemCrumb(category, item);
    }
    void SaveSleepRewards(TavDictionaryEntry* root) override { SleepRewards::Save(root); }
    void LoadSleepRewards(const TavDictionaryEntry* root) override { SleepRewards::Load(root); }
    void SaveVariationTimers() override { VariationTracker::Save(); }
    bool LoadVariationTimers() override { return VariationTracker::Load(); }
    const char* CurrentLevelName() override { return GameWorldSpec::GetCurrentLevelName(); }
    int32_t CurrentLevelIndex() override { return GameWorldSpec::GetCurrentLevelIndex(); }
    bool SelectLevel(const char* name) override { return GameWorldSpec::SelectLevel(name) != 0; }
    void SetCurrentLevelIndex(int32_t index) override { GameWorldSpec::SetCurrentLevelIndex(index); }
    const char* ItemIdForName(const char* specName) override
    {
        return DynamicObjectSpecification::GetItemIdForName(specName);
    }
    const char* FactoryTypeForItemId(const char* itemId) override
    {
        return DynamicObjectSpecification::GetFactoryTypeForItemId(itemId);
    }
    const ObjectLives* LivesForItemId(const char* itemId) override
    {
        return DynamicObjectSpecification::FindLivesByItemId(itemId);
    }
    void DetachInventoryUsage() override { WorldObjectHooks::DetachInventoryUsage(); }
    void ReattachInventoryUsage() override { WorldObjectHooks::ReattachInventoryUsage(); }
    void CreateObject(const char* specPath, const float position[3], const TavDictionaryEntry* settings) override
    {
        WorldObjectHooks::CreateObject(specPath, position, settings);
    }
    const char* ItemSpecification(const char* itemName) override
    {
        return CraftingManager::GetConsumableSpecification(itemName);
    }
    void SaveWorldObjects(TavDictionary* dictionary) override { WorldObjectHooks::SaveWorldObjects(dictionary); }
    int32_t LoadWorldObjects(const TavJSON& document) override { return WorldObjectHooks::LoadWorldObjects(document); }
};

// The profile's view of the tutorial manager.
class ProgramTutorials final : public TutorialHooks {
public:
    bool IsTutorialRunning() override { return TutorialManager::IsRunning(); }
    void StartTutorial(const char* id, const char* state) override { TutorialManager::StartTutorial(id, state); }
    bool StateToSave(TavStringT* outState) override { return TutorialManager::GetStateToSave(outState); }
};

// What the profile asks of the game above it, from Initialise Game to
// Deinitialise Game.
struct ProfileGame {
    ProgramRecordGame records;
    QuestLine::ProfileLine quests;
    ProgramTutorials tutorials;
};
ProfileGame g_profileGame;

// The start scenarios fast-forward the world with the frame timing's steps.
void InstallStartScenarioTiming()
{
    StartScenarios::SetFrameTiming(&g_composition.scenarioTiming);
}

// The world's game-wide data, once the game manager made the world.
void InitialiseWorldData()
{
    MinigameManager::Initialise(ProfileManager::Source(), GameTumboWiring::Player(), GameTumboWiring::Routines(),
                                GameDeflectWiring::RoutineSource(g_composition.deflect),
                                GameTrampolineWiring::RoutineSource(g_composition.trampoline));
    InteractionList::Initialise();
    GameInteractionWiring::Install(g_composition.interaction, ProfileManager::Source(),
                                   g_worldObjects->GetInteractionBalloons(),
                                   GameCameraView::Interactions(g_composition.cameraView));
    GameAnimalsWiring::Install(g_composition.animalManager, ProfileManager::Source());
    GameWorld::SetStepListener(&g_worldStepOrder);
    Trampoline::LoadTrampolineData();
    PunchBag::LoadGlobalData();
    Dummy::LoadGlobalData();
    Routine_Sleep::LoadData();
    Routine_Fighting::LoadFightingData();
    Routine_ScrubFloor::LoadData();
    DeflectData::Load();
    HeldItemManager::LoadHeldItemIds();
    StartScenarios::Load();
    DroppablesData::LoadData();
    g_composition.localNotifications.Initialise();
    UiCalls::InitialiseIcons();
    KumbaraTracker::InstallWorld(&GameKumbaraWorld::Made(g_composition.kumbara));
    KumbaraManager::Initialise();
    HotspotManager::Initialise();
    FlowManager::Initialise();
    RateTheApp::Initialise();
}

// Releases what InitialiseWorldData made, around the world's own release.
void ReleaseWorldData()
{
    // Fingers held across the teardown let go before the scene that holds
    // their joints goes.
    InteractionList::EndAll();
    RateTheApp::Deinitialise();
    FlowManager::Deinitialise();
    KumbaraManager::Deinitialise();
    KumbaraTracker::InstallWorld(nullptr);
    UiCalls::DeinitialiseIcons();
    MinigameManager::Deinitialise();
    g_composition.localNotifications.Deinitialise();
    AudioTriggers::Clear();
    // The fingers' interactions go with the game manager's touches, then the
    // dispatch that made them, before the balloons they reach.
    GameManager::Deinitialise();
    GameInteractionWiring::Uninstall(g_composition.interaction);
    TargetVolumeManager::Clear();
    CameraManager::Deinitialise();
    CharacterUniform::SetPlayerUniform(nullptr);
    g_playerUniform.reset();
    Customisation::Deinitialise();
    Trampoline::UnloadTrampolineData();
    PunchBag::UnloadGlobalData();
    Dummy::UnloadGlobalData();
    Routine_Sleep::ClearData();
    HeldItemManager::UnloadHeldItemIds();
    StartScenarios::Clear();
    DroppablesData::Deinitialise();
}

} // namespace

void ComposeBoot()
{
    g_composition.booted = std::make_unique<Booted>();
    LoadingScreen::SetGame(&g_composition.loadingScreen);
    GameListeners::Install();
    GameRenderWiring::Install(g_composition.render);
    RoutineServices& routineServices =
        GameTumboWiring::Install(g_composition.tumbo, ProfileManager::Source(),
                                 GameInteractionWiring::Game(g_composition.interaction),
                                 GameCameraView::Interactions(g_composition.cameraView));
    RoutineWorlds& routineWorlds = GameTumboWiring::GetRoutineWorlds(*g_composition.tumbo);
    GameConsumablesWiring::Install(g_composition.consumables);
    routineWorlds.fighting = &GameFightingWiring::Install(g_composition.fighting);
    routineWorlds.trampoline = &GameTrampolineWiring::Install(g_composition.trampoline, routineServices);
    routineWorlds.deflect = &GameDeflectWiring::Install(g_composition.deflect);
    routineWorlds.skating = &GameSkatingWiring::Install(g_composition.skating);
    GameOnboardingWiring::Install(g_composition.onboarding);
    GameTumboAnswers::Install();
    ScreenSources::Install(g_composition.screens, g_composition.localNotifications);
}

void ReleaseBoot()
{
    g_composition.booted.reset();
}

void ComposeEngine(GameEngineCalls* engine)
{
    g_composition.engine = engine ? engine : &g_composition.programEngine;
}

GameEngineCalls& Engine()
{
    return *g_composition.engine;
}

void ComposeOnline()
{
    InstallContentPrompts(g_composition.contentPrompts);
    InstallOnlineServices(g_composition.online, ProfileManager::Source());
    InstallNotifications(g_composition.notifications, g_composition.localNotifications, ProfileManager::Source());
    InstallMarketing(g_composition.marketing, ProfileManager::Source());
}

void LoadMarketingSettings()
{
    ::LoadMarketingSettings(g_composition.marketing);
}

NotificationManager& LocalNotifications()
{
    return g_composition.localNotifications;
}

TimerManager* GetTimerManager()
{
    return g_timerManager.get();
}

BalloonWorld& Balloons()
{
    if (!g_worldObjects)
        TAV_FATAL("the balloons' world is asked for outside a game");
    return g_worldObjects->GetBalloonWorld();
}

void EnterMainGame()
{
    Booted* booted = g_composition.booted.get();
    MainGameState::Enter(booted ? &booted->autosave : nullptr);
}

void UpdateMainGame()
{
    Booted* booted = g_composition.booted.get();
    MainGameState::Update(*g_composition.engine, g_composition.render.get(), booted ? &booted->autosave : nullptr);
}

BootedGame GetBootedGame()
{
    Booted* booted = g_composition.booted.get();
    return BootedGame{g_composition.render.get(), booted ? &booted->particles : nullptr,
                      booted ? &booted->autosave : nullptr, GameInteractionWiring::Dispatch(g_composition.interaction),
                      g_composition.cameraView ? &GameCameraView::Interactions(g_composition.cameraView) : nullptr};
}

void SetLoadingStopRequested(bool stop)
{
    g_loadingStopRequested.store(stop, std::memory_order_release);
}

bool IsLoadingStopRequested()
{
    return g_loadingStopRequested.load(std::memory_order_acquire);
}

const std::atomic<bool>& LoadingStopRequest()
{
    return g_loadingStopRequested;
}

bool WasLoadingStopped()
{
    return g_loadingStopped.load(std::memory_order_acquire);
}

// Each step below is whole once begun; the checks between them keep a quit's
// wait to about the longest single step.
void InitialiseGame(bool (*crashedLastRun)())
{
    g_loadingStopped.store(false, std::memory_order_release);
    if (StopBefore("the systems"))
        return;
    const int64_t start = GameTime::GetCurrentTime();
    InstallLevelUpHooks();
    InstallAudioInputs();
    if (g_worldObjects)
        g_worldObjects->Remove();
    g_worldObjects = std::make_unique<WorldObjectHooks>(g_composition.render.get(), ProfileManager::Source());
    g_worldObjects->Install();
    GameCameraView::Install(g_composition.cameraView, g_composition.skating.get());
    InstallStartScenarioTiming();
    const bool restarting = GameManager::IsRestarting();

    // Systems.
    UiCalls::SetLoadingProgress(10);
    GameEvents::Broadcast(119, nullptr, 0);
    TavGraphicsDevice::MakeContextCurrent();
    GameFonts::LoadFont(1, "Media\\Fonts\\BlueHighway_24");
    if (GameBoot::IsLargeScreen())
        GameFonts::LoadFont(3, "Media\\Fonts\\Cancun_32");
    else
        GameFonts::LoadFont(2, "Media\\Fonts\\Cancun_16");
    Translations::Initialise();
    AudioManager::Initialise("Media/Audio/", "FilesList.json");
    AudioManager::InitialiseScaleformAudio("Media/UI/UiAudio.json");
    if (StopBefore("the render assets"))
        return;
    GameRender::InitialiseAssets();
    if (StopBefore("the objects"))
        return;
    WorldObjectHooks::InitialiseObjects();
    // The objects' specs, until the dynamic objects' own start-up
    // loads them.
    if (StopBefore("the object specifications"))
        return;
    DynamicObjectSpecification::Initialise();
    if (StopBefore("the entities"))
        return;
    EntitySystem::Initialise();
    if (StopBefore("the physics scene"))
        return;
    g_composition.engine->CreatePhysicsScene();
    if (StopBefore("the game's records"))
        return;
    TutorialManager::Initialise(ProfileManager::Source());
    VariationTracker::Initialise();
    ProfileManager::Initialise({&g_profileGame.records, &g_profileGame.quests, &g_profileGame.tutorials});
    QuestManager::Initialise(ProfileManager::Source(), GameTumboWiring::Player(), GameTumboWiring::Routines());
    UnlockManager::Initialise();
    ResourceData::Initialise();

    // Online services; a first run or a run after a crash waits for the portal.
    if (StopBefore("the online services"))
        return;
    UiCalls::SetLoadingProgress(20);
    // The hub's ties to the game (again: a test may run the states without
    // the boot).
    ComposeOnline();
    OnlineServices::Start();
    if ((crashedLastRun() && !restarting) || !TavFile::Exists("DOCUMENTS:first.run")) {
        OnlineServices::WaitForPortal(10.0f);
        // What the wait applied is read by the managers below: no restart
        // for it at the next return to the foreground.
        GameMetadata::SetUpdated(false);
    }

    // Managers, in their fixed order.
    if (StopBefore("the managers"))
        return;
    UiCalls::SetLoadingProgress(30);
    SocialNetworkingManager::RegisterMetadata();
    // The social record's incentives and limits: the "Social" section, and
    // again whenever it changes.
    SocialData::SetMetadata(GameMetadata::GetSection(kSocialSection, SocialData::SetMetadata));
    g_composition.localNotifications.CheckPermissionOnBoot();
    Routine_Sleep::RegisterMetadataListener();
    SleepRewards::Initialise();
    Progression::Initialise();
    QuestManager::LoadGlobalData();
    UnlockManager::RegisterMetadata();
    CraftingManager::Initialise();
    UserProfile::Initialise();
    g_timerManager = std::make_unique<TimerManager>();
    UserProfile::SetTimerManager(g_timerManager.get());
    g_profileClock.SetTimerManager(g_timerManager.get());
    if (UserProfile* profile = ProfileManager::GetProfile()) {
        profile->SetClock(&g_profileClock);
        profile->SetNotifications(&g_composition.localNotifications);
    }
    TimerManager::RegisterWaitsListener();
    GameManager::LoadMetadata();
    CurrencyManager::RegisterMetadata();
    ResourceData::LoadMetadata();
    TrainingData::Initialise();
    DroppablesData::Initialise();
    Metrics::RegisterMetadata();
    MarketingManager::SetMetadata();
    Breadcrumbs::Initialise();
    Onboarding::LoadMetadata();
    ResourceGenerator::Initialise();
    if (StopBefore("the profile"))
        return;
    UiCalls::SetLoadingProgress(40);
    OnlineServices::LoadProfile();

    if (StopBefore("the world data"))
        return;
    UiCalls::SetLoadingProgress(50);
    GameManager::Initialise();
    InitialiseWorldData();

    if (StopBefore("the networks"))
        return;
    g_composition.engine->LoadNetworkDefinitions();
    if (StopBefore("the behaviour pool"))
        return;
    g_composition.engine->BehaviourPoolInitialise(1);

    if (StopBefore("the renderers"))
        return;
    UiCalls::SetLoadingProgress(70);
    GameRender::Initialise();
    if (StopBefore("the audio triggers"))
        return;
    AudioTriggers::Initialise();
    if (StopBefore("the screens"))
        return;
    UiCalls::CreateScreens();
    if (StopBefore("the animals"))
        return;
    AnimalManager::Initialise();
    RenderSonar::Initialise();
    GameAudio::Initialise();

    // World.
    if (StopBefore("the world"))
        return;
    UiCalls::SetLoadingProgress(80);
    Customisation::Initialise();
    if (StopBefore("the world's objects"))
        return;
    GameManager::CreateWorld(ProfileManager::Source());
    if (StopBefore("the player's uniform"))
        return;
    // The player character's uniform, made with the character.
    g_playerUniform = std::make_unique<CharacterUniform>();
    CharacterUniform::SetPlayerUniform(g_playerUniform.get());
    CameraManager::Initialise(GameCameraView::View(g_composition.cameraView));
    if (!restarting) {
        UserStats::ResetSessionCounter();
        UserProfile::AddSessionCount(1);
        g_timerManager->StartPlaySession();
        GameEvents::Broadcast(116, nullptr, 0);
    }
    Progression::GrantAllPendingRewards(GameTumboWiring::Player());
    Breadcrumbs::OnWorldCreated();
    // The engine's programs no first frame needs (post-processing, the 2D
    // cube and blend programs, the font's, the particles', the 3D shadow,
    // line, primitive and light-shaft programs) are built here, while the loading screen shows, rather than
    // on the main thread (anything that asked earlier built them already).
    if (StopBefore("the later programs"))
        return;
    TavGraphics::CreateLaterResources(&g_loadingStopRequested);
    if (StopBefore("the later techniques"))
        return;
    Tav3d::CreateLaterTechniques(&g_loadingStopRequested);
    if (StopBefore("the end of the loading"))
        return;
    UiCalls::SetLoadingProgress(100);

    const int64_t end = GameTime::GetCurrentTime();
    if (!TavFile::Exists("DOCUMENTS:first.run")) {
        TavFile marker;
        if (marker.Open("DOCUMENTS:first.run", TavFile::kModeWrite))
            marker.Close();
    }
    GameEventBool notRestarting(!restarting);
    GameEventInt seconds(static_cast<int32_t>(end - start));
    GameEvents::Broadcast2(120, &notRestarting, &seconds);
}

void DeinitialiseGame()
{
    if (!GameManager::IsRestarting())
        GameEvents::Broadcast(118, nullptr, 0);

    if (g_worldObjects)
        g_worldObjects->DestroySharedSnow();
    ResourceGenerator::Deinitialise();
    CraftingManager::Shutdown();
    TrainingData::Deinitialise();
    ResourceData::Deinitialise();
    RenderSonar::Deinitialise();
    GameWorld::SetStepListener(nullptr);
    AnimalManager::Deinitialise();
    GameAnimalsWiring::Uninstall(g_composition.animalManager);

    TavGraphicsDevice::MakeContextCurrent();
    UiCalls::DestroyScreens();
    GameAudio::Deinitialise();
    AudioManager::Deinitialise();
    OnlineServices::UnloadProfile();
    OnlineServices::Stop();

    EntitySystem::Deinitialise();
    // The objects' renderers before the objects and the render manager.
    GameRenderWiring::DestroyObjectRenderers(g_composition.render.get());
    WorldObjectHooks::DestroyObjects();
    GameRender::Deinitialise();
    GameRenderable::DestroyAll();
    RenderShadow::Deinitialise();
    ReleaseWorldData();
    DynamicObjectSpecification::Deinitialise();

    g_composition.engine->BehaviourPoolShutdown();
    g_composition.engine->UnloadNetworkDefinitions();

    UnlockManager::Deinitialise();
    ProfileManager::Deinitialise();
    VariationTracker::Deinitialise();
    QuestManager::Deinitialise();
    TutorialManager::Deinitialise();
    Onboarding::UnloadMetadata();
    Translations::Deinitialise();
    GameFonts::UnloadFont(1);
    GameFonts::UnloadFont(2);
    GameFonts::UnloadFont(3);
    GameTime::Deinitialise();
    g_profileClock.SetTimerManager(nullptr);
    UserProfile::SetTimerManager(nullptr);
    g_timerManager.reset();

    if (GameStates::GetServicesStopFlag())
        OnlineServices::StopAll();

    Breadcrumbs::Reset();
    FlowManager::Clear();
    if (g_worldObjects)
        g_worldObjects->Remove();
    g_worldObjects.reset();
    SubScreenQuests::ResetNotificationState();
}

} // namespace GameSystemOrder
