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

void GameWorld::GetSleepingBagTransform(float outPosition[3], float outOrientation[4])
{
    // Beside the courtyard's back wall, facing the middle.
    const float position[3] = {-2.0f, 0.0f, -1.5f};
    const float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i)
        outPosition[i] = position[i];
    for (int i = 0; i < 4; ++i)
        outOrientation[i] = orientation[i];
}
