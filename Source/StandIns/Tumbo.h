#pragma once

// Stand-in for Tumbo until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace Tumbo {
// Crafts the player character's recipe of that name.
void ApplyTimedItem(const char* name);
void BroadcastRequest(const char* request);
// The player character's position; false (out untouched) without one.
bool GetPlayerPosition(float outPosition[3]);
// The percentage of the player character's active XP boost; 0 without one.
int32_t GetXpBoostPercent();
} // namespace Tumbo
