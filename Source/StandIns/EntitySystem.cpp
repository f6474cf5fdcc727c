/*
 * Records start-up and shutdown and keeps no state between them.
 */
#include "EntitySystem.h"

#include "StandInRecord.h"

void EntitySystem::Initialise()
{
    standins::Record("EntitySystem::Initialise");
}

void EntitySystem::Deinitialise()
{
    standins::Record("EntitySystem::Deinitialise");
}
