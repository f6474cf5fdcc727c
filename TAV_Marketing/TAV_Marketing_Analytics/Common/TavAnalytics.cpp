/*
 * Passes a session start and named events straight to the shared analytics client and keeps no
 * state between calls; StartSession sets the client's switches before it opens the session.
 */
#include "TavAnalytics.h"

#include "AnalyticsClient.h"
#include "TavDictionary.h"

namespace {
constexpr size_t kMaxParameters = 10;
}

namespace TavAnalytics {

void StartSession(const TavStringT& key)
{
    platform::ads::AnalyticsClient& client = platform::ads::AnalyticsClient::Shared();
    client.SetCrashReporting(false);
    client.SetDebugLogging(false);
    client.SetShowErrorsInLog(false);
    client.SetEventLogging(false);
    client.StartSession(key.CStr());
}

void EndSession() {}

void LogEvent(const TavStringT& name, const TavDictionary& parameters)
{
    platform::ads::AnalyticsParameters pairs;
    // The limit counts accepted pairs, not children: with 3 integers followed by 12 strings, the
    // loop skips the integers, takes ten strings and stops.
    for (auto* n = parameters.GetRoot()->children.GetHead(); n && pairs.size() < kMaxParameters; n = n->next) {
        const TavDictionaryEntry* entry = n->item;
        if (entry->type == kTavDictionaryString && entry->stringValue)
            pairs.emplace_back(entry->name.CStr(), entry->stringValue->CStr());
    }
    platform::ads::AnalyticsClient::Shared().LogEvent(name.CStr(), pairs.empty() ? nullptr : &pairs);
}

} // namespace TavAnalytics
