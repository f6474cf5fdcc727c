#pragma once

// Stand-in for SubScreens until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace SubScreens {
void HideMe(const char* subScreen);
void ShowMe(const char* subScreen);
} // namespace SubScreens
