#pragma once

// Stand-in for CharacterUniform until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace CharacterUniform {
void RequestOutfit(int32_t outfit, int32_t a, int32_t b, int32_t c);
} // namespace CharacterUniform
