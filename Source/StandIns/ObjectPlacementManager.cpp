#include "ObjectPlacementManager.h"

#include "StandInLog.h"

void ObjectPlacementManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("ObjectPlacementManager::Update", "%g", static_cast<double>(dt));
}
