#pragma once

// The game's analytics: every analytics event passes through here as a name
// with text parameters. The Metrics metadata section (17) decides which
// parameters each event carries ("events": event name -> list of parameter
// names and "!group" references; "ftue": first-run key -> event name); the
// values come from the current parameters that the event code fills and
// from the game's state (MetricsParameters.cpp, through MarketingGame.h).
// The built event goes to the services' metrics service, which stores it for
// upload and hands it to the two analytics providers registered by Start.
//
// The section is copied when it is applied, so a later replacement of the
// section's JSON leaves the copy alone. Main thread.

#include "StringPairList.h"

#include "TavString.h"

#include <cstdint>

class GameEventValue;
class MarketingGame;
class TavDictionary;
struct TavDictionaryEntry;

// The parameter record of one analytics event.
struct MetricsEventParams {
    MetricsEventParams();
    MetricsEventParams(const MetricsEventParams& other);
    MetricsEventParams& operator=(const MetricsEventParams& other);

    // Empties name and category, dur and success 0; the pairs stay.
    void Reset();

    // Extra pairs of the caller ("type", "xpShort", ... read them).
    StringPairList pairs;
    TavStringT name;
    TavStringT category;
    float dur = 0.0f;
    int32_t success = 0;
};

namespace Metrics {

// The game the analytics ask (MarketingManager::Connect hands on its own);
// borrowed, it outlives every call that reaches it, and it is kept across
// Reset.
void Connect(MarketingGame& game);

// Registers the two providers with the metrics service and starts a
// session (analytics first, then attribution).
void Start();
// Ends the metrics session (the providers are unregistered) and forgets the
// section: events are dropped until it is applied again.
void Stop();
// Registers SetMetadata as the Metrics section's listener and applies the
// section at once.
void RegisterMetadata();
// The section listener; null does nothing.
void SetMetadata(const TavDictionaryEntry* section);
// True while a section with "events" is applied (events are logged).
bool IsAnalyticsLoaded();

// Copies the params into the current parameters, then logs the event.
void LogEvent(const TavStringT& event, const MetricsEventParams& params);
void LogEvent(const char* event, const MetricsEventParams& params);
// The event named for the first-run key in "ftue" (the last child of that
// name; only a string child), or null.
const char* GetFtueEventName(const char* key);
// An interstitial was dismissed: "Location", "Ad provider" and "Clicked"
// ("True" or "False") of the engine's event, and the seconds it was shown.
void LogAdView(const TavDictionaryEntry* event, int32_t seconds);
// Objects over their group's cap were removed.
void LogCleanUpEvent(int32_t count);

// The game-event listener: turns the game's numbered events into analytics
// events.
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);

// The five larger cases of OnGameEvent.
void LogPurchaseEvent(int32_t id, GameEventValue* const* values, int32_t count);
void LogResourceCollected(int32_t gameState, GameEventValue* const* values, int32_t count);
void LogCustomisationChanges();
void LogSocialShare(int32_t id, GameEventValue* const* values, int32_t count);
void LogIdlePerformance(int32_t id, GameEventValue* const* values, int32_t count);

// ---- The current parameters and the statics the getters read ----
MetricsEventParams& GetCurrentParams();
int32_t GetDeltaHard();
int32_t GetDeltaSoft();
float GetDeltaXP();
const TavStringT& GetIapId();
// The shop screen sets it whenever the gem shop opens (game-clock seconds).
void SetPurchaseTimer(int64_t seconds);

// Fills the dictionary's root with the parameters the section lists for the
// event (none when the event is not listed). Used by the logging and the
// benchmark.
void BuildParameters(const TavStringT& event, TavDictionary& out);

// Tests: back to the start state (no section, empty parameters and
// statics), providers unregistered.
void Reset();

} // namespace Metrics
