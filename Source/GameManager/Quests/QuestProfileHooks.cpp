#include "Quests/QuestProfileHooks.h"

#include "Quests/Quest.h"
#include "Quests/QuestManager.h"
#include "Quests/QuestTerm.h"

#include "QuestProgress.h"
#include "SubScreenQuests.h"

QuestLineHooks QuestLine::ProfileHooks()
{
    QuestLineHooks hooks;
    hooks.saveQuestLists = QuestManager::SaveQuestLists;
    hooks.loadQuestLists = [](const TavDictionaryEntry* lists, bool) { QuestManager::LoadQuestLists(lists); };
    hooks.resetAllQuestComponents = QuestManager::ResetAllQuestComponents;
    hooks.findTerm = QuestManager::FindTerm;
    hooks.getFirstTerm = QuestManager::GetFirstTerm;
    hooks.termName = [](const QuestTerm* term) { return term->GetName().CStr(); };
    hooks.termElapsed = [](const QuestTerm* term) { return term->elapsedTime; };
    hooks.setTermElapsed = [](QuestTerm* term, float seconds) { term->elapsedTime = seconds; };
    hooks.termPauseTime = [](const QuestTerm* term) { return term->pauseTime; };
    hooks.isTermResolved = [](const QuestTerm* term) {
        for (const Quest* quest : term->GetSlots())
            if (quest && !QuestManager::IsQuestResolved(quest))
                return false;
        return true;
    };
    hooks.finishAndAdvanceTerm = [] {
        QuestManager::FinishCurrentTerm();
        QuestManager::AdvanceToNextTerm();
        QuestManager::SetHold(true);
        SubScreenQuests::ShowNotification();
    };
    hooks.setRemainingPauseTime = QuestManager::SetRemainingPauseTime;
    return hooks;
}
