#pragma once

// Stand-in for ObjectAudio until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace ObjectAudio {
void PlayEvent(const char* event);
void StopEvent(const char* event);
void SetEventProperty(const char* event, int32_t value);
} // namespace ObjectAudio
