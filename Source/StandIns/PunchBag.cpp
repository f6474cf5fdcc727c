#include "PunchBag.h"

#include "DynamicObject.h"
#include "StandInRecord.h"

void PunchBag::LoadGlobalData()
{
    standins::Record("PunchBag::LoadGlobalData");
}

void PunchBag::UnloadGlobalData()
{
    standins::Record("PunchBag::UnloadGlobalData");
}

void PunchBag::GetBagTarget(float outPoint[4], const DynamicObject* bag)
{
    bag->GetRootPosition(outPoint);
}

const char* PunchBag::GetMovesUnlockableGroupName()
{
    return "PunchBagMoves";
}

const void* PunchBag::GetBagActor(const DynamicObject* bag)
{
    return bag;
}
