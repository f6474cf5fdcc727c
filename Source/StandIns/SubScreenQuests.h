#pragma once

// Stand-in for SubScreenQuests until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

namespace SubScreenQuests {
void ShowNotification();
} // namespace SubScreenQuests
