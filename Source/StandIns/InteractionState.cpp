#include "InteractionState.h"

#include "StandInLog.h"

void InteractionState::Clear()
{
    standins::Record("InteractionState::Clear");
}
