#include "Routine_PunchBag.h"

#include "AIDirector.h"

DynamicObject* Routine_PunchBag::FindActivePunchBag(const AIDirector::RoutineStandIn* routine)
{
    return routine ? routine->activeBag : nullptr;
}
