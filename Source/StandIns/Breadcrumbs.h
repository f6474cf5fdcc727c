#pragma once

// Stand-in for Breadcrumbs until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

class GameEventValue;

namespace Breadcrumbs {
void Initialise();
void OnWorldCreated();
void Reset();
void Update(float dt);
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
void Save(TavDictionaryEntry* root);
void Load(const TavDictionaryEntry* root);
void RemoveGemCrumb(const char* category, const char* item);
} // namespace Breadcrumbs
