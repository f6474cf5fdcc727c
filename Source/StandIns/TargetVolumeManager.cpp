/*
 * Records the request to clear; there are no volumes here to remove.
 */
#include "TargetVolumeManager.h"

#include "StandInRecord.h"

void TargetVolumeManager::Clear()
{
    standins::Record("TargetVolumeManager::Clear");
}
