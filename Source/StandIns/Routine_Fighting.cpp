/*
 * Records the data load request; no fighting data is read.
 */
#include "Routine_Fighting.h"

#include "StandInRecord.h"

void Routine_Fighting::LoadFightingData()
{
    standins::Record("Routine_Fighting::LoadFightingData");
}
