/*
 * Records the animation and its two numbers in call order, and goes no further: no character is
 * asked to play it.
 */
#include "TumboCustomBehaviour.h"

#include "StandInRecord.h"

void TumboCustomBehaviour::PlayAnimation([[maybe_unused]] int32_t animation, [[maybe_unused]] int32_t a,
                                         [[maybe_unused]] int32_t b)
{
    standins::RecordF("TumboCustomBehaviour::PlayAnimation", "%d,%d,%d", animation, a, b);
}
