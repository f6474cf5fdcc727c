/*
 * Keeps the game's named timers in one owned list and runs each one's OnExpired when its time is
 * up. CreateEventTimer is the one way in, for new and saved timers alike, and allows one timer per
 * kind and name; RemoveAt is the one way out. Generated resource timers are the exception to
 * removal on expiry: they stay until they are destroyed or the list is emptied. An action may
 * change the list while it runs, so the code around it keeps the id and looks the timer up again
 * afterwards.
 */
#include "Timer/GameTime.h"

#include "Timer/SaturatingTime.h"

#include "ProfileManager.h"
#include "UserProfile.h"
#include "InventoryManager.h"
#include "Quests/InvestigatoryAchievement.h"
#include "Routines/PlayerRoutines.h"
#include "HudLink.h"
#include "TavAssert.h"
#include "TavDebug.h"
#include "TavDictionary.h"
#include "PlayerSource.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string.h>

namespace {

// The save groups, by kind.
constexpr const char* kGroupNames[kTimerKindCount] = {
    "timers_trading",         "timers_repair", "timers_resourcegenerator",
    "timers_animalbehaviour", "timers_sleep",  "timers_investigatoryachievement",
};
// Load order: the animal behaviour timers come last, so their ids follow the
// others'.
constexpr int32_t kLoadOrder[kTimerKindCount] = {0, 1, 2, 4, 5, 3};
// The routine kind of the sleep routine.
constexpr int32_t kSleepRoutineKind = 8;

// Null means the device clock. A replacement must count in seconds too, since start times and
// lengths are measured against it.
GameTime::Clock g_clock = nullptr;
// In order of creation. Each timer is held by pointer, so its address stays good while the list
// grows or closes up.
std::vector<std::unique_ptr<EventTimer>> g_timers;
// Never set back, not even by Deinitialise, so an id kept after its timer is gone finds nothing
// instead of a newer timer.
int32_t g_nextId = 0;

int64_t DeviceTime()
{
    return static_cast<int64_t>(std::time(nullptr));
}

int32_t IndexOf(int32_t id)
{
    if (id < 0)
        return -1;
    for (size_t i = 0; i < g_timers.size(); ++i)
        if (g_timers[i]->id == id)
            return static_cast<int32_t>(i);
    return -1;
}

// Saved times come from outside: sums that leave the 64-bit range stop at
// its ends instead of wrapping.
int64_t Remaining(const EventTimer& timer, int64_t now)
{
    // A start of 0 means not begun yet, so the whole length is left. Otherwise a length of 60
    // begun at 1000 leaves 30 at 1030 and -15 at 1075.
    if (timer.starttime == 0)
        return timer.timelength;
    return gametime::SaturatingSub(gametime::SaturatingAdd(timer.timelength, timer.starttime), now);
}

std::unique_ptr<EventTimer> MakeTimer(int32_t kind, const char* name, int64_t start, int64_t length, int32_t flags)
{
    switch (kind) {
    case kTimerTrading:
        return std::make_unique<TradingTimer>(name, start, length, flags);
    case kTimerRepair:
        return std::make_unique<RepairTimer>(name, start, length, flags);
    case kTimerGeneratedResource:
        return std::make_unique<GeneratedResourceTimer>(name, start, length, flags);
    case kTimerAnimalBehaviour:
        return std::make_unique<AnimalBehaviourTimer>(name, start, length, flags);
    case kTimerSleep:
        return std::make_unique<SleepTimer>(name, start, length, flags);
    default:
        // CreateEventTimer has checked the range, so only the investigatory achievement kind gets
        // here.
        return std::make_unique<InvestigatoryAchievementTimer>(name, start, length, flags);
    }
}

// An integer, or a float truncated toward zero.
bool ReadWhole(const TavDictionaryEntry* object, const char* key, int64_t* out)
{
    const TavDictionaryEntry* child = TavDictionaryEntry::GetEntry(object, key, 1);
    if (!child)
        return false;
    if (child->type == kTavDictionaryInt) {
        *out = child->intValue;
        return true;
    }
    if (child->type == kTavDictionaryFloat) {
        // 9.2e18 lies just inside the 64-bit limit of about 9.22e18, so the conversion is defined
        // for each value let through.
        const double value = child->floatValue;
        // Outside the 64-bit range (or NaN) is no time.
        if (!(value > -9.2e18 && value < 9.2e18))
            return false;
        *out = static_cast<int64_t>(value);
        return true;
    }
    return false;
}

void RemoveAt(size_t index)
{
    // Take it out of the list before destroying it, so a destructor that
    // looks at the list sees it gone.
    std::unique_ptr<EventTimer> timer = std::move(g_timers[index]);
    g_timers.erase(g_timers.begin() + static_cast<std::ptrdiff_t>(index));
    timer.reset();
}

} // namespace

