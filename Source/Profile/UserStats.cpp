/*
 * Keeps the play statistics: it counts game events, adds up frame time and currency, and writes
 * and reads the result as the profile's "stats" object. The static entry points find the current
 * profile's record on each call and forward to it, so they do nothing while there is no profile.
 * Events start and stop the stopwatches that AddFrameTime advances. LoadUserStats begins with
 * Reset, so a key the document lacks leaves the reset value. Moments in time are taken from
 * ProfileTime::Now with the record's clock, which Reset therefore has to carry over.
 */
#include "UserStats.h"

#include "ProfileClock.h"
#include "ProfileManager.h"
#include "UserProfile.h"

#include "GameEvents.h"
#include "Notifications.h"
#include "QuestProgress.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

#include <limits>

namespace {

// The numbers must agree with the ids the game posts. Each one listed has a case in
// ApplyGameEvent; other ids are ignored there.
enum : int32_t {
    kEventLevelUp = 7,
    kEventMoveSucceeded = 11,
    kEventMoveMissed = 13,
    kEventResourceReady = 30,
    kEventRepairStarted = 58,
    kEventQuestCompleted = 89,
    kEventTermFinished = 95,
    kEventCustomisationOpened = 99,
    kEventCustomisationClosed = 100,
    kEventMinigameStarted = 102,
    kEventMinigameAbandoned = 103,
    kEventMinigameEnded = 104,
    kEventPlaySessionStarted = 116,
    kEventPushPromptShown = 145,
};

// Gives null for an argument that was not sent. A dynamic_cast of null is null again, so callers
// need one test for both an absent argument and one of the wrong type. The index must not be
// negative.
const GameEventValue* Argument(GameEventValue* const* values, int32_t count, int32_t index)
{
    return values && index < count ? values[index] : nullptr;
}

// A 64-bit time stored in a 32-bit member: out of range it is clamped, with a
// log, rather than wrapped.
int32_t StoredSeconds(int64_t seconds, const char* key)
{
    // The limits are held in 64 bits so that the comparison happens before anything is narrowed:
    // 2147483648 is stored as 2147483647.
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
    if (seconds < kLow || seconds > kHigh) {
        TavDebug::Printf("UserStats: %s %lld does not fit its stored 32 bits; clamped", key,
                         static_cast<long long>(seconds));
        return static_cast<int32_t>(seconds < kLow ? kLow : kHigh);
    }
    return static_cast<int32_t>(seconds);
}

// counter + amount (amount >= 0), held at the 32-bit maximum: a long-lived
// profile's totals stop growing rather than wrap negative.
void CountUp(int32_t* counter, int32_t amount)
{
    // Added in 64 bits, since signed 32-bit overflow is undefined. For example 2147483600 + 100
    // gives 2147483700, which is over the limit and is held at 2147483647.
    const int64_t sum = static_cast<int64_t>(*counter) + amount;
    *counter = sum > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                         : static_cast<int32_t>(sum);
}

// Leaves out untouched and returns false when the key is absent or holds neither an integer nor a
// float, so the caller's value acts as the default. A float loses its fraction: 3.9 is read as 3.
bool ReadInt64(const TavDictionaryEntry* object, const char* key, int64_t* out)
{
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(object, key, 1);
    if (!entry)
        return false;
    if (entry->type == kTavDictionaryInt)
        *out = entry->intValue;
    else if (entry->type == kTavDictionaryFloat)
        *out = static_cast<int64_t>(entry->floatValue);
    else
        return false;
    return true;
}

// Goes through 64 bits because an unsigned count such as 3000000000 does not fit a signed 32-bit
// value.
void ReadUInt(const TavDictionaryEntry* object, const char* key, uint32_t* out)
{
    int64_t value = 0;
    if (ReadInt64(object, key, &value))
        *out = static_cast<uint32_t>(value);
}

// The current profile's record; null while none exists.
UserStats* CurrentStats()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? &profile->stats : nullptr;
}

} // namespace

void UserStats::OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (UserStats* stats = CurrentStats())
        stats->ApplyGameEvent(id, values, count);
}

void UserStats::Update(float dt)
{
    if (UserStats* stats = CurrentStats())
        stats->AddFrameTime(dt);
}

void UserStats::ResetSessionCounter()
{
    if (UserStats* stats = CurrentStats())
        stats->ResetSession();
}

