/*
 * Declares three requirements that read their goals from JSON into a data struct and answer
 * through the QuestComponent overrides whether they are met and how far along they are. The
 * progression one holds changing state, fed by game events and by SetEnabled. The other two hold
 * just their data, so their save, load and reset have nothing to do.
 */
#pragma once

// Requirements on the player's standing rather than on the world:
// "progression" (a level, a belt, or the next level; its progress shown in
// tenths over the levels from the one it started at, which it saves),
// "pvp" (never met) and "quest" (another quest, by id in any letter case,
// complete or resolved).

#include "Quests/Component/QuestComponent.h"

// -1 switches a goal off. The goals add up: IsComplete wants each one that is set, while the
// progress follows a single one.
struct QuestComponentProgressionData : QuestComponentData {
    int32_t requiredLevel = -1;
    int32_t requiredBelt = -1; // 1: the first belt
    bool requireLevelUp = false;
};

class QuestComponentProgression : public QuestComponent {
public:
    static constexpr int32_t kEventLevelUp = 7;

    explicit QuestComponentProgression(const TavDictionaryEntry* json);

    const QuestComponentData* GetData() const override { return &m_data; }
    // "starting_level".
    bool LoadState(const TavDictionaryEntry* saved) override;
    bool SaveState(TavDictionaryEntry* entry) override;
    const char* GetRequirementType() const override { return "progression"; }
    // A level or belt of 1 shows no progress, and neither does a level-up goal on its own.
    bool HasProgressDisplay() const override { return m_data.requiredLevel > 1 || m_data.requiredBelt > 1; }
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    void SetEnabled(bool enabled) override;
    bool IsComplete() const override;
    // Clears the same state whether switched on or off. m_startingLevel stays, so after a reset
    // the share is still measured from the level first taken.
    void Activate(bool) override
    {
        m_levelUpSeen = false;
        m_progress = 0.0f;
    }
    // The current value is a share from 0 to 1, so the target is 1 and not the level wanted.
    float GetTargetValue() const override { return 1.0f; }
    float GetCurrentValue() const override { return IsComplete() ? 1.0f : m_progress; }

    int32_t GetStartingLevel() const { return m_startingLevel; }

private:
    void UpdateProgress();

    QuestComponentProgressionData m_data;
    bool m_levelUpSeen = false;
    // Last computed share; it keeps its old value when UpdateProgress returns early, and stays at
    // 0.99 or less until the requirement is met.
    float m_progress = 0.0f;
    int32_t m_startingLevel = 0; // 0: not taken yet
};

// Accepts the common quest data but answers with constants: not complete, value 0 of 1.
class QuestComponentPvp : public QuestComponent {
public:
    explicit QuestComponentPvp(const TavDictionaryEntry* json) { ReadCommonData(m_data, json); }

    const QuestComponentData* GetData() const override { return &m_data; }
    bool LoadState(const TavDictionaryEntry*) override { return true; }
    bool SaveState(TavDictionaryEntry*) override { return true; }
    const char* GetRequirementType() const override { return "pvp"; }
    bool HasProgressDisplay() const override { return false; }
    bool IsComplete() const override { return false; }
    void Activate(bool) override {}
    float GetTargetValue() const override { return 1.0f; }
    float GetCurrentValue() const override { return 0.0f; }

private:
    QuestComponentData m_data;
};

struct QuestComponentQuestData : QuestComponentData {
    TavStringT questId{""};
};

// Asks the quest lists on each call instead of remembering an answer, so the value changes as soon
// as the other quest enters one of them.
class QuestComponentQuest : public QuestComponent {
public:
    explicit QuestComponentQuest(const TavDictionaryEntry* json);

    const QuestComponentData* GetData() const override { return &m_data; }
    bool LoadState(const TavDictionaryEntry*) override { return true; }
    bool SaveState(TavDictionaryEntry*) override { return true; }
    const char* GetRequirementType() const override { return "quest"; }
    bool HasProgressDisplay() const override { return false; }
    bool IsComplete() const override;
    void Activate(bool) override {}
    float GetTargetValue() const override { return 1.0f; }
    float GetCurrentValue() const override { return IsComplete() ? 1.0f : 0.0f; }

private:
    QuestComponentQuestData m_data;
};
