/*
 * Records start-up and shutdown; no waypoint set or tracker is held here.
 */
#include "EntityWaypointManager.h"

#include "StandInRecord.h"

void EntityWaypointManager::Initialise()
{
    standins::Record("EntityWaypointManager::Initialise");
}

void EntityWaypointManager::Shutdown()
{
    standins::Record("EntityWaypointManager::Shutdown");
}
