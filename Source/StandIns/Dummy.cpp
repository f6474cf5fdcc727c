/*
 * Records each load and unload of global data, nothing more.
 */
#include "Dummy.h"

#include "StandInRecord.h"

void Dummy::LoadGlobalData()
{
    standins::Record("Dummy::LoadGlobalData");
}

void Dummy::UnloadGlobalData()
{
    standins::Record("Dummy::UnloadGlobalData");
}
