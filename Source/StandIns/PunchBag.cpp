/*
 * Records the global data calls and answers questions about a bag straight from the object passed
 * in: its root position is the target and its own pointer is the actor identity.
 */
#include "PunchBag.h"

#include "WorldObjectView.h"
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
    WorldObjectView::RootPositionOf(bag, outPoint);
}

const char* PunchBag::GetMovesUnlockableGroupName()
{
    return "PunchBagMoves";
}

const void* PunchBag::GetBagActor(const DynamicObject* bag)
{
    return bag;
}