void UserStats::ApplyGameEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    switch (id) {
    case kEventLevelUp:
        // AddFrameTime leaves this one alone; it grows by the elapsed time that arrives with
        // kEventMinigameEnded.
        timeSinceLastLevelup = 0.0f;
        break;
    case kEventMoveSucceeded:
        ++numSuccessfulMoves;
        break;
    case kEventMoveMissed:
        ++numMissedMoves;
        break;
    case kEventResourceReady:
        AddNewResourceTime(id, values, count);
        break;
    case kEventRepairStarted:
        // Raised before the question is asked, so the count passed on includes this repair.
        ++pushnRepairCount;
        if (m_notifications)
            m_notifications->AskPermissionAfterRepairs(pushnRepairCount);
        break;
    case kEventQuestCompleted:
        ++questsCompleted;
        break;
    case kEventTermFinished:
        ++termsCompleted;
        break;
    case kEventCustomisationOpened:
        // Starts again from zero at each opening. Closing only stops the stopwatch, so the length
        // of the last visit can be read until the next one.
        customisationTime = 0.0f;
        customisationRunning = true;
        break;
    case kEventCustomisationClosed:
        customisationRunning = false;
        break;
    case kEventMinigameStarted:
        minigameTime = 0.0f;
        minigameRunning = true;
        break;
    case kEventMinigameAbandoned:
        minigameRunning = false;
        break;
    case kEventMinigameEnded: {
        ++totalMinigamesCompleted;
        ++sessionMinigames;
        // The third argument carries the elapsed time. Without it, or with another type, the
        // minigame is still counted but adds no time.
        const auto* elapsed = dynamic_cast<const GameEventFloat*>(Argument(values, count, 2));
        if (elapsed)
            timeSinceLastLevelup += elapsed->value;
        break;
    }
    case kEventPlaySessionStarted:
        // The point GetSessionTime measures from; the session's minigame count restarts with it.
        sessionStart = ProfileTime::Now(m_clock);
        sessionMinigames = 0;
        break;
    case kEventPushPromptShown: {
        // Only a prompt whose first argument is true counts as displayed. The repair count goes
        // back to 0 either way, so counting towards the next prompt starts afresh.
        const auto* byGame = dynamic_cast<const GameEventBool*>(Argument(values, count, 0));
        if (byGame && byGame->value)
            ++pushnDisplayCount;
        pushnRepairCount = 0;
        break;
    }
    default:
        break;
    }
}

void UserStats::AddFrameTime(float dt)
{
    if (customisationRunning)
        customisationTime += dt;
    if (minigameRunning)
        minigameTime += dt;
    if (TutorialHooks::IsRunning(m_tutorials))
        ftueTime += dt;
    totalTimeInGame += dt;
    // A negative value means not running: -1 stays -1 however many frames pass, while 0 starts to
    // grow with the next frame. The quality-move time below follows the same rule.
    if (timeSinceLastMoveUnlock >= 0.0f)
        timeSinceLastMoveUnlock += dt;
    if (timeSinceLastQualityMove >= 0.0f)
        timeSinceLastQualityMove += dt;
}

void UserStats::AddNewResourceTime([[maybe_unused]] int32_t id, GameEventValue* const* values, int32_t count)
{
    // Both the name and the type are needed to identify a resource, so an event with fewer than
    // two arguments records nothing.
    if (count <= 1 || !values)
        return;
    const auto* name = dynamic_cast<const GameEventString*>(values[0]);
    const auto* type = dynamic_cast<const GameEventInt*>(values[1]);
    if (!name || !type)
        return;
    // The first ready time wins. A resource reported at second 1000 and again at 1060, then taken
    // at 1100, has waited 100 seconds, not 40.
    for (const ResourceTiming& timing : resourceTimings)
        if (timing.type == type->value && timing.name == name->value.CStr())
            return;
    resourceTimings.push_back({name->value.CStr(), type->value, ProfileTime::Now(m_clock)});
}

// Returns how long the resource waited and forgets it, so a second call for the same name and type
// gives 0 until it is reported ready again. A null name is looked up as an empty one.
int32_t UserStats::TakeResourceTime(const char* name, int32_t type)
{
    const char* text = name ? name : "";
    for (auto it = resourceTimings.begin(); it != resourceTimings.end(); ++it) {
        if (it->type != type || it->name != text)
            continue;
        // Worked out before the erase, which invalidates the iterator; returning straight after it
        // keeps the loop from advancing that iterator.
        const int64_t waited = ProfileTime::Now(m_clock) - it->readyTime;
        resourceTimings.erase(it);
        return static_cast<int32_t>(waited);
    }
    return 0;
}

