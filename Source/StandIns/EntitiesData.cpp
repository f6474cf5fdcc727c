#include "EntitiesData.h"

#include "StandInLog.h"

void EntitiesData::UpdateFromWorld()
{
    standins::Record("EntitiesData::UpdateFromWorld");
}
