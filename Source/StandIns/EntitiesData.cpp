/*
 * Records that an update from the world was requested.
 */
#include "EntitiesData.h"

#include "StandInRecord.h"

void EntitiesData::UpdateFromWorld()
{
    standins::Record("EntitiesData::UpdateFromWorld");
}
