#include "ServicesStandIns.h"

#include "internal/StandInHelpers.h"
#include "StandInLog.h"

void VariationTracker::Initialise()
{
    standins::Record("VariationTracker::Initialise");
}

void VariationTracker::Deinitialise()
{
    standins::Record("VariationTracker::Deinitialise");
}

void VariationTracker::Update([[maybe_unused]] float dt)
{
    // dt is a float and %g wants a double, so the cast names the type that is passed; a dt of 0.5
    // reads 0.5.
    standins::RecordF("VariationTracker::Update", "%g", static_cast<double>(dt));
}

// No listener is hooked up, so this doesn't lead to LoadData; that is logged only when something
// calls it directly.
void Routine_Sleep::RegisterMetadataListener()
{
    standins::Record("Routine_Sleep::RegisterMetadataListener");
}

void Routine_Sleep::LoadData()
{
    standins::Record("Routine_Sleep::LoadData");
}

void Routine_Sleep::ClearData()
{
    standins::Record("Routine_Sleep::ClearData");
}

// Routine_Sleep pairs its load with ClearData; this load and the one of Routine_ScrubFloor have no
// such partner here, so don't expect one in the log.
void Routine_Fighting::LoadFightingData()
{
    standins::Record("Routine_Fighting::LoadFightingData");
}

void Routine_ScrubFloor::LoadData()
{
    standins::Record("Routine_ScrubFloor::LoadData");
}

void InteractionState::Clear()
{
    standins::Record("InteractionState::Clear");
}

void CameraManager::Initialise()
{
    standins::Record("CameraManager::Initialise");
}

void CameraManager::Deinitialise()
{
    standins::Record("CameraManager::Deinitialise");
}

void CameraManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("CameraManager::Update", "%g", static_cast<double>(dt));
}

void InteractionList::Initialise()
{
    standins::Record("InteractionList::Initialise");
}

void InteractionList::Update([[maybe_unused]] float dt)
{
    standins::RecordF("InteractionList::Update", "%g", static_cast<double>(dt));
}

void TouchManager::Initialise()
{
    standins::Record("TouchManager::Initialise");
}

void TouchManager::Deinitialise()
{
    standins::Record("TouchManager::Deinitialise");
}

void TouchManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("TouchManager::Update", "%g", static_cast<double>(dt));
}

void AnimalManager::Initialise()
{
    standins::Record("AnimalManager::Initialise");
}

void AnimalManager::Deinitialise()
{
    standins::Record("AnimalManager::Deinitialise");
}

// Has an entry of its own apart from Initialise, so the log shows which of the two came first.
void GameRender::InitialiseAssets()
{
    standins::Record("GameRender::InitialiseAssets");
}

void GameRender::Initialise()
{
    standins::Record("GameRender::Initialise");
}

void GameRender::Deinitialise()
{
    standins::Record("GameRender::Deinitialise");
}

// Unloads nothing; the entry marks the moment the purge was asked for.
void GameRender::UnloadUnusedAssets()
{
    standins::Record("GameRender::UnloadUnusedAssets");
}

void GameRender::Update([[maybe_unused]] float dt)
{
    standins::RecordF("GameRender::Update", "%g", static_cast<double>(dt));
}

void GameRender::Render()
{
    standins::Record("GameRender::Render");
}

void GameRenderable::DestroyAll()
{
    standins::Record("GameRenderable::DestroyAll");
}

void RenderShadow::Deinitialise()
{
    standins::Record("RenderShadow::Deinitialise");
}

void RenderSonar::Initialise()
{
    standins::Record("RenderSonar::Initialise");
}

void RenderSonar::Deinitialise()
{
    standins::Record("RenderSonar::Deinitialise");
}

// Show and Hide keep no flag, so a second Show in a row is logged again and not ignored.
void RenderSonar::Show()
{
    standins::Record("RenderSonar::Show");
}

void RenderSonar::Hide()
{
    standins::Record("RenderSonar::Hide");
}

