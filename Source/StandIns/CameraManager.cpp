#include "CameraManager.h"

#include "StandInRecord.h"

void CameraManager::Initialise()
{
    standins::Record("CameraManager::Initialise");
}

void CameraManager::Deinitialise()
{
    standins::Record("CameraManager::Deinitialise");
}

void CameraManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("CameraManager::Update", "%g", static_cast<double>(dt));
}
