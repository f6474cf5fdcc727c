/*
 * Records the listener registration, data load and data clear by name; no data is held here.
 */
#include "Routine_Sleep.h"

#include "StandInRecord.h"

void Routine_Sleep::RegisterMetadataListener()
{
    standins::Record("Routine_Sleep::RegisterMetadataListener");
}

void Routine_Sleep::LoadData()
{
    standins::Record("Routine_Sleep::LoadData");
}

void Routine_Sleep::ClearData()
{
    standins::Record("Routine_Sleep::ClearData");
}
