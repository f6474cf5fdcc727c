/*
 * Tracks a streak of sleep days and pays a reward that depends on its length. MarkSlept arms the
 * next ProcessWakeUp, which extends or restarts the streak; CheckPendingReward queues a pop-up
 * while the last sleep day is unpaid, and ClaimReward pays through CurrencyManager or Progression.
 * The days sit in one shared state that Load and Save exchange with the profile. Initialise must
 * fill the reward table before a claim can find an amount.
 */
#include "Currency/SleepRewards.h"

#include "Currency/CurrencyManager.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameEvents.h"
#include "GameMetadata.h"
#include "Progression.h"
#include "Timer/GameTime.h"

#include "TavDictionary.h"
#include "TavDictionaryUtils.h"
#include "TavString.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int32_t kSleepSection = 12;
constexpr int32_t kEventWokeUp = 151;
constexpr int32_t kEventRewardClaimed = 152;
constexpr int32_t kXpSourceSleep = 13;
constexpr int64_t kSecondsPerDay = 86400;

std::vector<SleepRewards::Reward> g_table;
SleepRewards::State g_state;

int32_t DayOf(int64_t seconds)
{
    // Rounded down, also before 1970.
    int64_t day = seconds / kSecondsPerDay;
    // Division truncates toward zero, so second -1 gives day 0 with remainder -1 and is moved to
    // day -1; second 86400 gives day 1.
    if (seconds % kSecondsPerDay < 0)
        --day;
    return static_cast<int32_t>(day);
}

// The amount as whole units; amounts no 32-bit integer holds are clamped.
int32_t WholeUnits(float amount)
{
    // Written as a negated comparison so that NaN, for which the comparison is false, lands here
    // too and becomes 0.
    if (!(amount > -2147483648.0f))
        return amount != amount ? 0 : INT32_MIN;
    // A float holds 2147483648 exactly, as a power of two, but not INT32_MAX. Below this limit the
    // cast drops the fraction: 2.9 becomes 2.
    if (amount >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32_t>(amount);
}

int32_t ParseType(const TavStringT& type)
{
    if (std::strcmp(type.CStr(), "Exp") == 0)
        return SleepRewards::kRewardXp;
    if (std::strcmp(type.CStr(), "Coin") == 0)
        return SleepRewards::kRewardCoins;
    if (std::strcmp(type.CStr(), "Gem") == 0)
        return SleepRewards::kRewardGems;
    // An unknown name gives -1, which makes LoadRewardTable leave the element out.
    return -1;
}

} // namespace

void SleepRewards::Initialise()
{
    LoadRewardTable(GameMetadata::GetSection(kSleepSection, nullptr));
}

void SleepRewards::LoadRewardTable(const TavDictionaryEntry* section)
{
    g_table.clear();
    const TavDictionaryEntry* rewards = section ? TavDictionaryEntry::GetEntry(section, "rewards", 1) : nullptr;
    if (!rewards || rewards->type != kTavDictionaryArray)
        return;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(rewards, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        Reward reward;
        TavStringT type;
        if (!TavDictionaryUtils::GetInt(element, "Day", &reward.day) ||
            !TavDictionaryUtils::GetFloat(element, "Amount", &reward.amount) ||
            !TavDictionaryUtils::GetString(element, "Type", &type))
            continue;
        reward.type = ParseType(type);
        if (reward.type >= 0)
            g_table.push_back(reward);
    }
}

const std::vector<SleepRewards::Reward>& SleepRewards::GetRewardTable()
{
    return g_table;
}

void SleepRewards::Load(const TavDictionaryEntry* root)
{
    // Defaults go in first because a lookup may find nothing. A last day of 0 stands for no sleep
    // yet: CheckPendingReward skips it, and with a present-day clock the next wake-up sees a large
    // gap and starts a new streak.
    g_state.lastTimeSlept = 0;
    g_state.lastDaySlept = 0;
    g_state.firstDaySlept = GetCurrentDay();
    g_state.lastDayAwarded = -1;
    TavDictionaryUtils::GetInt64(root, "last_time_slept", &g_state.lastTimeSlept);
    TavDictionaryUtils::GetInt(root, "last_day_slept", &g_state.lastDaySlept);
    TavDictionaryUtils::GetInt(root, "first_day_slept", &g_state.firstDaySlept);
    TavDictionaryUtils::GetInt(root, "last_day_sleep_awarded", &g_state.lastDayAwarded);
}

void SleepRewards::Save(TavDictionaryEntry* root)
{
    if (!root || !root->dictionary)
        return;
    root->dictionary->AddInt64(root, "last_time_slept", g_state.lastTimeSlept);
    TavDictionaryUtils::SetInt(root, "last_day_slept", g_state.lastDaySlept);
    TavDictionaryUtils::SetInt(root, "first_day_slept", g_state.firstDaySlept);
    TavDictionaryUtils::SetInt(root, "last_day_sleep_awarded", g_state.lastDayAwarded);
}

