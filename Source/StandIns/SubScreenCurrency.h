#pragma once

// Stand-in for SubScreenCurrency until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace SubScreenCurrency {
void FlagAnimateNextRefresh();
void SetCurrency(int32_t coins, int32_t gems);
// The tutorial hides and shows the sub-screen.
void HideMe();
void ShowMe();
} // namespace SubScreenCurrency

