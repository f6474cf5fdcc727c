#include "SnowMachine.h"

#include "StandInLog.h"

void SnowMachine::DestroyEffects()
{
    standins::Record("SnowMachine::DestroyEffects");
}
