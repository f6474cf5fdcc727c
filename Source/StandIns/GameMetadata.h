#pragma once

// Stand-in for GameMetadata until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

namespace GameMetadata {
// Called with a section's root whenever that section changes.
using SectionListener = void (*)(const TavDictionaryEntry* root);
const TavDictionaryEntry* GetSection(int32_t section);
// The section, with listener registered (once) for its changes. Sections 0
// ("Base", while its answer is empty), 1 ("Level"), 2 ("Waits"), 3 to 8
// ("QuestAct1" to "QuestAct6"), 9 ("Term"), 10 ("Moves"), 12 ("Sleep"),
// 13 ("Unlockables"), 15 ("Training"), 16 ("Resource"), 18 ("BreadCrumbs"),
// 19 ("FTUE") and 21 ("Social") answer their default files,
// "Media/Metadata/<name>.json", when no answer is set
// (read on each call; the root stays valid until the next;
// none when missing).
const TavDictionaryEntry* GetSection(int32_t section, SectionListener listener);
// Hands the section's new root to its listeners, as a remote update would.
void NotifySection(int32_t section, const TavDictionaryEntry* root);
// Tests: tells the section's listeners that it was updated (with its set
// answer).
void NotifySectionUpdated(int32_t section);
void CancelUpdate();
bool WasUpdated();
void RequestUpdate();
} // namespace GameMetadata
