#include "TargetVolumeManager.h"

#include "StandInLog.h"

void TargetVolumeManager::Clear()
{
    standins::Record("TargetVolumeManager::Clear");
}
