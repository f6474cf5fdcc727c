/*
 * Records the effect number and the position's x, y and z. The colour and the other arguments are
 * left out, so the record cannot tell emissions apart by them.
 */
#include "GameRenderParticle.h"

#include "StandInRecord.h"

void GameRenderParticle::Emit([[maybe_unused]] int32_t effect, [[maybe_unused]] const float position[4],
                              [[maybe_unused]] const float colour[4], [[maybe_unused]] float a,
                              [[maybe_unused]] float b, [[maybe_unused]] int32_t c)
{
    standins::RecordF("GameRenderParticle::Emit", "%d,%g,%g,%g", effect, static_cast<double>(position[0]),
                      static_cast<double>(position[1]), static_cast<double>(position[2]));
}
