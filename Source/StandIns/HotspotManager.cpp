#include "HotspotManager.h"

#include "StandInLog.h"

void HotspotManager::Initialise()
{
    standins::Record("HotspotManager::Initialise");
}
