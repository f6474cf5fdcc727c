#include "Routine_ScrubFloor.h"

#include "StandInLog.h"

void Routine_ScrubFloor::LoadData()
{
    standins::Record("Routine_ScrubFloor::LoadData");
}
