#pragma once

// "kumbara": perform a Kumbara feat (game event 84 with its name) and/or
// start (102) and stop (103) a number of Kumbara minigame sessions (type 5).
// Nothing is saved: a half-done count starts again after a reload. The
// quest highlights the feat's breadcrumb shop item until it is placed and
// ready in the world.

#include "Quests/Component/QuestComponent.h"

struct QuestComponentKumbaraData : QuestComponentData {
    TavStringT featId{""}; // "" = no feat needed
    int32_t requireStartSessions = 0;
    int32_t requireEndSessions = 0;
};

class QuestComponentKumbara : public QuestComponent {
public:
    static constexpr int32_t kFeatCompleted = 84;
    static constexpr int32_t kSessionStarted = 102;
    static constexpr int32_t kSessionStopped = 103;
    static constexpr int32_t kKumbaraMinigame = 5;

    explicit QuestComponentKumbara(const TavDictionaryEntry* json);

    const QuestComponentData* GetData() const override { return &m_data; }
    bool LoadState(const TavDictionaryEntry*) override { return true; }
    bool SaveState(TavDictionaryEntry*) override { return true; }
    const char* GetRequirementType() const override { return "kumbara"; }
    bool HasProgressDisplay() const override { return m_data.requireStartSessions > 1; }
    TavStringT GetRequiredItemId() const override;
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    bool IsComplete() const override;
    void Activate(bool active) override;
    float GetTargetValue() const override;
    // Not clamped: three starts of two required give 1.5.
    float GetCurrentValue() const override;

    bool IsFeatDone() const { return m_featDone; }
    int32_t GetStartedSessions() const { return m_startedSessions; }
    int32_t GetEndedSessions() const { return m_endedSessions; }

private:
    QuestComponentKumbaraData m_data;
    bool m_featDone = false;
    int32_t m_startedSessions = 0;
    int32_t m_endedSessions = 0;
};

// "PhysicsEvent": a named physics event (game event 110 with its name; the
// player character posts "Awning" when it touches an awning). Latches until
// the requirement is reset.
struct QuestComponentPhysicsEventData : QuestComponentData {
    TavStringT requiredEvent{""}; // "" = met at once
};

class QuestComponentPhysicsEvent : public QuestComponent {
public:
    static constexpr int32_t kPhysicsEvent = 110;

    explicit QuestComponentPhysicsEvent(const TavDictionaryEntry* json);

    const QuestComponentData* GetData() const override { return &m_data; }
    bool LoadState(const TavDictionaryEntry*) override { return true; }
    bool SaveState(TavDictionaryEntry*) override { return true; }
    const char* GetRequirementType() const override { return "PhysicsEvent"; }
    bool HasProgressDisplay() const override { return true; }
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    bool IsComplete() const override { return m_data.requiredEvent.IsEmpty() || m_eventSeen; }
    void Activate(bool active) override
    {
        if (!active)
            m_eventSeen = false;
    }
    float GetTargetValue() const override { return m_data.requiredEvent.IsEmpty() ? 0.0f : 1.0f; }
    float GetCurrentValue() const override { return IsComplete() ? 1.0f : 0.0f; }

private:
    QuestComponentPhysicsEventData m_data;
    bool m_eventSeen = false;
};