void GameFonts::Initialise()
{
    standins::Record("GameFonts::Initialise");
}

void GameFonts::Deinitialise()
{
    standins::Record("GameFonts::Deinitialise");
}

// Slot 2 with path ui.ttf reads 2,ui.ttf. The slot isn't checked against a range, and one that was
// loaded before can be loaded again.
void GameFonts::LoadFont([[maybe_unused]] int32_t slot, [[maybe_unused]] const char* path)
{
    standins::RecordF("GameFonts::LoadFont", "%d,%s", slot, path);
}

// The slot is the number that opens LoadFont's arguments, which is how to pair the two in the log.
// An unload without a load is logged just the same.
void GameFonts::UnloadFont([[maybe_unused]] int32_t slot)
{
    standins::RecordF("GameFonts::UnloadFont", "%d", slot);
}

void QuestManager::Initialise()
{
    standins::Record("QuestManager::Initialise");
}

void QuestManager::LoadGlobalData()
{
    standins::Record("QuestManager::LoadGlobalData");
}

void QuestManager::Deinitialise()
{
    standins::Record("QuestManager::Deinitialise");
}

void QuestManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("QuestManager::Update", "%g", static_cast<double>(dt));
}

// Event 12 with 3 values reads 12,3. values is never read, so null will do, and [[maybe_unused]]
// keeps the compiler quiet about it. The event handlers further down with the same parameters log
// in the same form, so only the function name tells which of them was reached.
void QuestManager::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("QuestManager::OnGameEvent", "%d,%d", id, count);
}

void QuestProgress::RestorePauseTime()
{
    standins::Record("QuestProgress::RestorePauseTime");
}

void TutorialManager::Initialise()
{
    standins::Record("TutorialManager::Initialise");
}

void TutorialManager::Deinitialise()
{
    standins::Record("TutorialManager::Deinitialise");
}

void TutorialManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("TutorialManager::Update", "%g", static_cast<double>(dt));
}

// tutorialExists and tutorialRunning are separate answers, and neither follows from the other: a
// test that wants a running tutorial sets both.
bool TutorialManager::Exists()
{
    return standins::GetAnswers().tutorialExists;
}

bool TutorialManager::IsRunning()
{
    return standins::GetAnswers().tutorialRunning;
}

void TutorialManager::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("TutorialManager::OnGameEvent", "%d,%d", id, count);
}

void ResourceData::Initialise()
{
    standins::Record("ResourceData::Initialise");
}

void ResourceData::LoadMetadata()
{
    standins::Record("ResourceData::LoadMetadata");
}

void ResourceData::Deinitialise()
{
    standins::Record("ResourceData::Deinitialise");
}

void ResourceGenerator::Initialise()
{
    standins::Record("ResourceGenerator::Initialise");
}

void ResourceGenerator::Deinitialise()
{
    standins::Record("ResourceGenerator::Deinitialise");
}

// As with TimerManager and ProfileManager, Update takes no time step, so the entry is the bare
// name.
void ResourceGenerator::Update()
{
    standins::Record("ResourceGenerator::Update");
}

void Onboarding::LoadMetadata()
{
    standins::Record("Onboarding::LoadMetadata");
}

void TimerManager::RegisterWaitsListener()
{
    standins::Record("TimerManager::RegisterWaitsListener");
}

void TimerManager::Update()
{
    standins::Record("TimerManager::Update");
}

// The time comes from the CurrentGameTime helper and not from the answers. Reading it leaves no
// entry, so code that polls the clock doesn't fill the log.
int64_t GameTime::GetCurrentTime()
{
    return CurrentGameTime();
}

void GameTime::Deinitialise()
{
    standins::Record("GameTime::Deinitialise");
}

// Nothing ties Enter, Update and Exit together: an Update before Enter is logged like any other,
// so the order has to be checked from the log.
void Kardavo::Enter()
{
    standins::Record("Kardavo::Enter");
}

void Kardavo::Exit()
{
    standins::Record("Kardavo::Exit");
}