EventTimer::EventTimer(const char* timerName, int64_t start, int64_t length, int32_t timerFlags)
    : name(timerName ? timerName : ""), starttime(start), timelength(length), flags(timerFlags)
{
}

EventTimer::~EventTimer() = default;

// Writes the start as a point in time, not the seconds left, so the timer goes on counting while
// the game is closed. The id is not written; loading hands out a new one.
void EventTimer::SaveState(TavDictionaryEntry* array, int32_t id)
{
    const int32_t index = IndexOf(id);
    if (!array || index < 0 || !array->dictionary)
        return;
    const EventTimer& timer = *g_timers[static_cast<size_t>(index)];
    TavDictionary* dictionary = array->dictionary;
    TavDictionaryEntry* object = dictionary->AddObject(array, "");
    dictionary->AddInt64(object, "starttime", timer.starttime);
    dictionary->AddInt64(object, "timelength", timer.timelength);
    dictionary->AddInt(object, "flags", timer.flags);
    dictionary->AddString(object, "name", timer.name);
}

void TradingTimer::OnExpired([[maybe_unused]] int64_t remaining, const PlayerSource& player,
                             [[maybe_unused]] const PlayerRoutines& routines)
{
    player.ApplyTimedItem(name.CStr());
}

void RepairTimer::OnExpired(int64_t remaining, [[maybe_unused]] const PlayerSource& player,
                            [[maybe_unused]] const PlayerRoutines& routines)
{
    // The overrun is passed on as zero or less. It is clamped before narrowing, so -5000000000
    // becomes the lowest 32-bit value and does not wrap to some other number.
    if (UserProfile* profile = ProfileManager::GetProfile())
        profile->inventory->CompleteRepair(name, static_cast<int32_t>(std::clamp<int64_t>(remaining, INT32_MIN, 0)), 0);
    // The timer is still in the list at this point, since the callers remove it only after
    // OnExpired returns, so the id can still be looked up.
    HudLink::InventoryTimerExpired(id);
}

void SleepTimer::OnExpired([[maybe_unused]] int64_t remaining, [[maybe_unused]] const PlayerSource& player,
                           const PlayerRoutines& routines)
{
    routines.InitialiseOnce(kSleepRoutineKind);
}

void InvestigatoryAchievementTimer::OnExpired(int64_t remaining, [[maybe_unused]] const PlayerSource& player,
                                              [[maybe_unused]] const PlayerRoutines& routines)
{
    InvestigatoryAchievement::OnTimerExpired(remaining);
}

