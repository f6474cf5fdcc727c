#pragma once

// Stand-in for GameRenderParticle until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace GameRenderParticle {
void Emit(int32_t effect, const float position[4], const float colour[4], float a, float b, int32_t c);
} // namespace GameRenderParticle
