/*
 * Records the request to stop and moves nothing.
 */
#include "CharacterNavigator.h"

#include "StandInRecord.h"

void CharacterNavigator::Stop()
{
    standins::Record("CharacterNavigator::Stop");
}
