/*
 * Holds the quest line as two lists that callers fill through the references from Terms and
 * ResolvedQuests, plus a pause time and a hold flag. Lookups read those lists directly, while
 * lifecycle, save and progress calls only record themselves and leave the lists as they were. The
 * lists hold raw pointers, so whoever fills them keeps the terms and quests alive while they are
 * listed.
 */
#include "QuestManager.h"

#include "StandInRecord.h"

namespace {
std::vector<QuestTerm*> g_terms;
std::vector<const Quest*> g_resolved;
float g_remainingPause = 0.0f;
bool g_hold = false;
} // namespace

std::vector<QuestTerm*>& QuestManager::Terms()
{
    return g_terms;
}

std::vector<const Quest*>& QuestManager::ResolvedQuests()
{
    return g_resolved;
}

void QuestManager::SaveQuestLists([[maybe_unused]] TavDictionaryEntry* questProgress)
{
    standins::Record("QuestManager::SaveQuestLists");
}

void QuestManager::LoadQuestLists([[maybe_unused]] const TavDictionaryEntry* questProgress, bool defaults)
{
    standins::RecordF("QuestManager::LoadQuestLists", "%d", defaults ? 1 : 0);
}

QuestTerm* QuestManager::FindTerm(const char* name)
{
    // Null entries are skipped and a null name matches nothing. Names are compared as text, and
    // the first of two equal names wins.
    for (QuestTerm* term : g_terms)
        if (term && name && term->name == name)
            return term;
    return nullptr;
}

QuestTerm* QuestManager::GetFirstTerm()
{
    return g_terms.empty() ? nullptr : g_terms.front();
}

void QuestManager::ResetAllQuestComponents()
{
    standins::Record("QuestManager::ResetAllQuestComponents");
}

bool QuestManager::IsQuestResolved(const Quest* quest)
{
    // Quests match by address, not by name, so two Quest objects with the same name count as
    // different.
    for (const Quest* resolved : g_resolved)
        if (resolved == quest)
            return true;
    return false;
}

void QuestManager::FinishCurrentTerm()
{
    standins::Record("QuestManager::FinishCurrentTerm");
}

void QuestManager::AdvanceToNextTerm()
{
    standins::Record("QuestManager::AdvanceToNextTerm");
}

void QuestManager::SetRemainingPauseTime(float seconds)
{
    standins::RecordF("QuestManager::SetRemainingPauseTime", "%g", static_cast<double>(seconds));
    // The time is kept as given and does not run down here: Update records dt without subtracting
    // it.
    g_remainingPause = seconds;
}

float QuestManager::GetRemainingPauseTime()
{
    return g_remainingPause;
}

void QuestManager::SetNotificationHold(bool hold)
{
    g_hold = hold;
}

bool QuestManager::GetNotificationHold()
{
    return g_hold;
}

void QuestManager::ResetStandIn()
{
    // Clearing drops the pointers only; the terms and quests themselves are not deleted.
    g_terms.clear();
    g_resolved.clear();
    g_remainingPause = 0.0f;
    g_hold = false;
}

void QuestManager::Initialise()
{
    standins::Record("QuestManager::Initialise");
}

void QuestManager::LoadGlobalData()
{
    standins::Record("QuestManager::LoadGlobalData");
}

void QuestManager::Deinitialise()
{
    standins::Record("QuestManager::Deinitialise");
}

void QuestManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("QuestManager::Update", "%g", static_cast<double>(dt));
}

void QuestManager::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    // Only the id and count are recorded; values is not read.
    standins::RecordF("QuestManager::OnGameEvent", "%d,%d", id, count);
}