int32_t UserStats::GetSessionTime() const
{
    return static_cast<int32_t>(ProfileTime::Now(m_clock) - sessionStart);
}

// The source kind picks the total: 0 and 2 count as won, 3 as earned, 4 as bought. Any other kind,
// such as 1, leaves the pointer null and changes nothing.
void UserStats::AddCurrencyReceived(bool gems, int32_t amount, int32_t sourceKind)
{
    int32_t* counter = nullptr;
    if (sourceKind == 0 || sourceKind == 2)
        counter = gems ? &hardCurrencyWon : &softCurrencyWon;
    else if (sourceKind == 3)
        counter = gems ? &hardCurrencyEarned : &softCurrencyEarned;
    else if (sourceKind == 4)
        counter = gems ? &hardCurrencyBought : &softCurrencyBought;
    if (!counter || amount < 0)
        return;
    CountUp(counter, amount);
    // One purchase per call, whatever the amount: 500 gems of kind 4 add 500 to hardCurrencyBought
    // and 1 to iapsMade.
    if (sourceKind == 4)
        CountUp(&iapsMade, 1);
}

void UserStats::AddCurrencySpent(bool gems, int32_t amount)
{
    // A negative amount is ignored, because CountUp guards only the upper limit and would lower
    // the total.
    if (amount >= 0)
        CountUp(gems ? &hardCurrencySpent : &softCurrencySpent, amount);
}

void UserStats::SetCurrencyWon(int32_t softWon, int32_t hardWon)
{
    softCurrencyWon = softWon;
    hardCurrencyWon = hardWon;
}

void UserStats::Reset()
{
    // Assigning a fresh UserStats below wipes every member, so whatever has to outlive a reset is
    // copied out here and put back afterwards. A new link or session fact needs the same two
    // steps.
    const int64_t lastSession = lastSessionTime;
    const int32_t sessions = sessionCount;
    ProfileClock* clock = m_clock;
    NotificationManager* notifications = m_notifications;
    TutorialHooks* tutorials = m_tutorials;
    *this = UserStats();
    m_clock = clock;
    m_notifications = notifications;
    m_tutorials = tutorials;
    // The session facts belong to the running program, not to the saved
    // statistics.
    lastSessionTime = lastSession;
    sessionCount = sessions;
    // Must come after the clock is restored, since the time is read through m_clock.
    cleanup = ProfileTime::Now(m_clock);
}

void UserStats::LoadUserStats(const TavDictionaryEntry* root, int32_t coins, int32_t gems)
{
    Reset();
    const TavDictionaryEntry* stats = TavDictionaryUtils::GetObject(root, "stats");
    // Without saved statistics the current balance is taken as won: 250 coins and 20 gems give
    // totals of 250 and 20, and the other values stay as Reset left them.
    if (!stats) {
        hardCurrencyWon = gems;
        softCurrencyWon = coins;
        return;
    }
    ReadUInt(stats, "quests_completed", &questsCompleted);
    ReadUInt(stats, "terms_completed", &termsCompleted);
    TavDictionaryUtils::GetFloat(stats, "ftue_time", &ftueTime);
    TavDictionaryUtils::GetFloat(stats, "total_time_in_game", &totalTimeInGame);
    TavDictionaryUtils::GetFloat(stats, "time_since_last_levelup", &timeSinceLastLevelup);
    // Pairs each key with its field. A new integer counter needs a row here and a line with the
    // same key in SaveUserStats, or it will not survive a save and load.
    const struct {
        const char* key;
        int32_t* field;
    } counters[] = {
        {"num_successful_moves", &numSuccessfulMoves}, {"total_minigames_completed", &totalMinigamesCompleted},
        {"num_missed_moves", &numMissedMoves},         {"hard_currency_won", &hardCurrencyWon},
        {"hard_currency_earned", &hardCurrencyEarned}, {"hard_currency_bought", &hardCurrencyBought},
        {"hard_currency_spent", &hardCurrencySpent},   {"soft_currency_won", &softCurrencyWon},
        {"soft_currency_earned", &softCurrencyEarned}, {"soft_currency_bought", &softCurrencyBought},
        {"soft_currency_spent", &softCurrencySpent},   {"iaps_made", &iapsMade},
        {"cohort_date", &cohortDate},
    };
    for (const auto& counter : counters)
        TavDictionaryUtils::GetInt(stats, counter.key, counter.field);
    // Replaces the current time set by Reset, so a "stats" object without the key reads as 0,
    // whereas a document with no "stats" at all keeps the current time.
    cleanup = 0;
    ReadInt64(stats, "cleanup", &cleanup);
    TavDictionaryUtils::GetFloat(stats, "time_since_last_quality_move", &timeSinceLastQualityMove);
    ReadInt64(stats, "time_when_last_session_closed", &timeWhenLastSessionClosed);
    TavDictionaryUtils::GetFloat(stats, "time_since_last_move_unlock", &timeSinceLastMoveUnlock);
    const TavDictionaryEntry* timings = TavDictionaryEntry::GetEntry(stats, "resource_timings", 1);
    if (timings && timings->type == kTavDictionaryArray) {
        for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(timings, 0); element;
             element = TavDictionaryEntry::GetNext(element)) {
            // Made anew for each element, so a key that is absent leaves the default and not the
            // value of the element before.
            ResourceTiming timing;
            TavStringT name;
            if (TavDictionaryUtils::GetString(element, "resource_name", &name))
                timing.name = name.CStr();
            TavDictionaryUtils::GetInt(element, "resource_type", &timing.type);
            ReadInt64(element, "resource_time", &timing.readyTime);
            resourceTimings.push_back(std::move(timing));
        }
    }
    TavDictionaryUtils::GetInt(stats, "pushn_repair_count", &pushnRepairCount);
    TavDictionaryUtils::GetInt(stats, "pushn_display_count", &pushnDisplayCount);
}

