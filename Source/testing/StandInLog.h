#pragma once

// The call log of the stand-in systems (tests only; never linked into the
// program).
//
// Recording is off unless turned on; while on, every stand-in call appends
// "Name" or "Name(arguments)" to one log under a mutex, so stand-ins may be
// called from the state worker threads. The answers the stand-ins give are in
// StandInRecord.h.

#include "StandInRecord.h"

#include <cstddef>
#include <string>
#include <vector>

namespace standins {

// On: the log is the stand-ins' recorder.
void SetRecording(bool on);
bool IsRecording();
// A copy of the log.
std::vector<std::string> Calls();
// The log's entries that start with prefix, in order.
std::vector<std::string> CallsStartingWith(const char* prefix);
// How many entries equal call exactly.
size_t Count(const char* call);
void Clear();
// Called after each recorded entry, outside the log's lock (a test uses it to
// make a stand-in act, for example broadcast from inside a listener). Null
// removes it.
using RecordHook = void (*)(const std::string& entry);
void SetRecordHook(RecordHook hook);

// Back to the defaults: log cleared, recording off, no hook, answers reset,
// the base metadata emptied, the fake player removed and reset.
void Reset();

} // namespace standins
