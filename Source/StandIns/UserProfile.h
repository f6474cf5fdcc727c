#pragma once

// Stand-in for UserProfile until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

class TimerManager;

namespace UserProfile {
// The profile's timer manager (made and released by the game with the
// profile); null outside a game.
TimerManager* GetTimerManager();
void SetTimerManager(TimerManager* timers);
// The time spent in the comparison scene: the second it was entered and the
// total of seconds.
void SetComparisonStart(int64_t seconds);
int64_t GetComparisonStart();
void AddComparisonTime(int64_t seconds);
int64_t GetComparisonTotal();
void Initialise();
bool Exists();
bool HasSessionRecord();
void SetLastSessionTime(int64_t seconds);
void AddSessionCount(int32_t count);
void RefreshInventory();
} // namespace UserProfile
