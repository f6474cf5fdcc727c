/*
 * Records the load request by name and loads nothing.
 */
#include "Routine_ScrubFloor.h"

#include "StandInRecord.h"

void Routine_ScrubFloor::LoadData()
{
    standins::Record("Routine_ScrubFloor::LoadData");
}
