/*
 * Records metrics calls and hands logged events to TavSvcsMetrics when that service is
 * initialised. LogEvent turns the event parameters into a dictionary of strings, numbers included.
 * The analytics-loaded flag and the event names come from settable answers; LogEvent does not
 * consult that flag itself.
 */
#include "Metrics.h"

#include "StandInRecord.h"
#include "TavDictionary.h"
#include "TavSvcsMetrics.h"

#include <cstdio>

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
    // The services' metrics keep the event for the upload.
    if (event && TavSvcsMetrics::IsInitialised()) {
        TavDictionary parameters(nullptr, kTavDictionaryObject);
        char number[32];
        parameters.AddString(parameters.GetRoot(), "name", TavStringT(params.name.c_str()));
        parameters.AddString(parameters.GetRoot(), "category", TavStringT(params.category.c_str()));
        // Numbers travel as text: a dur of 1.5 becomes "1.5" and a success of 1 becomes "1". The
        // buffer is reused, so each value must be added before the next is formatted.
        std::snprintf(number, sizeof number, "%g", static_cast<double>(params.dur));
        parameters.AddString(parameters.GetRoot(), "dur", TavStringT(number));
        std::snprintf(number, sizeof number, "%d", params.success);
        parameters.AddString(parameters.GetRoot(), "success", TavStringT(number));
        TavSvcsMetrics::LogEvent(event, &parameters);
    }
}

const char* Metrics::GetFtueEventName(const char* text)
{
    const auto& names = standins::GetAnswers().ftueEventNames;
    // Null text is looked up as an empty key. The returned pointer belongs to the map entry and
    // lasts only while that entry is unchanged.
    const auto found = names.find(text ? text : "");
    return found == names.end() ? nullptr : found->second.c_str();
}
