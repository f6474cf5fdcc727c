/*
 * Records the manager's lifecycle, updates and game events, holding no state between calls. For an
 * event only the id and value count are recorded; the values are not read.
 */
#include "KumbaraManager.h"

#include "StandInRecord.h"

void KumbaraManager::Initialise()
{
    standins::Record("KumbaraManager::Initialise");
}

void KumbaraManager::Deinitialise()
{
    standins::Record("KumbaraManager::Deinitialise");
}

void KumbaraManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("KumbaraManager::Update", "%g", static_cast<double>(dt));
}

void KumbaraManager::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("KumbaraManager::OnGameEvent", "%d,%d", id, count);
}
