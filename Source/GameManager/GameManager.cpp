/*
 * This is the hub for the main game's lifetime: it creates and destroys the world, brings the
 * main-game systems up and down, steps the simulation, and tracks play sessions and restarts.
 * Requests are only recorded in flags; CheckRestartRequest later turns a restart request into
 * state changes, and StepWorld uses up the single-step flag. The flags are atomic and the main
 * thread's id is guarded by a mutex, so they can be read from other threads.
 */
#include "GameManager.h"

#include "Audio/AudioManager.h"
#include "Collectable.h"
#include "XP/XpOrb.h"
#include "Core/CoreItem.h"
#include "DynamicObject/DynamicObject.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameEvents.h"
#include "GameFlags.h"
#include "GameInputHooks.h"
#include "GameMetadata.h"
#include "GameStates.h"
#include "Timer/GameTime.h"
#include "Timer/TimerManager.h"
#include "GameWorld.h"
#include "GameWorldSpec.h"
#include "MarketingManager.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "ProfileSource.h"
#include "ProfileSyncMessages.h"
#include "ProfileSync.h"
#include "VFX/RenderSonar.h"
#include "Currency/SleepRewards.h"
#include "SocialData.h"
#include "SocialNetworkingManager.h"
#include "StartScenarios.h"
#include "SubScreenXP.h"
#include "TouchManager.h"
#include "Tutorial/TutorialManager.h"
#include "UICanvas.h"
#include "UserProfile.h"
#include "UserStats.h"

#include "TavAppCallback.h"
#include "TavDictionary.h"
#include "TavSoundMusic.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace GameManager {

namespace {

// The Game Center reset popup's close: the profile sync asks for a full stop
// of the services and a restart.
void OnResetConfirmed(const char* buttonData, int32_t value, void*)
{
    ProfileSync::OnResetConfirmed(buttonData, value);
}

// Marks a session start not noted yet. Zero would not do, as it could be a real time.
constexpr int64_t kUnset = INT64_MIN;

std::atomic<bool> g_hasWorld{false};
// Seconds away from the game after which a return counts as a new session. While it is 0, every
// return with a time of zero or more counts.
std::atomic<int32_t> g_sessionGap{0};
std::atomic<int64_t> g_lastSessionStart{kUnset};
std::atomic<bool> g_restartRequested{false};
std::atomic<bool> g_restarting{false};
std::atomic<bool> g_singleStep{false};
std::mutex g_threadMutex;
std::thread::id g_mainThread;

} // namespace

void Initialise()
{
    // An index of -1 means no level has been chosen; the first one is then used.
    if (GameWorldSpec::GetCurrentLevelIndex() == -1)
        GameWorldSpec::SetCurrentLevelIndex(0);
    GameWorld::Create(GameWorldSpec::GetCurrentLevelIndex());
    g_hasWorld = true;
}

// A missing section, a missing entry or another value type leaves the gap as it was.
void LoadMetadata()
{
    const TavDictionaryEntry* base = GameMetadata::GetSection(0);
    if (!base)
        return;
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(base, "Seconds between sessions", 1);
    if (!entry)
        return;
    if (entry->type == kTavDictionaryInt) {
        g_sessionGap = static_cast<int32_t>(entry->intValue);
    } else if (entry->type == kTavDictionaryFloat) {
        // Remote configuration: a value outside the int32 range or NaN is
        // not a gap.
        const float value = entry->floatValue;
        // Converting a float outside the int32 range is undefined in C++, so it is tested first.
        // The upper bound is 2147483648 because a float cannot hold 2147483647 exactly. A value of
        // 90.7 becomes 90.
        if (std::isfinite(value) && value > -2147483648.0f && value < 2147483648.0f)
            g_sessionGap = static_cast<int32_t>(value);
    }
}

void CreateWorld(const ProfileSource& profile)
{
    GameWorld::Populate(profile);
}

void Deinitialise()
{
    if (g_hasWorld) {
        GameWorld::Destroy();
        g_hasWorld = false;
    }
}

