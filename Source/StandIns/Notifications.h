#pragma once

// Stand-in for Notifications until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

namespace Notifications {
void CheckPermissionOnBoot();
void Initialise();
void Deinitialise();
bool WasOpenedFromNotification();
const char* GetOpeningSituation();
// A situation handler: called with a notification's data when a local
// notification of that situation opened the game.
using SituationHandler = void (*)(const TavDictionaryEntry* data);
void RegisterSituation(const char* situation, SituationHandler handler);
// Stores the situations of the notifications still to come (now: game-clock
// seconds).
void SaveSituations(int64_t now);
// Tests: hands data to the handler registered under the situation (none:
// nothing).
void DeliverSituation(const char* situation, const TavDictionaryEntry* data);
} // namespace Notifications
