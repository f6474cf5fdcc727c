/*
 * Answers with the routine's activeBag field, or null without a routine.
 */
#include "Routine_PunchBag.h"

#include "AIDirectorStandIn.h"

DynamicObject* Routine_PunchBag::FindActivePunchBag(const AIDirectorStandIn::RoutineStandIn* routine)
{
    return routine ? routine->activeBag : nullptr;
}
