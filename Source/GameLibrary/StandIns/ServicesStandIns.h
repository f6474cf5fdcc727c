#pragma once

// Stand-ins for the game's other services: character routines and variation
// tracker, camera, touches and interactions, animals, rendering, quests,
// tutorial, scenes, minigames and Kumbara, the profile and its records, the UI
// screens, and the online features.
// Each call records itself (see StandInLog.h) and answers a settable value.

#include <cstdint>
class GameEventValue;
class TavDictionary;
struct TavDictionaryEntry;

namespace VariationTracker {
void Initialise();
void Deinitialise();
void Update(float dt);
} // namespace VariationTracker

namespace Routine_Sleep {
void RegisterMetadataListener();
void LoadData();
void ClearData();
} // namespace Routine_Sleep

namespace Routine_Fighting {
void LoadFightingData();
} // namespace Routine_Fighting

namespace Routine_ScrubFloor {
void LoadData();
} // namespace Routine_ScrubFloor

namespace InteractionState {
void Clear();
} // namespace InteractionState

namespace CameraManager {
void Initialise();
void Deinitialise();
void Update(float dt);
} // namespace CameraManager

namespace InteractionList {
void Initialise();
void Update(float dt);
} // namespace InteractionList

namespace TouchManager {
void Initialise();
void Deinitialise();
void Update(float dt);
} // namespace TouchManager

namespace AnimalManager {
void Initialise();
void Deinitialise();
} // namespace AnimalManager

namespace GameRender {
void InitialiseAssets();
void Initialise();
void Deinitialise();
void UnloadUnusedAssets();
void Update(float dt);
void Render();
} // namespace GameRender

namespace GameRenderable {
void DestroyAll();
} // namespace GameRenderable

namespace RenderShadow {
void Deinitialise();
} // namespace RenderShadow

namespace RenderSonar {
void Initialise();
void Deinitialise();
void Show();
void Hide();
} // namespace RenderSonar

namespace GameFonts {
void Initialise();
void Deinitialise();
void LoadFont(int32_t slot, const char* path);
void UnloadFont(int32_t slot);
} // namespace GameFonts

namespace QuestManager {
void Initialise();
void LoadGlobalData();
void Deinitialise();
void Update(float dt);
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
} // namespace QuestManager

namespace QuestProgress {
void RestorePauseTime();
} // namespace QuestProgress

namespace TutorialManager {
void Initialise();
void Deinitialise();
void Update(float dt);
bool Exists();
bool IsRunning();
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
} // namespace TutorialManager

namespace ResourceData {
void Initialise();
void LoadMetadata();
void Deinitialise();
} // namespace ResourceData

namespace ResourceGenerator {
void Initialise();
void Deinitialise();
void Update();
} // namespace ResourceGenerator

namespace Onboarding {
void LoadMetadata();
} // namespace Onboarding

namespace TimerManager {
void RegisterWaitsListener();
void Update();
} // namespace TimerManager

namespace GameTime {
int64_t GetCurrentTime();
void Deinitialise();
} // namespace GameTime

namespace Kardavo {
void Enter();
void Exit();
void Update(float dt);
} // namespace Kardavo

namespace MentorSceneManager {
void Initialise();
void Exit();
void Update(float dt);
} // namespace MentorSceneManager

namespace KumbaraManager {
void Initialise();
void Deinitialise();
void Update(float dt);
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
} // namespace KumbaraManager

namespace MinigameManager {
void Initialise();
void Deinitialise();
void Update(float dt);
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
} // namespace MinigameManager

namespace TrainingData {
void Initialise();
void Deinitialise();
} // namespace TrainingData

namespace ProfileManager {
void Initialise();
void Deinitialise();
void Update();
} // namespace ProfileManager

namespace UnlockManager {
void Initialise();
void RegisterMetadata();
void Deinitialise();
} // namespace UnlockManager

namespace Progression {
void Initialise();
void GrantAllPendingRewards();
void UpdatePendingItemRewards(float dt);
} // namespace Progression

namespace UserProfile {
void Initialise();
bool Exists();
bool HasSessionRecord();
void SetLastSessionTime(int64_t seconds);
void AddSessionCount(int32_t count);
void RefreshInventory();
} // namespace UserProfile

namespace UserStats {
void ResetSessionCounter();
void Update(float dt);
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
} // namespace UserStats

namespace FtueMetrics {
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
} // namespace FtueMetrics

namespace PlayerActivity {
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
} // namespace PlayerActivity

namespace EntitiesData {
void UpdateFromWorld();
} // namespace EntitiesData

namespace Customisation {
void Initialise();
void Deinitialise();
} // namespace Customisation

namespace DroppablesData {
void Initialise();
void LoadData();
void Deinitialise();
} // namespace DroppablesData

namespace SocialData {
void SetFbLoginLocation(int32_t location);
} // namespace SocialData

namespace LoadingScreen {
void Begin(int32_t style, int32_t mode, bool flag);
void SetProgress(int32_t percent);
void Draw();
bool IsFinished();
void End();
int32_t OnTap(int32_t state, void* data, void* userData);
} // namespace LoadingScreen

namespace UICanvas {
void CreateScreens();
void DestroyScreens();
void Initialise();
void Shutdown();
void Update(float dt);
void DisableInputFor(int32_t milliseconds);
} // namespace UICanvas

namespace SubScreenXP {
void ShowActiveBoosts();
} // namespace SubScreenXP

namespace SubScreenInventory {
void ClearModeFlag();
} // namespace SubScreenInventory

namespace IconForFlash {
void Initialise();
void Deinitialise();
} // namespace IconForFlash

namespace ScreenPopup {
TavDictionary* CreatePopupData(const char* title, const char* body, const char* const* buttons, int32_t buttonCount, bool closeButton, const char* iconPath, int32_t incentiveValue, const char* incentiveCurrency, const char* instruction, bool darkBackground);
void ShowPopup(const TavDictionary* description, void (*buttonHandler)(const char* buttonData, int32_t value), void* userData);
void HideMe();
} // namespace ScreenPopup

namespace OnlineServices {
void Initialise();
void Shutdown();
void Start();
int32_t WaitForPortal(float seconds);
void Update(float dt);
void Stop();
void StopAll();
} // namespace OnlineServices

namespace OnlineFeatures {
void OnResetConfirmed(const char* buttonData, int32_t value);
} // namespace OnlineFeatures

namespace ProfileSync {
void Load();
void Shutdown();
bool IsActive();
void RequestSave();
} // namespace ProfileSync

namespace GameMetadata {
const TavDictionaryEntry* GetSection(int32_t section);
void CancelUpdate();
bool WasUpdated();
void RequestUpdate();
} // namespace GameMetadata

namespace ShopCatalogue {
bool WasUpdated();
} // namespace ShopCatalogue

namespace MarketingManager {
void Initialise();
void Deinitialise();
void ResetLoadingScreenAds();
void ApplyLoadingScreenRule();
void SetMetadata();
void RegisterAppEvents();
void UnregisterAppEvents();
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
} // namespace MarketingManager

namespace SocialNetworkingManager {
void RegisterMetadata();
void Initialise();
void Deinitialise();
void OnReturnToApp();
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
} // namespace SocialNetworkingManager

namespace Notifications {
void CheckPermissionOnBoot();
void Initialise();
void Deinitialise();
bool WasOpenedFromNotification();
const char* GetOpeningSituation();
} // namespace Notifications

namespace Metrics {
void RegisterMetadata();
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
} // namespace Metrics

namespace RateTheApp {
void Initialise();
void Deinitialise();
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
} // namespace RateTheApp
