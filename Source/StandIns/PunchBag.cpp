#include "PunchBag.h"

#include "StandInRecord.h"

void PunchBag::LoadGlobalData()
{
    standins::Record("PunchBag::LoadGlobalData");
}

void PunchBag::UnloadGlobalData()
{
    standins::Record("PunchBag::UnloadGlobalData");
}
