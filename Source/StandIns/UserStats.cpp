#include "UserStats.h"

#include "StandInRecord.h"

void UserStats::ResetSessionCounter()
{
    standins::Record("UserStats::ResetSessionCounter");
}

void UserStats::Update([[maybe_unused]] float dt)
{
    standins::RecordF("UserStats::Update", "%g", static_cast<double>(dt));
}

void UserStats::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("UserStats::OnGameEvent", "%d,%d", id, count);
}
