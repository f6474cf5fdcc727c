#include "FrameworkStandIns.h"

#include "internal/StandInHelpers.h"
#include "StandInLog.h"

void SleepRewards::Initialise()
{
    standins::Record("SleepRewards::Initialise");
}

void SleepRewards::CheckPendingReward()
{
    standins::Record("SleepRewards::CheckPendingReward");
}

void CurrencyManager::RegisterMetadata()
{
    standins::Record("CurrencyManager::RegisterMetadata");
}

void IdleHints::Update([[maybe_unused]] float dt)
{
    // %g keeps six significant digits: a sixtieth of a second reads 0.0166667, so compare the text
    // and not the exact float.
    standins::RecordF("IdleHints::Update", "%g", static_cast<double>(dt));
}

void GameAudio::Initialise()
{
    standins::Record("GameAudio::Initialise");
}

void GameAudio::Deinitialise()
{
    standins::Record("GameAudio::Deinitialise");
}

void GameAudio::PlayEventList([[maybe_unused]] int32_t flags)
{
    standins::RecordF("GameAudio::PlayEventList", "%d", flags);
}

void GameAudio::StopCategoryEvents([[maybe_unused]] const char* category)
{
    // category goes to %s as it is, so it must be a real string and not null.
    standins::RecordF("GameAudio::StopCategoryEvents", "%s", category);
}

void GameAudio::UpdateAmbience([[maybe_unused]] float dt)
{
    standins::RecordF("GameAudio::UpdateAmbience", "%g", static_cast<double>(dt));
}

// values is not read, so null would do. With no count parameter the entry holds the id alone,
// unlike that of Breadcrumbs::OnGameEvent.
void GameAudio::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values)
{
    standins::RecordF("GameAudio::OnGameEvent", "%d", id);
}

void AudioCategories::SetVolume([[maybe_unused]] const char* category, [[maybe_unused]] float volume)
{
    // %g drops trailing zeros: category music at 1.0f reads music,1.
    standins::RecordF("AudioCategories::SetVolume", "%s,%g", category, static_cast<double>(volume));
}

void AudioCategories::FadeIn([[maybe_unused]] const char* category, [[maybe_unused]] float seconds)
{
    // The arguments have the same form as SetVolume's, so only the function name tells a fade of 1
    // second from a volume of 1.
    standins::RecordF("AudioCategories::FadeIn", "%s,%g", category, static_cast<double>(seconds));
}

void AudioManager::Initialise([[maybe_unused]] const char* folder, [[maybe_unused]] const char* listFile)
{
    standins::RecordF("AudioManager::Initialise", "%s,%s", folder, listFile);
}

void AudioManager::InitialiseScaleformAudio([[maybe_unused]] const char* path)
{
    standins::RecordF("AudioManager::InitialiseScaleformAudio", "%s", path);
}

void AudioManager::Deinitialise()
{
    standins::Record("AudioManager::Deinitialise");
}

void AudioManager::BeginCue([[maybe_unused]] const char* cue)
{
    standins::RecordF("AudioManager::BeginCue", "%s", cue);
}

void AudioManager::Update()
{
    standins::Record("AudioManager::Update");
}

void AudioManager::RegisterUiFunctions([[maybe_unused]] const char* path)
{
    standins::RecordF("AudioManager::RegisterUiFunctions", "%s", path);
}

void AudioManager::UnregisterUiFunctions()
{
    standins::Record("AudioManager::UnregisterUiFunctions");
}

void ObjectAudio::PlayEvent([[maybe_unused]] const char* event)
{
    // There is no object here, unlike in Entity::PlayAudioEvent, so the entry can't show what the
    // sound belongs to.
    standins::RecordF("ObjectAudio::PlayEvent", "%s", event);
}

void Entity::PlayAudioEvent([[maybe_unused]] int32_t object, [[maybe_unused]] const char* event)
{
    // Object 7 and event bark read 7,bark.
    standins::RecordF("Entity::PlayAudioEvent", "%d,%s", object, event);
}

void TargetVolumeManager::Clear()
{
    // Deletes no volumes: there is no map behind this call, just the entry.
    standins::Record("TargetVolumeManager::Clear");
}

void Translations::Initialise()
{
    standins::Record("Translations::Initialise");
}

void Translations::Deinitialise()
{
    standins::Record("Translations::Deinitialise");
}

void Breadcrumbs::Initialise()
{
    standins::Record("Breadcrumbs::Initialise");
}

void Breadcrumbs::OnWorldCreated()
{
    standins::Record("Breadcrumbs::OnWorldCreated");
}

void Breadcrumbs::Reset()
{
    standins::Record("Breadcrumbs::Reset");
}

void Breadcrumbs::Update([[maybe_unused]] float dt)
{
    standins::RecordF("Breadcrumbs::Update", "%g", static_cast<double>(dt));
}

void Breadcrumbs::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    // count is logged as given and isn't checked against values.
    standins::RecordF("Breadcrumbs::OnGameEvent", "%d,%d", id, count);
}

void StartScenarios::Load()
{
    standins::Record("StartScenarios::Load");
}

void StartScenarios::Clear()
{
    standins::Record("StartScenarios::Clear");
}

void StartScenarios::OnEnterMainGame()
{
    standins::Record("StartScenarios::OnEnterMainGame");
}

void StartScenarios::OnLeaveMainGame()
{
    standins::Record("StartScenarios::OnLeaveMainGame");
}

int32_t StartScenarios::PlayStartScenario([[maybe_unused]] int32_t kind)
{
    standins::RecordF("StartScenarios::PlayStartScenario", "%d", kind);
    // kind has no bearing on the result: until the answer is changed, kinds 0 and 1 get the same
    // value.
    return standins::GetAnswers().startScenarioResult;
}

void StartScenarios::ChooseEnvironmentSwitchScenario()
{
    // No choice is made, so the entry tells when one was asked for and not which scenario it would
    // be.
    standins::Record("StartScenarios::ChooseEnvironmentSwitchScenario");
}
