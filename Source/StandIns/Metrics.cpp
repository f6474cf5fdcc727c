#include "Metrics.h"

#include "StandInRecord.h"

void Metrics::RegisterMetadata()
{
    standins::Record("Metrics::RegisterMetadata");
}

void Metrics::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("Metrics::OnGameEvent", "%d,%d", id, count);
}
