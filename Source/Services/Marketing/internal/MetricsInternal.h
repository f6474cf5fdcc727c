#pragma once

#ifndef TAV_INTERNALS_GameMarketing
#error "MetricsInternal.h is internal to GameMarketing"
#endif

// Shared between the analytics' files: the parameter table and the values
// the getters read.

#include "MarketingGame.h"
#include "Metrics.h"

#include "TavString.h"

#include <cstdint>

class GameEventValue;

struct MetricsParameter {
    const char* name;
    void (*get)(const TavStringT& event, TavStringT& value);
};

namespace MetricsInternal {

constexpr int32_t kParameterCount = 76;
// The table in its fixed order.
const MetricsParameter* GetParameters();
// The first entry of that exact name, or null.
const MetricsParameter* FindParameter(const char* name);

// Sets the statics the getters read.
void SetDeltaHard(int32_t value);
void SetDeltaSoft(int32_t value);
void SetDeltaXP(float value);
void SetIapId(const char* text);
// Logs the event with the current parameters.
void LogNamed(const char* event);

// Values of a game event, counted from 0; a missing value or one of
// another kind gives the default.
int32_t IntAt(GameEventValue* const* values, int32_t count, int32_t index);
float FloatAt(GameEventValue* const* values, int32_t count, int32_t index);
bool BoolAt(GameEventValue* const* values, int32_t count, int32_t index);
const char* TextAt(GameEventValue* const* values, int32_t count, int32_t index);

// Helpers over the game table.
// The game the analytics were connected to (a fatal stop before they were).
MarketingGame& Game();
int64_t Now();
MarketingStats Stats();
inline const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

} // namespace MetricsInternal

#include <mutex>

namespace MetricsInternal {
// Held by every entry point of the analytics (recursive).
std::recursive_mutex& MetricsLock();
MarketingCustomisation& Snapshot();
bool& SnapshotTaken();
int64_t& PurchaseTimer();
} // namespace MetricsInternal