const SleepRewards::State& SleepRewards::GetState()
{
    return g_state;
}

int32_t SleepRewards::GetCurrentDay()
{
    return DayOf(GameTime::GetCurrentTime());
}

void SleepRewards::MarkSlept()
{
    g_state.slept = true;
}

void SleepRewards::ProcessWakeUp()
{
    if (!g_state.slept)
        return;
    // Cleared at once, so a second wake-up without another MarkSlept does nothing.
    g_state.slept = false;
    const int64_t now = GameTime::GetCurrentTime();
    const int32_t today = DayOf(now);
    // Days 10 and 11 continue a streak; 10 and 12 differ by 2 and restart it. The subtraction is
    // done in 64 bits so that extreme saved days cannot overflow.
    if (static_cast<int64_t>(today) - g_state.lastDaySlept > 1) {
        g_state.firstDaySlept = today;
        // One day back, so that today counts as unpaid and CheckPendingReward will queue it.
        g_state.lastDayAwarded = today - 1;
    }
    const bool firstDay = today == g_state.firstDaySlept;
    GameEventBool first(firstDay);
    // Needs the previous wake-up time, so it must come before lastTimeSlept is overwritten below.
    // A second wake-up on the first day also sends -1.
    GameEventFloat since(firstDay ? -1.0f : static_cast<float>(now - g_state.lastTimeSlept));
    GameEventInt day(today);
    GameEvents::Broadcast3(kEventWokeUp, &first, &since, &day);
    g_state.lastDaySlept = today;
    g_state.lastTimeSlept = now;
}

void SleepRewards::CheckPendingReward()
{
    if (g_state.lastDaySlept != 0 && g_state.lastDaySlept > g_state.lastDayAwarded)
        FlowManager::QueueEvent(FlowEvents::CreateSleepPopupEvent());
}

void SleepRewards::ClaimReward()
{
    const int64_t now = GameTime::GetCurrentTime();
    const int32_t today = DayOf(now);
    // Copied before a possible restart below, so the payment still goes by the streak that was
    // reached.
    const int32_t lastDay = g_state.lastDaySlept;
    const int32_t firstDay = g_state.firstDaySlept;
    g_state.lastDayAwarded = lastDay;
    if (static_cast<int64_t>(today) - g_state.lastDaySlept > 1) {
        g_state.firstDaySlept = today;
        g_state.lastDaySlept = today;
        g_state.lastDayAwarded = today - 1;
    }
    // Both ends count: first day 10 and last day 12 make streak day 3.
    const int32_t streakDay = lastDay + 1 - firstDay;
    const float amount = GetRewardAmountForDay(streakDay);
    int32_t coins = 0;
    int32_t gems = 0;
    switch (GetRewardTypeForDay(streakDay)) {
    case kRewardGems:
        gems = WholeUnits(amount);
        CurrencyManager::AddGems(gems, CurrencyManager::kSourceReward);
        break;
    case kRewardCoins:
        coins = WholeUnits(amount);
        CurrencyManager::AddCoins(coins, CurrencyManager::kSourceReward);
        break;
    case kRewardXp:
        Progression::AddXp(WholeUnits(amount), 0, kXpSourceSleep);
        break;
    default:
        break;
    }
    GameEventFloat since(static_cast<float>(now - g_state.lastTimeSlept));
    GameEventInt day(streakDay);
    GameEventInt coinValue(coins);
    GameEventInt gemValue(gems);
    GameEvents::Broadcast4(kEventRewardClaimed, &since, &day, &coinValue, &gemValue);
}

float SleepRewards::GetRewardAmountForDay(int32_t day)
{
    int32_t acceptedDay = 0;
    float acceptedAmount = 0.0f;
    for (const Reward& reward : g_table) {
        if (acceptedDay == day)
            break;
        // Each later entry not above day replaces the earlier one, which relies on the ascending
        // order. With entries for days 1, 3 and 7, day 5 takes the amount of day 3.
        if (acceptedDay < day && reward.day <= day) {
            acceptedDay = reward.day;
            acceptedAmount = reward.amount;
        }
    }
    return acceptedAmount;
}

int32_t SleepRewards::GetRewardTypeForDay(int32_t day)
{
    int32_t bestDay = 0;
    int32_t type = -1;
    for (const Reward& reward : g_table) {
        // Compares with the best day so far, so the table's order does not decide the day chosen.
        // No match leaves -1, for which ClaimReward pays nothing.
        if (reward.day > 0 && reward.day <= day && reward.day > bestDay) {
            bestDay = reward.day;
            type = reward.type;
        }
    }
    return type;
}
