#include "ObjectPlacementManager.h"

#include "StandInRecord.h"

void ObjectPlacementManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("ObjectPlacementManager::Update", "%g", static_cast<double>(dt));
}
