/*
 * Runs once per frame as a small state machine over the quest manager: it releases the hold,
 * resolves completed quests one update late, then ends the term once.
 */
#include "Quests/QuestScreenAutoPlay.h"

#include "Quests/Quest.h"
#include "Quests/QuestManager.h"
#include "Quests/QuestTerm.h"

#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameEvents.h"

#include <vector>

namespace QuestScreenAutoPlay {

namespace {
// The completed quests seen last frame: collected this frame.
std::vector<Quest*> g_seenComplete;
// The term whose end was pushed (once per term).
const QuestTerm* g_termEnded = nullptr;
} // namespace

void Reset()
{
    g_seenComplete.clear();
    g_termEnded = nullptr;
}

void Update()
{
    if (!QuestManager::Exists())
        return;
    QuestTerm* term = QuestManager::GetCurrentTerm();
    if (QuestManager::GetHold() && term) {
        QuestManager::SetHold(false);
        GameEvents::Broadcast(kQuestMenuOpening, nullptr, 0);
    }
    // Last frame's snapshot is resolved before the new one is taken, so a fresh completion stays
    // in the complete list for a frame.
    for (Quest* quest : g_seenComplete)
        QuestManager::ResolveQuest(quest);
    g_seenComplete = QuestManager::CompleteList();
    if (!term || term == g_termEnded || QuestManager::IsPauseRunning())
        return;
    // A term with no slots never ends here.
    bool allResolved = term->GetSlotCount() > 0;
    for (const Quest* quest : term->GetSlots())
        allResolved = allResolved && (!quest || QuestManager::IsQuestResolved(quest));
    if (!allResolved)
        return;
    // Remembered so that later frames don't queue the event again while this term stays current.
    g_termEnded = term;
    FlowManager::QueueEvent(FlowEvents::CreateTermEvent());
}

} // namespace QuestScreenAutoPlay
