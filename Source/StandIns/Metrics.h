#pragma once

// Stand-in for Metrics until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>
#include <string>

class GameEventValue;

namespace Metrics {
void RegisterMetadata();
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
// The parameters of one analytics event.
struct EventParams {
    std::string name;
    std::string category;
    float dur = 0.0f;
    int32_t success = 0;
};
// Whether the analytics section is loaded, so a logged event is handed to
// the analytics service.
bool IsAnalyticsLoaded();
void LogEvent(const char* event, const EventParams& params);
// The analytics event named for the text in the analytics section's "ftue"
// object; null when the section, the object or the member is absent.
const char* GetFtueEventName(const char* text);
} // namespace Metrics
