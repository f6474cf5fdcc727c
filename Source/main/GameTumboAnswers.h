#pragma once

// The systems that still ask the Tumbo's stand-in (minigames, quests, the
// world's player link) get the real Tumbo's answers in the program: its
// drive state, trackers, body, support, navigator and consumable effects.

#include "TumboStandInSources.h"

namespace GameTumboAnswers {
void Install();
// The answers Install points the stand-in at.
const TumboStandInSources::Sources& GetSources();
} // namespace GameTumboAnswers
