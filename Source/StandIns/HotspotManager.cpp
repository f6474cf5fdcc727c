#include "HotspotManager.h"

#include "StandInRecord.h"

void HotspotManager::Initialise()
{
    standins::Record("HotspotManager::Initialise");
}
