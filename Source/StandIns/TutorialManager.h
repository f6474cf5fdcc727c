#pragma once

// Stand-in for TutorialManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

class GameEventValue;

namespace TutorialManager {
void Initialise();
void Deinitialise();
void Update(float dt);
bool Exists();
bool IsRunning();
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
void Save(TavDictionaryEntry* root);
void Load(const TavDictionaryEntry* root);
void Reset();
} // namespace TutorialManager
