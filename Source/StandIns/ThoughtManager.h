#pragma once

// Stand-in for ThoughtManager until the system is built: each call records itself
// (StandInRecord.h). The change that builds the system deletes this file.

#include <cstdint>

namespace ThoughtManager {
// The Tumbo's latest activity (5: trained), which may show a thought.
void SetActivity(int32_t activity);
} // namespace ThoughtManager
