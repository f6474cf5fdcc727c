/*
 * Records the touch system's start, stop and frame updates. No touch is handled, and an update is
 * recorded whether or not Initialise came first.
 */
#include "TouchManager.h"

#include "StandInRecord.h"

void TouchManager::Initialise()
{
    standins::Record("TouchManager::Initialise");
}

void TouchManager::Deinitialise()
{
    standins::Record("TouchManager::Deinitialise");
}

void TouchManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("TouchManager::Update", "%g", static_cast<double>(dt));
}