void Kardavo::Update([[maybe_unused]] float dt)
{
    standins::RecordF("Kardavo::Update", "%g", static_cast<double>(dt));
}

void MentorSceneManager::Initialise()
{
    standins::Record("MentorSceneManager::Initialise");
}

// This manager ends with Exit and not Deinitialise, so a check of the shut-down order has to look
// for that name.
void MentorSceneManager::Exit()
{
    standins::Record("MentorSceneManager::Exit");
}

void MentorSceneManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("MentorSceneManager::Update", "%g", static_cast<double>(dt));
}

void KumbaraManager::Initialise()
{
    standins::Record("KumbaraManager::Initialise");
}

void KumbaraManager::Deinitialise()
{
    standins::Record("KumbaraManager::Deinitialise");
}

void KumbaraManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("KumbaraManager::Update", "%g", static_cast<double>(dt));
}

void KumbaraManager::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("KumbaraManager::OnGameEvent", "%d,%d", id, count);
}

void MinigameManager::Initialise()
{
    standins::Record("MinigameManager::Initialise");
}

void MinigameManager::Deinitialise()
{
    standins::Record("MinigameManager::Deinitialise");
}

void MinigameManager::Update([[maybe_unused]] float dt)
{
    // A step of 0 is logged as 0 and not skipped, so paused frames show up too.
    standins::RecordF("MinigameManager::Update", "%g", static_cast<double>(dt));
}

void MinigameManager::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("MinigameManager::OnGameEvent", "%d,%d", id, count);
}

void TrainingData::Initialise()
{
    standins::Record("TrainingData::Initialise");
}

void TrainingData::Deinitialise()
{
    standins::Record("TrainingData::Deinitialise");
}

void ProfileManager::Initialise()
{
    standins::Record("ProfileManager::Initialise");
}

void ProfileManager::Deinitialise()
{
    standins::Record("ProfileManager::Deinitialise");
}

void ProfileManager::Update()
{
    standins::Record("ProfileManager::Update");
}

void UnlockManager::Initialise()
{
    standins::Record("UnlockManager::Initialise");
}

void UnlockManager::RegisterMetadata()
{
    standins::Record("UnlockManager::RegisterMetadata");
}

void UnlockManager::Deinitialise()
{
    standins::Record("UnlockManager::Deinitialise");
}

void Progression::Initialise()
{
    standins::Record("Progression::Initialise");
}

// Touches no profile and grants nothing. UpdatePendingItemRewards is a separate call with its own
// entry, and neither leads to the other.
void Progression::GrantAllPendingRewards()
{
    standins::Record("Progression::GrantAllPendingRewards");
}

void Progression::UpdatePendingItemRewards([[maybe_unused]] float dt)
{
    standins::RecordF("Progression::UpdatePendingItemRewards", "%g", static_cast<double>(dt));
}

void UserProfile::Initialise()
{
    standins::Record("UserProfile::Initialise");
}

bool UserProfile::Exists()
{
    return standins::GetAnswers().profileExists;
}

// Returns the same answer as Exists, so a profile that exists without a session record can't be
// set up here. SetLastSessionTime doesn't change it either.
bool UserProfile::HasSessionRecord()
{
    return standins::GetAnswers().profileExists;
}

void UserProfile::SetLastSessionTime([[maybe_unused]] int64_t seconds)
{
    // int64_t is long on some platforms and long long on others; the cast makes the argument fit
    // %lld on both.
    standins::RecordF("UserProfile::SetLastSessionTime", "%lld", static_cast<long long>(seconds));
}

void UserProfile::AddSessionCount([[maybe_unused]] int32_t count)
{
    // Logs the amount to add and not a total: adding 1 twice reads 1 both times.
    standins::RecordF("UserProfile::AddSessionCount", "%d", count);
}

void UserProfile::RefreshInventory()
{
    standins::Record("UserProfile::RefreshInventory");
}

void UserStats::ResetSessionCounter()
{
    standins::Record("UserStats::ResetSessionCounter");
}

