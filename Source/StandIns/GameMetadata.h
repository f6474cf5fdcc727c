#pragma once

// Stand-in for GameMetadata until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

namespace GameMetadata {
const TavDictionaryEntry* GetSection(int32_t section);
// The same, registering the listener (once) to be called with the section's
// root after each update of the section.
using SectionListener = void (*)(const TavDictionaryEntry* section);
const TavDictionaryEntry* GetSection(int32_t section, SectionListener listener);
// Tests: tells the section's listeners that it was updated.
void NotifySectionUpdated(int32_t section);
void CancelUpdate();
bool WasUpdated();
void RequestUpdate();
} // namespace GameMetadata