namespace GameTime {

void SetClock(Clock clock)
{
    g_clock = clock;
}

int64_t GetCurrentTime()
{
    return g_clock ? g_clock() : DeviceTime();
}

bool GetTimerTime(int64_t* out)
{
    if (out)
        *out = GetCurrentTime();
    return true;
}

// A timer of the same kind and name is left as it is: its id is returned and the new length, start
// and flags are dropped. A start of 0 lets the first Update begin the count.
int32_t CreateEventTimer(int32_t kind, int64_t timelength, int64_t starttime, const char* name, int32_t flags)
{
    TAV_ASSERT(kind >= 0 && kind < kTimerKindCount, "event timer kind out of range");
    // Tested apart from the assertion, so that a bad kind gives -1 wherever the assertion lets it
    // pass.
    if (kind < 0 || kind >= kTimerKindCount)
        return -1;
    const int32_t existing = FindEventTimer(kind, name);
    if (existing != -1)
        return existing;
    std::unique_ptr<EventTimer> timer = MakeTimer(kind, name, starttime, timelength, flags);
    timer->id = g_nextId++;
    // Read before the move below, which leaves timer empty.
    const int32_t id = timer->id;
    g_timers.push_back(std::move(timer));
    return id;
}

// Does not restart a timer that is already running under this name; destroy that one first.
int32_t StartEventTimer(int32_t kind, int64_t timelength, const char* name, int32_t flags)
{
    return CreateEventTimer(kind, timelength, GetCurrentTime(), name, flags);
}

// kind must be in range already, because it picks the group name for the log before
// CreateEventTimer checks it. An unusable element costs only itself, and of two with one name the
// first is kept.
int32_t CreateEventTimerFromJson(const TavDictionaryEntry* timer, int32_t kind)
{
    if (!timer || timer->type != kTavDictionaryObject) {
        TavDebug::Printf("GameTime: a saved %s element is not an object; skipped", kGroupNames[kind]);
        return -1;
    }
    int64_t start = 0;
    int64_t length = 0;
    int64_t flags = 0;
    const TavDictionaryEntry* nameEntry = TavDictionaryEntry::GetEntry(timer, "name", 1);
    if (!nameEntry || nameEntry->type != kTavDictionaryString || !ReadWhole(timer, "starttime", &start) ||
        !ReadWhole(timer, "timelength", &length) || !ReadWhole(timer, "flags", &flags)) {
        TavDebug::Printf("GameTime: a saved %s timer lacks a usable name, starttime, timelength or flags; skipped",
                         kGroupNames[kind]);
        return -1;
    }
    TavStringT name;
    TavDictionaryEntry::GetString(nameEntry, &name);
    return CreateEventTimer(kind, length, start, name.CStr(), static_cast<int32_t>(flags));
}

int32_t FindEventTimer(int32_t kind, const char* name)
{
    // Null counts as the empty name, just as the EventTimer constructor stores it.
    const char* wanted = name ? name : "";
    for (const std::unique_ptr<EventTimer>& timer : g_timers)
        if (timer->GetKind() == kind && strcmp(timer->name.CStr(), wanted) == 0)
            return timer->id;
    return -1;
}

bool HasEventTimer(int32_t kind, const char* name)
{
    return FindEventTimer(kind, name) != -1;
}

// An unknown id also gives 0, the same as a timer that runs out this second; GetEventTimer tells
// the two apart.
int64_t GetTimeRemaining(int32_t id)
{
    const int32_t index = IndexOf(id);
    if (index < 0)
        return 0;
    return Remaining(*g_timers[static_cast<size_t>(index)], GetCurrentTime());
}

// The list keeps ownership: the pointer is good until the timer is removed, which an Update can
// do.
EventTimer* GetEventTimer(int32_t id)
{
    const int32_t index = IndexOf(id);
    return index < 0 ? nullptr : g_timers[static_cast<size_t>(index)].get();
}

void DestroyEventTimer(int32_t id)
{
    const int32_t index = IndexOf(id);
    if (index >= 0)
        RemoveAt(static_cast<size_t>(index));
}

// Runs the action at once, with no overrun, whatever time was left.
void ExpireEventTimer(int32_t id, const PlayerSource& player, const PlayerRoutines& routines)
{
    int32_t index = IndexOf(id);
    if (index < 0)
        return;
    EventTimer* timer = g_timers[static_cast<size_t>(index)].get();
    timer->timelength = 0;
    // Read before the action, which may destroy the timer and leave the pointer dangling.
    const int32_t kind = timer->GetKind();
    timer->OnExpired(0, player, routines);
    // Stays in the list with length 0, so its remaining time goes on falling below zero.
    if (kind == kTimerGeneratedResource)
        return;
    // The action may have changed the list: find the timer again.
    index = IndexOf(id);
    if (index >= 0)
        RemoveAt(static_cast<size_t>(index));
}

// Appends to out, soonest first; the pointers are still owned by the list.
void GetSortedEventTimers(std::vector<EventTimer*>& out)
{
    if (g_timers.empty())
        return;
    // Only what is added from here on gets sorted; entries the caller already had keep their
    // places.
    const size_t first = out.size();
    for (const std::unique_ptr<EventTimer>& timer : g_timers)
        out.push_back(timer.get());
    // One reading of the clock for the whole sort, so the order cannot shift between comparisons.
    // Timers with equal time left stay in order of creation.
    const int64_t now = GetCurrentTime();
    std::stable_sort(
        out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
        [now](const EventTimer* a, const EventTimer* b) { return Remaining(*a, now) < Remaining(*b, now); });
}

// The result is negative when a timer has run out but is still listed. With no timers out is not
// written.
bool GetSoonestTimeRemaining(int64_t* out)
{
    if (g_timers.empty())
        return false;
    const int64_t now = GetCurrentTime();
    int64_t soonest = Remaining(*g_timers.front(), now);
    for (const std::unique_ptr<EventTimer>& timer : g_timers)
        soonest = std::min(soonest, Remaining(*timer, now));
    if (out)
        *out = soonest;
    return true;
}

// 93784 seconds give 1 day, 2 hours, 3 minutes and 4 seconds. Negative durations count as 0, and
// null outputs are skipped.
void SplitDuration(int64_t seconds, int32_t* outDays, int32_t* outHours, int32_t* outMinutes, int32_t* outSeconds)
{
    const int64_t s = seconds < 0 ? 0 : seconds;
    if (outDays)
        *outDays = static_cast<int32_t>(s / 86400);
    if (outHours)
        *outHours = static_cast<int32_t>((s % 86400) / 3600);
    if (outMinutes)
        *outMinutes = static_cast<int32_t>((s % 3600) / 60);
    if (outSeconds)
        *outSeconds = static_cast<int32_t>(s % 60);
}

// Walks the list by position, since an action can add or remove timers in the middle of the walk.
// Several timers may fire in one call.
void Update(const PlayerSource& player, const PlayerRoutines& routines)
{
    size_t position = 0;
    while (position < g_timers.size()) {
        EventTimer* timer = g_timers[position].get();
        const int64_t now = GetCurrentTime();
        // The count begins at the first Update that sees the timer, not at its creation.
        if (timer->starttime == 0)
            timer->starttime = now;
        const int64_t remaining = Remaining(*timer, now);
        if (remaining >= 1) {
            ++position;
            continue;
        }
        // Kind and id are copied first, because the action may destroy the timer that the pointer
        // refers to.
        const int32_t kind = timer->GetKind();
        const int32_t id = timer->id;
        timer->OnExpired(remaining, player, routines);
        if (kind == kTimerGeneratedResource) {
            // The action may have removed timers before this one: carry on
            // after wherever this timer now stands (or from the same place
            // when it is gone).
            const int32_t index = IndexOf(id);
            // If this timer stood at 3 and its action removed the one at 0, it now stands at 2 and
            // the walk goes on at 3. Starting over from 0 would fire it again without end, as it
            // stays in the list after running out.
            position = index >= 0 ? static_cast<size_t>(index) + 1 : position;
            continue;
        }
        // Restart from the first timer: the action may have created or
        // destroyed others.
        const int32_t index = IndexOf(id);
        if (index >= 0)
            RemoveAt(static_cast<size_t>(index));
        // Timers passed earlier are simply measured again. This ends only if actions do not keep
        // creating timers that have already run out.
        position = 0;
    }
}

void SaveTimers(TavDictionaryEntry* document)
{
    if (!document || !document->dictionary)
        return;
    TavDictionary* dictionary = document->dictionary;
    TavDictionaryEntry* timers = dictionary->AddObject(document, "timers");
    TavDictionaryEntry* arrays[kTimerKindCount];
    // Each kind gets its array even when it has no timers, so the saved groups are always all
    // present.
    for (int32_t kind = 0; kind < kTimerKindCount; ++kind)
        arrays[kind] = dictionary->AddArray(timers, kGroupNames[kind]);
    for (int32_t kind = 0; kind < kTimerKindCount; ++kind)
        for (const std::unique_ptr<EventTimer>& timer : g_timers)
            if (timer->GetKind() == kind)
                EventTimer::SaveState(arrays[kind], timer->id);
}

void LoadTimers(const TavDictionaryEntry* document)
{
    // Done before the document is looked at, so one without timers leaves an empty list and not
    // the previous timers.
    Deinitialise();
    const TavDictionaryEntry* timers = TavDictionaryEntry::GetEntry(document, "timers", 1);
    if (!timers || timers->type != kTavDictionaryObject)
        return;
    for (const int32_t kind : kLoadOrder) {
        const TavDictionaryEntry* array = TavDictionaryEntry::GetEntry(timers, kGroupNames[kind], 1);
        if (!array || array->type != kTavDictionaryArray)
            continue;
        for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(array, 0); element;
             element = TavDictionaryEntry::GetNext(element))
            CreateEventTimerFromJson(element, kind);
    }
}

// No OnExpired runs. Timers go one at a time from the back, and the list is asked afresh each
// round, so a destructor that looks at it finds it in order.
void Deinitialise()
{
    while (!g_timers.empty())
        RemoveAt(g_timers.size() - 1);
}

int32_t GetTimerCount()
{
    return static_cast<int32_t>(g_timers.size());
}

} // namespace GameTime
