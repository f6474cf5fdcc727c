#pragma once

// The analytics side of the analytics client: a session with the game's
// application key, and named events with up to ten string parameters.

#include "TavString.h"

class TavDictionary;

namespace TavAnalytics {

// Switches the client's crash reporting, debug logging, errors in the log
// and event logging off, then starts its session with the key.
void StartSession(const TavStringT& key);
// Does nothing: the session lasts until the client ends it.
void EndSession();
// The root's first ten string children as (name, text) pairs; with none
// the event goes without a parameter set.
void LogEvent(const TavStringT& name, const TavDictionary& parameters);

} // namespace TavAnalytics
