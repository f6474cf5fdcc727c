#pragma once

// One act of the quest line: a named, ordered set of quest slots with a
// title and description, rewards for finishing it, the story texts shown when
// it ends, an optional pause before the next term and a link to the term
// before it. The quest manager builds and owns the terms; the quests in the
// slots belong to the manager too.

#include "QuestReward.h"
#include "TavString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Quest;

class QuestTerm {
public:
    // slotCount below 0 is taken as 0.
    QuestTerm(const TavStringT& name, int32_t slotCount, const TavStringT& title, const TavStringT& description);
    QuestTerm(const QuestTerm&) = delete;
    QuestTerm& operator=(const QuestTerm&) = delete;

    // Stores the quest in the 1-based slot; false (nothing stored) outside
    // 1..slot count.
    bool SetQuest(Quest* quest, int32_t order);
    // Slots whose quest is in none of the manager's three lists.
    int32_t CountPendingQuests() const;
    bool AnyQuestForced() const;
    // Pays the rewards into that profile.
    void GiveRewards(const ProfileSource& profile) const;

    const TavStringT& GetName() const { return m_name; }
    int32_t GetSlotCount() const { return static_cast<int32_t>(m_slots.size()); }
    // Slot i (0-based); null when empty.
    Quest* GetQuestInSlot(int32_t index) const { return m_slots[static_cast<size_t>(index)]; }
    const std::vector<Quest*>& GetSlots() const { return m_slots; }
    QuestTerm* GetPreviousTerm() const { return m_previous; }
    void SetPreviousTerm(QuestTerm* term) { m_previous = term; }

    TavStringT title{""};
    TavStringT description{""};
    std::vector<QuestReward> rewards;
    TavStringT character{""};
    TavStringT storyMovie{""};
    TavStringT storyPicture{""};
    TavStringT storyPopupText[3] = {TavStringT(""), TavStringT(""), TavStringT("")};
    TavStringT storyPopupCharacter[3] = {TavStringT(""), TavStringT(""), TavStringT("")};
    float pauseTime = 0.0f; // seconds; 0: no pause before the next term
    TavStringT pauseMessage{""};
    TavStringT pauseCharacter{""};
    bool autostartNextTerm = false;
    bool showNewQuestNotifications = false;
    TavStringT socialNetworkPostTypeId{""};
    float elapsedTime = 0.0f; // seconds the term has been current and running

private:
    TavStringT m_name;
    std::vector<Quest*> m_slots;
    QuestTerm* m_previous = nullptr;
};