void UserStats::Update([[maybe_unused]] float dt)
{
    standins::RecordF("UserStats::Update", "%g", static_cast<double>(dt));
}

void UserStats::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("UserStats::OnGameEvent", "%d,%d", id, count);
}

// No id is filtered out, so the log shows every event passed in, whatever it is about.
void FtueMetrics::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("FtueMetrics::OnGameEvent", "%d,%d", id, count);
}

void PlayerActivity::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("PlayerActivity::OnGameEvent", "%d,%d", id, count);
}

// Reads no world, so it can be called when none is loaded.
void EntitiesData::UpdateFromWorld()
{
    standins::Record("EntitiesData::UpdateFromWorld");
}

void Customisation::Initialise()
{
    standins::Record("Customisation::Initialise");
}

void Customisation::Deinitialise()
{
    standins::Record("Customisation::Deinitialise");
}

void DroppablesData::Initialise()
{
    standins::Record("DroppablesData::Initialise");
}

void DroppablesData::LoadData()
{
    standins::Record("DroppablesData::LoadData");
}

void DroppablesData::Deinitialise()
{
    standins::Record("DroppablesData::Deinitialise");
}

void SocialData::SetFbLoginLocation([[maybe_unused]] int32_t location)
{
    standins::RecordF("SocialData::SetFbLoginLocation", "%d", location);
}

void LoadingScreen::Begin([[maybe_unused]] int32_t style, [[maybe_unused]] int32_t mode, [[maybe_unused]] bool flag)
{
    // printf formats have no letter for a bool, so flag is written as 1 or 0: style 2, mode 0 and
    // true read 2,0,1.
    standins::RecordF("LoadingScreen::Begin", "%d,%d,%d", style, mode, flag ? 1 : 0);
}

void LoadingScreen::SetProgress([[maybe_unused]] int32_t percent)
{
    // Nothing is clamped and no rise is enforced: 40 after 70 is logged as it comes, which lets a
    // test see progress that runs backwards.
    standins::RecordF("LoadingScreen::SetProgress", "%d", percent);
}

// Adds no entry, so the number of times the screen was drawn can't be read from the log.
void LoadingScreen::Draw()
{
}

// Neither SetProgress(100) nor End changes this. A loop that waits on it alone ends only when
// loadingScreenFinished is set to true.
bool LoadingScreen::IsFinished()
{
    return standins::GetAnswers().loadingScreenFinished;
}

void LoadingScreen::End()
{
    standins::Record("LoadingScreen::End");
}

// state, data and userData aren't looked at, so null pointers will do, and each tap gets 1.
int32_t LoadingScreen::OnTap([[maybe_unused]] int32_t state, [[maybe_unused]] void* data, [[maybe_unused]] void* userData)
{
    standins::Record("LoadingScreen::OnTap");
    return 1;
}

// CreateScreens and Initialise are logged apart, as are DestroyScreens and Shutdown, so a test can
// check that the screens and the canvas are taken down in the intended order.
void UICanvas::CreateScreens()
{
    standins::Record("UICanvas::CreateScreens");
}

void UICanvas::DestroyScreens()
{
    standins::Record("UICanvas::DestroyScreens");
}

void UICanvas::Initialise()
{
    standins::Record("UICanvas::Initialise");
}

void UICanvas::Shutdown()
{
    standins::Record("UICanvas::Shutdown");
}

void UICanvas::Update([[maybe_unused]] float dt)
{
    standins::RecordF("UICanvas::Update", "%g", static_cast<double>(dt));
}

// No clock is started and no input is blocked; only the length asked for is logged, 500 for half a
// second.
void UICanvas::DisableInputFor([[maybe_unused]] int32_t milliseconds)
{
    standins::RecordF("UICanvas::DisableInputFor", "%d", milliseconds);
}

void SubScreenXP::ShowActiveBoosts()
{
    standins::Record("SubScreenXP::ShowActiveBoosts");
}

