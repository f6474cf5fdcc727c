#include "FtueMetrics.h"

#include "StandInRecord.h"

void FtueMetrics::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("FtueMetrics::OnGameEvent", "%d,%d", id, count);
}
