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

bool Metrics::IsAnalyticsLoaded()
{
    return standins::GetAnswers().analyticsLoaded;
}

void Metrics::LogEvent(const char* event, const EventParams& params)
{
    standins::RecordF("Metrics::LogEvent", "%s,%s,%s,%g,%d", event, params.name.c_str(), params.category.c_str(),
                      static_cast<double>(params.dur), params.success);
}

const char* Metrics::GetFtueEventName(const char* text)
{
    const auto& names = standins::GetAnswers().ftueEventNames;
    const auto found = names.find(text ? text : "");
    return found == names.end() ? nullptr : found->second.c_str();
}
