#pragma once

// Stand-in for Onboarding until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace Onboarding {
void LoadMetadata();
} // namespace Onboarding
