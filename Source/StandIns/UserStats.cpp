/*
 * Records calls and keeps one real piece of state, the currency statistics, which callers read and
 * change through a reference. The session question is answered from the shared Answers.
 */
#include "UserStats.h"

#include "StandInRecord.h"

void UserStats::ResetSessionCounter()
{
    standins::Record("UserStats::ResetSessionCounter");
}

void UserStats::Update([[maybe_unused]] float dt)
{
    standins::RecordF("UserStats::Update", "%g", static_cast<double>(dt));
}

// Only the id and the count are logged; the values are not read.
void UserStats::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("UserStats::OnGameEvent", "%d,%d", id, count);
}

void UserStats::Save(TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("UserStats::Save");
}

void UserStats::Load(const TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("UserStats::Load");
}

UserStats::CurrencyStatistics& UserStats::GetCurrencyStatistics()
{
    // Built on the first call and never replaced, so references stay valid; Reset assigns fresh
    // values into this same object.
    static CurrencyStatistics statistics;
    return statistics;
}

void UserStats::Reset()
{
    standins::Record("UserStats::Reset");
    GetCurrencyStatistics() = CurrencyStatistics{};
}

void UserStats::SetCurrencyWon(int32_t softWon, int32_t hardWon)
{
    // Only logs, leaving the statistics alone. The format has a space after the comma, so an exact
    // match needs "UserStats::SetCurrencyWon(5, 2)".
    standins::RecordF("UserStats::SetCurrencyWon", "%d, %d", softWon, hardWon);
}

bool UserStats::HasSessionRecord()
{
    return standins::GetAnswers().hasSessionRecord;
}

void UserStats::SetLastSessionTime(int64_t seconds)
{
    standins::RecordF("UserStats::SetLastSessionTime", "%lld", static_cast<long long>(seconds));
}

void UserStats::AddSessionCount(int32_t count)
{
    standins::RecordF("UserStats::AddSessionCount", "%d", count);
}

