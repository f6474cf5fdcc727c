#pragma once

// "routines": the Tumbo must run one of its routines and, as asked, see it
// succeed, fail or report a result, optionally with a named object, result
// or shop category. Saves nothing.

#include "Quests/Component/QuestComponent.h"

struct QuestComponentRoutinesData : QuestComponentData {
    int32_t routineType = -1; // the routine kind; -1 names none
    bool requireSucceed = false;
    bool requireFail = false;
    bool requireResult = false;
    // A shop category name, or an object or result name the routine's
    // event must carry.
    TavStringT requireUserData{""};
};

class QuestComponentRoutines : public QuestComponent {
public:
    // The routine events: kind first, then (for some) a name.
    static constexpr int32_t kEventStarted = 106;
    static constexpr int32_t kEventSucceeded = 107;
    static constexpr int32_t kEventFailed = 108;
    static constexpr int32_t kEventResult = 109;

    explicit QuestComponentRoutines(const TavDictionaryEntry* json);

    const QuestComponentData* GetData() const override { return &m_data; }
    bool LoadState(const TavDictionaryEntry*) override { return true; }
    bool SaveState(TavDictionaryEntry*) override { return true; }
    const char* GetRequirementType() const override { return "routines"; }
    bool HasProgressDisplay() const override { return true; }
    TavStringT GetRequiredItemId() const override;
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    bool IsComplete() const override;
    void SetEnabled(bool enabled) override;
    void Activate(bool active) override;
    float GetTargetValue() const override { return 1.0f; }
    float GetCurrentValue() const override;

private:
    bool RunsNow() const;
    bool NameMatches(const TavStringT& name) const;

    QuestComponentRoutinesData m_data;
    bool m_started = false;
    bool m_succeeded = false;
    bool m_failed = false;
    bool m_result = false;
};
