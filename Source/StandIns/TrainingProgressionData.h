#pragma once

// Stand-in for TrainingProgressionData until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace TrainingProgressionData {
int32_t GetSessionCount(const char* item);
} // namespace TrainingProgressionData
