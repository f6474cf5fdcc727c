/*
 * Records the requested routine kind and runs no hook itself.
 */
#include "Routine.h"

#include "StandInRecord.h"

void Routine::InitialiseOnce([[maybe_unused]] int32_t routineKind)
{
    standins::RecordF("Routine::InitialiseOnce", "%d", routineKind);
}
