#include "QuestManager.h"

#include "StandInRecord.h"

void QuestManager::Initialise()
{
    standins::Record("QuestManager::Initialise");
}

void QuestManager::LoadGlobalData()
{
    standins::Record("QuestManager::LoadGlobalData");
}

void QuestManager::Deinitialise()
{
    standins::Record("QuestManager::Deinitialise");
}

void QuestManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("QuestManager::Update", "%g", static_cast<double>(dt));
}

void QuestManager::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("QuestManager::OnGameEvent", "%d,%d", id, count);
}
