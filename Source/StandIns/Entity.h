#pragma once

// Stand-in for Entity until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace Entity {
void PlayAudioEvent(int32_t object, const char* event);
} // namespace Entity