void UserStats::SaveUserStats(TavDictionaryEntry* root) const
{
    // New entries have to be made by the document the root belongs to, so a root without one
    // cannot be written to.
    if (!root || !root->dictionary)
        return;
    TavDictionary* document = root->dictionary;
    TavDictionaryEntry* stats = document->AddObject(root, "stats");
    document->AddUInt(stats, "quests_completed", questsCompleted);
    document->AddUInt(stats, "terms_completed", termsCompleted);
    document->AddFloat(stats, "ftue_time", ftueTime);
    document->AddFloat(stats, "total_time_in_game", totalTimeInGame);
    document->AddFloat(stats, "time_since_last_move_unlock", timeSinceLastMoveUnlock);
    document->AddFloat(stats, "time_since_last_levelup", timeSinceLastLevelup);
    document->AddInt(stats, "hard_currency_won", hardCurrencyWon);
    document->AddInt(stats, "hard_currency_earned", hardCurrencyEarned);
    document->AddInt(stats, "hard_currency_bought", hardCurrencyBought);
    document->AddInt(stats, "hard_currency_spent", hardCurrencySpent);
    document->AddInt(stats, "soft_currency_won", softCurrencyWon);
    document->AddInt(stats, "soft_currency_earned", softCurrencyEarned);
    document->AddInt(stats, "soft_currency_bought", softCurrencyBought);
    document->AddInt(stats, "soft_currency_spent", softCurrencySpent);
    document->AddInt(stats, "iaps_made", iapsMade);
    document->AddInt(stats, "cohort_date", cohortDate);
    document->AddFloat(stats, "time_since_last_quality_move", timeSinceLastQualityMove);
    // Writes the moment of this save, not the member of that name, which goes on holding what was
    // loaded. The last save before the program ends therefore stands for the time the session
    // closed.
    document->AddInt(stats, "time_when_last_session_closed",
                     StoredSeconds(ProfileTime::Now(m_clock), "time_when_last_session_closed"));
    document->AddInt(stats, "num_successful_moves", numSuccessfulMoves);
    document->AddInt(stats, "num_missed_moves", numMissedMoves);
    // Written in 64 bits, unlike the session and resource times, so it needs no clamping.
    document->AddInt64(stats, "cleanup", cleanup);
    TavDictionaryEntry* timings = document->AddArray(stats, "resource_timings");
    for (const ResourceTiming& timing : resourceTimings) {
        // Elements of an array have no key, hence the null name.
        TavDictionaryEntry* object = document->AddObject(timings, nullptr);
        document->AddStringUtf8(object, "resource_name", timing.name.c_str());
        document->AddInt(object, "resource_type", timing.type);
        document->AddInt(object, "resource_time", StoredSeconds(timing.readyTime, "resource_time"));
    }
    document->AddInt(stats, "pushn_repair_count", pushnRepairCount);
    document->AddInt(stats, "pushn_display_count", pushnDisplayCount);
    document->AddInt(stats, "total_minigames_completed", totalMinigamesCompleted);
}
