#include "Dummy.h"

#include "StandInLog.h"

void Dummy::LoadGlobalData()
{
    standins::Record("Dummy::LoadGlobalData");
}

void Dummy::UnloadGlobalData()
{
    standins::Record("Dummy::UnloadGlobalData");
}
