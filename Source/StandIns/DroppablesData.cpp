#include "DroppablesData.h"

#include "StandInRecord.h"

void DroppablesData::Initialise()
{
    standins::Record("DroppablesData::Initialise");
}

void DroppablesData::LoadData()
{
    standins::Record("DroppablesData::LoadData");
}

void DroppablesData::Deinitialise()
{
    standins::Record("DroppablesData::Deinitialise");
}
