#pragma once

// Stand-in for SubScreenHint until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace SubScreenHint {
void HideMe();
} // namespace SubScreenHint
