#pragma once

// Stand-in for SubScreenHint until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace SubScreenHint {
void HideMe();
// Moves the hint to the anchor and target screen positions (pixels).
void UpdateHint(const float anchor[2], const float target[2]);
void ShowHint(const char* textId);
} // namespace SubScreenHint
