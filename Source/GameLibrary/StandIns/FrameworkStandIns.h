#pragma once

// Stand-ins for game-framework units built later: currencies and sleep
// rewards, idle hints, game audio, audio categories and the audio manager,
// target volumes, translations, breadcrumbs, start scenarios.
// Each call records itself (see StandInLog.h) and answers a settable value.

#include <cstdint>
class GameEventValue;

namespace SleepRewards {
void Initialise();
void CheckPendingReward();
} // namespace SleepRewards

namespace CurrencyManager {
void RegisterMetadata();
} // namespace CurrencyManager

namespace IdleHints {
void Update(float dt);
} // namespace IdleHints

namespace GameAudio {
void Initialise();
void Deinitialise();
void PlayEventList(int32_t flags);
void StopCategoryEvents(const char* category);
void UpdateAmbience(float dt);
void OnGameEvent(int32_t id, GameEventValue* const* values);
} // namespace GameAudio

namespace AudioCategories {
void SetVolume(const char* category, float volume);
void FadeIn(const char* category, float seconds);
} // namespace AudioCategories

namespace AudioManager {
void Initialise(const char* folder, const char* listFile);
void InitialiseScaleformAudio(const char* path);
void Deinitialise();
void BeginCue(const char* cue);
void Update();
void RegisterUiFunctions(const char* path);
void UnregisterUiFunctions();
} // namespace AudioManager

namespace ObjectAudio {
void PlayEvent(const char* event);
} // namespace ObjectAudio

namespace Entity {
void PlayAudioEvent(int32_t object, const char* event);
} // namespace Entity

namespace TargetVolumeManager {
void Clear();
} // namespace TargetVolumeManager

namespace Translations {
void Initialise();
void Deinitialise();
} // namespace Translations

namespace Breadcrumbs {
void Initialise();
void OnWorldCreated();
void Reset();
void Update(float dt);
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
} // namespace Breadcrumbs

namespace StartScenarios {
void Load();
void Clear();
void OnEnterMainGame();
void OnLeaveMainGame();
int32_t PlayStartScenario(int32_t kind);
void ChooseEnvironmentSwitchScenario();
} // namespace StartScenarios
