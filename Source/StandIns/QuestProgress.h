#pragma once

// Stand-in for QuestProgress until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace QuestProgress {
void RestorePauseTime();
} // namespace QuestProgress
