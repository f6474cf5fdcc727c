/*
 * Records the clear request; there is no state to reset.
 */
#include "InteractionState.h"

#include "StandInRecord.h"

void InteractionState::Clear()
{
    standins::Record("InteractionState::Clear");
}