void SubScreenInventory::ClearModeFlag()
{
    standins::Record("SubScreenInventory::ClearModeFlag");
}

void IconForFlash::Initialise()
{
    standins::Record("IconForFlash::Initialise");
}

void IconForFlash::Deinitialise()
{
    standins::Record("IconForFlash::Deinitialise");
}

// Of the ten arguments only title and body are logged. A change in the buttons, icon or incentive
// has to be checked on the returned data.
TavDictionary* ScreenPopup::CreatePopupData([[maybe_unused]] const char* title, [[maybe_unused]] const char* body, [[maybe_unused]] const char* const* buttons, [[maybe_unused]] int32_t buttonCount, [[maybe_unused]] bool closeButton, [[maybe_unused]] const char* iconPath, [[maybe_unused]] int32_t incentiveValue, [[maybe_unused]] const char* incentiveCurrency, [[maybe_unused]] const char* instruction, [[maybe_unused]] bool darkBackground)
{
    // %s must not be given null, so a missing title or body is written as empty text: a null title
    // with body Quit? reads ,Quit?
    standins::RecordF("ScreenPopup::CreatePopupData", "%s,%s", title ? title : "", body ? body : "");
    // The helper gets the arguments as they came, nulls included; the empty text was for the log
    // only.
    return MakePopupData(title, body, buttons, buttonCount, closeButton, iconPath, incentiveValue, incentiveCurrency, instruction, darkBackground);
}

// buttonHandler is neither called nor kept, so no button press follows from here; what should
// happen after one runs only if the test calls the handler itself. description isn't read, and
// isn't freed here.
void ScreenPopup::ShowPopup([[maybe_unused]] const TavDictionary* description, [[maybe_unused]] void (*buttonHandler)(const char* buttonData, int32_t value), [[maybe_unused]] void* userData)
{
    standins::Record("ScreenPopup::ShowPopup");
}

// Logged whether or not a popup was shown before.
void ScreenPopup::HideMe()
{
    standins::Record("ScreenPopup::HideMe");
}

void OnlineServices::Initialise()
{
    standins::Record("OnlineServices::Initialise");
}

void OnlineServices::Shutdown()
{
    standins::Record("OnlineServices::Shutdown");
}

void OnlineServices::Start()
{
    standins::Record("OnlineServices::Start");
}

// Returns 1 at once, whatever seconds says, so no time passes. A wait of 30.0f reads 30.
int32_t OnlineServices::WaitForPortal([[maybe_unused]] float seconds)
{
    standins::RecordF("OnlineServices::WaitForPortal", "%g", static_cast<double>(seconds));
    return 1;
}

void OnlineServices::Update([[maybe_unused]] float dt)
{
    standins::RecordF("OnlineServices::Update", "%g", static_cast<double>(dt));
}

void OnlineServices::Stop()
{
    standins::Record("OnlineServices::Stop");
}

// Stop and StopAll don't call each other, so an entry for one doesn't imply the other.
void OnlineServices::StopAll()
{
    standins::Record("OnlineServices::StopAll");
}

// The parameters match those of the buttonHandler that ScreenPopup::ShowPopup takes. value is
// logged and buttonData is not.
void OnlineFeatures::OnResetConfirmed([[maybe_unused]] const char* buttonData, [[maybe_unused]] int32_t value)
{
    standins::RecordF("OnlineFeatures::OnResetConfirmed", "%d", value);
}

void ProfileSync::Load()
{
    standins::Record("ProfileSync::Load");
}

void ProfileSync::Shutdown()
{
    standins::Record("ProfileSync::Shutdown");
}

bool ProfileSync::IsActive()
{
    return standins::GetAnswers().profileSyncActive;
}

// Logged even while IsActive answers false, so a caller that should hold back then has to ask
// first.
void ProfileSync::RequestSave()
{
    standins::Record("ProfileSync::RequestSave");
}

