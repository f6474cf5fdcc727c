#pragma once

// Stand-in for GameMetadata until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

namespace GameMetadata {
const TavDictionaryEntry* GetSection(int32_t section);
void CancelUpdate();
bool WasUpdated();
void RequestUpdate();
} // namespace GameMetadata