// The main thread is recorded before the systems come up. OnLeaveMainGame undoes this set-up and
// forgets the thread last.
void OnEnterMainGame(NotificationManager& notifications, const ProfileSource& profile, const PlayerSource& player,
                     const PlayerRoutines& routines, BalloonWorld& balloons)
{
    SetMainThread(std::this_thread::get_id());
    TouchManager::Initialise();
    GameInputHooks::Register();
    // Loads the canvas, whose movies play the UI's sounds through _root.audio.
    UICanvas::Initialise();
    RenderSonar::Show();
    StartScenarios::OnEnterMainGame(notifications);
    if (!TutorialManager::IsRunning())
        StartScenarios::PlayStartScenario(0, notifications, player, routines, balloons);
    MarketingManager::RegisterAppEvents();
    SocialNetworkingManager::Initialise();
    SubScreenXP::ShowActiveBoosts();
    SleepRewards::CheckPendingReward();
    // Lets StepWorld run once even if a start event has already paused the world.
    g_singleStep = true;
    // There may be no current profile here.
    if (UserProfile* current = profile.Current())
        current->social->SetFbLoginLocation(0);
}

void OnLeaveMainGame()
{
    SocialNetworkingManager::Deinitialise();
    StartScenarios::OnLeaveMainGame();
    MarketingManager::UnregisterAppEvents();
    TavSoundMusic::SetParameter("intensity", 0.0f);
    RenderSonar::Hide();
    AudioManager::UnregisterUiFunctions();
    UICanvas::Shutdown();
    GameInputHooks::Unregister();
    TouchManager::Deinitialise();
    // A default id matches no running thread, so no thread passes for the main one after this.
    SetMainThread(std::thread::id());
}

std::thread::id GetMainThread()
{
    std::lock_guard<std::mutex> lock(g_threadMutex);
    return g_mainThread;
}

void SetMainThread(std::thread::id thread)
{
    std::lock_guard<std::mutex> lock(g_threadMutex);
    g_mainThread = thread;
}

void OnAppEvent(int32_t event, const TavAppCallbackData* data)
{
    if (event == kTavAppEventEnteringForeground) {
        if (!data)
            return;
        // The exact 64-bit milliseconds when the engine gives them.
        const int64_t milliseconds =
            data->timeMilliseconds != 0 ? data->timeMilliseconds : static_cast<int64_t>(data->time);
        // Whole seconds, rounded down: with a gap of 60, 59,999 ms gives 59 and continues the old
        // session, while 60,000 ms gives 60 and starts a new one.
        const int64_t secondsAway = milliseconds / 1000;
        if (secondsAway < g_sessionGap)
            return;
        const int64_t now = GameTime::GetCurrentTime();
        g_lastSessionStart = now;
        // The session start above is noted even without a profile; only the stored counters need
        // one.
        if (UserProfile::Exists()) {
            UserProfile::SetLastSessionTime(now);
            UserProfile::AddSessionCount(1);
            // A new play session for the play statistics too.
            if (TimerManager* timers = UserProfile::GetTimerManager())
                timers->StartPlaySession();
            UserStats::ResetSessionCounter();
        }
    } else if (event == kTavAppEventEnteredBackground) {
        if (GameStates::GetCurrentState() == GameStates::kMainGame) {
            // Collected before the broadcast, so listeners to event 118 see the collectables
            // already gathered.
            Collectable::CollectAll();
            GameEvents::Broadcast(118, nullptr, 0);
        }
    }
}

int64_t GetSecondsSinceResume()
{
    return GameTime::GetCurrentTime() - GetLastSessionStart();
}

void NoteProgramStart()
{
    g_lastSessionStart = GameTime::GetCurrentTime();
}

// If no start was noted, the first call notes the current time, so GetSecondsSinceResume then
// begins at about 0 instead of overflowing on the unset marker.
int64_t GetLastSessionStart()
{
    int64_t start = g_lastSessionStart;
    if (start == kUnset) {
        NoteProgramStart();
        start = g_lastSessionStart;
    }
    return start;
}

int32_t GetSessionGap()
{
    return g_sessionGap;
}

