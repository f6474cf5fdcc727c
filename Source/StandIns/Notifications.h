#pragma once

// Stand-in for Notifications until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace Notifications {
void CheckPermissionOnBoot();
void Initialise();
void Deinitialise();
// The push-permission prompt after repairs, with the repairs counted since
// it was last shown.
void AskPermissionAfterRepairs(int32_t repairs);
bool WasOpenedFromNotification();
const char* GetOpeningSituation();
} // namespace Notifications
