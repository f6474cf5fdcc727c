/*
 * Keeps a term's fixed row of quest slots and answers questions about them by asking the quest
 * manager, which holds the quests' list state.
 */
#include "Quests/QuestTerm.h"

#include "Quests/Quest.h"
#include "Quests/QuestManager.h"

QuestTerm::QuestTerm(const TavStringT& name, int32_t slotCount, const TavStringT& titleText,
                     const TavStringT& descriptionText)
    : title(titleText), description(descriptionText), m_name(name),
      m_slots(static_cast<size_t>(slotCount > 0 ? slotCount : 0), nullptr)
{
}

bool QuestTerm::SetQuest(Quest* quest, int32_t order)
{
    if (order < 1 || order > GetSlotCount())
        return false;
    // Orders count from 1: with three slots, order 3 lands at index 2 and order 4 was refused
    // above. An occupied slot is overwritten.
    m_slots[static_cast<size_t>(order - 1)] = quest;
    return true;
}

int32_t QuestTerm::CountPendingQuests() const
{
    int32_t pending = 0;
    for (const Quest* quest : m_slots)
        if (quest && !QuestManager::IsQuestCompleteOrResolved(quest) && !QuestManager::IsQuestActive(quest))
            ++pending;
    return pending;
}

bool QuestTerm::AnyQuestForced() const
{
    for (const Quest* quest : m_slots)
        if (quest && quest->IsForceComplete())
            return true;
    return false;
}

void QuestTerm::GiveRewards(const ProfileSource& profile) const
{
    // Nothing records the payment, so each call pays again.
    for (const QuestReward& reward : rewards)
        QuestReward::Give(reward, profile);
}