const TavDictionaryEntry* GameMetadata::GetSection([[maybe_unused]] int32_t section)
{
    // Logged before the lookup, so the request shows whatever BaseSection returns.
    standins::RecordF("GameMetadata::GetSection", "%d", section);
    return BaseSection(section);
}

void GameMetadata::CancelUpdate()
{
    standins::Record("GameMetadata::CancelUpdate");
}

// Reading doesn't clear the answer, and neither RequestUpdate nor CancelUpdate moves it: code that
// acts on an update sees it again at the next call until the answer is changed.
bool GameMetadata::WasUpdated()
{
    return standins::GetAnswers().metadataUpdated;
}

void GameMetadata::RequestUpdate()
{
    standins::Record("GameMetadata::RequestUpdate");
}

// Has an answer of its own, shopUpdated, so shop and metadata updates can be tried one without the
// other.
bool ShopCatalogue::WasUpdated()
{
    return standins::GetAnswers().shopUpdated;
}

void MarketingManager::Initialise()
{
    standins::Record("MarketingManager::Initialise");
}

void MarketingManager::Deinitialise()
{
    standins::Record("MarketingManager::Deinitialise");
}

void MarketingManager::ResetLoadingScreenAds()
{
    standins::Record("MarketingManager::ResetLoadingScreenAds");
}

// Leaves no entry, so the log can't tell whether this was called.
void MarketingManager::ApplyLoadingScreenRule()
{
}

void MarketingManager::SetMetadata()
{
    standins::Record("MarketingManager::SetMetadata");
}

// Registrations aren't counted. To find one left open, compare the number of these entries with
// those of UnregisterAppEvents.
void MarketingManager::RegisterAppEvents()
{
    standins::Record("MarketingManager::RegisterAppEvents");
}

void MarketingManager::UnregisterAppEvents()
{
    standins::Record("MarketingManager::UnregisterAppEvents");
}

void MarketingManager::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("MarketingManager::OnGameEvent", "%d,%d", id, count);
}

void SocialNetworkingManager::RegisterMetadata()
{
    standins::Record("SocialNetworkingManager::RegisterMetadata");
}

void SocialNetworkingManager::Initialise()
{
    standins::Record("SocialNetworkingManager::Initialise");
}

void SocialNetworkingManager::Deinitialise()
{
    standins::Record("SocialNetworkingManager::Deinitialise");
}

void SocialNetworkingManager::OnReturnToApp()
{
    standins::Record("SocialNetworkingManager::OnReturnToApp");
}

void SocialNetworkingManager::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("SocialNetworkingManager::OnGameEvent", "%d,%d", id, count);
}

// The system isn't asked for any permission; the entry only shows that the boot got this far.
void Notifications::CheckPermissionOnBoot()
{
    standins::Record("Notifications::CheckPermissionOnBoot");
}

void Notifications::Initialise()
{
    standins::Record("Notifications::Initialise");
}

void Notifications::Deinitialise()
{
    standins::Record("Notifications::Deinitialise");
}

// Goes with GetOpeningSituation, but the two answers are set separately, so a test of a start from
// a notification sets the flag and the text.
bool Notifications::WasOpenedFromNotification()
{
    return standins::GetAnswers().openedFromNotification;
}

const char* Notifications::GetOpeningSituation()
{
    // The pointer leads into a std::string, so use or copy the text before that string is changed
    // or destroyed.
    return standins::GetAnswers().notificationSituation.c_str();
}

void Metrics::RegisterMetadata()
{
    standins::Record("Metrics::RegisterMetadata");
}

void Metrics::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("Metrics::OnGameEvent", "%d,%d", id, count);
}

void RateTheApp::Initialise()
{
    standins::Record("RateTheApp::Initialise");
}

// Logged even if Initialise was not called before, so a missing start-up has to be spotted in the
// log.
void RateTheApp::Deinitialise()
{
    standins::Record("RateTheApp::Deinitialise");
}

// Two events with the same id and count but different values read the same here, so the log can't
// show what an event carried.
void RateTheApp::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("RateTheApp::OnGameEvent", "%d,%d", id, count);
}
