#pragma once

// "training": what the player does with the training items and minigames:
// sessions started and finished, successful and critical moves (in a row or
// not), misses, failures, interruptions, boredom, knock-downs, deflect
// attempts, skill points, named moves performed or unlocked, and the
// mastery of every item of a training type. Nothing of it is saved: the
// counters start again whenever the quests are rebuilt.

#include "Quests/Component/QuestComponent.h"

namespace GameRecordHooks {
class Game;
} // namespace GameRecordHooks

// Training types: 0 punch bag, 1 trampoline, 2 dummy, 3 deflect, 4 Kumbara
// session; -1 none.
struct QuestComponentTrainingData : QuestComponentData {
    bool hasSkillType = false;
    TavStringT skillType{""};
    TavStringT itemId{""}; // a spec name or a shop item id
    bool requireBoredom = false;
    bool requireInterrupt = false;
    bool requireFail = false;
    bool requireAnySkill = false;
    bool requireParticipate = false;
    bool requireFinish = false;
    // -1: not required.
    int32_t requiredSkillPoints = -1;
    int32_t requiredSuccess = -1;
    int32_t requiredConsecutiveSuccess = -1;
    int32_t requiredCriticalSuccess = -1;
    int32_t requiredConsecutiveCriticalSuccess = -1;
    TavStringT requiredMove{""};
    int32_t requiredMoveByIndex = -1; // 1-based among the item's unlocks
    int32_t requiredSkillLevel = -1;  // only shows progress
    TavStringT requiredMoveUnlocked{""};
    int32_t requiredMoveUnlockedByIndex = -1;
    int32_t requiredMisses = -1;
    int32_t requiredConsecutiveMisses = -1;
    int32_t requiredKnockedOuts = -1;
    int32_t requiredAttempts = -1;
    bool requireMasterAllItems = false;
    int32_t trainingType = -1;
};

class QuestComponentTraining : public QuestComponent {
public:
    // The game events the component hears.
    enum : int32_t {
        kSkillPoints = 3,
        kSessionStarted = 10,
        kSuccess = 11,
        kCriticalSuccess = 12,
        kSessionFailed = 13,
        kInterrupted = 14,
        kBored = 15,
        kDeflectEnded = 16,
        kTrainingCompleted = 17,
        kAttempt = 18,
        kMovePerformed = 19,
        kMoveMissed = 47,
        kKnockedDown = 48,
        kUnlocked = 123,
    };

    // The factory's maker: null, with a log, for a record whose "item_id"
    // names no training item (the quest holding it is refused). The object
    // specs are those of profile's game.
    static QuestComponent* Create(const TavDictionaryEntry* json, const ProfileSource& profile);
    // The training type of a spec name or shop item id among the game's
    // object specs; -1 when it names no training item (or there is no game).
    static int32_t GetSkillTypeOfItem(GameRecordHooks::Game* game, const char* name);

    // game: whose object specs name the items (not owned; it outlives the
    // component; null: none known).
    QuestComponentTraining(const TavDictionaryEntry* json, GameRecordHooks::Game* game);

    const QuestComponentData* GetData() const override { return &m_data; }
    const QuestComponentTrainingData& GetTrainingData() const { return m_data; }
    bool LoadState(const TavDictionaryEntry*) override { return true; }
    bool SaveState(TavDictionaryEntry*) override { return true; }
    const char* GetRequirementType() const override { return "training"; }
    bool HasProgressDisplay() const override;
    TavStringT GetRequiredItemId() const override;
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    bool IsComplete() const override;
    void SetEnabled(bool enabled) override;
    void Activate(bool active) override;
    float GetTargetValue() const override;
    float GetCurrentValue() const override;

    // The n-th (from 1) of the item's training unlocks by session level;
    // empty when it has fewer.
    TavStringT GetMoveNameByIndex(int32_t index) const;
    void CountMasteredItems();
    void CountMasteredItemsOfGroup(const char* group);

    // Whether the item id named a training item (false: a data error).
    bool IsItemValid() const { return m_itemValid; }
    int32_t GetCurrentSkill() const { return m_currentSkill; }
    int32_t GetSuccesses() const { return m_successes; }
    int32_t GetConsecutiveSuccesses() const { return m_consecutiveSuccesses; }
    int32_t GetSkillPoints() const { return m_skillPoints; }
    float GetFinishFraction() const { return m_finishFraction; }
    int32_t GetItemsToMaster() const { return m_itemsToMaster; }
    int32_t GetItemsMastered() const { return m_itemsMastered; }

private:
    void LoadData(const TavDictionaryEntry* json);
    // Step 1 of an event: takes in its arguments; false to ignore it.
    bool TakeIn(int32_t id, GameEventValue* const* args, int32_t count);
    void UpdateFinishFraction();
    // sessions / unlock level of the move (0 below level 1).
    float UnlockFraction(const TavStringT& move) const;

    QuestComponentTrainingData m_data;
    GameRecordHooks::Game* m_game = nullptr;
    bool m_itemValid = true;
    int32_t m_itemsToMaster = -1;
    int32_t m_currentSkill = -1;
    int32_t m_successes = 0;
    int32_t m_consecutiveSuccesses = 0;
    int32_t m_criticalSuccesses = 0;
    int32_t m_consecutiveCriticalSuccesses = 0;
    int32_t m_skillPoints = 0;
    bool m_interrupted = false;
    bool m_bored = false;
    bool m_failed = false;
    bool m_participated = false;
    bool m_finished = false;
    bool m_moveDone = false;
    int32_t m_misses = 0;
    int32_t m_consecutiveMisses = 0;
    int32_t m_knockedOuts = 0;
    int32_t m_attempts = 0;
    float m_finishFraction = 0.0f;
    int32_t m_itemsMastered = 0;
    // The move name of the latest event 19, the points of event 3 and the
    // unlock group of event 123, kept between the intake and the effect.
    TavStringT m_eventText{""};
    int32_t m_eventPoints = 0;
};
