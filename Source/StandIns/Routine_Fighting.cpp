#include "Routine_Fighting.h"

#include "StandInLog.h"

void Routine_Fighting::LoadFightingData()
{
    standins::Record("Routine_Fighting::LoadFightingData");
}
