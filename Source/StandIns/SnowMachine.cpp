/*
 * Records the request to destroy effects; no effect is touched here.
 */
#include "SnowMachine.h"

#include "StandInRecord.h"

void SnowMachine::DestroyEffects()
{
    standins::Record("SnowMachine::DestroyEffects");
}
