#include "GameWorld.h"

#include "StandInRecord.h"

void GameWorld::Create([[maybe_unused]] int32_t level)
{
    standins::RecordF("GameWorld::Create", "%d", level);
}

void GameWorld::Populate()
{
    standins::Record("GameWorld::Populate");
}

void GameWorld::Update([[maybe_unused]] float step)
{
    standins::RecordF("GameWorld::Update", "%g", static_cast<double>(step));
}

void GameWorld::Destroy()
{
    standins::Record("GameWorld::Destroy");
}
