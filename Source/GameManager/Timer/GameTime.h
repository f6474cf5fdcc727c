#pragma once

// The game clock and the event timers.
//
// The game clock is wall-clock seconds since 1970-01-01 UTC, kept in 64 bits
// so that nothing wraps in 2038. An event timer is a named countdown on that
// clock: it stores the second it started and its length, so its remaining
// time is known after any absence (the timers are saved in the profile).
// Six kinds of timer exist; each kind's OnExpired is the action taken when the
// timer runs out. One timer list serves the whole program; everything runs on
// the main thread (the profile load and Deinitialise may run on a state
// worker while the main thread only shows the loading screen).

#include "TavString.h"

#include <cstdint>
#include <vector>

class PlayerRoutines;
class PlayerSource;
struct TavDictionaryEntry;

enum EventTimerKind : int32_t {
    kTimerTrading = 0,
    kTimerRepair = 1,
    kTimerGeneratedResource = 2,
    kTimerAnimalBehaviour = 3,
    kTimerSleep = 4,
    kTimerInvestigatoryAchievement = 5,
    kTimerKindCount = 6,
};

// One timer; made only by GameTime::CreateEventTimer and owned by the list.
class EventTimer {
public:
    EventTimer(const char* name, int64_t starttime, int64_t timelength, int32_t flags);
    virtual ~EventTimer();
    EventTimer(const EventTimer&) = delete;
    EventTimer& operator=(const EventTimer&) = delete;

    // The kind (EventTimerKind); -1 for the base class.
    virtual int32_t GetKind() const { return -1; }
    // The kind's action; remaining is zero or less (how far the timer is
    // overdue); player: the Tumbo a trading timer's item is applied to;
    // routines: its director, which the sleep timer's end wakes.
    virtual void OnExpired([[maybe_unused]] int64_t remaining, [[maybe_unused]] const PlayerSource& player,
                           [[maybe_unused]] const PlayerRoutines& routines)
    {
    }

    // Appends this timer's object ("starttime", "timelength", "flags", "name")
    // to the array; nothing for a null array or an id naming no timer.
    static void SaveState(TavDictionaryEntry* array, int32_t id);

    TavStringT name;
    int64_t starttime = 0; // game-clock second it started; 0: not started yet
    int64_t timelength = 0;
    int32_t id = -1;   // handle for this run; never reused, never saved
    int32_t flags = 0; // stored and saved only
};

class TradingTimer final : public EventTimer {
public:
    using EventTimer::EventTimer;
    int32_t GetKind() const override { return kTimerTrading; }
    void OnExpired(int64_t remaining, const PlayerSource& player, const PlayerRoutines& routines) override;
};

class RepairTimer final : public EventTimer {
public:
    using EventTimer::EventTimer;
    int32_t GetKind() const override { return kTimerRepair; }
    void OnExpired(int64_t remaining, const PlayerSource& player, const PlayerRoutines& routines) override;
};

// Kind 2 stays in the list after running out; its generator destroys it.
// OnExpired lives with the resource generators.
class GeneratedResourceTimer final : public EventTimer {
public:
    using EventTimer::EventTimer;
    int32_t GetKind() const override { return kTimerGeneratedResource; }
    void OnExpired(int64_t remaining, const PlayerSource& player, const PlayerRoutines& routines) override;
};

// Read by the animal AI; running out does nothing more.
class AnimalBehaviourTimer final : public EventTimer {
public:
    using EventTimer::EventTimer;
    int32_t GetKind() const override { return kTimerAnimalBehaviour; }
    void OnExpired(int64_t, const PlayerSource&, const PlayerRoutines&) override {}
};

class SleepTimer final : public EventTimer {
public:
    using EventTimer::EventTimer;
    int32_t GetKind() const override { return kTimerSleep; }
    void OnExpired(int64_t remaining, const PlayerSource& player, const PlayerRoutines& routines) override;
};

class InvestigatoryAchievementTimer final : public EventTimer {
public:
    using EventTimer::EventTimer;
    int32_t GetKind() const override { return kTimerInvestigatoryAchievement; }
    void OnExpired(int64_t remaining, const PlayerSource& player, const PlayerRoutines& routines) override;
};

namespace GameTime {

// The clock source: seconds since 1970-01-01 UTC. Null restores the device
// clock. Tests install a fake.
using Clock = int64_t (*)();
// optional: the device clock is the real one; a test sets its own
void SetClock(Clock clock);

int64_t GetCurrentTime();
// Writes the game clock; answers true.
bool GetTimerTime(int64_t* out);

// The id of the timer of that kind and name: an existing one is returned
// unchanged, else a new one is appended. kind is 0-5 (asserted).
int32_t CreateEventTimer(int32_t kind, int64_t timelength, int64_t starttime, const char* name, int32_t flags);
// CreateEventTimer started now.
int32_t StartEventTimer(int32_t kind, int64_t timelength, const char* name, int32_t flags);
// Reads one saved timer object; -1 (with a log) for an element that is not
// an object or lacks one of its four keys with a usable type.
int32_t CreateEventTimerFromJson(const TavDictionaryEntry* timer, int32_t kind);

// The id of the first timer of that kind and exactly that name, or -1.
int32_t FindEventTimer(int32_t kind, const char* name);
bool HasEventTimer(int32_t kind, const char* name);
// Remaining seconds (negative once overdue); 0 for an id naming no timer.
int64_t GetTimeRemaining(int32_t id);
// The timer, or null (valid until it is destroyed).
EventTimer* GetEventTimer(int32_t id);
void DestroyEventTimer(int32_t id);
// Finishes the timer at once: length 0, OnExpired(0), then removed unless it
// is a generator timer (which the next pass finds run out). player and
// routines: the Tumbo and its director the timer's action acts on.
void ExpireEventTimer(int32_t id, const PlayerSource& player, const PlayerRoutines& routines);
// Appends every timer, soonest end first; an empty list leaves out as it was.
void GetSortedEventTimers(std::vector<EventTimer*>& out);
// The soonest remaining time of all timers; false (out untouched) when there
// are none. Allocates nothing.
bool GetSoonestTimeRemaining(int64_t* out);
// A negative length counts as 0.
void SplitDuration(int64_t seconds, int32_t* outDays, int32_t* outHours, int32_t* outMinutes, int32_t* outSeconds);

// The expiry pass, once per frame; the actions act on player's Tumbo and on
// routines, its director.
void Update(const PlayerSource& player, const PlayerRoutines& routines);

// Writes "timers" with its six arrays into the profile's top-level object.
void SaveTimers(TavDictionaryEntry* document);
// Replaces the list with the saved timers (none without "timers").
void LoadTimers(const TavDictionaryEntry* document);
// Destroys every timer, last first.
void Deinitialise();

// The number of timers in the list.
int32_t GetTimerCount();

} // namespace GameTime
