#pragma once

// The daily reward for sleeping in the sleeping bag on consecutive days: the
// longer the streak, the larger the reward (the Sleep metadata section's
// table). A day number is the game clock divided by 86400, rounded down.
//
// Saved on the profile's root object as four integers, in this order:
// "last_time_slept" (game-clock seconds of the last wake-up; 0 when
// missing), "last_day_slept" (0 when missing), "first_day_slept" (the
// streak's first day; today when missing), "last_day_sleep_awarded" (-1 when
// missing). Main thread only.

#include <cstdint>

#include <vector>

struct TavDictionaryEntry;

namespace SleepRewards {

enum RewardType : int32_t { kRewardXp = 0, kRewardCoins = 1, kRewardGems = 2 };

struct Reward {
    int32_t day = 0;
    int32_t type = kRewardXp;
    float amount = 0.0f;
};

struct State {
    int64_t lastTimeSlept = 0;
    int32_t lastDaySlept = 0;
    int32_t firstDaySlept = 0;
    int32_t lastDayAwarded = -1;
    bool slept = false;
};

// Reads metadata section 12 (Sleep) into the table.
void Initialise();
// Replaces the table with the section's "rewards": elements with an integer
// "Day", a number "Amount" and a "Type" of "Exp", "Coin" or "Gem"; others are
// left out.
void LoadRewardTable(const TavDictionaryEntry* section);
const std::vector<Reward>& GetRewardTable();

void Load(const TavDictionaryEntry* root);
void Save(TavDictionaryEntry* root);
const State& GetState();

int32_t GetCurrentDay();
// The character lay down in the bag: the next wake-up counts.
void MarkSlept();
// After MarkSlept only: a gap of more than a day restarts the streak; then
// game event 151 (first day of the streak, seconds since the last wake-up or
// -1 on the first day, today) and today becomes the last sleep day.
void ProcessWakeUp();
// Queues the sleep pop-up when the last sleep day has not been paid.
void CheckPendingReward();
// Pays the reward of the streak day reached (coins and gems as rewards,
// experience from source 13), restarting the streak first when the last
// sleep is more than a day ago; then game event 152 (seconds since the last
// wake-up, streak day, coins, gems).
void ClaimReward();

// The reward of the greatest Day not above day, for a table in ascending
// order: its amount (0 when none) and its type (-1 when none).
float GetRewardAmountForDay(int32_t day);
int32_t GetRewardTypeForDay(int32_t day);

} // namespace SleepRewards
