#include "EntitySystem.h"

#include "StandInLog.h"

void EntitySystem::Initialise()
{
    standins::Record("EntitySystem::Initialise");
}

void EntitySystem::Deinitialise()
{
    standins::Record("EntitySystem::Deinitialise");
}
