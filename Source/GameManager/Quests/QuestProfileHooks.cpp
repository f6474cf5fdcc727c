/*
 * Passes the profile record's requests about the quest line on to the static quest manager and to
 * the terms, keeping no state of its own. The term methods read straight through the pointer they
 * get, so a lookup result must be checked for null before it is handed back here.
 */
#include "Quests/QuestProfileHooks.h"

#include "Quests/Quest.h"
#include "Quests/QuestManager.h"
#include "Quests/QuestTerm.h"

#include "SubScreenQuests.h"

namespace QuestLine {

bool ProfileLine::SaveQuestLists(TavDictionaryEntry* lists)
{
    return QuestManager::SaveQuestLists(lists);
}

void ProfileLine::LoadQuestLists(const TavDictionaryEntry* lists, bool)
{
    QuestManager::LoadQuestLists(lists);
}

void ProfileLine::ResetAllQuestComponents()
{
    QuestManager::ResetAllQuestComponents();
}

QuestTerm* ProfileLine::FindTerm(const char* name)
{
    return QuestManager::FindTerm(name);
}

QuestTerm* ProfileLine::GetFirstTerm()
{
    return QuestManager::GetFirstTerm();
}

const char* ProfileLine::TermName(const QuestTerm* term)
{
    return term->GetName().CStr();
}

float ProfileLine::TermElapsed(const QuestTerm* term)
{
    return term->elapsedTime;
}

void ProfileLine::SetTermElapsed(QuestTerm* term, float seconds)
{
    term->elapsedTime = seconds;
}

float ProfileLine::TermPauseTime(const QuestTerm* term)
{
    return term->pauseTime;
}

bool ProfileLine::IsTermResolved(const QuestTerm* term)
{
    // Empty slots don't count against the term; a quest that is complete but not yet paid out
    // does.
    for (const Quest* quest : term->GetSlots())
        if (quest && !QuestManager::IsQuestResolved(quest))
            return false;
    return true;
}

void ProfileLine::FinishAndAdvanceTerm()
{
    // Finishing comes first because it works on the current term, which advancing replaces.
    // QuestScreenAutoPlay::Update later clears the hold.
    QuestManager::FinishCurrentTerm();
    QuestManager::AdvanceToNextTerm();
    QuestManager::SetHold(true);
    SubScreenQuests::ShowNotification();
}

void ProfileLine::SetRemainingPauseTime(float seconds)
{
    QuestManager::SetRemainingPauseTime(seconds);
}

} // namespace QuestLine
