#pragma once

// "time": a span of game-clock time must pass: at least a minimum and at
// most a maximum number of seconds after the component started. It starts
// when reset with true (every quest activation, game event 86, restarts it
// unless "dont_reset_on_restart" keeps a start already set). Saves nothing.

#include "Quests/Component/QuestComponent.h"

struct QuestComponentTimeData : QuestComponentData {
    int32_t minTime = -1; // seconds that must at least pass; -1: none
    int32_t maxTime = -1; // seconds that may at most pass; -1: none
    bool dontResetOnRestart = false;
};

class QuestComponentTime : public QuestComponent {
public:
    static constexpr int32_t kEventQuestActivated = 86;

    explicit QuestComponentTime(const TavDictionaryEntry* json);

    const QuestComponentData* GetData() const override { return &m_data; }
    bool LoadState(const TavDictionaryEntry*) override { return true; }
    bool SaveState(TavDictionaryEntry*) override { return true; }
    const char* GetRequirementType() const override { return "time"; }
    bool HasProgressDisplay() const override { return m_data.maxTime > 0 || m_data.minTime > 0; }
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    bool IsComplete() const override;
    void Activate(bool active) override;
    float GetTargetValue() const override;
    float GetCurrentValue() const override;
    void UpdateRequirement(float dt) override;

private:
    QuestComponentTimeData m_data;
    int64_t m_startTime = 0; // game-clock seconds; 0: not started
    int64_t m_now = 0;       // the clock at the latest update; 0 after a reset
};
