#pragma once

// Stand-in for TumboCustomBehaviour until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace TumboCustomBehaviour {
void PlayAnimation(int32_t animation, int32_t a, int32_t b);
} // namespace TumboCustomBehaviour
