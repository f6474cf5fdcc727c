#pragma once

// Stand-in for ScreenQuestPause until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace ScreenQuestPause {
// Refreshes the pause screen's countdown.
void UpdateTime();
} // namespace ScreenQuestPause