void StepWorld(float physicsStep)
{
    if (!GameFlags::IsWorldPaused() || g_singleStep) {
        // Cleared before the step length is looked at, so a frame with a step of 0 also uses up
        // the single step.
        g_singleStep = false;
        if (physicsStep > 0.0f) {
            GameWorld::Update(physicsStep);
            XpOrb::UpdateOrbGroup(physicsStep);
            CoreItem::UpdateTells(physicsStep);
        }
    } else {
        g_singleStep = false;
    }
}

void CheckRestartRequest()
{
    if (!g_restartRequested)
        return;
    // The state to follow is set before the shutdown is requested, so that shutdown leads back
    // into initialisation.
    GameStates::SetDeinitialiseNextState(GameStates::kInitialiseGame);
    GameStates::RequestState(GameStates::kDeinitialiseGame);
    g_restartRequested = false;
}

void UpdatePlacement(float dt)
{
    ObjectPlacementManager::Update(dt);
}

// Null or the current level's name does nothing. Otherwise the new level is selected and the old
// one's objects are cleared at once, while the state change waits for CheckRestartRequest.
void ChangeLevel(const char* levelName)
{
    if (!levelName || std::strcmp(levelName, GameWorldSpec::GetCurrentLevelName()) == 0)
        return;
    g_restartRequested = true;
    GameWorldSpec::SelectLevel(levelName);
    StartScenarios::ChooseEnvironmentSwitchScenario();
    Collectable::CollectAll();
    DynamicObject::RemoveAllPlacedObjects();
    // Requested after the collecting and the removal, so both are already done when the save is
    // asked for.
    ProfileSync::RequestSave();
    // The value lives only until this function returns, so listeners must copy the name.
    GameEventString name(levelName);
    GameEvents::Broadcast1(112, &name);
    // CheckRestartRequest does not clear this flag; it stays set until SetRestarting(false) or
    // Reset.
    g_restarting = true;
}

void ShowGameCenterResetPopup()
{
    if (FlowManager::HasEventNamed("popup_gc_reset"))
        return;
    const char* buttons[] = {"TXT_OK"};
    FlowManager::PushEvent(FlowEvents::CreatePopupEvent("popup_gc_reset", 4, "TXT_RESET_REQUIRED", "TXT_OK_TO_RESET",
                                                        buttons, 1, OnResetConfirmed, nullptr, false,
                                                        nullptr, 0, nullptr, nullptr, false));
}

// Queued at priority 3, so it interrupts only less important events and waits behind its equals,
// unlike the pushed reset pop-up above. A null body selects the default text.
void ShowResetPopup(const char* body, PopupResultCallback result)
{
    const char* buttons[] = {"TXT_OK"};
    FlowManager::QueueEvent(FlowEvents::CreatePopupEvent("popup_dlc_install", 3, "TXT_DLC_TITLE",
                                                         body ? body : "TXT_DLC_RESET", buttons, 1, result, nullptr,
                                                         false, nullptr, 0, nullptr, nullptr, false));
}

bool IsRestartRequested()
{
    return g_restartRequested;
}

void RequestRestart()
{
    g_restartRequested = true;
}

bool IsRestarting()
{
    return g_restarting;
}

void SetRestarting(bool on)
{
    g_restarting = on;
}

bool IsSingleStepPending()
{
    return g_singleStep;
}

void SetSingleStep(bool on)
{
    g_singleStep = on;
}

int32_t GetCurrentLevel()
{
    return GameWorldSpec::GetCurrentLevelIndex();
}

void SetCurrentLevel(int32_t level)
{
    GameWorldSpec::SetCurrentLevelIndex(level);
}

bool HasWorld()
{
    return g_hasWorld;
}

// Only forgets the state and does not destroy the world. Call Deinitialise first: once the world
// flag is cleared here, it would skip the destruction.
void Reset()
{
    GameWorldSpec::ForgetCurrentLevel();
    g_hasWorld = false;
    g_sessionGap = 0;
    g_lastSessionStart = kUnset;
    g_restartRequested = false;
    g_restarting = false;
    GameFlags::Reset();
    g_singleStep = false;
    SetMainThread(std::thread::id());
}

} // namespace GameManager
